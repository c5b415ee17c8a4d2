#pragma once
// Reads a report archive: opening checks the whole file's frame (the header, each page's
// length against what is left, the closing count) and keeps where each page starts; pages
// are decoded one at a time when asked for, so an archive of any length is shown in the
// memory of a page. A damaged file is refused with the reason.

#include "reports/devices/page_source.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::reports {

class ArchiveReader final : public PageSource {
public:
    static platform::Result<std::unique_ptr<ArchiveReader>> open(const std::filesystem::path& file);
    // The same over bytes in memory (the fuzz target's way in).
    static platform::Result<std::unique_ptr<ArchiveReader>> fromBytes(std::string bytes);
    ~ArchiveReader() override;

    int pageCount() const override { return static_cast<int>(pages_.size()); }
    const DocumentInfo& document() const override { return info_; }
    platform::Result<Page> page(int index) const override;

    class Source;

private:
    ArchiveReader(std::unique_ptr<Source> source, std::string name);
    platform::Result<void> index();

    std::unique_ptr<Source> source_;
    std::string name_;
    DocumentInfo info_;
    struct Extent {
        std::uint64_t offset;
        std::uint32_t length;
    };
    std::vector<Extent> pages_;
};

}  // namespace qv::reports
