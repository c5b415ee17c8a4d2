/*
 * Turns report pages into a chain of linked HTML files. The derived class builds each body as soon
 * as its page arrives, but the text waits in pending_ until the following page or finish() shows
 * whether a link onward is needed. Finished pages and their pictures gather in files_, which
 * finish() commits together. begin() has to come first, since page() does nothing without it.
 */
#include "reports/devices/html_pages.h"

#include "platform/codepage/codepage.h"
#include "reports/devices/export_options.h"
#include "reports/devices/page_picture.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace qv::reports {

namespace {

// CSS counts 96 pixels to the inch. Pictures are rendered at the same density, so they fit lengths
// from cssPixels().
constexpr int kCssDpi = 96;

// Bytes from 0x80 up pass through unchanged, which keeps multi-byte UTF-8 sequences whole. Both
// kinds of quote are escaped too, so the result also fits inside an attribute value.
std::string escapeUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters have no place in HTML text.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out += ' ';
                else out += c;
        }
    }
    return out;
}

}  // namespace

std::string htmlText(std::string_view cp1252) { return escapeUtf8(platform::cp1252ToUtf8(cp1252)); }

// Decodes first and escapes afterwards, so the source's entities are not escaped twice. The
// semicolon is optional, and each entity is decoded once: "&amp;lt;" becomes the visible text
// "&lt;", not "<". Other entities stay as plain text.
std::string htmlLinkText(std::string_view source) {
    std::string shown;
    for (std::size_t i = 0; i < source.size();) {
        bool matched = false;
        for (auto [name, c] : {std::pair{"&lt", '<'}, std::pair{"&gt", '>'}, std::pair{"&amp", '&'}}) {
            const std::string_view n(name);
            if (source.substr(i, n.size()) == n) {
                shown += c;
                i += n.size();
                if (i < source.size() && source[i] == ';') ++i;
                matched = true;
                break;
            }
        }
        if (!matched) shown += source[i++];
    }
    return htmlText(shown);
}

// The directory is dropped because the files link to each other as neighbours. Bytes outside the
// plain set are percent-encoded, so "A B.HTM" becomes "A%20B.HTM".
std::string htmlHref(const std::filesystem::path& file) {
    std::string out;
    for (unsigned char c : file.filename().string()) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Red sits in the lowest byte of a TColor, while CSS writes it first: 0x0000FF gives "#ff0000".
std::string cssColor(TColor color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

std::string cssFont(const Font& font) {
    std::string family;
    // Quotes, semicolons and other punctuation are dropped, so the name cannot end the quoted
    // family early.
    for (unsigned char c : platform::cp1252ToUtf8(font.name))
        if (c >= 0x80 || std::isalnum(c) || c == ' ' || c == '-') family += static_cast<char>(c);
    std::string css = "font-family:'" + family + "';font-size:" + std::to_string(font.size) + "pt;color:" + cssColor(font.color) + ";";
    if (font.style & kFontBold) css += "font-weight:bold;";
    if (font.style & kFontItalic) css += "font-style:italic;";
    // Both lines belong in one declaration, because a second text-decoration would replace the
    // first.
    if (font.style & (kFontUnderline | kFontStrikeOut))
        css += std::string("text-decoration:") + (font.style & kFontUnderline ? " underline" : "") + (font.style & kFontStrikeOut ? " line-through" : "") + ";";
    return css;
}

// An inch is 25400 page units, so 25400 gives 96 pixels and 1000 gives 3.78, rounded to 4.
long cssPixels(Coord length) { return std::lround(static_cast<double>(length) * kCssDpi / 25400.0); }

HtmlPages::HtmlPages(std::filesystem::path file) : file_(std::move(file)) {}

void HtmlPages::begin(const DocumentInfo& info) {
    if (begun_) return;  // a second pass (copies) goes on with the next pages
    begun_ = true;
    title_ = info.documentName;
}

void HtmlPages::page(const Page& page) {
    if (!begun_ || files_.failed()) return;
    // pages_ still holds the waiting page's number here, so this must run before the count goes
    // up.
    if (pages_ > 0) writePending(false);
    ++pages_;
    // Reset before body() is called, since body() may call picture(), which numbers files from
    // this count.
    pictures_ = 0;
    pending_ = body(page);
}

std::string HtmlPages::picture(const DrawCommand& command, const Box& box) {
    if (box.width <= 0 || box.height <= 0) return {};
    auto bytes = encodePicture(commandPicture(command, box, kCssDpi), "PNG", exportOptions().imageBits);
    if (!bytes) return {};
    // The number is taken after encoding has succeeded, so a picture that fails leaves no gap in
    // the names.
    const auto side = sideFile(file_, pages_, ++pictures_, ".png");
    files_.add(side, *bytes);
    return htmlHref(side);
}

// Expects pages_ to be the number of the page in pending_. In a report of three pages, page 1
// links to 2, page 2 to 1 and 3, and page 3 to 2.
void HtmlPages::writePending(bool last) {
    const ExportOptions& options = exportOptions();
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlText(title_) + "</title>\n</head>\n<body>\n";
    html += pending_;
    html += "<p class=\"pages\">";
    if (pages_ > 1) html += "<a href=\"" + htmlHref(numberedFile(file_, pages_ - 1)) + "\">" + htmlLinkText(options.previousPageLink) + "</a>";
    if (pages_ > 1 && !last) html += " ";
    if (!last) html += "<a href=\"" + htmlHref(numberedFile(file_, pages_ + 1)) + "\">" + htmlLinkText(options.nextPageLink) + "</a>";
    html += "</p>\n</body>\n</html>\n";
    files_.add(numberedFile(file_, pages_), html);
    pending_.clear();
}

platform::Result<void> HtmlPages::finish() {
    if (!begun_ || pages_ == 0) files_.fail(file_, "the report made no pages");
    else writePending(true);
    return files_.commit();
}

}  // namespace qv::reports
