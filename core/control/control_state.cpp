/*
 * Hands out references to a program's own control state and the process-wide company code.
 */
#include "core/control/control_state.h"

namespace qv::core {

ProgramControlState& controlState(TPrgData& prg) { return prg.state<ProgramControlState>(); }

std::string& CompanyCode() {
    static std::string code;
    return code;
}

}  // namespace qv::core
