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

// TRACE operand positions.
constexpr std::int32_t trace_do_what = 0;
constexpr std::int32_t trace_fw_typ = 1;
// The user-command call: its argument list.
constexpr std::int32_t ud_fields_typ = 4;
}  // namespace

void r_user_cmd() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    lang::UdFieldsTyp = static_cast<char>(prg->GetSLTyp(ud_fields_typ));
    lang::UdFieldsLoc = prg->GetSLLoc(ud_fields_typ + 1);
    core::r_gosub();
}

namespace {

// A log or trace file named by a program: resolved against the data directory. A name with
// no host path (a drive letter not mapped) is refused with its reason, never taken as a file
// name of its own in the current directory.
std::string dataHostPath(std::string_view name) {
    const std::string dataDir = core::runTimeSettings().DfltPath;
    platform::PathSettings ps;
    ps.base = dataDir.empty() ? std::filesystem::current_path() : std::filesystem::path(dataDir);
    ps.defaultRoot = ps.base.root_path();
    auto resolved = platform::PathResolver(ps).resolve(name);
    if (!resolved) {
        core::DoWarnErrDirect(resolved.error());
        return {};
    }
    return resolved->string();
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
    tables.registerCommand(75, r_user_cmd);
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
