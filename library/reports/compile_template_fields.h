#pragma once
// The compilers' reader of report templates for #WINREPORT (language/compiler's seam).

namespace qv::reports {

void installReportTemplateReader();

}  // namespace qv::reports
