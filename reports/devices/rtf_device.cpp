/*
 * Writes pages as an RTF document in which each drawn item becomes a shape placed at its own
 * position on the page. page sends texts, lines, shapes and pictures through shape, which appends
 * to one body string in memory. While that happens, font and color collect the tables that the
 * body refers to by number. finish therefore writes the header last in time but first in the file,
 * then the body and the closing brace. begin must come before page, and finish fails if no page
 * was added.
 */
#include "reports/devices/rtf_device.h"

#include "reports/devices/export_options.h"
#include "reports/devices/page_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::reports {

namespace {

constexpr int kTwipsPerInch = 1440;
// The shapes' picture resolution: pictures are drawn at twice the text boxes' pixels.
constexpr int kPictureDpi = 192;

// Page units to twips through whole pixels.
long twips(Coord length) {
    // Rounding to whole pixels first means edges that share a pixel share a twip value. At 96
    // pixels per inch, 1000 units are 3.78 pixels, rounded to 4, which gives 4 * 1440 / 96 = 60
    // twips.
    const int ppi = exportOptions().rtfPixelsPerInch;
    const long px = std::lround(static_cast<double>(length) * ppi / 25400.0);
    return px * kTwipsPerInch / ppi;
}

// Escapes text for RTF: backslash and braces get a backslash, control characters become blanks,
// and bytes from 0x80 up are written in hex, so 0xE9 becomes \'e9. The loop variable must be
// unsigned, or the test for high bytes would fail where char is signed.
std::string rtfText(std::string_view cp1252) {
    std::string out;
    for (unsigned char c : cp1252) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        } else if (c < 0x20) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The name and value go in unescaped, so callers pass fixed names and numbers.
std::string property(const char* name, long long value) { return std::string("{\\sp{\\sn ") + name + "}{\\sv " + std::to_string(value) + "}}"; }

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + bytes.size() / 64);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast a high byte could be negative and index before the digits.
        const auto c = static_cast<unsigned char>(bytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
        if (i % 64 == 63) out += '\n';
    }
    return out;
}

}  // namespace

RtfSink::RtfSink(std::filesystem::path file) : file_(std::move(file)) {}

// The position in fonts_ is the number written as \f in the body, so entries may only be appended,
// never sorted or removed, until finish has written the table.
int RtfSink::font(const std::string& name) {
    auto at = std::find(fonts_.begin(), fonts_.end(), name);
    if (at != fonts_.end()) return static_cast<int>(at - fonts_.begin());
    fonts_.push_back(name);
    return static_cast<int>(fonts_.size()) - 1;
}

int RtfSink::color(TColor c) {
    auto at = std::find(colors_.begin(), colors_.end(), c);
    if (at == colors_.end()) at = colors_.insert(colors_.end(), c);
    return static_cast<int>(at - colors_.begin()) + 1;  // entry 0 is the automatic colour
}

void RtfSink::begin(const DocumentInfo& info) {
    if (begun_) return;  // a second pass (copies) goes on in the same file
    begun_ = true;
    info_ = info;
}

// Both properties and text are inserted as RTF, so the caller must have escaped them already. The
// running shape count becomes the stacking order, which keeps later commands above earlier ones
// across the whole document.
void RtfSink::shape(const Box& box, int type, const std::string& properties, const std::string& text) {
    body_ += "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(twips(box.left)) + "\\shptop" + std::to_string(twips(box.top)) +
             "\\shpright" + std::to_string(twips(box.right())) + "\\shpbottom" + std::to_string(twips(box.bottom())) +
             "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz" + std::to_string(shapes_++) +
             property("shapeType", type) + properties;
    if (!text.empty()) body_ += "{\\shptxt " + text + "}";
    body_ += "}}\n";
}

void RtfSink::text(const TextCommand& t) {
    const char* align = t.alignment == Alignment::taRightJustify ? "\\qr" : t.alignment == Alignment::taCenter ? "\\qc" : "\\ql";
    // \fs counts half points, so size 10 is written as \fs20.
    std::string format = "\\f" + std::to_string(font(t.font.name)) + "\\fs" + std::to_string(t.font.size * 2) + "\\cf" + std::to_string(color(t.font.color));
    if (t.font.style & kFontBold) format += "\\b";
    if (t.font.style & kFontItalic) format += "\\i";
    if (t.font.style & kFontUnderline) format += "\\ul";
    if (t.font.style & kFontStrikeOut) format += "\\strike";
    std::string lines;
    for (std::size_t i = 0; i < t.lines.size(); ++i) lines += (i ? "\\line " : "") + rtfText(t.lines[i]);
    // The box's own lines: exactly the laid-out line height (negative \sl), no margins.
    const std::string text = "\\pard\\plain" + std::string(align) + "\\sl-" + std::to_string(std::max(1L, twips(t.lineHeight))) +
                             "\\slmult0" + format + " " + lines + "\\par";
    Box box = t.box;
    // Cuts the box at the clip's bottom edge: a box from 1000 to 6000 with a clip ending at 4000
    // keeps a height of 3000. A clip height of 0 means no clip.
    if (t.clip.height > 0) box.height = std::max<Coord>(0, std::min(t.box.bottom(), t.clip.bottom()) - t.box.top);
    std::string props = property("fLine", 0) + property("dxTextLeft", 0) + property("dxTextRight", 0) + property("dyTextTop", 0) +
                        property("dyTextBottom", 0);
    // TColor holds red in its low byte, the order shape properties use too, so masking off the top
    // byte is enough.
    props += t.transparent ? property("fFilled", 0) : property("fillColor", t.background & 0xFFFFFF) + property("fFilled", 1);
    shape(box, 202, props, text);
}

void RtfSink::page(const Page& page) {
    if (!begun_) return;
    const ExportOptions& o = exportOptions();
    if (pages_++) body_ += "\\page\n";
    // This paragraph names font 0 even on pages without text, which is why finish makes sure the
    // font table has an entry.
    body_ += "\\pard\\plain\\f0\\fs2 ";  // the paragraph that holds the page's shapes
    // Draws a command as a PNG and embeds it as a shape. The pixel size comes from the image,
    // while the goal size in twips sets how large it appears. Empty boxes and pictures that can't
    // be encoded are left out without failing the document.
    auto picture = [&](const DrawCommand& command, const Box& box) {
        if (box.width <= 0 || box.height <= 0) return;
        const QImage image = commandPicture(command, box, kPictureDpi);
        auto png = encodePicture(image, "PNG", 32);
        if (!png) return;
        const std::string pict = "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) +
                                 "\\picwgoal" + std::to_string(twips(box.width)) + "\\pichgoal" + std::to_string(twips(box.height)) + "\n" +
                                 hex(*png) + "}";
        shape(box, 75, "{\\sp{\\sn pib}{\\sv " + pict + "}}" + property("fLine", 0));
    };
    for (const DrawCommand& command : page.commands) {
        // An item whose option is off matches no later branch either, so it is simply dropped.
        if (const auto* t = std::get_if<TextCommand>(&command); t && o.text) {
            text(*t);
        } else if (const auto* l = std::get_if<LineCommand>(&command); l && o.lines) {
            const Box box{std::min(l->x1, l->x2), std::min(l->y1, l->y2), std::abs(l->x2 - l->x1), std::abs(l->y2 - l->y1)};
            // Widths are in EMU, 914400 to the inch; with 25400 page units to the inch, one unit
            // is 36, so a thickness of 100 gives 3600.
            std::string props = property("lineColor", l->color & 0xFFFFFF) + property("lineWidth", std::max<Coord>(1, l->thickness) * 36);
            // The box keeps only positive sizes and loses the line's direction. A line from (0,
            // 100) to (100, 0) gives 100 * -100, below zero, and is flipped to rise to the right;
            // horizontal and vertical lines give 0 and need no flip.
            if ((l->x2 - l->x1) * (l->y2 - l->y1) < 0) props += property("fFlipV", 1);
            if (l->doubleLine) props += property("lineStyle", 1);
            if (l->style == PenStyle::psDash) props += property("lineDashing", 1);
            if (l->style == PenStyle::psDot) props += property("lineDashing", 2);
            shape(box, 20, props);
        } else if (const auto* s = std::get_if<ShapeCommand>(&command); s && o.shapes) {
            const int type = s->kind == ShapeKind::Ellipse ? 3 : s->kind == ShapeKind::RoundRect ? 2 : 1;
            std::string props = property("lineColor", s->pen.color & 0xFFFFFF) + property("lineWidth", std::max<Coord>(0, s->penWidth) * 36);
            if (s->pen.style == PenStyle::psClear) props += property("fLine", 0);
            props += s->brush.style == BrushStyle::bsClear ? property("fFilled", 0) : property("fillColor", s->brush.color & 0xFFFFFF) + property("fFilled", 1);
            shape(s->box, type, props);
        } else if (const auto* i = std::get_if<ImageCommand>(&command); i && o.images) {
            picture(command, i->box);
        } else if (const auto* b = std::get_if<BarcodeCommand>(&command); b && o.barcodes) {
            picture(command, b->box);
        } else if (const auto* c = std::get_if<CheckBoxCommand>(&command); c && o.checkBoxes) {
            picture(command, c->box);
        }
    }
    body_ += "\\par\n";
    // pages_ was already raised above, so 1 means the first page. Its size becomes the paper size
    // of the whole document.
    if (pages_ == 1) {
        info_.paperWidth = page.width;
        info_.paperHeight = page.height;
    }
}

platform::Result<void> RtfSink::finish() {
    SavedFile out(file_);
    if (!begun_ || pages_ == 0) {
        out.fail("the report made no pages");
        return out.commit();
    }
    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    if (fonts_.empty()) fonts_.push_back("Arial");
    for (std::size_t i = 0; i < fonts_.size(); ++i) head += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + rtfText(fonts_[i]) + ";}";
    // The lone semicolon is entry 0, the automatic colour, which is why color returns positions
    // from 1.
    head += "}\n{\\colortbl;";
    for (TColor c : colors_)
        head += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
    head += "}\n{\\info{\\title " + rtfText(info_.documentName) + "}}\n";
    head += "\\paperw" + std::to_string(twips(info_.paperWidth)) + "\\paperh" + std::to_string(twips(info_.paperHeight)) +
            "\\margl0\\margr0\\margt0\\margb0\n";
    if (out.open()) {
        out.write(head);
        out.write(body_);
        // Closes the group that the \rtf1 header opened.
        out.write("}\n");
    }
    return out.commit();
}

}  // namespace qv::reports
