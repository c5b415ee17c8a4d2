#include "data/dbfile/file_seams.h"

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv.h"

#include <memory>

namespace qv::data {

namespace {
std::unique_ptr<FileSeams> installed;
}

void FileSeams::rollbackXbaseTransaction(core::TPrgData& prg) {
    next_.rollbackXbaseTransaction(prg);
    if (Btrv) Btrv->AbortProgramTransaction(prg);
    if (!prg.TransactionActive) return;
    // The program did not commit: none of its changes may outlive it.
    if (Btrv && Btrv->codeBase()) xbase::code4tranRollback(Btrv->codeBase());
    prg.TransactionActive = false;
}

bool FileSeams::xbaseInUse(core::TPrgData& prg) {
    if (next_.xbaseInUse(prg)) return true;
    return Btrv && Btrv->settings().UseCodeBase;
}

void FileSeams::closePrgFiles(core::TPrgData& prg) {
    if (!Btrv) return;
    // The object closes the files of the current program; an ending program need not be
    // the current one.
    core::TPrgData* const current = core::PrgData;
    core::PrgData = &prg;
    Btrv->ClosePrgFiles();
    core::PrgData = current;
}

void installFileSeams() {
    if (installed && &core::programSeams() == installed.get()) return;
    installed = std::make_unique<FileSeams>(core::programSeams());
    core::setProgramSeams(installed.get());
}

void uninstallFileSeams() {
    if (!installed) return;
    if (&core::programSeams() == installed.get()) {
        core::ProgramSeams& previous = installed->next();
        // The do-nothing seams are what programSeams() answers with none installed.
        core::setProgramSeams(&previous);
    }
    installed.reset();
}

}  // namespace qv::data
