#pragma once
// One band laid out on its own: where each component ends up once memos have stretched,
// what shifts with them has moved and the band has taken its height, as drawing commands
// relative to the band's top left corner. Child sub-reports are left to the run, which
// flows them through the page; the band says where they start and what prints after them.

#include "reports/engine/page.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/text_measure.h"

#include <string>
#include <vector>

namespace qv::reports {

// What the run knows and a band needs: each component's print state and its values.
class BandContent {
public:
    virtual ~BandContent() = default;
    // The state the component prints with; its OnPrint handler has run unless measuring.
    virtual const PrintState& prepare(const Component& c, bool measuring) = 0;
    // The text a text, memo or bar-code component prints now.
    virtual std::string text(const Component& c) = 0;
    // The picture a data image shows now: stored picture data or a file's bytes.
    virtual std::string pictureBytes(const Component& c) = 0;
    // Whether a data check box prints checked now.
    virtual bool checked(const Component& c) = 0;
};

struct SubReportSlot {
    const Component* subReport = nullptr;
    PrintState state;
    Coord top = 0;
};

struct BandBlock {
    Coord height = 0;
    std::vector<DrawCommand> commands;
    std::vector<SubReportSlot> subReports;  // in the order they print
    // With sub-reports: what shifts below them, relative to where the last one ends.
    std::vector<DrawCommand> trailing;
    Coord trailingHeight = 0;
    // A stretching memo sets the height: the band may break between text lines.
    bool breaks = false;
};

// `width`: the band's width on the page; `maxHeight`: the most a page could show, beyond
// which nothing is measured.
BandBlock layoutBand(const Band& band, Coord width, Coord maxHeight, BandContent& content, const TextMeasure& measure,
                     bool measuring);

// Moves commands by (dx, dy) and keeps texts inside `bottom`.
void placeCommands(std::vector<DrawCommand> commands, Coord dx, Coord dy, Coord bottom, std::vector<DrawCommand>& out);

}  // namespace qv::reports
