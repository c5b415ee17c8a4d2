#pragma once
// TDualListDialog: a non-visual form component that shows a dialog of two lists (items
// moved between them with the four arrow buttons) and gives its lists back on OK.

#include "screens/forms/widget_component.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

class ComponentRegistry;

class DualListDialog final : public NonVisualComponent {
public:
    DualListDialog();
    static const ComponentTable& table();
    struct Lists {
        std::vector<std::string> list1, list2;
    };
    // Shows the dialog modally; the lists as they stand when it closed with OK. The component
    // is not touched once the dialog shows (the program may release its form meanwhile).
    std::optional<Lists> Execute() const;
    void takeLists(const Lists& lists);
};

void registerDualListDialog(ComponentRegistry& registry);

}  // namespace qv::ui
