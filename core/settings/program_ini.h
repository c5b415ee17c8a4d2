#pragma once
// The settings store each loaded program owns (its `IniFile`), freed with the program.

#include "core/settings/prg_ini.h"

namespace qv::core {

class TPrgData;

TQELIni& programIni(TPrgData& prg);

}  // namespace qv::core
