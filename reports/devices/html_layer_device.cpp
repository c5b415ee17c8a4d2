/*
 * Turns a page's drawing commands into HTML elements placed at fixed positions. Texts, lines and
 * shapes become styled div elements, while images, bar codes and check boxes become linked
 * pictures. Elements are written in command order, so later ones lie over earlier ones as on the
 * drawn page.
 */
#include "reports/devices/html_layer_device.h"

#include "reports/devices/export_options.h"

#include <algorithm>

namespace qv::reports {

namespace {

std::string place(const Box& box) {
    return "position:absolute;left:" + std::to_string(cssPixels(box.left)) + "px;top:" + std::to_string(cssPixels(box.top)) +
           "px;width:" + std::to_string(cssPixels(box.width)) + "px;height:" + std::to_string(cssPixels(box.height)) + "px;";
}

// CSS has no dash-dot borders, so those pens become dotted; a pen style not listed draws solid.
const char* borderStyle(PenStyle style) {
    switch (style) {
        case PenStyle::psDash: return "dashed";
        case PenStyle::psDot:
        case PenStyle::psDashDot:
        case PenStyle::psDashDotDot: return "dotted";
        case PenStyle::psClear: return "none";
        default: return "solid";
    }
}

std::string text(const TextCommand& t) {
    // The clip is what shows: the element is the box cut to it.
    Box shown = t.box;
    // A clip without width or height counts as no clip. Otherwise the two boxes are intersected: a
    // box from 100 to 300 with a clip from 150 to 250 shows at left 150 with width 100.
    if (t.clip.height > 0 && t.clip.width > 0) {
        const Coord right = std::min(t.box.right(), t.clip.right()), bottom = std::min(t.box.bottom(), t.clip.bottom());
        shown.left = std::max(t.box.left, t.clip.left);
        shown.top = std::max(t.box.top, t.clip.top);
        // A clip wholly outside the box would give a negative size, which CSS rejects, so it
        // becomes 0.
        shown.width = std::max<Coord>(0, right - shown.left);
        shown.height = std::max<Coord>(0, bottom - shown.top);
    }
    std::string css = place(shown) + "overflow:hidden;white-space:pre;margin:0;" + cssFont(t.font) +
                      "line-height:" + std::to_string(std::max(1L, cssPixels(t.lineHeight))) + "px;";
    if (t.alignment == Alignment::taRightJustify) css += "text-align:right;";
    if (t.alignment == Alignment::taCenter) css += "text-align:center;";
    if (!t.transparent) css += "background:" + cssColor(t.background) + ";";
    std::string lines;
    // The break goes before every line but the first, so no empty line trails the text.
    for (std::size_t i = 0; i < t.lines.size(); ++i) lines += (i ? "<br>" : "") + htmlText(t.lines[i]);
    return "<div style=\"" + css + "\">" + lines + "</div>\n";
}

// Draws the line as one border of an empty div. The longer direction wins and the other extent is
// dropped: from (0,0) to (300,10) becomes a level rule 300 long at the top edge. A tie counts as
// level.
std::string line(const LineCommand& l) {
    const Coord thick = std::max<Coord>(1, l.thickness);
    Box box{std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)};
    const bool across = box.height <= box.width;
    // At least one pixel, since a hairline would otherwise round to nothing and vanish.
    std::string border = std::to_string(std::max(1L, cssPixels(thick))) + "px " + (l.doubleLine ? "double" : borderStyle(l.style)) + " " + cssColor(l.color);
    if (across) box.height = 0;
    else box.width = 0;
    return "<div style=\"" + place(box) + (across ? "border-top:" : "border-left:") + border + ";\"></div>\n";
}

std::string shape(const ShapeCommand& s) {
    // With border-box sizing the border lies inside the given width and height, so a thick pen
    // does not enlarge the shape.
    std::string css = place(s.box) + "box-sizing:border-box;";
    css += "border:" + std::to_string(std::max(0L, cssPixels(s.penWidth))) + "px " + borderStyle(s.pen.style) + " " + cssColor(s.pen.color) + ";";
    if (s.brush.style != BrushStyle::bsClear) css += "background:" + cssColor(s.brush.color) + ";";
    if (s.kind == ShapeKind::Ellipse) css += "border-radius:50%;";
    // The corner sizes are full widths and heights of the rounding, while CSS wants radii: a
    // corner width of 20 gives a radius of 10 page units before conversion to pixels.
    if (s.kind == ShapeKind::RoundRect)
        css += "border-radius:" + std::to_string(cssPixels(s.cornerWidth / 2)) + "px/" + std::to_string(cssPixels(s.cornerHeight / 2)) + "px;";
    return "<div style=\"" + css + "\"></div>\n";
}

}  // namespace

// The outer div is positioned relative, which makes its top left corner the origin for the
// absolute positions inside it.
std::string HtmlLayerSink::body(const Page& page) {
    const ExportOptions& o = exportOptions();
    std::string html = "<div style=\"position:relative;width:" + std::to_string(cssPixels(page.width)) + "px;height:" +
                       std::to_string(cssPixels(page.height)) + "px;\">\n";
    // A command whose picture has no source is left out, so the page holds no broken image.
    auto img = [&](const DrawCommand& command, const Box& box) {
        const std::string src = picture(command, box);
        if (!src.empty()) html += "<img src=\"" + src + "\" alt=\"\" style=\"" + place(box) + "\">\n";
    };
    // Each command matches at most one branch; one that is switched off or has no branch here adds
    // no element.
    for (const DrawCommand& command : page.commands) {
        if (const auto* t = std::get_if<TextCommand>(&command); t && o.text) html += text(*t);
        else if (const auto* l = std::get_if<LineCommand>(&command); l && o.lines) html += line(*l);
        else if (const auto* s = std::get_if<ShapeCommand>(&command); s && o.shapes) html += shape(*s);
        else if (const auto* i = std::get_if<ImageCommand>(&command); i && o.images) img(command, i->box);
        else if (const auto* b = std::get_if<BarcodeCommand>(&command); b && o.barcodes) img(command, b->box);
        else if (const auto* c = std::get_if<CheckBoxCommand>(&command); c && o.checkBoxes) img(command, c->box);
    }
    return html + "</div>\n";
}

}  // namespace qv::reports
