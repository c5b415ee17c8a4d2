/*
 * Fills numbered row buffers from a program's fields and feeds their rows to the printed report.
 * The template is set first; DefineFieldList then names a buffer's columns after the components of
 * the report with the same tag, and AddFieldValues and UpdateFieldValues write the rows. For
 * printing, SetupDataPipelines ties the template to the pipelines, and GetJITCounts takes the row
 * counts and sets the positions back to 0. JITIndex serves both phases: it is the row last written
 * while filling and the row being shown while printing, and linking and steering both read it.
 */
#include "library/reports/report_module.h"

#include "core/errors/error_report.h"
#include "core/settings/colors.h"
#include "language/values/number_text.h"
#include "library/reports/report_texts.h"
#include "library/reports/template_walk.h"
#include "library/reports/report_strings.h"
#include "platform/codepage/codepage.h"

#include <fmt/format.h>
#include <new>

namespace qv::reports {

namespace {



std::string padded6(std::int32_t n) { return fmt::format("{:06d}", n); }

std::string pipelineName(int n) { return "JIT" + std::to_string(n); }

}  // namespace

TReport::TReport() {
    for (int n = 1; n <= kJitPipelines; ++n) JITArray[n] = std::make_unique<JITPipeline>(*this, n);
}

TReport::~TReport() = default;

// RptArray holds plain pointers into the template, so it is cleared when the old template goes and
// filled from the new one. The main report gets tag 1 and with it buffer 1.
void TReport::setTemplate(std::unique_ptr<Report> report, std::string name) {
    report_ = std::move(report);
    ReportName = std::move(name);
    RptArray.fill(nullptr);
    if (!report_) return;
    report_->tag = 1;
    FindRptBands(*report_);
}

// Registers a report under its tag and goes down into its sub-reports. The tag sits on the
// sub-report component and is copied to the child first, because the recursion registers by the
// child's own tag; tag 0 is passed over.
void TReport::FindRptBands(Report& r) {
    if (r.tag >= 1 && r.tag <= kLastReportTag) RptArray[r.tag] = &r;
    for (ReportObject* band : bandsOf(r)) {
        std::vector<Component*> parts;
        componentsOf(*band, parts);
        for (Component* c : parts) {
            if (c->classId() != ClassId::SubReport || c->tag == 0) continue;
            if (Report* child = childOf(*c)) {
                child->tag = c->tag;
                FindRptBands(*child);
            }
        }
    }
}

void TReport::ReleaseResources() {
    for (auto& b : FieldBuffs) b.reset();
    LinkTo.fill(0);
    JITIndex.fill(0);
    JITCount.fill(0);
}

// A name the program does not have adds no column. Otherwise binding and name go in at the same
// index, and rows already written are widened with empty cells to match.
void TReport::addColumn(FieldBuffer& buffer, const std::string& name, ReportFields& fields) {
    auto binding = fields.find(name);
    if (!binding) return;
    try {
        buffer.columns.push_back(std::move(binding));
        buffer.rows[0].push_back(name);
        for (std::size_t r = 1; r < buffer.rows.size(); ++r) buffer.rows[r].resize(buffer.rows[0].size());
    } catch (const std::bad_alloc&) {
        // Cuts the bindings back to the number of names, since memory may run out after the
        // binding went in but before its name did.
        buffer.columns.resize(buffer.rows[0].size());
        memoryFailed_ = true;
        core::DoWarnErrDirect(text::kOutOfMemory);
    }
}

void TReport::DefineFieldList(int n, int link, ReportFields& fields) {
    if (n == 0) {
        ReleaseResources();
        return;
    }
    if (!valid(n)) return;
    auto& buffer = FieldBuffs[n];
    // The two link columns come first and have no binding, which is why loops over the fields
    // start at column 2. The link is settled only when the buffer is created; a later call adds
    // columns but keeps it.
    if (!buffer) {
        buffer = std::make_unique<FieldBuffer>();
        buffer->rows.push_back({"JIT_MASTER", "JIT_LINK"});
        buffer->columns.resize(2);
        // A master outside the pipelines, or the buffer itself, links nothing.
        LinkTo[n] = valid(link) && link != n ? link : 0;
    }
    Report* r = RptArray[n];
    if (!r) return;
    for (ReportObject* band : bandsOf(*r)) {
        std::vector<Component*> parts;
        componentsOf(*band, parts);
        for (Component* c : parts) {
            if (isDataAware(c->classId())) addColumn(*buffer, upperText(dataFieldName(c->dataField)), fields);
            if (c->onPrint.empty()) continue;
            const std::string name = upperText(c->name);
            addColumn(*buffer, name, fields);
            // The two-letter suffix counts towards the limit of 15, so a 13-character name still
            // gets steering columns and a 14-character one gets none.
            for (const char* suffix : {"LT", "CL", "WD", "HT", "FN", "FS", "FC"})
                if (name.size() + 2 <= kSteeringNameLimit) addColumn(*buffer, name + suffix, fields);
        }
    }
}

void TReport::AddFieldValues(int n, ReportFields& fields) {
    if (!valid(n) || !FieldBuffs[n]) return;
    FieldBuffer& b = *FieldBuffs[n];
    const auto row = static_cast<std::int32_t>(b.rows.size());
    std::vector<std::string> cells(b.columnCount());
    cells[0] = padded6(row);
    // The link is the master's row at this moment, so a master row must be written before the rows
    // that belong to it. With the master at row 3 the cell holds 000003.
    if (const int m = LinkTo[n]; m > 0) cells[1] = padded6(JITIndex[m]);
    for (std::size_t c = 2; c < cells.size(); ++c)
        if (b.columns[c]) cells[c] = fields.text(*b.columns[c], true);
    b.rows.push_back(std::move(cells));
    JITIndex[n] = row;
}

void TReport::UpdateFieldValues(int n, const std::vector<std::string>& names, ReportFields& fields) {
    if (!valid(n) || !FieldBuffs[n]) return;
    FieldBuffer& b = *FieldBuffs[n];
    // While filling, this is the row added last; position 0 is refused because row 0 holds the
    // column names.
    const std::int32_t row = JITIndex[n];
    if (row < 1 || row >= static_cast<std::int32_t>(b.rows.size())) return;
    for (const std::string& raw : names) {
        const std::string name = upperText(raw);
        if (name.empty()) break;
        for (std::size_t c = 2; c < b.columnCount(); ++c) {
            if (b.rows[0][c] != name || !b.columns[c]) continue;
            b.rows[row][c] = fields.text(*b.columns[c], false);
            break;
        }
    }
}

int TReport::GetIndividualJITCount(int n) const {
    return valid(n) && FieldBuffs[n] ? static_cast<int>(FieldBuffs[n]->rows.size()) : 0;
}

void TReport::GetJITCounts() {
    fontSizeWarned_ = false;
    for (int n = 1; n <= kJitPipelines; ++n) {
        JITCount[n] = GetIndividualJITCount(n);
        JITIndex[n] = 0;
    }
}

std::string TReport::GetGridFieldValue(int n, std::int32_t row, std::string_view name) const {
    const FieldBuffer* b = buffer(n);
    if (!b || row < 0 || row >= static_cast<std::int32_t>(b->rows.size())) return {};
    const auto& names = b->rows[0];
    for (std::size_t c = 0; c < names.size(); ++c)
        if (platform::cp1252EqualNoCase(names[c], name)) return std::string(lang::trimRight(b->rows[row][c]));
    return {};
}

// Places the current row against the master's current row: -1 is before it, 0 belongs to it, 1 is
// past it. With the master on row 3, a link of 2 gives -1, 3 gives 0 and 4 gives 1. A buffer
// without a master answers 0 for each of its data rows.
int TReport::CheckLinkedData(int n) const {
    if (!valid(n)) return -1;
    const std::int32_t i = JITIndex[n];
    if (i == 0) return -1;
    if (i >= JITCount[n]) return 1;
    const int m = LinkTo[n];
    if (m == 0) return 0;
    const std::string own = GetGridFieldValue(n, i, "JIT_LINK");
    const std::int32_t master = static_cast<std::int32_t>(std::strtol(own.c_str(), nullptr, 10));
    if (master == JITIndex[m]) return 0;
    return master > JITIndex[m] ? 1 : -1;
}

void TReport::SetupDataPipelines(Report& r) {
    const int t = r.tag;
    if (t < 1 || t > kLastReportTag) return;
    const std::string pipe = pipelineName(t);
    r.dataPipeline = pipe;
    for (ReportObject* o : bandsOf(r)) {
        auto& band = static_cast<Band&>(*o);
        band.tag = t;
        std::vector<Component*> parts;
        componentsOf(band, parts);
        for (Component* c : parts) {
            if (c->classId() == ClassId::SubReport && c->tag != 0) {
                if (Report* child = childOf(*c)) {
                    child->tag = c->tag;
                    SetupDataPipelines(*child);
                }
            }
            switch (c->classId()) {
            case ClassId::DBText:
            case ClassId::DBCalc:
            case ClassId::DBBarCode:
            case ClassId::DBMemo:
                c->dataPipeline = pipe;
                c->dataField = upperText(dataFieldName(c->dataField));
                break;
            default: break;
            }
            // An untagged component takes its report's tag, because PrintCheck picks the buffer by
            // the component's tag.
            if (c->tag == 0) c->tag = t;
        }
    }
}

Pipeline* TReport::pipelineNamed(std::string_view name) {
    if (name.size() < 4 || !platform::cp1252EqualNoCase(name.substr(0, 3), "JIT")) return nullptr;
    int n = 0;
    for (char ch : name.substr(3)) {
        // Testing n before it grows ends a long run of digits early: JIT999 stops at the third 9,
        // when n is already 99.
        if (ch < '0' || ch > '9' || n > kJitPipelines) return nullptr;
        n = n * 10 + (ch - '0');
    }
    return valid(n) ? JITArray[n].get() : nullptr;
}

void TReport::PrintCheck(PrintEvent& e) const {
    const int n = e.component.tag;
    if (!valid(n)) return;
    const std::int32_t row = JITIndex[n];
    const std::string name = upperText(e.component.name);
    auto value = [&](std::string_view suffix) {
        return std::string(lang::trim(GetGridFieldValue(n, row, name + std::string(suffix))));
    };
    // An empty cell or a missing column leaves the designed value alone; any text other than ON
    // hides the component.
    if (const std::string v = upperText(value("")); !v.empty()) e.state.visible = v == "ON";
    auto length = [&](const std::string& v) { return toCoord(lang::currstrtofloat(v), e.units); };
    if (const std::string v = value("LT"); !v.empty()) e.state.left = length(v);
    if (const std::string v = value("CL"); !v.empty() && e.component.properties().find("Color"))
        if (auto c = core::StringToColor(v)) e.state.color = *c;
    if (const std::string v = value("WD"); !v.empty()) e.state.width = length(v);
    if (const std::string v = value("HT"); !v.empty()) e.state.height = length(v);
    if (const std::string v = value("FN"); !v.empty()) e.state.font.name = v;
    if (const std::string v = value("FC"); !v.empty())
        if (auto c = core::StringToColor(v)) e.state.font.color = *c;
    if (const std::string v = value("FS"); !v.empty()) {
        if (auto size = lang::parseInteger(v); size && *size > 0 && *size <= 1000) e.state.font.size = static_cast<int>(*size);
        else if (!fontSizeWarned_) {
            fontSizeWarned_ = true;
            core::DoWarnErrDirect("The report's font size for " + name + " is not a whole number: " + v);
        }
    }
}

}  // namespace qv::reports
