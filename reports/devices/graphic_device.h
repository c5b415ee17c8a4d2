#pragma once
// Pictures of the pages (JPG, BMP, TIF): one picture a page at 150 pixels an inch, drawn by
// the page painter; the first page under the file's name, the others numbered after it
// (INVOICE.JPG, INVOICE2.JPG ...). BMP and TIF pictures have 256 colours.

#include "reports/devices/file_sink.h"
#include "reports/devices/saved_file.h"

#include <filesystem>

namespace qv::reports {

class GraphicSink final : public FileSink {
public:
    // `format` as Qt names it: "JPEG", "BMP", "TIFF".
    GraphicSink(std::filesystem::path file, const char* format);

    void page(const Page& page) override;
    platform::Result<void> finish() override;

    static constexpr int kDpi = 150;

private:
    std::filesystem::path file_;
    const char* format_;
    SavedFileSet files_;
    int pages_ = 0;
};

}  // namespace qv::reports
