/*
 * Keeps a TQELIni inside a ProgramState subclass, which the program's state lookup finds by type.
 */
#include "core/settings/program_ini.h"

#include "core/program/prg_data.h"

namespace qv::core {

namespace {
struct ProgramIniState final : ProgramState {
    TQELIni ini;
};
}  // namespace

TQELIni& programIni(TPrgData& prg) { return prg.state<ProgramIniState>().ini; }

}  // namespace qv::core
