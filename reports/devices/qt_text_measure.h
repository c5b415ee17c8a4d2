#pragma once
// The engine's text measure over real font metrics: the devices install it for the runs
// they make, so lines break where the drawn text ends.

#include "reports/engine/text_measure.h"

#include <memory>

namespace qv::reports {

class QtTextMeasure final : public TextMeasure {
public:
    QtTextMeasure();
    ~QtTextMeasure() override;
    Coord textWidth(std::string_view text, const Font& font) const override;
    Coord lineHeight(const Font& font) const override;

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Installs a Qt measure as the engine's default while it lives, and restores the one
// before it. Scoped to a run: font metrics must not outlive the application.
class ScopedQtMeasure {
public:
    ScopedQtMeasure();
    ~ScopedQtMeasure();
    ScopedQtMeasure(const ScopedQtMeasure&) = delete;
    ScopedQtMeasure& operator=(const ScopedQtMeasure&) = delete;

private:
    QtTextMeasure measure_;
    const TextMeasure* previous_;
};

}  // namespace qv::reports
