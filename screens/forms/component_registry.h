#pragma once
// Class name (case-insensitive) -> factory of a form component. The production registry
// holds the platform controls, the system's own field controls and the third-party classes
// that forms of the system contain.

#include "screens/forms/form_component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

using ComponentFactory = std::function<std::unique_ptr<FormComponent>()>;

class ComponentRegistry {
public:
    void add(std::string className, ComponentFactory factory);
    // nullptr when the class is not registered.
    std::unique_ptr<FormComponent> create(std::string_view className) const;
    bool has(std::string_view className) const;
    std::vector<std::string> classNames() const;

private:
    std::map<std::string, ComponentFactory, core::NameLess> factories_;
};

// The process's registry, filled on first use with every class the run time knows.
ComponentRegistry& componentRegistry();

// The classes of the platform's form library (labels, buttons, panels, menus, timers, ...).
void registerPlatformControls(ComponentRegistry& registry);
// The third-party classes the forms of the system contain and this run time does not act on:
// each keeps the properties it is given.
void registerKeepingControls(ComponentRegistry& registry);
// The palette's classes that forms hold for their looks (gradients, split panels, ...).
void registerPaletteControls(ComponentRegistry& registry);

}  // namespace qv::ui
