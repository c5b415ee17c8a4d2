/*
 * Decides from three environment variables, with the Qt platform name looked at before the display
 * ones.
 */
#include "platform/process/display_presence.h"

#include <cstdlib>
#include <string>

namespace qv::platform {

bool displayAvailable() {
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); qpa && *qpa) {
        const std::string name(qpa);
        // A prefix match, so "wayland-egl" also goes on to the display checks.
        if (name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0) return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace qv::platform
