/*
 * Keeps the first fatal message and the first warning of a run and turns them into an exit status
 * and one line of text. noteBox fills the two slots as boxes are shown; exitStatus and line only
 * read them, so asking twice changes nothing. In the status, a refused start or a fatal message
 * outranks warnings.
 */
#include "screens/programstart/run_status.h"

#include "core/errors/error_report.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/keyed/record_manager.h"

#include <filesystem>

namespace qv::ui {

namespace ks = data::keyed::status;

std::string statusMeaning(std::int32_t status) {
    switch (status) {
    case ks::IoError: return "input/output error";
    case ks::FileNotOpen: return "file not open";
    case ks::KeyNotFound: return "key not found";
    case ks::DuplicateKey: return "duplicate key";
    case ks::EndOfFile: return "end of file";
    case ks::ModifiableKeyError: return "key may not be changed";
    case ks::InvalidFileName: return "invalid file name";
    case ks::FileNotFound: return "file not found";
    case ks::DiskFull: return "disk full";
    case ks::DataBufferTooShort: return "record longer than its buffer";
    case ks::TransactionActive: return "transaction already active";
    case ks::TransactionError: return "no transaction active";
    case ks::AccessDenied: return "access denied";
    case ks::FileExists: return "file exists";
    case ks::Conflict: return "record changed by another user";
    case ks::RecordLocked: return "record locked";
    case ks::FileLocked: return "file locked";
    default: return "status " + std::to_string(status);
    }
}

void RunStatus::noteBox(bool fatal) {
    std::optional<ShownError>& slot = fatal ? fatal_ : warning_;
    // A filled slot is never overwritten, which is what lets the line say "first in".
    if (slot) return;
    ShownError e;
    if (core::TPrgData* p = core::PrgData; p && core::isLiveProgram(p)) {
        e.program = std::filesystem::path(p->CurrentPrgName).filename().string();
        if (p->DebugOn()) e.line = p->GetPrgLine();
    }
    e.status = core::shownStatus();
    slot = std::move(e);
}

int RunStatus::exitStatus() const {
    if (refused_ || fatal_) return kExitFatal;
    return warning_ ? kExitWarnings : kExitClean;
}

std::string RunStatus::line() const {
    const int code = exitStatus();
    if (code == kExitClean) return {};
    std::string text = "qv7runtime: exit status " + std::to_string(code) + ": ";
    // A fatal message is the one named even when a warning was shown before it.
    const std::optional<ShownError>& e = fatal_ ? fatal_ : warning_;
    // Both slots empty with a status other than 0 means the start was refused.
    if (!e) return text + "the program did not run";
    text += fatal_ ? "a fatal error" : "warnings only";
    if (!e->program.empty()) text += ", first in " + e->program;
    if (e->line > 0) text += " line " + std::to_string(e->line);
    // A duplicate key, status 5, adds ": duplicate key (status 5)"; status 0 adds nothing.
    if (e->status != 0) text += ": " + statusMeaning(e->status) + " (status " + std::to_string(e->status) + ")";
    return text;
}

}  // namespace qv::ui
