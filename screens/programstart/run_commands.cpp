#include "screens/programstart/run_commands.h"

#include "core/control/control_commands.h"
#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "core/trace/trace_commands.h"
#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "language/expr/calc_expr.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "platform/paths/path_resolver.h"
#include "platform/paths/windows_name.h"
#include "screens/programstart/program_start.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;

namespace {

// CHAIN operand positions.
constexpr std::int32_t rap_name_typ = 0;
constexpr std::int32_t rap_with_typ = 11;
constexpr std::int32_t rap_new_runtime = 17;
// TRACE operand positions.
constexpr std::int32_t trace_do_what = 0;
constexpr std::int32_t trace_fw_typ = 1;
// The user-command call: its argument list.
constexpr std::int32_t ud_fields_typ = 4;
// PARAM: the receiving fields.
constexpr std::int32_t param_list_typ = 0;
constexpr std::size_t kRefSize = 5;

core::TSpecLinePtr refAt(const std::uint8_t* p) {
    const std::int32_t loc = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[1]) | (static_cast<std::uint32_t>(p[2]) << 8) |
                                                       (static_cast<std::uint32_t>(p[3]) << 16) |
                                                       (static_cast<std::uint32_t>(p[4]) << 24));
    return core::TSpecLinePtr{static_cast<char>(p[0]), loc};
}

std::string upperTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    s.erase(0, b);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool hasDirectory(const std::string& name) {
    return !platform::splitWindowsName(name).directory.empty() || (!name.empty() && name.front() == '/');
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

}  // namespace

void r_chain() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    core::RunTimeSettings& settings = core::runTimeSettings();
    settings.NewRuntime = false;
    if (prg->GetSLTyp(rap_with_typ) != 0) prg->SLSetupWithFlds(rap_with_typ, *prg);
    std::string name = upperTrimmed(prg->GetSLString(rap_name_typ));
    if (!hasDirectory(name)) name = settings.DfltPath + name;
    if (prg->GetSLFlag(rap_new_runtime)) {
        // Starting a second run-time process belongs to the shared-memory layer, not here yet.
        core::DoWarnErrDirect("CHAIN NEWRUNTIME cannot start " + name + " in this run time.");
        return;
    }
    prg->ChainProgramName = name;
    const bool oldTarget = !contains(name, ".RWN") && (!prg->WinPrg || contains(name, ".RUN"));
    prg->ChainRunType = oldTarget ? core::ChainRunKind::ptOld : core::ChainRunKind::ptNew;
    // Without a main form there is no form to post the chain to: every caller waits for it.
    prg->ChainWaiting = true;
    prg->ChainNextLineNum = prg->FPrgPtr;
    if (oldTarget) programStart().RunOldPrg(name);
}

void r_quit_prg() {
    if (TPrgData* prg = PrgData) prg->QuitPrg = true;
}

void r_quit_all() {
    core::runTimeSettings().TerminateApp = core::TerminateApp = true;
    if (TPrgData* prg = PrgData) prg->QuitPrg = true;
    platform::host().terminateApplication();
}

void r_user_cmd() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    lang::UdFieldsTyp = static_cast<char>(prg->GetSLTyp(ud_fields_typ));
    lang::UdFieldsLoc = prg->GetSLLoc(ud_fields_typ + 1);
    core::r_gosub();
}

void r_parameters() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const core::TSpecLinePtr listRef = prg->GetSLInfo(param_list_typ);
    if (listRef.Typ == 0) return;
    core::TGetFldInfo list;
    prg->GetFld(listRef.Typ, listRef.Loc, list);
    if (list.typ == 0 || list.isize <= 1) return;
    const std::size_t count = static_cast<std::size_t>(list.isize - 1) / kRefSize;
    if (count == 0) return;
    std::vector<core::TSpecLinePtr> receiving;
    {
        const auto bytes = core::addressSpace().bytes(list.loc, count * kRefSize);
        for (std::size_t i = 0; i < count; ++i) receiving.push_back(refAt(bytes.data() + i * kRefSize));
    }
    core::RunTimeSettings& settings = core::runTimeSettings();
    if (!settings.ParamPassStr.empty()) {
        // Values another run time passed on its command line: not started that way here.
        settings.ParamPassStr.clear();
        return;
    }
    TPrgData* caller = prg->LastPrg;
    if (!caller || !core::isLiveProgram(caller) || settings.NewRuntime) return;
    // The caller's WITH list: 5-byte references, ended by a zero kind byte.
    const auto& with = caller->WithFlds;
    for (std::size_t i = 0; i < receiving.size() && (i + 1) * kRefSize <= with.size(); ++i) {
        const core::TSpecLinePtr from = refAt(with.data() + i * kRefSize);
        if (from.Typ == 0) break;
        core::TGetFldInfo value;
        caller->GetFld(from.Typ, from.Loc, value);
        lang::SaveFldValue(*prg, receiving[i].Typ, receiving[i].Loc, value);
    }
}

namespace {

// A log or trace file named by a program: resolved against the data directory.
std::string dataHostPath(std::string_view name) {
    const std::string dataDir = core::runTimeSettings().DfltPath;
    platform::PathSettings ps;
    ps.base = dataDir.empty() ? std::filesystem::current_path() : std::filesystem::path(dataDir);
    ps.defaultRoot = ps.base.root_path();
    auto resolved = platform::PathResolver(ps).resolve(name);
    return resolved ? resolved->string() : std::string(name);
}

// The letter at 0 and, unless it is the stop, the operand at 1.
std::pair<char, std::string> logOperands(TPrgData& prg) {
    const char doWhat = static_cast<char>(prg.GetSLTyp(trace_do_what));
    return {doWhat, doWhat == 'X' ? std::string() : prg.GetSLString(trace_fw_typ)};
}

}  // namespace

void r_trace_cmd() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const auto [doWhat, operand] = logOperands(*prg);
    core::r_trace(doWhat, operand, dataHostPath);
}

void r_email_trace() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const auto [doWhat, operand] = logOperands(*prg);
    core::r_EmailTrace(doWhat, operand, dataHostPath);
}

void r_ftp_trace() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const auto [doWhat, operand] = logOperands(*prg);
    core::r_FtpTrace(doWhat, operand, dataHostPath);
}

void r_ignored() {}

void registerRunCommands(core::Dispatch& tables) {
    tables.registerCommand(48, r_chain);
    tables.registerCommand(87, r_quit_prg);
    tables.registerCommand(234, r_quit_all);
    tables.registerCommand(75, r_user_cmd);
    tables.registerCommand(113, r_parameters);
    tables.registerCommand(154, r_trace_cmd);
    tables.registerCommand(231, r_email_trace);
    tables.registerCommand(232, r_ftp_trace);
    // Accepted and without effect (commands of systems this one replaced).
    static constexpr std::array ignored{0u,   39u,  84u,  96u,  102u, 105u, 111u, 114u, 117u, 118u,
                                        119u, 121u, 132u, 148u, 155u, 157u, 158u, 165u, 167u, 168u,
                                        180u, 182u, 184u, 195u, 201u, 202u, 203u};
    for (std::uint32_t n : ignored) tables.registerCommand(n, r_ignored);
}

}  // namespace qv::ui
