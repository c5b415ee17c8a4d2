/*
 * Builds menus on a running form and shows pop-up menus in two steps. requestPopupMenu records the
 * request in the program's own state and posts a message to the form; showPendingPopupMenu, called
 * for that message, looks the menu up again and opens it. popupMenuPending reports whether a
 * request still waits, and drops one whose form has gone. The building functions work on the
 * current form and enter new components in both its ownership and its parent and child links.
 */
#include "screens/forms/form_menus.h"

#include "core/program/prg_data.h"
#include "platform/host.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/menu_components.h"
#include "screens/forms/qel_form.h"

#include <QToolButton>

#include <cctype>
#include <vector>

namespace qv::ui {

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Letters, digits and underscores, not starting with a digit: "Item1" and "_x" pass, "1Item" and
// "My Item" do not.
bool validComponentName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

void menuItemError() {
    platform::MessageBoxRequest box;
    box.caption = "unit8";
    box.text = "Error while creating menu item";
    box.icon = platform::MsgIcon::Warning;
    platform::host().showMessage(box);
}

// What WMENU asked of the program's form, kept until the form's message shows it.
struct PendingPopup final : core::ProgramState {
    bool pending = false;
    // Compared with the forms the program still has and never read through, since the form may be
    // closed before the message comes.
    const TQELForm* form = nullptr;
    std::string name;
    // Relative to the form's child host; turned into screen coordinates when the menu is shown, so
    // a form moved in between still gets it in the right place.
    std::int32_t x = 0, y = 0;
};

}  // namespace

bool requestPopupMenu(core::TPrgData& prg, const std::string& name, std::int32_t x, std::int32_t y) {
    auto* form = prg.WinPrg ? dynamic_cast<TQELForm*>(prg.WinForm) : nullptr;
    auto* menu = form ? dynamic_cast<MenuComponent*>(form->findComponent(name)) : nullptr;
    if (!menu || !menu->popup()) return false;
    PendingPopup& st = prg.state<PendingPopup>();
    // One request is kept per program: a new one replaces whatever was still waiting.
    st = PendingPopup{};
    st.pending = true;
    st.form = form;
    st.name = name;
    st.x = x;
    st.y = y;
    form->post(kMsgDoPopupMenu);
    return true;
}

bool popupMenuPending(core::TPrgData& prg) {
    PendingPopup& st = prg.state<PendingPopup>();
    if (!st.pending) return false;
    // A form closed before its message came takes the request with it.
    bool live = false;
    for (const auto& f : prg.ScrnArray) live = live || f.get() == static_cast<const core::ProgramForm*>(st.form);
    // Written back, so a request whose form has gone is forgotten for good and no longer holds up
    // messages.
    st.pending = live;
    return live;
}

void showPendingPopupMenu(core::TPrgData& prg, TQELForm& form) {
    PendingPopup& st = prg.state<PendingPopup>();
    // A message for another form leaves the request waiting for its own.
    if (!st.pending || st.form != &form) return;
    st.pending = false;
    // Looked up again: the routine that asked may have changed the form's menus meanwhile.
    auto* menu = dynamic_cast<MenuComponent*>(form.findComponent(st.name));
    if (menu && menu->popup()) menu->popup()->popup(form.childHost()->mapToGlobal(QPoint(st.x, st.y)));
}

// Modifiers are stripped from the front in any order, then the rest must name one key. "Ctrl+S"
// gives 0x4000 with 0x53, so 0x4053; "Shift+F5" gives 0x2000 with 0x74, so 0x2074. The size test
// keeps a bare "Ctrl+" from being stripped to nothing; it matches no key and gives 0.
std::int64_t shortCutOfText(const std::string& text) {
    std::int64_t mods = 0;
    std::string rest = upper(text);
    for (;;) {
        bool took = false;
        for (const auto& [word, bit] : {std::pair<const char*, std::int64_t>{"SHIFT+", 0x2000}, {"CTRL+", 0x4000}, {"ALT+", 0x8000}})
            if (rest.rfind(word, 0) == 0 && rest.size() > std::string(word).size()) {
                mods |= bit;
                rest.erase(0, std::string(word).size());
                took = true;
            }
        if (!took) break;
    }
    std::int64_t vk = 0;
    // Tested before the function keys, so a lone "F" is the letter key.
    if (rest.size() == 1 && (std::isupper(static_cast<unsigned char>(rest[0])) || std::isdigit(static_cast<unsigned char>(rest[0])))) {
        vk = static_cast<unsigned char>(rest[0]);
    } else if (rest.size() >= 2 && rest[0] == 'F' && rest.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(rest.substr(1));
        // F1 is 0x70 and F24 is 0x87; "F0" or "F25" leaves vk at 0.
        if (n >= 1 && n <= 24) vk = 0x70 + n - 1;
    } else {
        static const std::vector<std::pair<std::string, std::int64_t>> names = {
            {"DEL", 0x2E}, {"DELETE", 0x2E}, {"INS", 0x2D}, {"INSERT", 0x2D}, {"ENTER", 0x0D}, {"ESC", 0x1B}};
        for (const auto& [n, code] : names)
            if (rest == n) vk = code;
    }
    // Without a key the modifiers are dropped too, so the result is plain 0.
    return vk == 0 ? 0 : vk | mods;
}

bool addFormMenuItem(const std::string& parentName, const std::string& name, const std::string& caption,
                     const std::string& shortcut) {
    TQELForm* form = currentForm();
    FormComponent* parent = form ? form->findComponent(parentName) : nullptr;
    auto* parentItem = dynamic_cast<MenuItemComponent*>(parent);
    auto* parentMenu = dynamic_cast<MenuComponent*>(parent);
    // A menu component without a pop-up, such as a main menu, does not count as a parent.
    if (parentMenu && !parentMenu->popup()) parentMenu = nullptr;
    if (!parentItem && !parentMenu) return false;
    // The form owns its components by name: a name it cannot take is a failed creation.
    if (!validComponentName(name) || form->findComponent(name)) {
        menuItemError();
        return false;
    }
    auto made = componentRegistry().create("TMenuItem");
    if (!made) {
        menuItemError();
        return false;
    }
    // The form owns the component from here on; the reference stays for the steps below. Name,
    // properties and parent links are set before loaded runs, so it finds them in place.
    FormComponent& c = form->adopt(std::move(made));
    c.setName(name);
    c.setProperty("Caption", core::StreamValue::ofString(caption));
    c.setProperty("ShortCut", core::StreamValue::ofInteger(shortCutOfText(shortcut)));
    c.parent = parent;
    parent->children.push_back(&c);
    parent->childAdded(c);
    c.loaded();
    // A pop-up menu runs its own loaded again now that it has one more child.
    if (parentMenu) parentMenu->loaded();
    auto* item = static_cast<MenuItemComponent*>(&c);
    // With the form's window as context, Qt ends the connection when the window is destroyed, so
    // the captured pointers are not used after that.
    QObject::connect(item->action(), &QAction::triggered, form->window(), [form, item] { MenuClick(*form, *item); });
    return true;
}

bool attachDropDownMenu(const std::string& toolButton, const std::string& popupName) {
    TQELForm* form = currentForm();
    if (!form) return false;
    FormComponent* button = form->findComponent(toolButton);
    auto* menu = dynamic_cast<MenuComponent*>(form->findComponent(popupName));
    auto* tool = button ? qobject_cast<QToolButton*>(button->widget()) : nullptr;
    if (!tool || !core::sameName(button->className(), "TToolButton") || !menu || !menu->popup()) return false;
    // The property records the link by name, while the two calls below make the live button act on
    // it. With MenuButtonPopup the arrow opens the menu and the button itself still clicks.
    button->setProperty("DropdownMenu", core::StreamValue::ofIdent(menu->name()));
    tool->setMenu(menu->popup());
    tool->setPopupMode(QToolButton::MenuButtonPopup);
    return true;
}

bool createPopupMenu(const std::string& name) {
    // AddObject gives back the name when it made the menu and an empty string when it did not, as
    // for a name already taken.
    return !name.empty() && !formScreenServices().AddObject(name, "TPOPUPMENU").empty();
}

}  // namespace qv::ui
