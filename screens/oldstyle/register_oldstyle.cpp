/*
 * Installs the command handlers of old-style programs into the caller's dispatch tables, group by
 * group. The mount group also sets core::screenMount, the hook through which MOUNT hands screens
 * over, so this has to run before a program mounts a screen.
 */
#include "core/interpreter/dispatch.h"
#include "screens/oldstyle/oldstyle_commands.h"
#include "screens/oldstyle/enter_command.h"
#include "screens/oldstyle/field_format.h"
#include "screens/oldstyle/key_buttons.h"
#include "screens/oldstyle/list_commands.h"
#include "screens/oldstyle/menu_commands.h"
#include "screens/oldstyle/screen_commands.h"
#include "screens/oldstyle/field_output.h"
#include "screens/oldstyle/window_commands.h"

namespace qv::ui::oldstyle {

void registerOldStyleCommands(core::Dispatch& tables) {
    registerWindowCommands(tables);
    registerMountCommands(tables);
    registerFieldDisplayCommands(tables);
    registerOutputCommands(tables);
    registerFormatCommand(tables);
    registerEnterCommands(tables);
    registerMenuCommands(tables);
    registerScreenCommands(tables);
    registerKeyButtonCommands(tables);
    registerListCommands(tables);
}

}  // namespace qv::ui::oldstyle
