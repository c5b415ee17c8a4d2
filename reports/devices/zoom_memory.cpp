/*
 * Loads and saves the preview's zoom as two integers in the user's registry store, checking them
 * on the way in because stored values may lie outside what the preview accepts.
 */
#include "reports/devices/zoom_memory.h"

#include "platform/settings/registry_store.h"

#include <algorithm>

namespace qv::reports {
namespace {

constexpr const char* kProgram = "qelpro7";
constexpr const char* kKey = "Software\\Velmor\\QEL Pro 7\\PrintSettings";

}  // namespace

ZoomSetting loadZoomSetting() {
    ZoomSetting zoom;
    auto store = platform::RegistryStore::open(kProgram);
    if (!store) return zoom;
    const int kind = store->readInteger(kKey, "ZoomSetting", 0);
    // A number outside the enum leaves the default kind in place.
    if (kind >= 0 && kind <= 3) zoom.kind = static_cast<ZoomKind>(kind);
    // Out-of-range values move to the nearest limit: 5000 becomes 800, 0 becomes 10.
    zoom.percent = std::clamp(store->readInteger(kKey, "ZoomPercent", 100), kMinZoomPercent, kMaxZoomPercent);
    return zoom;
}

void saveZoomSetting(const ZoomSetting& zoom) {
    auto store = platform::RegistryStore::open(kProgram);
    if (!store) return;
    store->writeInteger(kKey, "ZoomSetting", static_cast<int>(zoom.kind));
    store->writeInteger(kKey, "ZoomPercent", zoom.percent);
    (void)store->save();
}

}  // namespace qv::reports
