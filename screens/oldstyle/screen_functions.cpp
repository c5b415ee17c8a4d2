// The screen, keyboard, mouse, list and print functions old-style programs read their state
// with.

#include "screens/oldstyle/screen_functions.h"

#include "core/interpreter/dispatch.h"
#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/services/screen_services.h"
#include "core/settings/sys_data.h"
#include "core/shared/function_keys.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/system/last_mouse.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>

namespace qv::ui::oldstyle {

namespace {

using lang::TFuncOps;

// Keeps the low 16 bits, so every result passed through here is saved as an unsigned word; -1
// would come out as 65535.
std::uint16_t word(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// Gives null when WinPrg is set, so each caller needs a fallback: the print position, a zero or an
// empty character.
core::TWindow* active(core::TPrgData& p) { return p.WinPrg ? nullptr : activeWindow(p); }

// The window's own cursor counts only while output goes to the screen ('S') and a window is
// active. In all other cases the print position answers, as it does for rf_pcol.
void rf_col(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    core::TWindow* w = p.FPrtWhere == 'S' ? active(p) : nullptr;
    lang::SaveInt(word(w ? w->CurrLoc.X : p.PrintCurrLocX), fo.RecvFld);
}

void rf_row(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    core::TWindow* w = p.FPrtWhere == 'S' ? active(p) : nullptr;
    lang::SaveInt(word(w ? w->CurrLoc.Y : p.PrintCurrLocY), fo.RecvFld);
}

void rf_pcol(TFuncOps& fo) { lang::SaveInt(word(lang::framePrg().PrintCurrLocX), fo.RecvFld); }
void rf_prow(TFuncOps& fo) { lang::SaveInt(word(lang::framePrg().PrintCurrLocY), fo.RecvFld); }

// Without 'W' this returns at once with the key already waiting, or 0. With 'W' it runs waitStep
// until there is something to report. Reading a key uses it up.
void rf_inkey(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    if (p.WinPrg) {
        lang::SaveInt(0, fo.RecvFld);
        return;
    }
    InputState& st = inputState(p);
    // A key that is already waiting satisfies 'W' without any wait.
    if (lang::opLetter(fo, 1) == 'W' && !p.KeyPressed) {
        const bool entering = st.duringEnter;
        // A trap or a quitting program also ends the wait. When the call came during an entry, the
        // end of that entry stops it too, since duringEnter is then no longer set.
        while (!p.KeyPressed && !p.TrapWaiting && !p.QuitPrg && (!entering || st.duringEnter))
            if (!waitStep(p)) break;
    }
    std::int32_t value = 0;
    if (p.KeyPressed) {
        // The translated key value comes first. If there is no key code, or its translation is 0,
        // the plain character code is returned instead.
        if (p.LastKey != 0) value = core::TranslateKey(p.LastKey, static_cast<std::uint8_t>(p.LastShift));
        if (value == 0) value = p.LastChr;
    }
    // These flags are cleared even when no key came, so an old Esc or trap does not end the next
    // wait. LastKey and LastChr stay, and rf_lstchr can still read the character afterwards.
    p.TrapWaiting = false;
    p.KeyPressed = false;
    p.EscPressed = false;
    lang::SaveInt(word(value), fo.RecvFld);
}

void rf_gfl(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    const std::int32_t n = lang::opInt(fo, 1);
    // A print line still being shown is finished first, so that the text read below includes it.
    if (core::outputSettings(p).ShowPlineActive) core::DoShowPline(p);
    const std::optional<std::string> line = n < 1 ? std::nullopt : core::FormatLineText(p, n);
    if (!line) {
        lang::SaveNull(fo.RecvFld);
        return;
    }
    lang::SaveAlpha(*line, line->size(), fo.RecvFld);
}

void rf_true(TFuncOps& fo) { lang::SaveLogical(true, fo.RecvFld); }
void rf_false(TFuncOps& fo) { lang::SaveLogical(false, fo.RecvFld); }
void rf_zero(TFuncOps& fo) { lang::SaveInt(0, fo.RecvFld); }

void rf_lrow(TFuncOps& fo) { lang::SaveInt(word(core::screenServices().ListLineNum()), fo.RecvFld); }
void rf_esc(TFuncOps& fo) { lang::SaveLogical(lang::framePrg().EscPressed, fo.RecvFld); }

// Operand 1 chooses the form: exactly "A" or "T" returns the background or text colour of the
// active window, with 0 when there is none. Anything else reads the character at column and row,
// operands 2 and 3, both counted from 1.
void rf_gschr(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    const cells::CellWindow* c = cellsOf(active(p));
    const std::string what = lang::opTextNoTrim(fo, 1);
    if (what == "A" || what == "T") {
        const cells::Color colour = c ? (what == "A" ? c->bkg : c->text) : 0;
        lang::SaveInt(word(colour), fo.RecvFld);
        return;
    }
    const std::int32_t col = lang::opInt(fo, 2), row = lang::opInt(fo, 3);
    // Two limits apply. A position off the whole screen gives null, while one on the screen but
    // outside the active window's content gives a character with code 0. In a window 40 columns
    // wide on an 80 column screen, column 60 gives code 0 and column 81 gives null.
    if (col < 1 || row < 1 || col > sys().VideoCols || row > sys().VideoRows) {
        lang::SaveNull(fo.RecvFld);
        return;
    }
    char ch = 0;
    if (c && row <= c->totRows && col <= c->totCols)
        ch = c->lines[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
    lang::SaveAlpha(std::string(1, ch), 1, fo.RecvFld);
}

void rf_pwhr(TFuncOps& fo) {
    const char w = lang::framePrg().FPrtWhere;
    lang::SaveAlpha(std::string(1, w), 1, fo.RecvFld);
}

void rf_ask(TFuncOps& fo) { lang::SaveLogical(lang::framePrg().DoAskQuestion, fo.RecvFld); }

void rf_etyp(TFuncOps& fo) {
    char a = core::screenServices().ListAction();
    if (a == 0) a = ' ';
    lang::SaveAlpha(std::string(1, a), 1, fo.RecvFld);
}

void rf_lstchr(TFuncOps& fo) { lang::SaveInt(lang::framePrg().LastChr, fo.RecvFld); }
void rf_pstat(TFuncOps& fo) { lang::SaveInt(word(core::outputSettings(lang::framePrg()).PrtStatus), fo.RecvFld); }

// Operand 1 asks for 'M', 'P' or 'W', operand 2 names the device. An unknown letter in either one
// gives 0.
void rf_pset(TFuncOps& fo) {
    core::TPrgData& p = lang::framePrg();
    const char what = lang::opLetter(fo, 1);
    char device = lang::opLetter(fo, 2);
    // A missing, blank or 'D' device means the current destination, so with output on the screen
    // 'P' then returns the window's MaxRows and not PrintLines.
    if (device == 0 || device == ' ' || device == 'D') device = p.FPrtWhere;
    std::int32_t v = 0;
    if (device == 'D' || device == 'L' || device == 'P' || device == 'W') {
        v = what == 'M' ? p.PrintPaper : what == 'P' ? p.PrintLines : what == 'W' ? p.PrintWidth : 0;
    } else if (device == 'S') {
        const core::TWindow* w = active(p);
        // A window makes no difference between 'M' and 'P': both are its row count.
        if (w) v = (what == 'M' || what == 'P') ? w->MaxRows : what == 'W' ? w->MaxCols : 0;
    }
    lang::SaveInt(word(v), fo.RecvFld);
}

void rf_enter(TFuncOps& fo) { lang::SaveLogical(lang::framePrg().LastPostUDFResult, fo.RecvFld); }
// The mouse position is in pixels, not cells; deliverClick stores the middle of the clicked cell.
void rf_mouse_row(TFuncOps& fo) { lang::SaveInt(word(lang::lastMouse(lang::framePrg()).y), fo.RecvFld); }
void rf_mouse_col(TFuncOps& fo) { lang::SaveInt(word(lang::lastMouse(lang::framePrg()).x), fo.RecvFld); }

void rf_listf_chrs(TFuncOps& fo) {
    std::string s = core::screenServices().ListChrs();
    // The result is cut to 30 characters; a shorter text keeps its own length.
    if (s.size() > 30) s.resize(30);
    lang::SaveAlpha(s, s.size(), fo.RecvFld);
}

void rf_print_cancel(TFuncOps& fo) { lang::SaveLogical(core::outputSettings(lang::framePrg()).PrintCancel, fo.RecvFld); }

void rf_printer_name(TFuncOps& fo) {
    std::string n = core::GetPrinterName();
    if (n.size() > 40) n.resize(40);
    lang::SaveAlpha(n, n.size(), fo.RecvFld);
}

}  // namespace

// Binds each handler to its function number. One handler may serve several numbers, as rf_true
// does for 46, 172 and 177, so changing it changes all of them.
void registerScreenFunctions(core::Dispatch& tables) {
    const struct {
        std::uint32_t n;
        core::FunctionHandler f;
    } table[] = {
        {3, rf_col},        {4, rf_row},          {5, rf_pcol},        {6, rf_prow},       {9, rf_inkey},
        {20, rf_gfl},       {46, rf_true},        {50, rf_lrow},       {52, rf_esc},       {53, rf_gschr},
        {55, rf_pwhr},      {68, rf_ask},         {69, rf_etyp},       {70, rf_lstchr},    {80, rf_pstat},
        {94, rf_pset},      {132, rf_enter},      {133, rf_false},     {147, rf_zero},     {157, rf_mouse_row},
        {158, rf_mouse_col}, {171, rf_listf_chrs}, {172, rf_true},     {177, rf_true},     {178, rf_print_cancel},
        {179, rf_printer_name},
    };
    for (const auto& e : table) tables.registerFunction(e.n, e.f);
}

}  // namespace qv::ui::oldstyle
