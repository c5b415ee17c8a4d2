#pragma once
// What the two HTML kinds share: a file per page (INVOICE.HTM, INVOICE2.HTM ...) linked to
// the pages before and after it, pictures beside the page (INVOICE_1_1.PNG ...), and text
// made safe for HTML. A page is held until the next one comes, which decides its link on.

#include "reports/devices/file_sink.h"
#include "reports/devices/saved_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::reports {

// The program's text (code page 1252) as escaped UTF-8.
std::string htmlText(std::string_view cp1252);
// A link text given as HTML source ("&lt&lt"): what it shows, escaped ("&lt;&lt;").
std::string htmlLinkText(std::string_view source);
// A file name as a relative link.
std::string htmlHref(const std::filesystem::path& file);
// A colour of the template as CSS.
std::string cssColor(TColor color);
// A font as CSS declarations.
std::string cssFont(const Font& font);
// Page units as CSS pixels.
long cssPixels(Coord length);

class HtmlPages : public FileSink {
public:
    explicit HtmlPages(std::filesystem::path file);

    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;
    platform::Result<void> finish() override;

protected:
    // The page's own part of the body.
    virtual std::string body(const Page& page) = 0;
    // A picture of the command within `box` beside the page; its link, or empty when it
    // could not be made (the picture is left out).
    std::string picture(const DrawCommand& command, const Box& box);

private:
    void writePending(bool last);

    std::filesystem::path file_;
    SavedFileSet files_;
    std::string title_;
    bool begun_ = false;
    int pages_ = 0;       // pages begun
    int pictures_ = 0;    // pictures of the current page
    std::string pending_;  // the latest page's body, not yet written
};

}  // namespace qv::reports
