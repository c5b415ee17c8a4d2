#pragma once
// A laid-out page: drawing commands in thousandths of a millimetre from the paper's top
// left corner, in drawing order. Devices (preview, printer, PDF, archive, exports) render
// them; texts come already wrapped into lines by the engine's text measure, so a device
// that installed the same measure draws exactly what was laid out.

#include "reports/model/report_classes.h"

#include <string>
#include <variant>
#include <vector>

namespace qv::reports {

struct Box {
    Coord left = 0, top = 0, width = 0, height = 0;
    Coord right() const { return left + width; }
    Coord bottom() const { return top + height; }
    bool operator==(const Box&) const = default;
};

// Text lines, one below the other from the top of the box, each placed in the box's width
// by the alignment; nothing is drawn outside `clip`.
struct TextCommand {
    Box box;
    Box clip;
    std::vector<std::string> lines;  // code-page 1252 bytes
    Coord lineHeight = 0;
    Font font;
    Alignment alignment = Alignment::taLeftJustify;
    bool transparent = true;
    TColor background = core::clWhite;
};

enum class ShapeKind { Rectangle, RoundRect, Ellipse };

struct ShapeCommand {
    Box box;  // squares and circles are already made square
    ShapeKind kind = ShapeKind::Rectangle;
    Coord cornerWidth = 0, cornerHeight = 0;  // RoundRect
    Pen pen;
    Coord penWidth = 0;  // the pen's width in page units
    Brush brush;
};

struct LineCommand {
    Coord x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TColor color = core::clBlack;
    PenStyle style = PenStyle::psSolid;
    Coord thickness = 0;
    bool doubleLine = false;
};

// The picture's encoded bytes as stored (a bitmap, JPEG, PNG ... file), named by the
// class that stored it ("TBitmap", "TJPEGImage", ...) when the template says.
struct ImageCommand {
    Box box;
    std::string format;
    std::string bytes;
    bool stretch = false, center = false, maintainAspectRatio = true;
};

// Devices draw the symbology themselves from the value.
struct BarcodeCommand {
    Box box;
    std::string value;
    std::string symbology;  // "bcCode39", "bcCode128", ...
    std::string addOnCode;
    BarCodeOrientation orientation = BarCodeOrientation::orLeftToRight;
    TColor barColor = core::clBlack;
    TColor background = core::clWhite;
    bool transparent = false, printHumanReadable = true, calcCheckDigit = true, autoEncode = false, bearerBars = false;
    double wideBarRatio = 2.0;
    Coord barWidth = 0;
    Font font;
};

struct CheckBoxCommand {
    Box box;
    bool checked = false;
    TColor color = core::clBlack;
};

using DrawCommand = std::variant<TextCommand, ShapeCommand, LineCommand, ImageCommand, BarcodeCommand, CheckBoxCommand>;

struct Page {
    int absoluteNumber = 0;  // 1 for the first page of the run
    int pageNo = 0;          // as page numbers print (groups may start it again)
    Coord width = 0, height = 0;
    Orientation orientation = Orientation::poPortrait;
    std::vector<DrawCommand> commands;
};

// Every text of the page in drawing order, a command's lines joined by a line feed.
std::vector<std::string> pageTexts(const Page& page);

}  // namespace qv::reports
