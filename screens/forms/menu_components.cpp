/*
 * Turns a form's menus into Qt actions and menus. Each item component owns a QAction and writes
 * its stored properties into it through refresh(), which runs at construction, after a change to a
 * property with a handler, and when loading ends. Items join their parent through childAdded:
 * under another item they go straight into its submenu, while a menu only lists them until
 * loaded() fills the pop-up or fill() fills a menu bar. The actions stay owned by their items, so
 * items must outlive the menus that show them.
 */
#include "screens/forms/menu_components.h"

#include "screens/forms/component_registry.h"
#include "screens/forms/kept_properties.h"

#include <QKeySequence>
#include <QMenuBar>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

namespace {

// ShortCut values: the virtual key in the low byte, shift 0x2000, ctrl 0x4000, alt 0x8000.
QKeySequence shortcutOf(std::int64_t v) {
    // Zero means no shortcut; the empty sequence also clears one set earlier.
    if (v == 0) return {};
    // For example 0x4053 has the low byte 0x53, which is 'S', and the ctrl bit, so the result is
    // Ctrl+S.
    const int vk = static_cast<int>(v & 0xFF);
    int key = 0;
    // Letters and digits have the same codes in Qt. Function keys are shifted by their distance
    // from 0x70, so 0x74 becomes F5. A key outside these cases gives no shortcut, whatever its
    // modifiers.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else if (vk == 0x2E)
        key = Qt::Key_Delete;
    else if (vk == 0x2D)
        key = Qt::Key_Insert;
    else if (vk == 0x0D)
        key = Qt::Key_Return;
    else if (vk == 0x1B)
        key = Qt::Key_Escape;
    else
        return {};
    int mods = 0;
    if (v & 0x2000) mods |= Qt::SHIFT;
    if (v & 0x4000) mods |= Qt::CTRL;
    if (v & 0x8000) mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

// Ignores the new value and rereads everything. The cast holds because only the item table uses
// this handler.
void refreshItem(StoredComponent& s, const StreamValue&) { static_cast<MenuItemComponent&>(s).refresh(); }

}  // namespace

// The defaults are written into the action at once, so an item created without a form is already
// consistent.
MenuItemComponent::MenuItemComponent(const char* cls) : StoredComponent(cls, table()), action_(std::make_unique<QAction>()) {
    refresh();
}

const ComponentTable& MenuItemComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t(&NonVisualComponent::table());
        t.add("Caption", storedProperty("Caption", StoredKind::Text, StreamValue::ofString(""), refreshItem));
        t.add("Checked", storedProperty("Checked", StoredKind::Bool, StreamValue::ofBool(false), refreshItem));
        t.add("Enabled", storedProperty("Enabled", StoredKind::Bool, StreamValue::ofBool(true), refreshItem));
        t.add("Visible", storedProperty("Visible", StoredKind::Bool, StreamValue::ofBool(true), refreshItem));
        t.add("ShortCut", storedProperty("ShortCut", StoredKind::Int, StreamValue::ofInteger(0), refreshItem));
        t.add("Hint", storedProperty("Hint", StoredKind::Text, StreamValue::ofString(""), refreshItem));
        t.add("RadioItem", storedProperty("RadioItem", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("GroupIndex", storedProperty("GroupIndex", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("ImageIndex", storedProperty("ImageIndex", StoredKind::Int, StreamValue::ofInteger(-1)));
        t.add("Default", storedProperty("Default", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("AutoCheck", storedProperty("AutoCheck", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("Break", storedProperty("Break", StoredKind::Ident, StreamValue::ofIdent("mbNone")));
        t.add("HelpContext", storedProperty("HelpContext", StoredKind::Int, StreamValue::ofInteger(0)));
        return t;
    }();
    return t;
}

void MenuItemComponent::refresh() {
    const std::string caption = textValue("Caption");
    action_->setSeparator(caption == "-");
    action_->setText(QString::fromStdString(toUtf8(caption)));
    // Checkable is set before checked because only a checkable action shows a check. AutoCheck
    // alone gives a checkable item that starts unchecked.
    action_->setCheckable(boolValue("Checked") || boolValue("AutoCheck"));
    action_->setChecked(boolValue("Checked"));
    action_->setEnabled(boolValue("Enabled"));
    action_->setVisible(boolValue("Visible"));
    action_->setShortcut(shortcutOf(intValue("ShortCut")));
    action_->setStatusTip(QString::fromStdString(toUtf8(textValue("Hint"))));
    action_->setObjectName(QString::fromStdString(toUtf8(name())));
}

void MenuItemComponent::childAdded(FormComponent& child) {
    auto* item = dynamic_cast<MenuItemComponent*>(&child);
    if (!item) return;
    // Created with the first child item, so an item without children keeps a plain action that can
    // be triggered. Children that are not menu items are ignored.
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        action_->setMenu(submenu_.get());
    }
    submenu_->addAction(item->action());
}

void MenuItemComponent::loaded() {
    // Refresh comes first, since the submenu's title is taken from the action's text.
    refresh();
    if (submenu_) submenu_->setTitle(action_->text());
}

MenuComponent::MenuComponent(const char* cls, bool popup) : StoredComponent(cls, table()) {
    if (popup) popup_ = std::make_unique<QMenu>();
}

const ComponentTable& MenuComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t(&NonVisualComponent::table());
        // One table serves both menu classes, so it takes the kept rows of both.
        for (const char* cls : {"TMainMenu", "TPopupMenu"}) addKeptProperties(cls, t);
        t.add("Images", storedProperty("Images", StoredKind::Reference, StreamValue::nil()));
        t.add("AutoHotkeys", storedProperty("AutoHotkeys", StoredKind::Ident, StreamValue::ofIdent("maAutomatic")));
        t.add("AutoLineReduction", storedProperty("AutoLineReduction", StoredKind::Ident, StreamValue::ofIdent("maAutomatic")));
        t.add("AutoMerge", storedProperty("AutoMerge", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("Alignment", storedProperty("Alignment", StoredKind::Ident, StreamValue::ofIdent("paLeft")));
        t.add("AutoPopup", storedProperty("AutoPopup", StoredKind::Bool, StreamValue::ofBool(true)));
        return t;
    }();
    return t;
}

void MenuComponent::childAdded(FormComponent& child) {
    // The pointers are borrowed, in the order the children arrive.
    if (auto* item = dynamic_cast<MenuItemComponent*>(&child)) items_.push_back(item);
}

void MenuComponent::loaded() {
    if (!popup_) return;
    // Clearing first keeps a repeated call from listing items twice. The actions survive it
    // because the menu does not own them.
    popup_->clear();
    for (auto* item : items_) popup_->addAction(item->action());
}

void MenuComponent::fill(QMenuBar& bar) const {
    bar.clear();
    for (auto* item : items_) bar.addAction(item->action());
}

void registerMenuComponents(ComponentRegistry& r) {
    // Only the pop-up class gets a QMenu; popup() is null for a main menu.
    r.add("TMainMenu", [] { return std::make_unique<MenuComponent>("TMainMenu", false); });
    r.add("TPopupMenu", [] { return std::make_unique<MenuComponent>("TPopupMenu", true); });
    r.add("TMenuItem", [] { return std::make_unique<MenuItemComponent>("TMenuItem"); });
}

}  // namespace qv::ui
