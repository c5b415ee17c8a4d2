#pragma once
// Menus a program builds on its form while it runs: pop-up menus, items under a main-menu
// item or in a pop-up menu (their clicks run "<Name>.Click"), and a pop-up menu as a tool
// button's drop-down menu.

#include <cstdint>
#include <string>

namespace qv::ui {

// False when the parent is missing or neither a main-menu item nor a pop-up menu; a name the
// form cannot take shows "Error while creating menu item" and gives false.
bool addFormMenuItem(const std::string& parent, const std::string& name, const std::string& caption,
                     const std::string& shortcut);
bool attachDropDownMenu(const std::string& toolButton, const std::string& popup);
bool createPopupMenu(const std::string& name);

// A shortcut text ("Ctrl+S", "Shift+F5", "Del") as a ShortCut value; 0 when not understood.
std::int64_t shortCutOfText(const std::string& text);

}  // namespace qv::ui
