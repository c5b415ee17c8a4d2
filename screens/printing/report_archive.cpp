/*
 * Turns a report's pages into one block of bytes and back. Both directions follow the same order:
 * mark, page size, count, then each page's length and picture. The reader moves a single offset
 * through the bytes and checks every length against what is left before using it, and the writer
 * builds the whole file in memory first.
 */
#include "screens/printing/report_archive.h"

#include "platform/files/whole_file.h"
#include "platform/settings/ini_file.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qv::ui {
namespace {

constexpr char kMark[] = "QV7RAF1\n";
// Leaves out the terminating zero of the literal: the array has 9 bytes, the mark 8.
constexpr std::size_t kMarkSize = sizeof kMark - 1;
// Far beyond any report, small enough that a damaged count cannot make us reserve much.
constexpr std::uint32_t kMaxPages = 100000;

// Lowest byte first, whatever the machine's byte order: 612 is 0x264 and is stored as 64 02 00 00.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool getU32(const std::string& in, std::size_t& at, std::uint32_t& v) {
    // The size test comes first because size() is unsigned, and size() - 4 would wrap for shorter
    // input.
    if (in.size() < 4 || at > in.size() - 4) return false;
    v = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

}  // namespace

std::optional<ReportArchive> readReportArchive(const std::filesystem::path& file) {
    const auto bytes = platform::readWholeFile(file);
    if (!bytes || bytes->size() < kMarkSize || std::memcmp(bytes->data(), kMark, kMarkSize) != 0) return std::nullopt;
    std::size_t at = kMarkSize;
    std::uint32_t width = 0, height = 0, count = 0;
    if (!getU32(*bytes, at, width) || !getU32(*bytes, at, height) || !getU32(*bytes, at, count)) return std::nullopt;
    if (width == 0 || height == 0 || count > kMaxPages) return std::nullopt;
    ReportArchive archive;
    archive.pagePoints = QSizeF(width, height);
    for (std::uint32_t p = 0; p < count; ++p) {
        std::uint32_t length = 0;
        // After a successful getU32 the offset is at most size(), so the subtraction cannot wrap.
        // The bound also keeps a damaged length from asking for more memory than the file holds.
        if (!getU32(*bytes, at, length) || length > bytes->size() - at) return std::nullopt;
        QByteArray data(bytes->data() + at, static_cast<qsizetype>(length));
        at += length;
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
        QPicture page;
        if (!page.load(&buffer)) return std::nullopt;
        archive.pages.push_back(std::move(page));
    }
    // Anything after the last page means the file is not what it claims to be.
    if (at != bytes->size()) return std::nullopt;
    return archive;
}

bool writeReportArchive(const std::filesystem::path& file, const ReportArchive& archive) {
    std::string out(kMark, kMarkSize);
    // Page sizes are kept in whole points, so a width of 595.28 comes back as 595. A side that
    // rounds to 0 makes a file the reader rejects.
    putU32(out, static_cast<std::uint32_t>(std::lround(archive.pagePoints.width())));
    putU32(out, static_cast<std::uint32_t>(std::lround(archive.pagePoints.height())));
    putU32(out, static_cast<std::uint32_t>(archive.pages.size()));
    for (const QPicture& page : archive.pages) {
        QByteArray data;
        QBuffer buffer(&data);
        // save() is not a const method, so it is called on a temporary copy, which shares the
        // picture's data.
        if (!buffer.open(QIODevice::WriteOnly) || !QPicture(page).save(&buffer)) return false;
        putU32(out, static_cast<std::uint32_t>(data.size()));
        out.append(data.constData(), static_cast<std::size_t>(data.size()));
    }
    // Nothing has touched the disk before this point, so a page that fails to save leaves an
    // existing archive as it was.
    return platform::writeFileAtomically(file, out).ok();
}

}  // namespace qv::ui
