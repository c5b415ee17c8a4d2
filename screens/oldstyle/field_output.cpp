// PMSG and the screen side of text output.

#include "screens/oldstyle/field_output.h"

#include "core/interpreter/dispatch.h"
#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/traps/trap_operations.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/enter_command.h"
#include "core/settings/sys_data.h"
#include "screens/oldstyle/old_screen.h"

#include <algorithm>
#include <string>

namespace qv::ui::oldstyle {

namespace {

// The active window's content rows move up by one; the last is blank.
void scrollUp(core::TPrgData& prg) {
    core::TWindow* w = activeWindow(prg);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    cells::CellScreen& screen = *baseScreen();
    const auto h = static_cast<std::uint32_t>(w->handle);
    for (std::int32_t r = 1; r < c->maxRows; ++r) {
        std::string next;
        for (std::int32_t col = 1; col <= c->maxCols; ++col) {
            std::size_t l = 0, k = 0;
            next.push_back(c->contentCell(r + 1, col, l, k) ? c->lines[l][k] : ' ');
        }
        screen.writeContent(h, r, 1, next);
    }
    screen.writeContent(h, c->maxRows, 1, std::string(static_cast<std::size_t>(std::max(0, c->maxCols)), ' '));
    if (w->CurrLoc.Y > 1) --w->CurrLoc.Y;
}

// The text replaces the characters of the output line from the current column.
void text(core::TPrgData& prg, std::string_view t) {
    core::TVisualControl& vc = core::programWindows(prg);
    core::TWindow* active = vc.GetActive();
    if (!active) return;
    core::TCellPos pos;
    core::TWindow* w = vc.GetWindSpecs(pos);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    // pos is a line of the window (its box or title line counted) and a character of it;
    // with FORCE the character counts from the window's edge, its box included.
    const std::int32_t row = pos.Y - w->TOffset;
    std::int32_t col = pos.X;
    if (vc.ForceOn && pos.Y > 1 && pos.Y < c->totRows) col -= w->LOffset;
    // A line's text holds at most 255 characters.
    const std::size_t room = static_cast<std::size_t>(std::max(0, 255 - col + 1));
    baseScreen()->writeContent(static_cast<std::uint32_t>(w->handle), row, col, t.substr(0, room));
    active->CurrLoc.X += static_cast<std::int32_t>(t.size());
}

// A box or line through cell centres on the active window; refreshOnly wipes what was drawn.
void box(core::TPrgData& prg, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
         std::int32_t lineSize, std::int32_t color, bool refreshOnly) {
    cells::CellWindow* c = cellsOf(activeWindow(prg));
    if (!c) return;
    if (refreshOnly) {
        c->drawn.clear();
    } else {
        const cells::Geometry& g = baseScreen()->geometry();
        const auto x = [&](std::int32_t col) { return (col - 1) * g.colPixels + g.colPixels / 2; };
        const auto y = [&](std::int32_t row) { return (row - 1) * g.rowPixels + g.rowPixels / 2; };
        cells::DrawnBox b{x(ulx), y(uly), x(lrx), y(lry), lineSize > 0 ? lineSize + 1 : 1, -1};
        if (color > 0) b.color = color;
        else if (sys().BoxBkg != 0) b.color = static_cast<cells::Color>(sys().BoxBkg);
        c->drawn.push_back(b);
    }
    baseScreen()->changed();
}

void lineEnd(core::TPrgData& prg) {
    if (core::TWindow* w = activeWindow(prg)) {
        w->CurrLoc.X = 1;
        ++w->CurrLoc.Y;
    }
}

// An ENTER of the field at the output position, as if written there with AT and NOCLICKOFF;
// the PMSG's own line and position come back afterwards.
void enterAtPosition(core::TPrgData& p, const core::TSpecLinePtr& field) {
    std::int32_t col = p.PrintCurrLocX, row = p.PrintCurrLocY;
    if (p.FPrtWhere == 'S') {
        core::TCellPos pos;
        core::TWindow* w = core::programWindows(p).GetWindSpecs(pos);
        if (!w) return;
        col = w->CurrLoc.X;
        row = w->CurrLoc.Y;
    }
    const core::TSaveSpecLine saved = p.SaveSpecLine();
    p.ClearSpecLine();
    p.PutSLInfo(0, {'N', col});
    p.PutSLInfo(5, {'N', row});
    p.PutSLInfo(10, field);
    p.PutSLInfo(90, {'Y', 0});
    runEnter();
    p.RestoreSpecLine(saved);
}

void r_pmsg() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    const bool abs = p.GetSLFlag(28);
    core::SetPrtWhere(p, static_cast<char>(p.GetSLTyp(22)), abs);
    const auto at = p.GetSLAt(0);
    if (core::CheckPrtXY(p, at.X, at.Y)) {
        const core::TSpecLinePtr list = p.GetSLInfo(10);
        if (list.Typ != 0) {
            core::TGetFldInfo items;
            p.GetFld(list.Typ, list.Loc, items);
            if (items.typ != 0) {
                // 5-byte operands up to a kind 0.
                const auto bytes = core::addressSpace().bytes(items.loc, static_cast<std::size_t>(std::max(0, items.dsize)));
                for (std::size_t i = 0; i + 5 <= bytes.size() && bytes[i] != 0; i += 5) {
                    std::int32_t loc = 0;
                    for (int b = 0; b < 4; ++b) loc |= static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i + 1 + static_cast<std::size_t>(b)]) << (8 * b));
                    core::TGetFldInfo f;
                    p.GetFld(static_cast<char>(bytes[i]), loc, f);
                    if (f.typ != 0) core::DisplayField2(p, f);
                }
            }
        }
        if (p.GetSLFlag(15)) core::JustWait(p);
        if (p.GetSLTyp(17) != 0 && !p.QuitPrg) enterAtPosition(p, p.GetSLInfo(17));
        if (!p.GetSLFlag(16)) core::DisplayCRLF(p);
    }
    core::ResetPrtWhere(p, abs);
}

}  // namespace

void installScreenTextOutput() {
    core::ScreenTextOutput& out = core::screenTextOutput();
    out.text = text;
    out.lineEnd = lineEnd;
    out.scrollUp = scrollUp;
    out.box = box;
}

void registerOutputCommands(core::Dispatch& tables) {
    installScreenTextOutput();
    tables.registerCommand(1, r_pmsg);
}

}  // namespace qv::ui::oldstyle
