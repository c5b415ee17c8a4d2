#pragma once
// The Qt application the devices draw under. Fonts and PDF writing need a GUI
// application; a batch run has none, so one is made for the devices on the offscreen
// platform. Windows (the preview, the print dialog) need a user at a real display.

namespace qv::reports {

// True when a GUI application exists now (made offscreen when there was none).
bool ensureGuiApplication();
// True when windows can be shown to a user: a widget application on a real display.
bool canShowWindows();

}  // namespace qv::reports
