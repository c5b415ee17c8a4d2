#pragma once
// Main and pop-up menus and their items. Items are the menu's children in the stream; a
// form's Menu property names its main menu, which becomes the window's menu bar.

#include "screens/forms/widget_component.h"

#include <QAction>
#include <QMenu>

#include <memory>

class QMenuBar;

namespace qv::ui {

class ComponentRegistry;

class MenuItemComponent final : public StoredComponent {
public:
    explicit MenuItemComponent(const char* cls);
    static const ComponentTable& table();
    QAction* action() const { return action_.get(); }
    // A submenu exists once the item has items of its own.
    QMenu* submenu() const { return submenu_.get(); }
    void childAdded(FormComponent& child) override;
    void loaded() override;
    void refresh();

private:
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> submenu_;
};

class MenuComponent final : public StoredComponent {
public:
    MenuComponent(const char* cls, bool popup);
    static const ComponentTable& table();
    void childAdded(FormComponent& child) override;
    // Puts the menu's items into a menu bar (main menus) or its pop-up menu.
    void fill(QMenuBar& bar) const;
    QMenu* popup() const { return popup_.get(); }
    const std::vector<MenuItemComponent*>& items() const { return items_; }
    void loaded() override;

private:
    std::vector<MenuItemComponent*> items_;
    std::unique_ptr<QMenu> popup_;
};

void registerMenuComponents(ComponentRegistry& registry);

}  // namespace qv::ui
