#include "core/traps/trap_seams.h"

namespace qv::core {

namespace {
TrapSeams none;
TrapSeams* installed = nullptr;
}  // namespace

TrapSeams& trapSeams() { return installed ? *installed : none; }
void setTrapSeams(TrapSeams* seams) { installed = seams; }

}  // namespace qv::core
