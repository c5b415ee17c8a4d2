// SAY, DISPF and CLRSF.

#include "core/interpreter/dispatch.h"
#include "core/settings/sys_data.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/window_commands.h"

#include <algorithm>

namespace qv::ui::oldstyle {

namespace {

void r_say() {
    core::TPrgData& p = prg();
    core::TWindow* w = activeWindow(p);
    if (!w) return;
    const core::TSpecLinePtr op = p.GetSLInfo(0);
    const auto at = p.GetSLAt(5);
    // Spec positions count from 1 and screen fields from 0, hence the two subtractions. The form
    // is redrawn only if a field was made.
    if (CreateScreenFld(p, *w, op.Typ, op.Loc, at.X - 1, at.Y - 1)) RefreshForm(p);
}

void r_dispf() {
    core::TPrgData& p = prg();
    if (p.GetSLFlag(30)) return;
    core::TWindow* w = activeWindow(p);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    core::TGetFldInfo array;
    p.GetSLFld(0, array);
    if (array.typ == 0) return;
    const std::int32_t ofst = std::max(1, p.GetSLInt(5));
    std::int32_t wdt = p.GetSLInt(10);
    std::int32_t num = p.GetSLInt(15);
    const auto at = p.GetSLAt(20);
    const std::int32_t cols = sys().VideoCols, rows = sys().VideoRows;
    if (at.X < 1 || at.Y < 1 || at.X > cols || at.Y > rows || wdt <= 0 || num <= 0) return;
    // Width and count are cut at the screen edge: with 80 columns, X 75 and width 10, six
    // characters remain.
    wdt = std::min(wdt, cols - at.X + 1);
    num = std::min(num, rows - at.Y + 1);
    // The element the operand names is the first one shown; the array itself starts at 1.
    const std::int32_t first = array.elemNum > 0 ? array.elemNum : 1;
    core::TGetFldInfo whole = array;
    if (array.elemNum > 0) {
        // GetArrayLoc2 gets numbers counted from the array's start, so the location is moved back
        // to element 1: for element 3 with an isize of 10, by 20.
        whole.loc -= static_cast<core::Addr>((array.elemNum - 1) * array.isize);
        whole.elemNum = 0;
    }
    const lang::ValueMode mode = lang::valueMode(p);
    for (std::int32_t i = 0; i < num; ++i) {
        // An operand that is no array is shown once, whatever count was asked for.
        const auto elem = array.arrayNum > 0 ? lang::GetArrayLoc2(first + i, whole) : std::optional<core::TGetFldInfo>(array);
        if (!elem || (array.arrayNum <= 0 && i > 0)) break;
        const std::string text = lang::GetStrValueNoTrim(*elem, mode);
        // An element too short for the whole slice is skipped and its line keeps what it showed;
        // offset 3 and width 5 need 7 characters.
        if (static_cast<std::int32_t>(text.size()) < ofst + wdt - 1) continue;
        const std::int32_t line = at.Y + i;   // from the window's first line
        if (line > c->totRows) break;
        const std::string part = text.substr(static_cast<std::size_t>(ofst - 1), static_cast<std::size_t>(wdt));
        // Between the top and bottom lines of a boxed window the first and last columns belong to
        // the frame. X 1 therefore writes to index 1 there, but to index 0 on other lines, and the
        // text stops before the right frame.
        const bool inner = c->boxActive && line > 1 && line < c->totRows;
        std::string& l = c->lines[static_cast<std::size_t>(line - 1)];
        for (std::int32_t k = 0; k < wdt; ++k) {
            const std::int32_t pos = (inner ? at.X : at.X - 1) + k;
            if (pos >= c->totCols - (inner ? 1 : 0)) break;
            l[static_cast<std::size_t>(pos)] = part[static_cast<std::size_t>(k)];
        }
    }
    // The cells were written directly, so the screen has to be told before the redraw.
    baseScreen()->changed();
    RefreshForm(p);
}

void r_clrsf() {
    core::TPrgData& p = prg();
    if (core::TWindow* w = activeWindow(p)) ClearScreenFields(*w);
}

}  // namespace

void registerFieldDisplayCommands(core::Dispatch& tables) {
    tables.registerCommand(23, r_say);
    tables.registerCommand(16, r_dispf);
    tables.registerCommand(10, r_clrsf);
}


}  // namespace qv::ui::oldstyle
