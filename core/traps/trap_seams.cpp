/*
 * Keeps the installed hook object and the file-trap callback for the trap code to call upward
 * through. With no hooks installed, a shared base-class instance answers, so callers need no null
 * check.
 */
#include "core/traps/trap_seams.h"

#include "core/traps/key_preview.h"

#include "platform/host.h"

namespace qv::core {

namespace {
TrapSeams none;
TrapSeams* installed = nullptr;
FileTrapAction fileTrapAction = nullptr;
}  // namespace

void TrapSeams::defaultFileTrap(TPrgData& prg, std::int32_t trapNumber) {
    if (fileTrapAction) fileTrapAction(prg, trapNumber);
}
void setFileTrapAction(FileTrapAction action) { fileTrapAction = action; }
void TrapSeams::enableKeyPreview(TPrgData& prg) { keyPreviewOn(prg) = true; }

bool TrapSeams::waitStep(TPrgData&) {
    platform::host().pumpEvents();
    return true;
}

TrapSeams& trapSeams() { return installed ? *installed : none; }
// The object is borrowed, never freed here, and must outlive its installation.
void setTrapSeams(TrapSeams* seams) { installed = seams; }

}  // namespace qv::core
