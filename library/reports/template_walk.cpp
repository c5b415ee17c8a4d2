/*
 * Collects the bands, components and child reports of a template in the order in which they stand,
 * as pointers to objects the template still owns.
 */
#include "library/reports/template_walk.h"

namespace qv::reports {

std::vector<ReportObject*> bandsOf(Report& r) {
    std::vector<ReportObject*> bands;
    for (auto& c : r.children) {
        if (isBand(c->classId())) bands.push_back(c.get());
        else if (c->classId() == ClassId::Group)
            for (auto& g : c->children)
                if (isBand(g->classId())) bands.push_back(g.get());
    }
    return bands;
}

void componentsOf(ReportObject& o, std::vector<Component*>& out) {
    for (auto& c : o.children) {
        if (!isComponent(c->classId())) continue;
        out.push_back(static_cast<Component*>(c.get()));
        // A sub-report itself is listed but not entered, because the components below it belong to
        // another report.
        if (c->classId() != ClassId::SubReport) componentsOf(*c, out);
    }
}

Report* childOf(Component& sub) {
    for (auto& c : sub.children)
        if (c->classId() == ClassId::ChildReport) return static_cast<Report*>(c.get());
    return nullptr;
}

}  // namespace qv::reports
