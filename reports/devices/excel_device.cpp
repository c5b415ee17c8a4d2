#include "reports/devices/excel_device.h"

#include "platform/codepage/codepage.h"
#include "reports/devices/compound_file.h"
#include "reports/devices/little_endian.h"

#include <QString>

namespace qv::reports {

namespace {

// The record numbers of the format.
enum : unsigned {
    kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293,
    kBoundSheet = 0x0085, kDimensions = 0x0200, kWindow2 = 0x023E, kNumber = 0x0203, kLabel = 0x0204,
};
constexpr unsigned kCellXf = 15;  // the first cell format, after the 15 style formats
constexpr std::size_t kMaxLabel = 255;

void record(std::string& out, unsigned type, const std::string& body) {
    putU16(out, type);
    putU16(out, static_cast<unsigned>(body.size()));
    out += body;
}

std::string bof(unsigned kind) {
    std::string b;
    putU16(b, 0x0600);  // BIFF8
    putU16(b, kind);
    putU16(b, 0x0DBB);
    putU16(b, 0x07CC);
    putU32(b, 0);
    putU32(b, 0x06);
    return b;
}

// UTF-16 characters of a code-page text, at most `limit`.
std::u16string utf16(const std::string& cp1252, std::size_t limit) {
    std::u16string chars = QString::fromStdString(platform::cp1252ToUtf8(cp1252)).toStdU16String();
    if (chars.size() > limit) chars.resize(limit);
    return chars;
}

void putChars(std::string& out, const std::u16string& chars) {
    putU8(out, 1);  // uncompressed UTF-16
    for (char16_t c : chars) putU16(out, c);
}

std::string font() {
    std::string b;
    putU16(b, 200);     // 10 points
    putU16(b, 0);       // plain
    putU16(b, 0x7FFF);  // automatic colour
    putU16(b, 400);     // normal weight
    putU16(b, 0);
    putU8(b, 0);
    putU8(b, 0x22);  // swiss
    putU8(b, 0);     // ANSI
    putU8(b, 0);
    const std::u16string name = u"Arial";
    putU8(b, static_cast<unsigned>(name.size()));
    putChars(b, name);
    return b;
}

std::string xf(bool style) {
    std::string b;
    putU16(b, 0);                                       // font
    putU16(b, 0);                                       // general number format
    putU16(b, style ? 0xFFF5 : 0x0001);                 // style: locked, parent none / cell: locked, parent 0
    putU16(b, 0x0020);                                  // bottom aligned
    putU16(b, 0);
    putU32(b, 0);
    putU32(b, 0);
    putU16(b, 0x20C0);                                  // automatic pattern colours
    if (!style) b[5] = static_cast<char>(b[5] | 0xF8);  // the cell's own attributes all set
    return b;
}

}  // namespace

ExcelSink::ExcelSink(std::filesystem::path file) : SheetPages(std::move(file)) {}

void ExcelSink::cell(int row, int column, const std::string& cp1252, std::optional<double> number) {
    std::string b;
    putU16(b, static_cast<unsigned>(row));
    putU16(b, static_cast<unsigned>(column));
    putU16(b, kCellXf);
    if (number) {
        putDouble(b, *number);
        record(cells_, kNumber, b);
        return;
    }
    const std::u16string chars = utf16(cp1252, kMaxLabel);
    putU16(b, static_cast<unsigned>(chars.size()));
    putChars(b, chars);
    record(cells_, kLabel, b);
}

platform::Result<std::string> ExcelSink::workbook(int rows, int columns) {
    std::string book;
    record(book, kBof, bof(0x0005));
    std::string b;
    putU16(b, 1200);  // UTF-16 texts
    record(book, kCodePage, b);
    b.clear();
    for (unsigned v : {0u, 0u, 0x3000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u}) putU16(b, v);
    record(book, kWindow1, b);
    // Five fonts: the fourth is never used by the format's readers.
    for (int i = 0; i < 5; ++i) record(book, kFont, font());
    for (int i = 0; i < 15; ++i) record(book, kXf, xf(true));
    record(book, kXf, xf(false));
    b.clear();
    putU16(b, 0x8000);  // built-in style "Normal" of format 0
    putU8(b, 0);
    putU8(b, 0xFF);
    record(book, kStyle, b);
    const std::size_t sheetOffsetAt = book.size() + 4;
    b.clear();
    putU32(b, 0);  // set below, once the sheet's place is known
    putU8(b, 0);   // visible
    putU8(b, 0);   // worksheet
    const std::u16string name = u"Sheet1";
    putU8(b, static_cast<unsigned>(name.size()));
    putChars(b, name);
    record(book, kBoundSheet, b);
    record(book, kEof, {});

    setU32(book, sheetOffsetAt, static_cast<std::uint32_t>(book.size()));
    record(book, kBof, bof(0x0010));
    b.clear();
    putU32(b, 0);
    putU32(b, static_cast<std::uint32_t>(rows));
    putU16(b, 0);
    putU16(b, static_cast<unsigned>(columns));
    putU16(b, 0);
    record(book, kDimensions, b);
    book += cells_;
    b.clear();
    for (unsigned v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) putU16(b, v);
    record(book, kWindow2, b);
    record(book, kEof, {});
    return compoundFile(u"Workbook", std::move(book));
}

}  // namespace qv::reports
