// WINDOW, WINDEF, WINACT, SAVES, REDSP, RSCR, CLRSCR, CLRLNE, SCROLL, SCRCHR, WCOLOR,
// ROW_COLOR, FORCE and GRAY.

#include "core/errors/error_report.h"
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "library/output/visual_control.h"
#include "core/settings/sys_data.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_commands.h"
#include "screens/oldstyle/window_commands.h"

#include <algorithm>
#include <cstring>

namespace qv::ui::oldstyle {

namespace {

// The first and third are thrown as RunError and end the command; the colour one is only passed to
// DoWarnErr.
constexpr std::uint16_t kSaveFldTooSmall = 22;
constexpr std::uint16_t kColorNameNotFound = 420;
constexpr std::uint16_t kNoWindowDefined = 421;

// The colours WINDOW and WINDEF take: the program's own or the settings' defaults.
void chooseColors(core::TPrgData& p, WindowArgs& a, std::int32_t textOffset) {
    // Flag 79 changes its sense with the run style: set, it selects the program's own colours in
    // the newer style but the settings' colours under FOldRunPrgStyle. A missing operand among the
    // program's own colours counts as 0.
    const bool useColors = p.GetSLFlag(79);
    const bool own = p.FOldRunPrgStyle ? !useColors : useColors;
    if (own) {
        a.windowColor = optionalInt(p, 20).value_or(0);
        a.windowTextColor = optionalInt(p, textOffset).value_or(0);
    } else {
        a.windowColor = sys().WinMainBkgColor;
        a.windowTextColor = sys().WinMainTextColor;
    }
}

// Reads the operands WINDOW and WINDEF have in common. The numbers are operand offsets in the
// current statement, so they must match the layout both commands are stored with.
WindowArgs windowArgs(core::TPrgData& p, std::int32_t textOffset) {
    WindowArgs a;
    const auto at = p.GetSLAt(0);
    a.left = at.X;
    a.top = at.Y;
    a.height = p.GetSLInt(10);
    a.width = p.GetSLInt(15);
    if (p.GetSLTyp(25) != 0) a.title = p.GetSLString(25);
    while (!a.title.empty() && a.title.back() == ' ') a.title.pop_back();
    a.titleWhere = letterOperand(p, 30);
    a.border = letterOperand(p, 35);
    a.shadow = letterOperand(p, 45);
    chooseColors(p, a, textOffset);
    return a;
}

// CreateWindow needs a base window beneath it. When the program has none yet, one is made at the
// same corner and one cell larger each way: a window of 10 by 40 gets a base of 11 by 41.
core::TWindow* openWindow(core::TPrgData& p, WindowArgs a) {
    core::TVisualControl& vc = core::programWindows(p);
    if (!vc.BaseWind) CreateBaseWindowAt(p, a.top, a.left, a.height + 1, a.width + 1);
    return CreateWindow(p, a, true);
}

void r_window() {
    core::TPrgData& p = prg();
    openWindow(p, windowArgs(p, 69));
}

void r_windef() {
    core::TPrgData& p = prg();
    core::TGetFldInfo target;
    p.GetSLFld(60, target);
    // Checked before the window is opened, so a refused WINDEF leaves no window behind.
    if (target.typ == 0 || target.isize < 5) throw core::RunError(kSaveFldTooSmall);
    WindowArgs a = windowArgs(p, 69);
    // The window is built hidden and disabled; WINACT later shows and enables it through the
    // stored handle.
    a.dontShow = true;
    core::TWindow* w = openWindow(p, a);
    if (!w) return;
    w->Windef = true;
    DoSetEnabled(p, *w, false);
    const auto h = static_cast<std::uint32_t>(w->handle);
    // The window's handle goes into the field's first four bytes, as the program keeps it.
    auto bytes = core::addressSpace().bytes(target.loc, 4);
    // Low byte first, whatever the machine's own order: handle 258 is stored as 2, 1, 0, 0.
    // r_winact reads it back in the same order, so the two loops must change together.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (8 * i));
}

// The program's window that a handle from WINDEF names: unknown and freed handles are refused.
core::TWindow* windowOfHandle(core::TPrgData& p, std::uint32_t handle) {
    // Handle 0 names no window, so the search is skipped.
    if (handle == 0) return nullptr;
    core::TVisualControl& vc = core::programWindows(p);
    for (std::int32_t i = 1; i <= vc.GetWindowCount(); ++i) {
        core::TWindow* w = vc.GetWindow(i);
        // The handle comes from program memory and may hold anything, so it is never turned into a
        // pointer; it has to equal the handle of a listed window that still has cells.
        if (w && static_cast<std::uint32_t>(w->handle) == handle && cellsOf(w)) return w;
    }
    return nullptr;
}

void r_winact() {
    core::TPrgData& p = prg();
    core::TGetFldInfo source;
    p.GetSLFld(0, source);
    // Four bytes are enough here because only the handle is read. A field that is too short and a
    // handle that matches no window end in the same error.
    if (source.typ == 0 || source.isize < 4) throw core::RunError(kNoWindowDefined);
    const auto bytes = core::addressSpace().bytes(source.loc, 4);
    std::uint32_t handle = 0;
    for (int i = 0; i < 4; ++i) handle |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
    core::TWindow* w = windowOfHandle(p, handle);
    if (!w) throw core::RunError(kNoWindowDefined);
    core::TVisualControl& vc = core::programWindows(p);
    // The window active until now is disabled before the new one is enabled. When WINACT names the
    // window already active, this step is left out.
    if (core::TWindow* active = vc.GetActive(); active && active != w) DoSetEnabled(p, *active, false);
    DoSetEnabled(p, *w, true);
    // From here on it is no longer a window merely defined; r_windef set this mark.
    w->Windef = false;
    cells::CellScreen& screen = *baseScreen();
    // Being visible is not enough, as other windows may cover it, so it is raised as well. The
    // form is refreshed last, once the cell screen and the window list agree.
    screen.setVisible(static_cast<std::uint32_t>(w->handle), true);
    screen.raise(static_cast<std::uint32_t>(w->handle));
    vc.Winact = w;
    RefreshForm(p);
}

void r_saves() {
    core::TPrgData& p = prg();
    core::TVisualControl& vc = core::programWindows(p);
    // With an operand the number Saves(false) returns is stored in the program's field; without
    // one nothing is handed back and Saves(true) is called. REDSP makes the same distinction on
    // its own operand.
    if (p.GetSLTyp(0) != 0) storeInt(p, 0, vc.Saves(false));
    else vc.Saves(true);
}

void r_redsp() {
    core::TPrgData& p = prg();
    core::TVisualControl& vc = core::programWindows(p);
    // With flag 5 REDSP only records the count through SetSCOFlg and takes no window away, which
    // is why the form is not refreshed below. The message panel is freed either way.
    const bool sco = p.GetSLFlag(5);
    if (p.GetSLTyp(0) != 0) {
        const std::int32_t count = p.GetSLInt(0);
        if (sco) vc.SetSCOFlg(count, false);
        else vc.Redisplay(count, false);
    } else {
        if (sco) vc.SetSCOFlg(0, true);
        else vc.Redisplay(0, true);
    }
    if (!sco) RefreshForm(p);
    freeMessagePanel(p);
}

void r_rscr() {
    core::TPrgData& p = prg();
    // Works as REDSP with a count of 2, but leaves the message panel alone.
    core::programWindows(p).Redisplay(2, false);
    RefreshForm(p);
}

void r_clrscr() {
    core::TPrgData& p = prg();
    if (core::TWindow* w = activeWindow(p)) ClrScr(*w);
}

void r_clrlne() {
    core::TPrgData& p = prg();
    const auto at = p.GetSLAt(0);
    std::int32_t n = p.GetSLInt(10);
    core::TVisualControl& vc = core::programWindows(p);
    // Flag 21 aims the command at the base window instead of the active one.
    core::TWindow* w = p.GetSLFlag(21) ? vc.BaseWind : vc.GetActive();
    if (!w || !baseScreen()) return;
    const std::int32_t cols = sys().VideoCols;
    // A column below 1 is taken as 1, while a row outside the window ends the command without an
    // error.
    const std::int32_t col = std::max(1, at.X);
    if (n <= 0) n = cols;
    if (at.Y < 1 || at.Y > w->MaxRows || col > cols) return;
    // A length of 0 or less stands for the full width, and the result is cut at the right edge:
    // column 70 with length 20 on 80 columns blanks 11 cells.
    n = std::min(n, cols - col + 1);
    baseScreen()->writeContent(static_cast<std::uint32_t>(w->handle), at.Y, col,
                               std::string(static_cast<std::size_t>(n), ' '));
}

// Content text of a window, row r (from 1), as bytes of MaxCols characters.
std::string contentRow(const cells::CellWindow& c, std::int32_t r) {
    std::string s;
    for (std::int32_t col = 1; col <= c.maxCols; ++col) {
        std::size_t l = 0, k = 0;
        // A position with no cell behind it yields a blank, so the string has maxCols characters
        // in all cases and r_scroll can cut its rectangle out without running past the end.
        s.push_back(c.contentCell(r, col, l, k) ? c.lines[l][k] : ' ');
    }
    return s;
}

void r_scroll() {
    core::TPrgData& p = prg();
    core::TWindow* w = activeWindow(p);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    const auto at = p.GetSLAt(0);
    // Coordinate 0 means the first column or row; negative values are refused by the next check.
    const std::int32_t col = at.X == 0 ? 1 : at.X, row = at.Y == 0 ? 1 : at.Y;
    if (col < 1 || row < 1 || col > c->maxCols || row > c->maxRows) return;
    // The rectangle is cut to the window: 10 rows asked for from row 15 of 20 become 6.
    const std::int32_t rows = std::min(p.GetSLInt(10), c->maxRows - row + 1);
    const std::int32_t cols = std::min(p.GetSLInt(15), c->maxCols - col + 1);
    if (rows <= 0 || cols <= 0) return;
    const std::int32_t num = p.GetSLInt(20);
    char dir = static_cast<char>(p.GetSLTyp(25));
    // No direction given means up.
    if (dir == 0) dir = 'U';
    // The rectangle's text, row by row.
    std::vector<std::string> rect;
    // The whole rectangle is copied before anything is written, because source and target rows
    // overlap.
    for (std::int32_t r = 0; r < rows; ++r) rect.push_back(contentRow(*c, row + r).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(cols)));
    const std::string blank(static_cast<std::size_t>(cols), ' ');
    std::vector<std::string> out(static_cast<std::size_t>(rows), blank);
    const bool vertical = dir == 'U' || dir == 'D';
    const std::int32_t extent = vertical ? rows : cols;
    // Outside this range the output stays blank, so a count of 0, or one as large as the
    // rectangle, clears it.
    if (num > 0 && num < extent) {
        for (std::int32_t r = 0; r < rows; ++r) {
            auto& o = out[static_cast<std::size_t>(r)];
            // With 5 rows moved up by 2, output rows 0 to 2 take source rows 2 to 4, and rows 3
            // and 4 stay blank.
            if (dir == 'U' && r + num < rows) o = rect[static_cast<std::size_t>(r + num)];
            else if (dir == 'D' && r - num >= 0) o = rect[static_cast<std::size_t>(r - num)];
            else if (dir == 'L') o = rect[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(num)) + std::string(static_cast<std::size_t>(num), ' ');
            else if (dir == 'R') o = std::string(static_cast<std::size_t>(num), ' ') + rect[static_cast<std::size_t>(r)].substr(0, static_cast<std::size_t>(cols - num));
        }
    }
    for (std::int32_t r = 0; r < rows; ++r)
        baseScreen()->writeContent(static_cast<std::uint32_t>(w->handle), row + r, col, out[static_cast<std::size_t>(r)]);
}

// The cell of a window at a line (from the window's first line, border included) and a
// character of that line's text: on a boxed window's inner lines the text starts after the
// left side.
bool lineCell(const cells::CellWindow& c, std::int32_t row, std::int32_t col, std::size_t& line, std::size_t& column) {
    if (row < 1 || row > c.totRows || col < 1) return false;
    const bool inner = c.boxActive && row > 1 && row < c.totRows;
    // Column 1 is index 1 on an inner line of a boxed window, since index 0 holds the left side;
    // on a border line or in an unboxed window it is index 0.
    const std::int32_t k = inner ? col : col - 1;
    // Keeps an inner position from reaching the right side of the box.
    if (inner && col > c.maxCols) return false;
    if (k >= c.totCols) return false;
    line = static_cast<std::size_t>(row - 1);
    column = static_cast<std::size_t>(k);
    return true;
}

void r_scrchr() {
    core::TPrgData& p = prg();
    cells::CellWindow* c = cellsOf(activeWindow(p));
    if (!c) return;
    const auto at = p.GetSLAt(0);
    if (at.X > sys().VideoCols || at.Y > sys().VideoRows) return;
    std::size_t line = 0, column = 0;
    if (!lineCell(*c, at.Y, at.X, line, column)) return;
    const char mode = static_cast<char>(p.GetSLTyp(20));
    // Mode S writes the cell; other modes read it and its colours into the program's fields.
    if (mode == 'S') {
        // Without a character operand the cell keeps what it has; an empty string writes a blank.
        char ch = c->lines[line][column];
        if (p.GetSLTyp(10) != 0) {
            const std::string s = p.GetSLString(10);
            ch = s.empty() ? ' ' : s[0];
        }
        c->lines[line][column] = ch;
        // The character went straight into the window's lines, past writeContent, so the screen
        // has to be told.
        baseScreen()->changed();
        return;
    }
    storeText(p, 10, std::string(1, c->lines[line][column]));
    // A line colour set by ROW_COLOR goes before the window's own colour.
    storeInt(p, 15, c->lineBkg[line].value_or(c->bkg));
    storeInt(p, 21, c->lineText[line].value_or(c->text));
}

void r_wcolor() {
    core::TPrgData& p = prg();
    std::string name = p.GetSLString(0);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The table holds capitals, so the name is compared without regard to case or trailing blanks.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::int32_t value = p.GetSLInt(5);
    // Colour 0 can't be set this way: the command ends without a warning.
    if (name.empty() || value == 0) return;
    core::TSysData& s = sys();
    struct Entry {
        std::string_view name;
        core::TColor core::TSysData::*field;
    };
    // Each name is tied to a member of the settings, so a new colour needs one more row and no
    // further code.
    static constexpr Entry kFields[] = {
        {"NORMALBKG", &core::TSysData::NormalBkg},   {"NORMALTEXT", &core::TSysData::NormalText},
        {"BOXBKG", &core::TSysData::BoxBkg},         {"BOXTEXT", &core::TSysData::BoxText},
        {"ENTERBKG", &core::TSysData::EnterBkg},     {"ENTERTEXT", &core::TSysData::EnterText},
        {"MSGBKG", &core::TSysData::MsgBkg},         {"MSGTEXT", &core::TSysData::MsgText},
        {"WINDOWBKG", &core::TSysData::WindowBkg},   {"WINDOWTEXT", &core::TSysData::WindowText},
        {"MENUBKG", &core::TSysData::MenuBkg},       {"MENUTEXT", &core::TSysData::MenuText},
        {"CHOICEBKG", &core::TSysData::ChoiceBkg},   {"CHOICETEXT", &core::TSysData::ChoiceText},
        {"MENUGRAYBKG", &core::TSysData::MenuGrayBkg}, {"MENUGRAYTEXT", &core::TSysData::MenuGrayText},
        {"BUTTONBKG", &core::TSysData::ButtonBkg},   {"BUTTONTEXT", &core::TSysData::ButtonText},
        {"ECOLORBKG", &core::TSysData::EcolorBkg},   {"ECOLORTEXT", &core::TSysData::EcolorText},
    };
    for (const Entry& e : kFields) {
        if (e.name == name) {
            // The change is made in the settings themselves, not in the program's state, so later
            // readers of sys() see it.
            s.*(e.field) = value;
            return;
        }
    }
    core::DoWarnErr(kColorNameNotFound);
}

void r_row_color() {
    core::TPrgData& p = prg();
    core::TWindow* w = activeWindow(p);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    const std::int32_t from = p.GetSLInt(0);
    if (from < 1 || from > c->maxRows) return;
    std::int32_t thru = p.GetSLInt(5);
    // A missing last row means one row only. A last row above the first leaves the loop with
    // nothing to do.
    if (thru == 0) thru = from;
    thru = std::min({thru, c->maxRows, c->totRows});
    // The two colours are independent: one left out keeps what the rows have now.
    const auto bkg = optionalInt(p, 10), text = optionalInt(p, 15);
    for (std::int32_t r = from; r <= thru; ++r) {
        if (bkg) c->lineBkg[static_cast<std::size_t>(r - 1)] = *bkg;
        if (text) c->lineText[static_cast<std::size_t>(r - 1)] = *text;
    }
    baseScreen()->changed();
}

void r_force() {
    core::TPrgData& p = prg();
    core::programWindows(p).ForceOn = p.GetSLFlag(0);
}

void r_gray() {
    core::TPrgData& p = prg();
    // The flag is stored negated: GRAY with flag 0 set clears NoGrayOut.
    p.NoGrayOut = !p.GetSLFlag(0);
}

}  // namespace

void ClrScr(core::TWindow& w) {
    if (baseScreen()) baseScreen()->clearContent(static_cast<std::uint32_t>(w.handle));
    // The cursor goes home even when there is no base screen to blank.
    w.CurrLoc = {1, 1};
}

// The numbers are the command codes the dispatch tables look up. Handlers take no arguments; they
// fetch the running program and its statement's operands through prg().
void registerWindowCommands(core::Dispatch& tables) {
    tables.registerCommand(57, r_window);
    tables.registerCommand(46, r_windef);
    tables.registerCommand(47, r_winact);
    tables.registerCommand(50, r_saves);
    tables.registerCommand(45, r_redsp);
    tables.registerCommand(81, r_rscr);
    tables.registerCommand(2, r_clrscr);
    tables.registerCommand(7, r_clrlne);
    tables.registerCommand(51, r_scroll);
    tables.registerCommand(5, r_scrchr);
    tables.registerCommand(187, r_wcolor);
    tables.registerCommand(194, r_row_color);
    tables.registerCommand(94, r_force);
    tables.registerCommand(191, r_gray);
}

}  // namespace qv::ui::oldstyle
