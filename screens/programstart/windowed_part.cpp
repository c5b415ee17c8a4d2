#include "screens/programstart/windowed_part.h"

#include "core/errors/run_error.h"
#include "platform/parts/plugin_part.h"

#include <dlfcn.h>

namespace qv::ui {

namespace {

WindowedPart* loaded = nullptr;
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

WindowedPart* loadedWindowedPart() { return loaded; }

bool windowedPartInProcess() { return loaded || ::dlsym(RTLD_DEFAULT, kPart.entry) != nullptr; }

WindowedPart& windowedPart() {
    if (loaded) return *loaded;
    WindowedPart* part = findEntry()();
    if (!part) throw core::RunError::direct("The windowed part of the run time did not start.");
    loaded = part;
    if (whenLoaded) whenLoaded(*part);
    return *part;
}

void setWindowedPartLoaded(void (*wiring)(WindowedPart&)) { whenLoaded = wiring; }

}  // namespace qv::ui
