#pragma once
// Every store into a field asks the screen services to refresh what shows it. Services that
// can tell cheaply that such a refresh would find nothing say so here, so that the field
// commands leave the call out.

#include "core/services/screen_services.h"

namespace qv::core {

// Set by the services whose RefreshSingleField shows nothing for a program without windows
// (or with no program running) while *placed is false; it stands only while those services
// are the installed ones.
struct QuietFieldRefresh {
    const ScreenServices* services = nullptr;
    const bool* placed = nullptr;
};
inline QuietFieldRefresh quietFieldRefresh;

}  // namespace qv::core
