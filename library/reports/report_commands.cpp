#include "library/reports/report_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/run_time_globals.h"
#include "core/traps/operand_lists.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "library/output/print_engine.h"
#include "library/reports/print_report.h"
#include "library/reports/program_fields.h"
#include "library/reports/report_part.h"
#include "library/reports/report_state.h"
#include "library/reports/report_texts.h"
#include "library/reports/template_source.h"
#include "library/reports/report_strings.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace qv::reports {

namespace {

namespace sl {
constexpr std::int32_t rb_num = 0, rb_name = 5, rb_link = 10;
constexpr std::int32_t upd_list = 5;
}  // namespace sl

core::TPrgData& prg() { return *core::PrgData; }


std::int32_t optInt(core::TPrgData& p, std::int32_t at) { return p.GetSLTyp(at) ? p.GetSLInt(at) : 0; }
std::string optText(core::TPrgData& p, std::int32_t at) { return p.GetSLTyp(at) ? trimmedText(p.GetSLString(at)) : std::string(); }

// Pipeline numbers beyond the 15 buffers would index nothing: the program hears of it.
bool pipelineNumberOk(std::int32_t n, bool zeroOk) {
    if ((zeroOk && n == 0) || TReport::valid(n)) return true;
    core::DoWarnErrDirect("The report buffer number " + std::to_string(n) + " is outside 1 to 15.");
    return false;
}

void r_setup_report_buff() {
    core::TPrgData& p = prg();
    ReportState& st = reportState(p);
    if (p.ReportRunning) {
        core::DoWarnErrDirect(text::kReportRunning);
        return;
    }
    std::int32_t n = optInt(p, sl::rb_num);
    const std::int32_t link = optInt(p, sl::rb_link);
    const std::string name = optText(p, sl::rb_name);
    if (n == 0 && !name.empty()) n = 1;
    if (!pipelineNumberOk(n, true)) return;
    ProgramFields fields(p);
    if (n != 1) {
        if (!st.LocalReport) {
            // Nothing to define a buffer of: a program that set up no report hears of it.
            if (n != 0) core::DoWarnErrDirect("SETUP_REPORT_BUFF " + std::to_string(n) + ": no report has been set up.");
            return;
        }
        st.LocalReport->DefineFieldList(n, link, fields);
        if (st.LocalReport->takeMemoryFailure()) p.LastErrorNum = 1002;
        return;
    }
    st.LocalReport.reset();
    auto module = std::make_unique<TReport>();
    LoadedTemplate t = loadProgramTemplate(p, name);
    if (!t.report) {
        p.LastErrorNum = 1001;
        return;
    }
    module->setTemplate(std::move(t.report), t.name);
    module->DefineFieldList(1, link, fields);
    if (module->takeMemoryFailure()) p.LastErrorNum = 1002;
    st.LocalReport = std::move(module);
}

void r_output_report_data() {
    core::TPrgData& p = prg();
    ReportState& st = reportState(p);
    if (p.ReportRunning || !st.LocalReport) return;
    const std::int32_t n = optInt(p, sl::rb_num);
    if (!pipelineNumberOk(n, false)) return;
    ProgramFields fields(p);
    st.LocalReport->AddFieldValues(n, fields);
}

void r_update_report_data() {
    core::TPrgData& p = prg();
    ReportState& st = reportState(p);
    if (p.ReportRunning || !st.LocalReport) return;
    const std::int32_t n = optInt(p, sl::rb_num);
    if (!pipelineNumberOk(n, false)) return;
    std::vector<std::string> names;
    if (p.GetSLTyp(sl::upd_list)) {
        core::TGetFldInfo list;
        p.GetSLFld(sl::upd_list, list);
        if (list.dsize > 0)
            for (const core::TSpecLinePtr& r : core::operandRefList(list)) {
                core::TGetFldInfo f;
                p.GetFld(static_cast<char>(r.Typ), r.Loc, f);
                names.push_back(trimmedText(lang::GetStrValue(f, lang::valueMode(p))));
            }
    }
    ProgramFields fields(p);
    st.LocalReport->UpdateFieldValues(n, names, fields);
}

// INIT_REGION, MARK_REGION and NO_PRINT_FLD: kept in programs, nothing to do.
void r_accepted() {}

void rf_report_lines(lang::TFuncOps& fo) {
    std::int32_t lines = 0;
    if (core::PrgData)
        if (const auto& m = reportState(*core::PrgData).LocalReport)
            lines = std::max(0, m->GetIndividualJITCount(1) - 1);
    lang::SaveRec(lines, fo.RecvFld);
}

void rf_print_archive(lang::TFuncOps& fo) {
    const std::string name = trimmedText(lang::opText(fo, 1));
    std::optional<std::filesystem::path> path;
    if (!name.empty())
        if (auto p = data::resolveDataPath(name)) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(*p, ec)) path = *p;
        }
    std::string ext = path ? path->extension().string() : std::string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool ok = path && ext == ".RAF";
    if (ok) r_print_archive(path->string());
    lang::SaveLogical(ok, fo.RecvFld);
}

}  // namespace

void r_print_archive(const std::string& fileName) {
    auto devices = reportDevices();
    platform::Result<void> shown = devices ? (*devices)->showArchive(fileName, fileName) : platform::Result<void>(platform::fail(devices.error()));
    if (shown) return;
    std::fprintf(stderr, "archive %s: %s\n", fileName.c_str(), shown.error().c_str());
    core::DoErrMsgBox(text::kArchiveFailed, text::kBoxCaption, true);
}

void registerReportCommands(core::Dispatch& tables) {
    tables.registerCommand(199, r_print_report);
    tables.registerCommand(201, r_accepted);
    tables.registerCommand(202, r_accepted);
    tables.registerCommand(203, r_accepted);
    tables.registerCommand(204, r_setup_report_buff);
    tables.registerCommand(205, r_output_report_data);
    tables.registerCommand(206, r_update_report_data);
    tables.registerFunction(263, rf_report_lines);
    tables.registerFunction(312, rf_print_archive);
}

}  // namespace qv::reports
