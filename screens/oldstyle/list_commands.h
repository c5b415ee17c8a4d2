#pragma once
// LISTF, LISTM and RDLIST: the record list of old-style programs.

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerListCommands(core::Dispatch& tables);

// The running list's selected line (from 1; 0 none), its action letter ('C', 'A', 'I', 'D';
// a blank before any) and the text typed into its search; for the list functions.
bool listRunning();
std::int32_t activeListLine();
char activeListAction();
std::string activeListChrs();

}  // namespace qv::ui::oldstyle
