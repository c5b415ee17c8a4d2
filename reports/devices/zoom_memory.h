#pragma once
// The preview's zoom, remembered for the current user in the registry's stand-in: key
// "Software\Velmor\QEL Pro 7\PrintSettings", values "ZoomSetting" (the kind) and
// "ZoomPercent".

namespace qv::reports {

enum class ZoomKind { WholePage = 0, PageWidth = 1, Actual = 2, Percent = 3 };

struct ZoomSetting {
    ZoomKind kind = ZoomKind::WholePage;
    int percent = 100;
};

inline constexpr int kMinZoomPercent = 10, kMaxZoomPercent = 800;

// The remembered zoom; the defaults when nothing (or nothing sensible) is stored.
ZoomSetting loadZoomSetting();
// A store that cannot be written forgets the zoom; the preview has closed either way.
void saveZoomSetting(const ZoomSetting& zoom);

}  // namespace qv::reports
