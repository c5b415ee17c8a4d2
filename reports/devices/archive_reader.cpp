/*
 * Opens a report archive from a file or from memory and hands out its pages by index. Both ways in
 * wrap the bytes in a Source and run index, which records where each page lies; the caller gets a
 * reader only if that succeeds. page then reads and decodes one extent, so damage inside a page
 * shows only when that page is asked for. For a file, page moves the shared stream's position
 * although it is const, so calls on one reader must not overlap.
 */
#include "reports/devices/archive_reader.h"

#include "platform/bytes/byte_order.h"
#include "reports/devices/archive_codec.h"
#include "reports/devices/archive_format.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace qv::reports {

using platform::fail;

// Where the bytes are: a file read piece by piece, or a buffer.
class ArchiveReader::Source {
public:
    // Virtual because the reader deletes its source through a pointer to this base.
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `n` bytes at `offset`, or false.
    virtual bool read(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) = 0;
};

namespace {

class FileSource final : public ArchiveReader::Source {
public:
    FileSource(std::ifstream in, std::uint64_t size) : in_(std::move(in)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) override {
        // Written as a subtraction because offset + n could wrap; the first test keeps size_ -
        // offset from doing so. With size_ 100 and offset 96, n may be at most 4.
        if (offset > size_ || n > size_ - offset) return false;
        out.resize(n);
        // A short read leaves the stream's fail bit set, which would make later reads fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in_.gcount()) == n;
    }

private:
    std::ifstream in_;
    std::uint64_t size_;
};

class MemorySource final : public ArchiveReader::Source {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset + n));
        return true;
    }

private:
    std::string bytes_;
};

// The document part is small; a longer one is not ours.
constexpr std::size_t kMaxDocumentPart = 64 * 1024;

}  // namespace

ArchiveReader::ArchiveReader(std::unique_ptr<Source> source, std::string name)
    : source_(std::move(source)), name_(std::move(name)) {}
// Defined here because unique_ptr needs the complete Source to delete it, and the header only
// declares that class.
ArchiveReader::~ArchiveReader() = default;

platform::Result<std::unique_ptr<ArchiveReader>> ArchiveReader::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail(file.string() + " is not a file that can be read");
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return fail(file.string() + " cannot be read");
    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::make_unique<FileSource>(std::move(in), size), file.string()));
    if (auto indexed = reader->index(); !indexed) return fail(indexed.error());
    return reader;
}

platform::Result<std::unique_ptr<ArchiveReader>> ArchiveReader::fromBytes(std::string bytes) {
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::make_unique<MemorySource>(std::move(bytes)), "the archive"));
    if (auto indexed = reader->index(); !indexed) return fail(indexed.error());
    return reader;
}

platform::Result<void> ArchiveReader::index() {
    const std::uint64_t size = source_->size();
    std::vector<std::uint8_t> buf;
    auto damaged = [&](const std::string& why) { return fail(name_ + " is a damaged report archive: " + why); };
    // A source under 7 bytes fails this read, so the subtraction from size further down cannot
    // wrap.
    if (!source_->read(0, kArchiveHeaderSize, buf) || std::memcmp(buf.data(), kArchiveMagic, sizeof kArchiveMagic) != 0)
        return fail(name_ + " is not a report archive");
    const std::uint16_t version = platform::loadU16(buf.data() + sizeof kArchiveMagic);
    if (version != kArchiveVersion)
        return fail(name_ + " is a report archive of version " + std::to_string(version) + ", which this program cannot read");
    // The document part's length is not stored, so up to 64 KiB is read and the decoder reports
    // what it used. For an archive of 1,000 bytes that is 993.
    const std::size_t docRoom = static_cast<std::size_t>(std::min<std::uint64_t>(size - kArchiveHeaderSize, kMaxDocumentPart));
    if (!source_->read(kArchiveHeaderSize, docRoom, buf)) return damaged("it is cut short");
    std::size_t used = 0;
    auto info = decodeArchiveDocument(buf, used);
    if (!info) return damaged(info.error());
    info_ = std::move(info).value();
    std::uint64_t at = kArchiveHeaderSize + used;
    // Steps from length to length without reading the pages. Starting at 40, lengths 100 and 50
    // give the extents {44, 100} and {148, 50}, and the next length is read at 198.
    for (;;) {
        if (!source_->read(at, 4, buf)) return damaged("it ends before its last page");
        const std::uint32_t length = platform::loadU32(buf.data());
        at += 4;
        if (length == 0) break;
        if (length > size - at) return damaged("page " + std::to_string(pages_.size() + 1) + " runs past the end of the file");
        pages_.push_back({at, length});
        at += length;
    }
    if (!source_->read(at, 4, buf)) return damaged("its closing page count is missing");
    if (platform::loadU32(buf.data()) != pages_.size()) return damaged("its page count does not match its pages");
    at += 4;
    if (at != size) return damaged("there are bytes after its end");
    // A document part followed directly by the end mark passes the checks above; refusing it means
    // an opened reader has at least one page.
    if (pages_.empty()) return damaged("it has no pages");
    return {};
}

platform::Result<Page> ArchiveReader::page(int index) const {
    // Indexes count from 0 but messages from 1, so index 0 is reported as page 1.
    if (index < 0 || index >= pageCount()) return fail("no page " + std::to_string(index + 1) + " in " + name_);
    std::vector<std::uint8_t> buf;
    const Extent& e = pages_[static_cast<std::size_t>(index)];
    if (!source_->read(e.offset, e.length, buf)) return fail(name_ + " cannot be read");
    auto page = decodeArchivePage(buf);
    if (!page) return fail(name_ + " is a damaged report archive: " + page.error() + " (page " + std::to_string(index + 1) + ")");
    return page;
}

}  // namespace qv::reports
