#include "library/reports/compile_template_fields.h"

#include "language/compiler/report_template_reader.h"
#include "library/reports/template_walk.h"
#include "reports/model/template_io.h"

namespace qv::reports {

namespace {

// Data-aware texts and bar codes print program fields; sub-reports with a tag are walked.
void collect(Report& r, std::vector<std::string>& out) {
    for (ReportObject* band : bandsOf(r)) {
        std::vector<Component*> parts;
        componentsOf(*band, parts);
        for (Component* c : parts) {
            switch (c->classId()) {
            case ClassId::DBText:
            case ClassId::DBCalc:
            case ClassId::DBMemo:
            case ClassId::DBRichText:
            case ClassId::DBBarCode: out.push_back(c->dataField); break;
            case ClassId::SubReport:
                if (c->tag != 0)
                    if (Report* child = childOf(*c)) collect(*child, out);
                break;
            default: break;
            }
        }
    }
}

platform::Result<std::vector<std::string>> templateDataFields(const std::filesystem::path& file, std::string_view phrase) {
    auto r = loadTemplateFile(file, phrase);
    if (!r) return platform::fail(r.error());
    std::vector<std::string> fields;
    collect(**r, fields);
    return fields;
}

}  // namespace

void installReportTemplateReader() { lang::setReportTemplateReader(&templateDataFields); }

}  // namespace qv::reports
