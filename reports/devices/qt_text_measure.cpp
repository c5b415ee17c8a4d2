#include "reports/devices/qt_text_measure.h"

#include "reports/devices/qt_conversions.h"

#include <QFontMetricsF>

#include <cmath>
#include <map>
#include <tuple>

namespace qv::reports {

struct QtTextMeasure::Cache {
    // Metrics are dear to make and a report uses few fonts.
    std::map<std::tuple<std::string, int, int>, QFontMetricsF> metrics;
    // Runs of texts in one font are the rule: the last one is asked first.
    Font lastFont;
    const QFontMetricsF* last = nullptr;
    const QFontMetricsF& of(const Font& font) {
        if (last && font.size == lastFont.size && font.style == lastFont.style && font.name == lastFont.name) return *last;
        auto key = std::make_tuple(font.name, font.size, font.style);
        auto it = metrics.find(key);
        if (it == metrics.end()) it = metrics.emplace(key, QFontMetricsF(qtFont(font))).first;
        lastFont = font;
        last = &it->second;
        return it->second;
    }
};

QtTextMeasure::QtTextMeasure() : cache_(std::make_unique<Cache>()) {}
QtTextMeasure::~QtTextMeasure() = default;

Coord QtTextMeasure::textWidth(std::string_view text, const Font& font) const {
    return static_cast<Coord>(std::ceil(cache_->of(font).horizontalAdvance(qtText(text))));
}

Coord QtTextMeasure::lineHeight(const Font& font) const {
    return static_cast<Coord>(std::ceil(cache_->of(font).lineSpacing()));
}

ScopedQtMeasure::ScopedQtMeasure() : previous_(&defaultTextMeasure()) { setDefaultTextMeasure(&measure_); }
ScopedQtMeasure::~ScopedQtMeasure() { setDefaultTextMeasure(previous_); }

}  // namespace qv::reports
