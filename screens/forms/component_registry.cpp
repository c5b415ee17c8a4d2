/*
 * Maps component class names to factories and builds form components from them. The shared
 * registry is filled by the register functions on first use, after which create makes a new
 * component at each call.
 */
#include "screens/forms/component_registry.h"

#include "screens/forms/dual_list.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/zip_component.h"

namespace qv::ui {

void ComponentRegistry::add(std::string className, ComponentFactory factory) {
    // A name added again replaces the earlier factory, while the map keeps the spelling of the
    // first key.
    factories_[std::move(className)] = std::move(factory);
}

std::unique_ptr<FormComponent> ComponentRegistry::create(std::string_view className) const {
    auto it = factories_.find(className);
    if (it == factories_.end()) return nullptr;
    auto c = it->second();
    return c;
}

bool ComponentRegistry::has(std::string_view className) const { return factories_.find(className) != factories_.end(); }

std::vector<std::string> ComponentRegistry::classNames() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
}

ComponentRegistry& componentRegistry() {
    // Built once and kept until the process ends. If two registrars add the same name, the later
    // call wins, so their order matters.
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        registerKeepingControls(r);
        registerPaletteControls(r);
        registerPlatformControls(r);
        registerDualListDialog(r);
        registerFieldControls(r);
        registerCharts(r);
        registerZipComponent(r);
        return r;
    }();
    return registry;
}

}  // namespace qv::ui
