#pragma once
// The report classes: the report and its child reports, bands, groups and the printable
// components. Member initialisers are the classes' defaults, which is what a template
// leaves out; the class registry gives each class its table of published rows.
//
// Defaults the platform's documentation does not settle were chosen here: labels and data
// texts do not size themselves (AutoSize False), are opaque white (Transparent False,
// Color clWhite) in Arial 10 black; a report stops after one detail when it has no data
// pipeline (AutoStop True); groups reprint their header on a following page
// (ReprintOnSubsequentPage True).

#include "core/settings/colors.h"
#include "reports/model/report_enums.h"
#include "reports/model/report_object.h"
#include "reports/model/units.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::reports {

using core::TColor;

struct Font {
    std::string name = "Arial";
    int size = 10;
    TColor color = core::clBlack;
    int style = 0;    // kFontBold ...
    int charset = 1;  // DEFAULT_CHARSET
    bool operator==(const Font&) const = default;
};

struct Pen {
    TColor color = core::clBlack;
    PenStyle style = PenStyle::psSolid;
    int width = 1;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    TColor color = core::clWhite;
    BrushStyle style = BrushStyle::bsSolid;
    bool operator==(const Brush&) const = default;
};

struct PrinterSetup {
    std::string binName = "Default";
    std::string documentName = "Report";
    std::string paperName = "Letter";
    std::string printerName = "Default";
    Coord marginBottom = 6350, marginLeft = 6350, marginRight = 6350, marginTop = 6350;
    Coord paperHeight = 279401, paperWidth = 215900;
    Orientation orientation = Orientation::poPortrait;
    int copies = 1;
    int paperSize = 1;
    Duplex duplex = Duplex::dpNone;
};

class Report final : public ReportObject {
public:
    Report(ClassId id, std::string className) : ReportObject(id, std::move(className)) {}
    const PropertyTable& properties() const override;

    Units units = Units::utInches;
    PrinterSetup printerSetup;
    std::string dataPipeline, dataPipelineName, userName, templateFileName, deviceType = "Screen", textFileName,
        archiveFileName;
    TemplateFormat templateFormat = TemplateFormat::ftBinary;
    PassSetting passSetting = PassSetting::psOnePass;
    bool autoStop = true, allowPrintToFile = false, allowPrintToArchive = false, showPrintDialog = true,
         showCancelDialog = true, modalPreview = true, cachePages = false, saveAsTemplate = false;
    int columns = 1, pageLimit = 0, tag = 0;
    Coord columnWidth = 0;
    // Where each detail column starts, in the report's units from the left margin; columns
    // without one are spaced evenly over the page's width.
    std::vector<std::string> columnPositions;
};

class Band final : public ReportObject {
public:
    Band(ClassId id, std::string className) : ReportObject(id, std::move(className)) {}
    const PropertyTable& properties() const override;

    Coord height = 0, bottomOffset = 0, printPosition = 0;
    PrintHeight printHeight = PrintHeight::phStatic;
    bool visible = true, printOnFirstPage = true, printOnLastPage = true, newPage = false;
    int bandsPerRecord = 1, columns = 1, tag = 0;
    ColumnTraversal columnTraversal = ColumnTraversal::ctTopToBottom;
};

class Group final : public ReportObject {
public:
    explicit Group(std::string className) : ReportObject(ClassId::Group, std::move(className)) {}
    const PropertyTable& properties() const override;

    std::string breakName, dataPipeline, dataPipelineName, userName;
    BreakType breakType = BreakType::btDataField;
    bool keepTogether = false, newPage = false, newColumn = false, reprintOnSubsequentPage = true,
         resetPageNo = false;
    Coord newPageThreshold = 0, newColumnThreshold = 0;

    const Band* headerBand() const;
    const Band* footerBand() const;
};

// Every printable class: one set of members, of which each class publishes its own rows.
class Component final : public ReportObject {
public:
    Component(ClassId id, std::string className) : ReportObject(id, std::move(className)) {}
    const PropertyTable& properties() const override;

    std::string userName;
    bool visible = true;
    int tag = 0, bandType = 0, groupNo = 0;
    Coord left = 0, top = 0, width = 0, height = 0;
    std::string onPrint;  // the handler bound to OnPrint; empty when none

    // Texts.
    std::string caption, displayFormat;
    Font font;
    Alignment alignment = Alignment::taLeftJustify;
    bool autoSize = false, transparent = false, wordWrap = false, blankWhenZero = false,
         suppressRepeatedValues = false;
    TColor color = core::clWhite;

    // Data.
    std::string dataField, dataPipeline, dataPipelineName;

    // Stretching and shifting.
    std::vector<std::string> lines;
    std::string richText;
    bool stretch = false, charWrap = false, shiftWithParent = false, stretchWithParent = false, parentWidth = false,
         parentHeight = false, reprintOnOverFlow = false, keepTogether = false;
    std::string shiftRelativeTo;
    Coord leading = 0, bottomOffset = 0, overFlowOffset = 0, stopPosition = 0;

    // Pictures.
    std::string pictureData, graphicType = "Bitmap";
    bool center = false, maintainAspectRatio = true, directDraw = false;

    // Shapes and lines.
    ShapeType shape = ShapeType::stRectangle;
    Pen pen;
    Brush brush;
    LinePosition position = LinePosition::lpTop;
    LineStyle lineStyle = LineStyle::lsSingle;
    double weight = 0.75;  // points

    // Bar codes.
    std::string data, addOnCode;
    int barCodeType = kBarCodeCode39;
    bool autoEncode = false, calcCheckDigit = true, printHumanReadable = true, bearerBars = false;
    TColor barColor = core::clBlack;
    BarCodeOrientation orientation = BarCodeOrientation::orLeftToRight;
    double wideBarRatio = 2.0;
    Coord barWidth = 254;

    // Calculations and variables.
    DBCalcType dbCalcType = DBCalcType::dcSum;
    std::string resetGroup;
    bool lookAhead = false, resetPage = false;
    VarType varType = VarType::vtDate;
    int dataType = kDataTypeString;

    // Sub-reports.
    PrintBehavior printBehavior = PrintBehavior::pbChild;
    bool resetPageNo = false, traverseAllData = false, newPrintJob = false, expandAll = false;

    // The child report of a sub-report, nullptr for anything else.
    const Report* childReport() const;
    // The text of a memo's Lines, joined by CR LF.
    std::string memoText() const;
};

// A data field as the designer stores it, "NAME{size}": the name before the brace, without
// trailing blanks.
std::string dataFieldName(std::string_view dataField);

bool isBand(ClassId id);
bool isComponent(ClassId id);
// Memos, rich texts, regions and sub-reports grow with what they hold.
bool isStretchable(ClassId id);
// Data-aware classes: they take a DataField from a pipeline.
bool isDataAware(ClassId id);

}  // namespace qv::reports
