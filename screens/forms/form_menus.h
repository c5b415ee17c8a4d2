#pragma once
// Menus a program builds on its form while it runs: pop-up menus, items under a main-menu
// item or in a pop-up menu (their clicks run "<Name>.Click"), and a pop-up menu as a tool
// button's drop-down menu.

#include <cstdint>
#include <string>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TQELForm;

// False when the parent is missing or neither a main-menu item nor a pop-up menu; a name the
// form cannot take shows "Error while creating menu item" and gives false.
bool addFormMenuItem(const std::string& parent, const std::string& name, const std::string& caption,
                     const std::string& shortcut);
bool attachDropDownMenu(const std::string& toolButton, const std::string& popup);
bool createPopupMenu(const std::string& name);

// WMENU: the current form's pop-up menu of that name pops up at the client position once the
// program lets messages through; false (nothing asked) when the form has no such menu.
bool requestPopupMenu(core::TPrgData& prg, const std::string& name, std::int32_t x, std::int32_t y);
// A requested pop-up menu has not shown yet: messages wait until the routine ends.
bool popupMenuPending(core::TPrgData& prg);
// The requested pop-up menu shown on the form it was asked on (its message 2032).
void showPendingPopupMenu(core::TPrgData& prg, TQELForm& form);

// A shortcut text ("Ctrl+S", "Shift+F5", "Del") as a ShortCut value; 0 when not understood.
std::int64_t shortCutOfText(const std::string& text);

}  // namespace qv::ui
