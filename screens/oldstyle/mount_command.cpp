// MOUNT of screen formats: text and fields on the active window; REMOUNT is accepted and
// ignored. Report formats are the print engine's.

#include "core/errors/error_report.h"
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "library/output/print_commands.h"
#include "core/settings/sys_data.h"
#include "screens/cells/box_chars.h"
#include "screens/oldstyle/command_support.h"
#include "screens/cells/compiled_format.h"
#include "screens/oldstyle/format_mount.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/window_commands.h"

#include <algorithm>
#include <cctype>

namespace qv::ui::oldstyle {

namespace {

void mountScreen(core::TPrgData& p, std::size_t loc) {
    core::TVisualControl& vc = core::programWindows(p);
    if (!vc.BaseWind) CreateBaseWindow(p);
    core::TWindow* target = vc.GetActive();
    if (!target) return;
    if (vc.SavesFlag) {
        core::TWindow* dup = DupWindow(p, *target);
        if (!dup) return;
        target = dup;
    }
    cells::CellWindow* c = cellsOf(target);
    if (!c) return;
    ClearScreenFields(*target);
    const cells::ScreenFormat fmt = cells::readScreenFormat(constantArea(p), loc, !p.FOldRunPrgStyle, p.Pro30());
    const core::TSysData& s = sys();
    cells::CellScreen& screen = *baseScreen();
    const auto h = static_cast<std::uint32_t>(target->handle);
    const cells::BoxConversion conv{s.ConvertBoxLines, s.RemoveVertBox, s.RemoveAllVert, s.RemoveBoxCorners};
    if (!fmt.lines.empty()) {
        for (std::int32_t r = 1; r <= c->maxRows; ++r)
            screen.writeContent(h, r, 1, std::string(static_cast<std::size_t>(s.VideoCols), ' '));
        std::int32_t row = 1;
        // Lines beyond the window's rows have nowhere to go and are dropped.
        for (std::string line : fmt.lines) {
            if (row > c->maxRows) break;
            std::replace(line.begin(), line.end(), '\x7f', ' ');
            if (s.ReduceScreenWidth && !line.empty() && static_cast<unsigned char>(line[0]) >= 32) line.erase(0, 1);
            cells::convertBoxChars(line, conv);
            screen.writeContent(h, row++, 1, line);
        }
    }
    std::size_t made = 0;
    bool warned = false;
    for (const cells::TScrnFld& f : fmt.fields) {
        // A computed field has no field of its own to bind a control to.
        if (f.Typ == 'X' || f.Typ == 0) continue;
        if (made >= cells::MaxMountFields) {
            if (!warned)
                core::DoWarnErrDirect("A screen format can show no more than 254 fields.  The other fields are not shown.");
            warned = true;
            break;
        }
        std::int32_t col = f.Col;
        if (s.ReduceScreenWidth) col -= 1;
        if (CreateScreenFld(p, *target, f.Typ, f.Loc, col, f.Row)) ++made;
    }
    screen.setVisible(static_cast<std::uint32_t>(vc.BaseWind ? vc.BaseWind->handle : target->handle), true);
    RefreshForm(p);
}

// MOUNT TYPE S; the print commands' MOUNT hands screens over (reports stay theirs).
void mountScreenFromSpecLine(core::TPrgData& p) {
    const core::TSpecLinePtr op = p.GetSLInfo(0);
    if (const auto loc = formatLocation(p, op.Typ, op.Loc)) mountScreen(p, *loc);
}

void r_remount() {}

}  // namespace

std::span<const std::uint8_t> constantArea(core::TPrgData& prg) {
    const auto all = prg.constBytes();
    return std::span<const std::uint8_t>(all.data(), std::min<std::size_t>(all.size(), static_cast<std::size_t>(std::max(0, prg.ConstSize()))));
}

std::optional<std::size_t> formatLocation(core::TPrgData& prg, char kind, std::int32_t loc) {
    const auto area = constantArea(prg);
    if (kind == 0 || loc < 0 || static_cast<std::size_t>(loc) >= area.size()) return std::nullopt;
    if (prg.WinComp) return static_cast<std::size_t>(loc);
    // Old-style compilers point at a cell holding the format's location.
    const auto at = static_cast<std::size_t>(loc);
    if (at + 4 > area.size()) return std::nullopt;
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(area[at]) | static_cast<std::uint32_t>(area[at + 1]) << 8 |
                                             static_cast<std::uint32_t>(area[at + 2]) << 16 |
                                             static_cast<std::uint32_t>(area[at + 3]) << 24);
    if (v < 0 || static_cast<std::size_t>(v) >= area.size()) return std::nullopt;
    return static_cast<std::size_t>(v);
}

void registerMountCommands(core::Dispatch& tables) {
    // MOUNT itself is the print commands' (they register it); screens come here.
    core::screenMount = mountScreenFromSpecLine;
    tables.registerCommand(102, r_remount);
}

}  // namespace qv::ui::oldstyle
