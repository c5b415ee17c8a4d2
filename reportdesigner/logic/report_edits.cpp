/*
 * Creates and changes the tree of report objects that the designer works on: new reports, groups,
 * components and copies, and the bands and components listed in a useful order. Parents own their
 * children, so the references and pointers returned here stay good only while the object remains
 * in its tree. New names come from freeName, which searches from the root it is given. The last
 * functions turn field sizes and numbers into text.
 */
#include "reportdesigner/logic/report_edits.h"

#include "reportdesigner/logic/forge_texts.h"
#include "reports/model/class_registry.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace qv::ui::forge {

using namespace reports;

namespace {

// The id must be that of a band class, since the casts are unchecked. The owner takes the band,
// and the caller still has to name it, because a free name needs the root of the tree.
Band& addBand(ReportObject& owner, ClassId id, Coord height) {
    auto band = createReportObject(classNameOf(id));
    auto& b = static_cast<Band&>(*band);
    b.height = height;
    return static_cast<Band&>(owner.add(std::move(band)));
}

void nameBand(Band& b, const ReportObject& root, ClassId id) {
    // Drops the first three characters of the class name, as "TppGroup" would become "ppGroup"
    // plus a number.
    b.name = freeName(root, "pp" + std::string(classNameOf(id)).substr(3));
}

void collectNames(const ReportObject& o, std::vector<std::string>& names) {
    names.push_back(o.name);
    for (const auto& c : o.children) collectNames(*c, names);
}

// Ignores case. The casts matter because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::unique_ptr<Report> newReport() {
    auto object = createReportObject("TppReport");
    // A unique_ptr to the base does not convert to one of a derived class, so ownership is
    // released and taken up again at once.
    std::unique_ptr<Report> report(static_cast<Report*>(object.release()));
    report->name = "ppReport1";
    report->printerSetup.paperName = "Letter";
    report->printerSetup.paperWidth = 215900;
    report->printerSetup.paperHeight = 279401;
    report->deviceType = "Screen";
    for (auto [id, height] : {std::pair{ClassId::HeaderBand, Coord(13229)}, std::pair{ClassId::DetailBand, Coord(13229)},
                              std::pair{ClassId::FooterBand, Coord(13229)}}) {
        Band& b = addBand(*report, id, height);
        nameBand(b, *report, id);
    }
    bindPipeline(*report);
    return report;
}

// Kinds that have no case in placeComponent's switch, such as DBText and Variable, are placed with
// its default size.
const std::vector<PaletteKind>& paletteKinds() {
    static const std::vector<PaletteKind> kinds = {
        {ClassId::Label, "Label"},          {ClassId::Memo, "Memo"},
        {ClassId::RichText, "RichText"},    {ClassId::Image, "Image"},
        {ClassId::Shape, "Shape"},          {ClassId::Line, "Line"},
        {ClassId::BarCode, "BarCode"},      {ClassId::DBText, "DBText"},
        {ClassId::DBMemo, "DBMemo"},        {ClassId::DBRichText, "DBRichText"},
        {ClassId::DBCalc, "DBCalc"},        {ClassId::DBImage, "DBImage"},
        {ClassId::DBBarCode, "DBBarCode"},  {ClassId::Region, "Region"},
        {ClassId::SubReport, "SubReport"},  {ClassId::SystemVariable, "SystemVariable"},
        {ClassId::Variable, "Variable"},
    };
    return kinds;
}

// Takes the lowest free number, so gaps are filled: with ppLabel1 and ppLabel3 present, the next
// is ppLabel2. The names are collected once, and the loop ends because they are finite.
std::string freeName(const ReportObject& root, std::string_view prefix) {
    std::vector<std::string> names;
    collectNames(root, names);
    for (int n = 1;; ++n) {
        const std::string candidate = std::string(prefix) + std::to_string(n);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& s) { return sameName(s, candidate); }))
            return candidate;
    }
}

Component& placeComponent(Band& band, ClassId kind, Coord left, Coord top) {
    // Climbs to the topmost object so that the new name is free in the whole report, not just in
    // this band.
    const ReportObject* root = &band;
    while (root->parent) root = root->parent;
    auto object = createReportObject(classNameOf(kind));
    object->name = freeName(*root, "pp" + std::string(classNameOf(kind)).substr(3));
    auto& c = static_cast<Component&>(*object);
    // A negative position is moved to the band's left or top edge.
    c.left = std::max<Coord>(0, left);
    c.top = std::max<Coord>(0, top);
    // Default size, 25.4 mm wide and about 4.2 mm high, which the cases below change where a kind
    // needs more or less.
    c.width = 25400;
    c.height = 4233;
    switch (kind) {
        // The caption is the name without "pp": ppLabel1 shows Label1.
        case ClassId::Label: c.caption = c.name.substr(2); break;
        case ClassId::Line: c.height = 2646; break;
        case ClassId::Shape:
        case ClassId::Image:
        case ClassId::DBImage:
        case ClassId::Region: c.height = 12700; break;
        case ClassId::BarCode:
        case ClassId::DBBarCode: c.width = 38100; c.height = 12700; break;
        case ClassId::Memo:
        case ClassId::DBMemo:
        case ClassId::RichText:
        case ClassId::DBRichText: c.height = 12700; break;
        // A sub-report is placed with a child report that already holds one detail band, so there
        // is somewhere to put components.
        case ClassId::SubReport: {
            c.width = 127000;
            c.height = 6350;
            auto child = createReportObject("TppChildReport");
            child->name = freeName(*root, "ppChildReport");
            // A new sub-report reads the designer's pipeline too.
            static_cast<Report&>(*child).dataPipeline = std::string(text::kPipelineName);
            auto& detail = addBand(*child, ClassId::DetailBand, 6350);
            // Moving the pointer does not move the child report, so the reference to its detail
            // band is still valid on the next line.
            c.add(std::move(child));
            detail.name = freeName(*root, "ppDetailBand");
            break;
        }
        case ClassId::DBCalc:
            // A sum in a group's band starts again with the group.
            if (band.parent && band.parent->classId() == ClassId::Group) c.resetGroup = band.parent->name;
            break;
        default: break;
    }
    // Joins the tree last, once name, size and contents are set; the band owns it from here.
    return static_cast<Component&>(band.add(std::move(object)));
}

Group& addGroup(Report& report, const std::string& breakName) {
    auto object = createReportObject("TppGroup");
    object->name = freeName(report, "ppGroup");
    auto& g = static_cast<Group&>(*object);
    g.breakName = breakName;
    // The group enters the report before its bands are made, so the name search from the report
    // also sees those bands.
    auto& group = static_cast<Group&>(report.add(std::move(object)));
    Band& header = addBand(group, ClassId::GroupHeaderBand, 8467);
    nameBand(header, report, ClassId::GroupHeaderBand);
    Band& footer = addBand(group, ClassId::GroupFooterBand, 8467);
    nameBand(footer, report, ClassId::GroupFooterBand);
    return group;
}

// Lists the bands from the top of the report to the bottom. Groups nest in child order: with
// groups A and B the detail band stands between header A, header B and footer B, footer A. Bands
// that do not exist are left out, and those of child reports are not entered.
std::vector<Band*> bandsInOrder(Report& report) {
    std::vector<Band*> out;
    auto direct = [&](ClassId id) {
        for (auto& c : report.children)
            if (c->classId() == id) out.push_back(static_cast<Band*>(c.get()));
    };
    std::vector<Group*> groups;
    for (auto& c : report.children)
        if (c->classId() == ClassId::Group) groups.push_back(static_cast<Group*>(c.get()));
    auto groupBand = [](Group* g, ClassId id) -> Band* {
        for (auto& c : g->children)
            if (c->classId() == id) return static_cast<Band*>(c.get());
        return nullptr;
    };
    direct(ClassId::TitleBand);
    direct(ClassId::HeaderBand);
    for (Group* g : groups)
        if (Band* b = groupBand(g, ClassId::GroupHeaderBand)) out.push_back(b);
    direct(ClassId::DetailBand);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (Band* b = groupBand(*it, ClassId::GroupFooterBand)) out.push_back(b);
    direct(ClassId::SummaryBand);
    direct(ClassId::FooterBand);
    return out;
}

// A region is listed first and its contents follow it. A sub-report is listed too, but the bands
// and components inside it are not.
std::vector<Component*> componentsOf(ReportObject& band) {
    std::vector<Component*> out;
    std::function<void(ReportObject&)> walk = [&](ReportObject& o) {
        for (auto& c : o.children)
            if (isComponent(c->classId())) {
                out.push_back(static_cast<Component*>(c.get()));
                if (c->classId() == ClassId::Region) walk(*c);
            }
    };
    walk(band);
    return out;
}

// Returns the nearest band above the object, passing through regions, or nullptr when there is
// none. The search starts at the parent, so a band does not find itself.
Band* bandOf(ReportObject& component) {
    for (ReportObject* p = component.parent; p; p = p->parent)
        if (isBand(p->classId())) return static_cast<Band*>(p);
    return nullptr;
}

// Sets the name on the report and on child reports at any depth; the pipeline names of components
// and groups are left alone.
void bindPipeline(Report& report) {
    report.dataPipeline = std::string(text::kPipelineName);
    std::function<void(ReportObject&)> walk = [&](ReportObject& o) {
        for (auto& c : o.children) {
            if (c->classId() == ClassId::ChildReport) static_cast<Report&>(*c).dataPipeline = std::string(text::kPipelineName);
            walk(*c);
        }
    };
    walk(report);
}

// Copies the stored properties that can be both read and written. Children are not included, and
// `to` should be of the same class, since the setters of `from` run on it.
void copyProperties(const ReportObject& from, ReportObject& to) {
    for (const auto& row : from.properties().all())
        if (row.stored && row.get && row.set) row.set(to, row.get(from));
}

std::unique_ptr<ReportObject> cloneObject(const ReportObject& from, const ReportObject& root) {
    auto copy = createReportObject(from.className());
    copyProperties(from, *copy);
    // Named after the copying, so a copied name cannot replace the new one. The limit on the
    // offset keeps substr from throwing when a class name has fewer than three characters.
    copy->name = freeName(root, "pp" + from.className().substr(std::min<std::size_t>(3, from.className().size())));
    for (const auto& child : from.children) {
        auto c = cloneObject(*child, root);
        copy->add(std::move(c));
    }
    // The copy has no parent yet; the caller owns it and decides where to add it.
    return copy;
}

// Reads the size in braces: "{30}" gives 30. Missing or empty braces, or anything but digits
// between them, give 10.
int dataFieldSize(std::string_view dataField) {
    const auto open = dataField.find('{');
    const auto close = dataField.find('}', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos || close == open + 1) return 10;
    int n = 0;
    for (char ch : dataField.substr(open + 1, close - open - 1)) {
        // Checked before the next digit is added, so n stays at or below 1000009 and cannot
        // overflow; a longer number falls back to 10.
        if (ch < '0' || ch > '9' || n > 100000) return 10;
        n = n * 10 + (ch - '0');
    }
    return n;
}

// A sample as long as the field: {5} gives "99999" when right aligned and "FFFFF" otherwise.
std::string widthSample(std::string_view dataField, bool rightAligned) {
    return std::string(static_cast<std::size_t>(dataFieldSize(dataField)), rightAligned ? '9' : 'F');
}

std::string generalNumber(double value) {
    char buf[64];
    // Fifteen significant digits without trailing zeros: 1234.50 becomes "1234.5" and 0.1 stays
    // "0.1". Very large or small values take an exponent.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

}  // namespace qv::ui::forge
