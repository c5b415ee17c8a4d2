#pragma once
// Key buttons, key pictures, hot spots and the clock.

#include "screens/cells/cell_screen.h"

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::ui::oldstyle {

void registerKeyButtonCommands(core::Dispatch& tables);
// A click on a button or hot spot: its key goes through the base form as if pressed.
void pressKeyArea(core::TPrgData& p, const cells::KeyArea& area);
// The clock shows the time again when it moved on (called by the waits).
void tickClock();
// LOAD_PICTURE in a Windows-style program: a picture file into an image of the form (the
// forms install it).
using FormPictureLoader = void (*)(core::TPrgData&);
void setFormPictureLoader(FormPictureLoader loader);

}  // namespace qv::ui::oldstyle
