/*
 * Streams a report into one archive file: a header, each page encoded as it arrives, then an end
 * record carrying the page count. The calls must run begin(), page(), finish(), and the state
 * behind the pointer carries the open output and the count between them. Only finish() commits the
 * output, and its result tells whether that worked.
 */
#include "reports/devices/archive_writer.h"

#include "reports/devices/archive_format.h"
#include "reports/devices/saved_file.h"

namespace qv::reports {
namespace {

std::string_view bytesOf(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

}  // namespace

struct ArchiveSink::State {
    explicit State(std::filesystem::path file) : out(std::move(file)) {}
    SavedFile out;
    bool begun = false;
    std::uint32_t pages = 0;
};

ArchiveSink::ArchiveSink(std::filesystem::path file) : state_(std::make_unique<State>(std::move(file))) {}
ArchiveSink::~ArchiveSink() = default;

void ArchiveSink::begin(const DocumentInfo& info) {
    State& s = *state_;
    if (s.begun) return;  // a further pass goes on in the same archive
    s.begun = true;
    if (s.out.open()) s.out.write(bytesOf(encodeArchiveHeader(info)));
}

void ArchiveSink::page(const Page& page) {
    State& s = *state_;
    // Pages that come before begin() or after a failed write are dropped uncounted.
    if (!s.begun || s.out.failed()) return;
    s.out.write(bytesOf(encodeArchivePage(page)));
    ++s.pages;
}

platform::Result<void> ArchiveSink::finish() {
    State& s = *state_;
    if (!s.begun) s.out.fail("the report made no pages");
    s.out.write(bytesOf(encodeArchiveEnd(s.pages)));
    return s.out.commit();
}

}  // namespace qv::reports
