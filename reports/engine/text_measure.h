#pragma once
// How wide a text is in a font and how far apart its lines are, in thousandths of a
// millimetre. The engine has no fonts; the Qt devices install a measure over real font
// metrics, and everything else (tests, batch runs) uses the deterministic default.

#include "reports/model/report_classes.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::reports {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual Coord textWidth(std::string_view text, const Font& font) const = 0;
    virtual Coord lineHeight(const Font& font) const = 0;
};

// Every character half the font's size wide (bold ones a tenth wider), lines 1.2 times the
// size apart.
class AverageWidthMeasure final : public TextMeasure {
public:
    Coord textWidth(std::string_view text, const Font& font) const override;
    Coord lineHeight(const Font& font) const override;
};

// The installed measure, else the average one. The devices install theirs for the runs they
// make, so a run callback that leaves EngineSetup::measure empty lays out in real metrics.
const TextMeasure& defaultTextMeasure();
// nullptr restores the average measure; the measure must outlive its installation.
void setDefaultTextMeasure(const TextMeasure* measure);

// Splits at line breaks (CR LF, CR or LF) and, with `wrap`, at blanks so that each line fits
// `width`; a word wider than the line is broken between characters only with `charWrap`,
// else it stands alone on its line. Stops after `maxLines` lines, so a text of a million
// lines costs what fits on a page.
std::vector<std::string> wrapText(std::string_view text, Coord width, const Font& font, const TextMeasure& measure,
                                  bool wrap, bool charWrap, std::size_t maxLines);

}  // namespace qv::reports
