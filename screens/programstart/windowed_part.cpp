/*
 * Finds, starts and remembers the single windowed part. windowedPart() resolves the plug-in's
 * entry function, calls it once, stores the result and then runs the wiring set through
 * setWindowedPartLoaded, which must therefore be set before the first use.
 */
#include "screens/programstart/windowed_part.h"

#include "core/errors/run_error.h"
#include "platform/parts/plugin_part.h"

#include <dlfcn.h>

namespace qv::ui {

WindowedPart* detail::loadedPart = nullptr;

namespace {

void (*whenLoaded)(WindowedPart&) = nullptr;

using Entry = WindowedPart* (*)();

// Global: the part's Qt libraries and the forms it makes are shared with what it loads later.
constexpr platform::PluginPart kPart{"windowed", "qv7windows.so", "qv7_windowed_part"};

Entry findEntry() {
    auto e = platform::pluginEntry(kPart, true);
    if (!e) throw core::RunError::direct(e.error());
    return reinterpret_cast<Entry>(*e);
}

}  // namespace

// Asks the dynamic linker for the entry's name among the symbols already loaded, which loads
// nothing itself.
bool windowedPartInProcess() { return detail::loadedPart || ::dlsym(RTLD_DEFAULT, kPart.entry) != nullptr; }

WindowedPart& windowedPart() {
    if (detail::loadedPart) return *detail::loadedPart;
    WindowedPart* part = findEntry()();
    if (!part) throw core::RunError::direct("The windowed part of the run time did not start.");
    // Stored before the wiring runs, so that wiring code calling windowedPart() gets this part and
    // does not start a second one.
    detail::loadedPart = part;
    if (whenLoaded) whenLoaded(*part);
    return *part;
}

void setWindowedPartLoaded(void (*wiring)(WindowedPart&)) { whenLoaded = wiring; }

}  // namespace qv::ui
