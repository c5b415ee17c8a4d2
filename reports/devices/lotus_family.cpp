/*
 * Builds a worksheet as a run of records, each made of a type, a body length and the body. Cells
 * are encoded into cells_ as they arrive; workbook() then puts the version and range in front of
 * them and the end record behind.
 */
#include "reports/devices/lotus_family.h"

#include "reports/devices/little_endian.h"

#include <algorithm>

namespace qv::reports {

namespace {

enum : unsigned { kBof = 0x0000, kEof = 0x0001, kRange = 0x0006, kNumber = 0x000E, kLabel = 0x000F };
constexpr unsigned kDefaultFormat = 0xFF;
constexpr std::size_t kMaxLabel = 239;  // the longest label the formats hold, its prefix aside

// The length field has 16 bits. The longest body made here is a full label: 5 + 1 + 239 + 1 = 246
// bytes.
void record(std::string& out, unsigned type, const std::string& body) {
    putU16(out, type);
    putU16(out, static_cast<unsigned>(body.size()));
    out += body;
}

}  // namespace

LotusFamilySink::LotusFamilySink(std::filesystem::path file, unsigned version) : SheetPages(std::move(file)), version_(version) {}

void LotusFamilySink::cell(int row, int column, const std::string& cp1252, std::optional<double> number) {
    std::string b;
    putU8(b, kDefaultFormat);
    putU16(b, static_cast<unsigned>(column));
    putU16(b, static_cast<unsigned>(row));
    if (number) {
        putDouble(b, *number);
        record(cells_, kNumber, b);
        return;
    }
    b += '\'';  // left aligned
    std::string text = cp1252.substr(0, kMaxLabel);
    // A zero byte ends the label, so one inside the text would cut it short.
    std::replace(text.begin(), text.end(), '\0', ' ');
    b += text;
    b += '\0';
    record(cells_, kLabel, b);
}

platform::Result<std::string> LotusFamilySink::workbook(int rows, int columns) {
    std::string out, b;
    putU16(b, version_);
    record(out, kBof, b);
    b.clear();
    putU16(b, 0);
    putU16(b, 0);
    // The range names the last column and row, counted from 0: 3 columns and 10 rows give 2 and 9.
    // An empty sheet gives 0 and 0 instead of wrapping below zero.
    putU16(b, static_cast<unsigned>(std::max(0, columns - 1)));
    putU16(b, static_cast<unsigned>(std::max(0, rows - 1)));
    record(out, kRange, b);
    out += cells_;
    record(out, kEof, {});
    return out;
}

}  // namespace qv::reports
