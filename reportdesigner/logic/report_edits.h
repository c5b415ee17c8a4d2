#pragma once
// What the designer does to a report model: a new report, placing components and groups,
// copying objects, and the bands in the order they print (the order the design surface
// shows them in).

#include "reports/model/report_classes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::forge {

using reports::Band;
using reports::ClassId;
using reports::Component;
using reports::Coord;
using reports::Report;
using reports::ReportObject;

// Letter paper, a header, a detail and a footer band.
std::unique_ptr<Report> newReport();

// The palette's kinds, in the order the palette shows them.
struct PaletteKind {
    ClassId id;
    const char* caption;
};
const std::vector<PaletteKind>& paletteKinds();

// "ppLabel" -> the first of ppLabel1, ppLabel2, ... not used anywhere in the template.
std::string freeName(const ReportObject& root, std::string_view prefix);

// A component of that class at a place in the band, with a size that suits the kind.
Component& placeComponent(Band& band, ClassId kind, Coord left, Coord top);
// A group breaking on a field, with its header and footer band.
reports::Group& addGroup(Report& report, const std::string& breakName);

// The report's bands top to bottom: title, header, group headers, detail, group footers
// (innermost first), summary, footer.
std::vector<Band*> bandsInOrder(Report& report);
// Every component of a band (regions' children too).
std::vector<Component*> componentsOf(ReportObject& band);
// The band a component stands in.
Band* bandOf(ReportObject& component);

// The report and every sub-report's report take the designer's pipeline.
void bindPipeline(Report& report);

// The stored properties of `from` onto `to` (same class), and a fresh copy of a component
// with a new name in the same template.
void copyProperties(const ReportObject& from, ReportObject& to);
std::unique_ptr<ReportObject> cloneObject(const ReportObject& from, const ReportObject& root);

// The number between "{" and "}" of a DataField, 10 when there is none or it is empty.
int dataFieldSize(std::string_view dataField);
// What the Width ellipsis measures: that many nines when right-aligned, else letters F.
std::string widthSample(std::string_view dataField, bool rightAligned);
// A number as the inspector shows it: the shortest general form.
std::string generalNumber(double value);

}  // namespace qv::ui::forge
