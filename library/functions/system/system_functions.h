#pragma once
// What a program can learn of and do to the machine it runs on: the company code and
// product version, the operating system, memory figures, the environment, names of the
// computer and user, tick counts, run-time operations selected by number (SYSOPS), and
// starting a process and waiting for it.

#include <cstdint>
#include <functional>
#include <string>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerSystemFunctions(core::Dispatch& tables);

// SYSOPS 7, 8 and 9 work on the menus of the program's form; the forms install them. Until
// then these actions warn and give false.
struct FormMenuOps {
    // 7: an item (name, caption, shortcut text such as "Ctrl+S") under a main-menu item or
    // into a pop-up menu's items.
    std::function<bool(const std::string& parent, const std::string& name, const std::string& caption,
                       const std::string& shortcut)>
        addItem;
    // 8: a pop-up menu as a tool button's drop-down menu.
    std::function<bool(const std::string& button, const std::string& popup)> attachPopup;
    // 9: an empty pop-up menu on the form.
    std::function<bool(const std::string& name)> createPopup;
};
FormMenuOps& formMenuOps();

// The tick count (milliseconds, 32 bits, wrapping) of the last key or mouse-button press;
// the screens set it.
std::uint32_t& LastTickGLO();
// The system's 32-bit millisecond tick counter (time since boot; wraps after 49.7 days).
std::uint32_t systemTickCount();

}  // namespace qv::lang
