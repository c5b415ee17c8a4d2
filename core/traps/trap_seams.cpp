#include "core/traps/trap_seams.h"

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

TrapSeams& trapSeams() { return installed ? *installed : none; }
void setTrapSeams(TrapSeams* seams) { installed = seams; }

}  // namespace qv::core
