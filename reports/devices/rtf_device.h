#pragma once
// RTF files: every page's texts as text boxes placed on the page, its lines and shapes as
// drawing shapes, pictures, bar codes and check boxes as picture shapes; positions go
// through pixels at 96 an inch, as the export settings say. Pages are parted by page breaks.
// The font and colour tables come first in the file, so the body is held until the end.

#include "reports/devices/file_sink.h"
#include "reports/devices/saved_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::reports {

class RtfSink final : public FileSink {
public:
    explicit RtfSink(std::filesystem::path file);

    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;
    platform::Result<void> finish() override;

private:
    int font(const std::string& name);
    int color(TColor color);
    void shape(const Box& box, int type, const std::string& properties, const std::string& text = {});
    void text(const TextCommand& text);

    std::filesystem::path file_;
    DocumentInfo info_;
    bool begun_ = false;
    int pages_ = 0, shapes_ = 0;
    std::vector<std::string> fonts_;
    std::vector<TColor> colors_;
    std::string body_;
};

}  // namespace qv::reports
