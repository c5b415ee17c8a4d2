#pragma once
// The base form of the process and the windows old-style programs open on it. The engine's
// window list (core::TVisualControl) keeps each program's windows in order; their cells live
// in the one cell screen of the process, reached by the window's handle.

#include "library/output/visual_control.h"
#include "screens/cells/cell_screen.h"

#include <cstdint>
#include <string>

namespace qv::core {
class TPrgData;
class TSysData;
}

namespace qv::ui::oldstyle {

// The process's settings (defaults when start-up made none).
core::TSysData& sys();

// The base form's cells; nullptr before the first old-style program made it.
cells::CellScreen* baseScreen();
// Makes sure the base form exists (its geometry and colours from the settings).
cells::CellScreen& CreateBaseForm();
// Frees the base form (the user closed it, or the run time ends).
void FreeBaseForm();

// Calls the view installs to be told when a new base form was made.
void setBaseFormCreated(void (*created)(cells::CellScreen&));
// And when it goes (before the model is freed).
void setBaseFormFreed(void (*freed)());

struct WindowArgs {
    std::int32_t left = 1, top = 1, height = 1, width = 1;
    std::string title;
    char titleWhere = 0, border = 0, shadow = 0;
    cells::Color windowColor = 0, windowTextColor = 0;
    bool dontShow = false;
};

void CreateBaseWindow(core::TPrgData& prg);
void CreateBaseWindowAt(core::TPrgData& prg, std::int32_t top, std::int32_t left, std::int32_t height,
                        std::int32_t width);
// A window on the program's base window; nullptr when it could not be opened (warned).
core::TWindow* CreateWindow(core::TPrgData& prg, const WindowArgs& args, bool addToList);
// A window over w's content, for MOUNT under a pending SAVES mark.
core::TWindow* DupWindow(core::TPrgData& prg, const core::TWindow& w);

core::TWindow* activeWindow(core::TPrgData& prg);
cells::CellWindow* cellsOf(const core::TWindow* w);
// Greys or enables a window as the program and the settings allow.
void DoSetEnabled(core::TPrgData& prg, core::TWindow& w, bool value);

// Screen fields.
// The component name of a field: type, operand kind, the whole location and the element.
std::string componentName(char fieldType, char kind, std::int32_t loc, std::int32_t element);
// A field control on a window at a content position (from 0); false when the name is taken.
bool CreateScreenFld(core::TPrgData& prg, core::TWindow& w, char typ, std::int32_t loc, std::int32_t col,
                     std::int32_t row);
void RefreshForm(core::TPrgData& prg);
void RefreshSingleField(core::TPrgData& prg, char kind, std::int32_t loc, std::int32_t arrayNum);
// Whether any field was placed on a window yet: until then RefreshSingleField finds nothing.
const bool& fieldsPlacedFlag();
void ClearScreenFields(core::TWindow& w);
// One control (a temporary entry's) goes again.
void ClearScreenField(cells::CellWindow& w, const std::string& name);

}  // namespace qv::ui::oldstyle
