// The published rows of each report class, in the order the classes publish them.
#include "reports/model/class_registry.h"
#include "reports/model/report_classes.h"

#include <array>
#include <map>

namespace qv::reports {
namespace {

// An accessor of one member, for the row builders.
#define QV_FIELD(T, member) [](T& o) -> decltype((o.member)) { return o.member; }

// Looked up at each access and not stored in the rows, because the tables are shared by all
// objects of a class while the units belong to the report. An object outside a report is measured
// in inches.
Units unitsOf(const ReportObject& o) {
    const Report* r = o.owningReport();
    return r ? r->units : Units::utInches;
}

// Left, Top, Width and Height in the report's units, over the stored thousandths.
template <class T>
void unitViews(PropertyRows<T>& rows, const char* name, Coord& (*m)(T&)) {
    // A view has no member of its own: it converts on the way in and out, so what is set through
    // "Left" is read back through "mmLeft" too. The accessor takes a mutable reference, hence the
    // const_cast, but the getter just reads through it. Being a plain function pointer, m can be
    // captured by value and outlives this call.
    rows.view(
        name, PropType::Float,
        [m](const T& o) { return core::StreamValue::ofExtended(fromCoord(m(const_cast<T&>(o)), unitsOf(o))); },
        [m](T& o, const core::StreamValue& v) {
            // A value that does not read as a number is refused before the member is touched, so
            // the object keeps its old measure.
            double x = 0;
            if (!readFloat(v, x)) return false;
            m(o) = toCoord(x, unitsOf(o));
            return true;
        });
}

// Shared by the classes that publish a font. The callers place this call where the Font rows
// belong in their own order, so moving the call moves the rows.
void fontRows(PropertyRows<Component>& r) {
    r.charset("Font.Charset", QV_FIELD(Component, font.charset))
        .color("Font.Color", QV_FIELD(Component, font.color))
        .text("Font.Name", QV_FIELD(Component, font.name))
        .integer("Font.Size", QV_FIELD(Component, font.size))
        .bitset("Font.Style", EnumNames::fontStyle, QV_FIELD(Component, font.style));
}

// Lines have a pen but no brush and pass false; shapes and regions pass true. The brush rows go in
// first to keep the published order.
void penBrushRows(PropertyRows<Component>& r, bool brush) {
    if (brush)
        r.color("Brush.Color", QV_FIELD(Component, brush.color))
            .enumeration<BrushStyle>("Brush.Style", EnumNames::brushStyle, QV_FIELD(Component, brush.style));
    r.color("Pen.Color", QV_FIELD(Component, pen.color))
        .enumeration<PenStyle>("Pen.Style", EnumNames::penStyle, QV_FIELD(Component, pen.style))
        .integer("Pen.Width", QV_FIELD(Component, pen.width));
}

// The link to the pipeline and the pipeline's name are two members with a row each; setting one
// here does not set the other.
void dataRows(PropertyRows<Component>& r) {
    r.text("DataField", QV_FIELD(Component, dataField))
        .reference("DataPipeline", QV_FIELD(Component, dataPipeline))
        .text("DataPipelineName", QV_FIELD(Component, dataPipelineName));
}

// The flag decides whether the class publishes the Stretch row at all, not the value of the
// member. Inside the accessor, o.stretch is the member, so the parameter of the same name does not
// interfere. Subreports pass false and get the offsets alone.
void stretchRows(PropertyRows<Component>& r, bool stretch) {
    if (stretch) r.boolean("Stretch", QV_FIELD(Component, stretch));
    r.reference("ShiftRelativeTo", QV_FIELD(Component, shiftRelativeTo))
        .integer("mmBottomOffset", QV_FIELD(Component, bottomOffset))
        .integer("mmOverFlowOffset", QV_FIELD(Component, overFlowOffset))
        .integer("mmStopPosition", QV_FIELD(Component, stopPosition));
}

// The two flags pick the rows in which the text classes differ: a label has a Caption and no
// DisplayFormat, while the data, calculation, system and plain variables have it the other way
// round. The conditional rows stand in the middle, so the calls cannot be joined into one chain
// without changing the order.
void textRows(PropertyRows<Component>& r, bool caption, bool displayFormat) {
    r.enumeration<Alignment>("Alignment", EnumNames::alignment, QV_FIELD(Component, alignment))
        .boolean("AutoSize", QV_FIELD(Component, autoSize));
    if (caption) r.text("Caption", QV_FIELD(Component, caption));
    r.color("Color", QV_FIELD(Component, color));
    if (displayFormat) r.text("DisplayFormat", QV_FIELD(Component, displayFormat));
    fontRows(r);
    r.boolean("Transparent", QV_FIELD(Component, transparent)).boolean("WordWrap", QV_FIELD(Component, wordWrap));
}

// Memos differ from the one-line texts: they publish CharWrap and mmLeading, and neither AutoSize
// nor WordWrap. The text itself is left to the caller, which adds either Lines.Strings or the data
// rows.
void memoRows(PropertyRows<Component>& r) {
    r.enumeration<Alignment>("Alignment", EnumNames::alignment, QV_FIELD(Component, alignment))
        .boolean("CharWrap", QV_FIELD(Component, charWrap))
        .color("Color", QV_FIELD(Component, color));
    fontRows(r);
    r.integer("mmLeading", QV_FIELD(Component, leading)).boolean("Transparent", QV_FIELD(Component, transparent));
}

// All component classes share the one Component type, which holds the members of all of them; this
// table decides which of those a class publishes. UserName comes first, then the rows of the
// class, then the rows common to all. The builder r writes into t, so t is complete only after the
// last call on r.
PropertyTable componentTable(ClassId id) {
    PropertyTable t;
    PropertyRows<Component> r(t);
    r.text("UserName", QV_FIELD(Component, userName));
    switch (id) {
        case ClassId::Label: textRows(r, true, false); break;
        case ClassId::DBText:
            textRows(r, false, true);
            r.boolean("BlankWhenZero", QV_FIELD(Component, blankWhenZero))
                .boolean("SuppressRepeatedValues", QV_FIELD(Component, suppressRepeatedValues));
            dataRows(r);
            break;
        case ClassId::DBCalc:
            textRows(r, false, true);
            r.boolean("BlankWhenZero", QV_FIELD(Component, blankWhenZero))
                .enumeration<DBCalcType>("DBCalcType", EnumNames::dbCalcType, QV_FIELD(Component, dbCalcType))
                .boolean("LookAhead", QV_FIELD(Component, lookAhead))
                .reference("ResetGroup", QV_FIELD(Component, resetGroup))
                .boolean("ResetPage", QV_FIELD(Component, resetPage));
            dataRows(r);
            break;
        case ClassId::SystemVariable:
            textRows(r, false, true);
            r.enumeration<VarType>("VarType", EnumNames::varType, QV_FIELD(Component, varType));
            break;
        case ClassId::Variable:
            textRows(r, false, true);
            // The member is a plain int, so the row is built for int and the names come from the
            // table alone; BarCodeType below is done the same way.
            r.enumeration<int>("DataType", EnumNames::dataType, QV_FIELD(Component, dataType));
            break;
        case ClassId::Memo:
            memoRows(r);
            r.strings("Lines.Strings", QV_FIELD(Component, lines));
            stretchRows(r, true);
            break;
        case ClassId::DBMemo:
            memoRows(r);
            dataRows(r);
            stretchRows(r, true);
            break;
        case ClassId::RichText:
        case ClassId::DBRichText:
            r.color("Color", QV_FIELD(Component, color));
            // The pair shares its rows except for the source of the text: the plain class stores
            // it in the object, the data class names a pipeline field. Images and bar codes below
            // split in the same way.
            if (id == ClassId::RichText) r.text("RichText", QV_FIELD(Component, richText));
            else dataRows(r);
            r.boolean("Transparent", QV_FIELD(Component, transparent));
            stretchRows(r, true);
            break;
        case ClassId::Image:
        case ClassId::DBImage:
            r.boolean("AutoSize", QV_FIELD(Component, autoSize))
                .boolean("Center", QV_FIELD(Component, center))
                .boolean("DirectDraw", QV_FIELD(Component, directDraw))
                .boolean("MaintainAspectRatio", QV_FIELD(Component, maintainAspectRatio))
                .boolean("Stretch", QV_FIELD(Component, stretch))
                .boolean("Transparent", QV_FIELD(Component, transparent));
            if (id == ClassId::Image) r.binary("Picture.Data", QV_FIELD(Component, pictureData));
            else {
                // The data class has no picture of its own to store, so in place of Picture.Data
                // it names the kind of graphic and the field.
                r.text("GraphicType", QV_FIELD(Component, graphicType));
                dataRows(r);
            }
            break;
        case ClassId::Shape:
            penBrushRows(r, true);
            r.boolean("ParentHeight", QV_FIELD(Component, parentHeight))
                .boolean("ParentWidth", QV_FIELD(Component, parentWidth))
                .enumeration<ShapeType>("Shape", EnumNames::shapeType, QV_FIELD(Component, shape))
                .boolean("StretchWithParent", QV_FIELD(Component, stretchWithParent));
            break;
        case ClassId::Line:
            penBrushRows(r, false);
            r.boolean("ParentHeight", QV_FIELD(Component, parentHeight))
                .boolean("ParentWidth", QV_FIELD(Component, parentWidth))
                .enumeration<LinePosition>("Position", EnumNames::linePosition, QV_FIELD(Component, position))
                .boolean("StretchWithParent", QV_FIELD(Component, stretchWithParent))
                .enumeration<LineStyle>("Style", EnumNames::lineStyle, QV_FIELD(Component, lineStyle))
                .real("Weight", QV_FIELD(Component, weight));
            break;
        case ClassId::BarCode:
        case ClassId::DBBarCode:
            r.text("AddOnCode", QV_FIELD(Component, addOnCode))
                .enumeration<Alignment>("Alignment", EnumNames::alignment, QV_FIELD(Component, alignment))
                .boolean("AutoEncode", QV_FIELD(Component, autoEncode))
                .boolean("AutoSize", QV_FIELD(Component, autoSize))
                .color("BarColor", QV_FIELD(Component, barColor))
                .enumeration<int>("BarCodeType", EnumNames::barCodeType, QV_FIELD(Component, barCodeType))
                .boolean("BearerBars", QV_FIELD(Component, bearerBars))
                .boolean("CalcCheckDigit", QV_FIELD(Component, calcCheckDigit))
                .color("Color", QV_FIELD(Component, color));
            if (id == ClassId::BarCode) r.text("Data", QV_FIELD(Component, data));
            else dataRows(r);
            fontRows(r);
            // Added after the branch on the data source so that both bar code classes end with the
            // same rows in the same order.
            r.enumeration<BarCodeOrientation>("Orientation", EnumNames::barCodeOrientation, QV_FIELD(Component, orientation))
                .boolean("PrintHumanReadable", QV_FIELD(Component, printHumanReadable))
                .boolean("Transparent", QV_FIELD(Component, transparent))
                .real("WideBarRatio", QV_FIELD(Component, wideBarRatio))
                .integer("mmBarWidth", QV_FIELD(Component, barWidth));
            break;
        case ClassId::DBCheckBox:
            dataRows(r);
            fontRows(r);
            break;
        case ClassId::Region:
            penBrushRows(r, true);
            r.text("Caption", QV_FIELD(Component, caption))
                .boolean("KeepTogether", QV_FIELD(Component, keepTogether))
                .boolean("ParentHeight", QV_FIELD(Component, parentHeight))
                .boolean("ParentWidth", QV_FIELD(Component, parentWidth))
                .boolean("Transparent", QV_FIELD(Component, transparent));
            stretchRows(r, true);
            break;
        case ClassId::SubReport:
            // DataPipelineName is added on its own instead of through dataRows, because a
            // subreport publishes neither DataField nor the DataPipeline reference.
            r.text("Caption", QV_FIELD(Component, caption))
                .boolean("ExpandAll", QV_FIELD(Component, expandAll))
                .boolean("KeepTogether", QV_FIELD(Component, keepTogether))
                .boolean("NewPrintJob", QV_FIELD(Component, newPrintJob))
                .boolean("ParentWidth", QV_FIELD(Component, parentWidth))
                .enumeration<PrintBehavior>("PrintBehavior", EnumNames::printBehavior, QV_FIELD(Component, printBehavior))
                .boolean("ResetPageNo", QV_FIELD(Component, resetPageNo))
                .boolean("TraverseAllData", QV_FIELD(Component, traverseAllData))
                .text("DataPipelineName", QV_FIELD(Component, dataPipelineName));
            stretchRows(r, false);
            break;
        // A component class without a case of its own still gets a valid table, but one with just
        // UserName and the common rows. A new class therefore needs a case here as well as an
        // entry in kClasses, and nothing at compile time asks for the case.
        default: break;
    }
    // The mm rows reach the stored whole numbers directly, without regard to the report's units.
    r.boolean("ReprintOnOverFlow", QV_FIELD(Component, reprintOnOverFlow))
        .boolean("ShiftWithParent", QV_FIELD(Component, shiftWithParent))
        .integer("Tag", QV_FIELD(Component, tag))
        .boolean("Visible", QV_FIELD(Component, visible))
        .event("OnPrint", QV_FIELD(Component, onPrint))
        .integer("mmHeight", QV_FIELD(Component, height))
        .integer("mmLeft", QV_FIELD(Component, left))
        .integer("mmTop", QV_FIELD(Component, top))
        .integer("mmWidth", QV_FIELD(Component, width))
        .integer("BandType", QV_FIELD(Component, bandType));
    // The template argument is written out because T cannot be deduced from a lambda; once T is
    // known, the lambda converts to the function pointer. These four rows and the mm rows above
    // reach the same members, so a change to one of these members must suit both.
    unitViews<Component>(r, "Left", QV_FIELD(Component, left));
    unitViews<Component>(r, "Top", QV_FIELD(Component, top));
    unitViews<Component>(r, "Width", QV_FIELD(Component, width));
    unitViews<Component>(r, "Height", QV_FIELD(Component, height));
    return t;
}

// Report and child report are the same C++ type and differ in their rows. The flag leaves out of a
// child's table the block on archive, preview, passes, templates and units, while the page setup,
// columns and data source are common to both.
PropertyTable reportTable(bool child) {
    PropertyTable t;
    PropertyRows<Report> r(t);
    // The dotted names are flat row names, not nested tables: each accessor reaches into
    // printerSetup itself. A new printer setting thus needs just a row here and a member there.
    r.boolean("AutoStop", QV_FIELD(Report, autoStop))
        .strings("ColumnPositions.Strings", QV_FIELD(Report, columnPositions))
        .integer("Columns", QV_FIELD(Report, columns))
        .reference("DataPipeline", QV_FIELD(Report, dataPipeline))
        .text("PrinterSetup.BinName", QV_FIELD(Report, printerSetup.binName))
        .integer("PrinterSetup.Copies", QV_FIELD(Report, printerSetup.copies))
        .text("PrinterSetup.DocumentName", QV_FIELD(Report, printerSetup.documentName))
        .enumeration<Duplex>("PrinterSetup.Duplex", EnumNames::duplex, QV_FIELD(Report, printerSetup.duplex))
        .enumeration<Orientation>("PrinterSetup.Orientation", EnumNames::orientation, QV_FIELD(Report, printerSetup.orientation))
        .text("PrinterSetup.PaperName", QV_FIELD(Report, printerSetup.paperName))
        .text("PrinterSetup.PrinterName", QV_FIELD(Report, printerSetup.printerName))
        .integer("PrinterSetup.mmMarginBottom", QV_FIELD(Report, printerSetup.marginBottom))
        .integer("PrinterSetup.mmMarginLeft", QV_FIELD(Report, printerSetup.marginLeft))
        .integer("PrinterSetup.mmMarginRight", QV_FIELD(Report, printerSetup.marginRight))
        .integer("PrinterSetup.mmMarginTop", QV_FIELD(Report, printerSetup.marginTop))
        .integer("PrinterSetup.mmPaperHeight", QV_FIELD(Report, printerSetup.paperHeight))
        .integer("PrinterSetup.mmPaperWidth", QV_FIELD(Report, printerSetup.paperWidth))
        .integer("PrinterSetup.PaperSize", QV_FIELD(Report, printerSetup.paperSize));
    // Units is among the rows a child does not have, so a child's units cannot be set through its
    // table.
    if (!child)
        r.boolean("AllowPrintToArchive", QV_FIELD(Report, allowPrintToArchive))
            .boolean("AllowPrintToFile", QV_FIELD(Report, allowPrintToFile))
            .text("ArchiveFileName", QV_FIELD(Report, archiveFileName))
            .boolean("CachePages", QV_FIELD(Report, cachePages))
            .text("DeviceType", QV_FIELD(Report, deviceType))
            .boolean("ModalPreview", QV_FIELD(Report, modalPreview))
            .integer("PageLimit", QV_FIELD(Report, pageLimit))
            .enumeration<PassSetting>("PassSetting", EnumNames::passSetting, QV_FIELD(Report, passSetting))
            .boolean("SaveAsTemplate", QV_FIELD(Report, saveAsTemplate))
            .boolean("ShowCancelDialog", QV_FIELD(Report, showCancelDialog))
            .boolean("ShowPrintDialog", QV_FIELD(Report, showPrintDialog))
            .text("Template.FileName", QV_FIELD(Report, templateFileName))
            .enumeration<TemplateFormat>("Template.Format", EnumNames::templateFormat, QV_FIELD(Report, templateFormat))
            .text("TextFileName", QV_FIELD(Report, textFileName))
            .enumeration<Units>("Units", EnumNames::units, QV_FIELD(Report, units));
    r.integer("Tag", QV_FIELD(Report, tag))
        .text("UserName", QV_FIELD(Report, userName))
        .integer("mmColumnWidth", QV_FIELD(Report, columnWidth))
        .text("DataPipelineName", QV_FIELD(Report, dataPipelineName));
    return t;
}

// Bands share one type as well, and the tests on the id add the rows that belong to some of them.
// Group headers and footers match none of the first three tests and get PrintHeight and the common
// rows; a page style gets the common rows alone.
PropertyTable bandTable(ClassId id) {
    PropertyTable t;
    PropertyRows<Band> r(t);
    if (id == ClassId::DetailBand)
        r.integer("BandsPerRecord", QV_FIELD(Band, bandsPerRecord))
            .enumeration<ColumnTraversal>("ColumnTraversal", EnumNames::columnTraversal, QV_FIELD(Band, columnTraversal));
    if (id == ClassId::TitleBand || id == ClassId::SummaryBand) r.boolean("NewPage", QV_FIELD(Band, newPage));
    if (id == ClassId::HeaderBand || id == ClassId::FooterBand)
        r.boolean("PrintOnFirstPage", QV_FIELD(Band, printOnFirstPage))
            .boolean("PrintOnLastPage", QV_FIELD(Band, printOnLastPage));
    if (id != ClassId::PageStyle) r.enumeration<PrintHeight>("PrintHeight", EnumNames::printHeight, QV_FIELD(Band, printHeight));
    r.integer("Tag", QV_FIELD(Band, tag))
        .boolean("Visible", QV_FIELD(Band, visible))
        .integer("mmBottomOffset", QV_FIELD(Band, bottomOffset))
        .integer("mmHeight", QV_FIELD(Band, height))
        .integer("mmPrintPosition", QV_FIELD(Band, printPosition));
    // Height is the only measure a band shows in the report's units; its offset and print position
    // are published in stored units alone.
    unitViews<Band>(r, "Height", QV_FIELD(Band, height));
    return t;
}

// Groups have no view in the report's units: both thresholds are published as stored. That is why
// this table, unlike those of bands and components, never asks for the owning report.
PropertyTable groupTable() {
    PropertyTable t;
    PropertyRows<Group> r(t);
    r.text("BreakName", QV_FIELD(Group, breakName))
        .enumeration<BreakType>("BreakType", EnumNames::breakType, QV_FIELD(Group, breakType))
        .reference("DataPipeline", QV_FIELD(Group, dataPipeline))
        .boolean("KeepTogether", QV_FIELD(Group, keepTogether))
        .boolean("NewColumn", QV_FIELD(Group, newColumn))
        .boolean("NewPage", QV_FIELD(Group, newPage))
        .boolean("ReprintOnSubsequentPage", QV_FIELD(Group, reprintOnSubsequentPage))
        .boolean("ResetPageNo", QV_FIELD(Group, resetPageNo))
        .text("UserName", QV_FIELD(Group, userName))
        .integer("mmNewColumnThreshold", QV_FIELD(Group, newColumnThreshold))
        .integer("mmNewPageThreshold", QV_FIELD(Group, newPageThreshold))
        .text("DataPipelineName", QV_FIELD(Group, dataPipelineName));
    return t;
}

#undef QV_FIELD

// The name is a view of a string literal, so it stays valid for the whole run and can be handed
// out without a copy.
struct ClassEntry {
    ClassId id;
    std::string_view name;
};

// The one list behind name lookup, the row tables and the defaults; a class not listed here can be
// neither found by name nor asked for its table. The size must match the entries: more than 29 do
// not compile, while fewer would leave value-initialized entries with an empty name at the end.
constexpr std::array<ClassEntry, 29> kClasses{{
    {ClassId::Report, "TppReport"},
    {ClassId::ChildReport, "TppChildReport"},
    {ClassId::TitleBand, "TppTitleBand"},
    {ClassId::HeaderBand, "TppHeaderBand"},
    {ClassId::DetailBand, "TppDetailBand"},
    {ClassId::FooterBand, "TppFooterBand"},
    {ClassId::SummaryBand, "TppSummaryBand"},
    {ClassId::PageStyle, "TppPageStyle"},
    {ClassId::GroupHeaderBand, "TppGroupHeaderBand"},
    {ClassId::GroupFooterBand, "TppGroupFooterBand"},
    {ClassId::Group, "TppGroup"},
    {ClassId::Label, "TppLabel"},
    {ClassId::Memo, "TppMemo"},
    {ClassId::RichText, "TppRichText"},
    {ClassId::Image, "TppImage"},
    {ClassId::Shape, "TppShape"},
    {ClassId::Line, "TppLine"},
    {ClassId::BarCode, "TppBarCode"},
    {ClassId::DBText, "TppDBText"},
    {ClassId::DBMemo, "TppDBMemo"},
    {ClassId::DBRichText, "TppDBRichText"},
    {ClassId::DBCalc, "TppDBCalc"},
    {ClassId::DBImage, "TppDBImage"},
    {ClassId::DBBarCode, "TppDBBarCode"},
    {ClassId::DBCheckBox, "TppDBCheckBox"},
    {ClassId::Region, "TppRegion"},
    {ClassId::SubReport, "TppSubReport"},
    {ClassId::SystemVariable, "TppSystemVariable"},
    {ClassId::Variable, "TppVariable"},
}};

// Picks the C++ type from the id, and whatever is not a report, group or band becomes a Component,
// so Unknown must not be passed in. The order and grouping of the tests have to agree with
// tableOf, since the rows of a table work on exactly one type.
std::unique_ptr<ReportObject> make(ClassId id) {
    const std::string name(classNameOf(id));
    if (id == ClassId::Report || id == ClassId::ChildReport) return std::make_unique<Report>(id, name);
    if (id == ClassId::Group) return std::make_unique<Group>(name);
    if (isBand(id)) return std::make_unique<Band>(id, name);
    // The switch sets the defaults in which a class differs from a bare Component. Both new
    // objects and classDefaults come from here, so a default changed in this place changes for
    // both at once.
    auto c = std::make_unique<Component>(id, name);
    switch (id) {
        case ClassId::BarCode:
        case ClassId::DBBarCode: c->autoSize = true; break;
        case ClassId::SubReport: c->parentWidth = true; break;
        case ClassId::Region:
            c->pen.style = PenStyle::psClear;
            c->brush.style = BrushStyle::bsClear;
            break;
        default: break;
    }
    return c;
}

// The tables are built together on the first call and then shared, so the returned reference stays
// valid and calling this for each object costs one map lookup. An id that is not in kClasses,
// Unknown included, makes at() throw std::out_of_range.
const PropertyTable& tableOf(ClassId id) {
    static const std::map<ClassId, PropertyTable> tables = [] {
        std::map<ClassId, PropertyTable> m;
        for (const auto& e : kClasses) {
            // The same split as in make: a Band must get rows built for Band, a Group those for
            // Group.
            if (e.id == ClassId::Report || e.id == ClassId::ChildReport) m.emplace(e.id, reportTable(e.id == ClassId::ChildReport));
            else if (e.id == ClassId::Group) m.emplace(e.id, groupTable());
            else if (isBand(e.id)) m.emplace(e.id, bandTable(e.id));
            else m.emplace(e.id, componentTable(e.id));
        }
        return m;
    }();
    return tables.at(id);
}

}  // namespace

// The table depends on the id the object carries and not on its C++ type, which is how one type
// serves several classes: a Component made as a label and one made as a line return different
// tables.
const PropertyTable& Report::properties() const { return tableOf(classId()); }
const PropertyTable& Band::properties() const { return tableOf(classId()); }
const PropertyTable& Group::properties() const { return tableOf(classId()); }
const PropertyTable& Component::properties() const { return tableOf(classId()); }

// Goes through the list from the top and returns the first match. A name that is not listed gives
// no value instead of an error, which lets createReportObject fall back.
std::optional<ClassId> classIdOf(std::string_view className) {
    for (const auto& e : kClasses)
        if (core::sameStreamName(e.name, className)) return e.id;
    return std::nullopt;
}

std::string_view classNameOf(ClassId id) {
    for (const auto& e : kClasses)
        if (e.id == id) return e.name;
    return {};
}

// A known object carries the name as spelled in kClasses and not as passed in: "tpplabel" gives an
// object named "TppLabel". An unknown name is kept exactly as it was given.
std::unique_ptr<ReportObject> createReportObject(std::string_view className) {
    if (const auto id = classIdOf(className)) return make(*id);
    return std::make_unique<UnknownObject>(std::string(className));
}

// The objects are made on the first call and shared from then on, so callers get a const reference
// and own nothing.
const ReportObject& classDefaults(ClassId id) {
    static const std::map<ClassId, std::unique_ptr<ReportObject>> fresh = [] {
        std::map<ClassId, std::unique_ptr<ReportObject>> m;
        for (const auto& e : kClasses) m.emplace(e.id, make(e.id));
        // Unknown has no entry in kClasses and is added by hand, with an empty class name; without
        // it, at() below would throw for that id.
        m.emplace(ClassId::Unknown, std::make_unique<UnknownObject>(std::string()));
        return m;
    }();
    return *fresh.at(id);
}

}  // namespace qv::reports
