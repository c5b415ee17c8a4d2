#pragma once
// Walking a template as the report bridge and the compilers do: a report's bands (its
// groups' among them), each band's components, and a sub-report's own report.

#include "reports/model/report_classes.h"

#include <vector>

namespace qv::reports {

std::vector<ReportObject*> bandsOf(Report& report);
// Every component of a band, in order, without entering the reports of sub-reports.
void componentsOf(ReportObject& band, std::vector<Component*>& out);
Report* childOf(Component& subReport);

}  // namespace qv::reports
