#pragma once
// Colour names (GET_WCOLOR), the program's own settings store (REGEDIT) and the printer and
// colour choosers (SETUP_PRINTER, CHOOSE_COLOR), which ask the host.

#include "core/settings/colors.h"

#include <string_view>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerSettingsFunctions(core::Dispatch& tables);

// A colour by its name (any case, the first 30 characters): the desktop scheme's entries as
// 0xFF000000 plus the entry, then the system settings' colours, then the fixed colours; 0 for
// any other name.
core::TColor ColorByName(std::string_view name);

}  // namespace qv::lang
