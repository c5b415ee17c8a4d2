#pragma once
// Report text files: each page's texts placed on a grid of characters (10 to the inch
// across, 6 lines to the inch down), pages parted by a form feed, lines ended by CR LF.
// Bytes stay in the program's code page.

#include "reports/devices/file_sink.h"
#include "reports/devices/saved_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::reports {

// The page's texts as lines of the grid, trailing blanks and blank lines at the end dropped.
std::vector<std::string> textGrid(const Page& page);

class ReportTextSink final : public FileSink {
public:
    explicit ReportTextSink(std::filesystem::path file);

    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;
    platform::Result<void> finish() override;

private:
    SavedFile out_;
    bool begun_ = false;
    int pages_ = 0;
};

}  // namespace qv::reports
