/*
 * Carries out the print commands. The r_ functions read their operands from the current program's
 * spec line at the offsets in pos, then call the output destination and print engine functions;
 * registerPrintCommands ties them to command numbers. Commands with a PTW letter hold a Redirect,
 * so that position, page size and text all refer to the temporary destination until the function
 * returns. MOUNT both registers a report format and picks the lasting destination, unless its type
 * letter sends it to the screenMount hook.
 */
#include "library/output/print_commands.h"

#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/settings/sys_data.h"
#include "core/traps/operand_lists.h"
#include "core/traps/trap_operations.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <cctype>

namespace qv::core {

// Hook for mounting a screen format. While it is null, r_mount raises a run error for type 'S'.
void (*screenMount)(TPrgData&) = nullptr;

namespace {

// Spec-line positions of the print commands.
namespace pos {
constexpr std::int32_t pon_letter = 5, pon_pfn = 0;
constexpr std::int32_t pset_wdt = 0, pset_tlnes = 5, pset_plnes = 10, pset_pwhr = 15;
// The gaps show the layout: an operand takes five bytes, a flag or letter one, and a position ten.
// Here the position fills 0 to 9, the two flags sit at 10 and 11, the list fills 12 to 16, the PTW
// letter is 17, and THRU fills 18 to 22.
constexpr std::int32_t pfmt_at = 0, pfmt_wait = 10, pfmt_nocr = 11, pfmt_list = 12, pfmt_ptw = 17, pfmt_thru = 18,
                       pfmt_abs = 23;
constexpr std::int32_t pblnk_num = 0, pblnk_ptw = 5;
constexpr std::int32_t pvert_row = 0, pvert_ptw = 5;
constexpr std::int32_t pbox_at = 0, pbox_len = 10, pbox_wdt = 15, pbox_kind = 20, pbox_clr = 21, pbox_color = 22,
                       pbox_line = 27, pbox_abs = 32;
constexpr std::int32_t show_pline_at = 0;
constexpr std::int32_t progress_at = 0, progress_wdt = 10, progress_max = 15, progress_off = 20;
constexpr std::int32_t pchr_ptw = 0, pchr_name = 1, pchr_chr = 6;
constexpr std::int32_t ld_pdrv_name = 0;
constexpr std::int32_t mount_fmt = 0, mount_type = 5, mount_pto = 6, mount_pfn = 7;
}  // namespace pos

// Takes an unsigned byte because toupper is undefined for negative values other than EOF.
char upperLetter(std::uint8_t c) { return static_cast<char>(std::toupper(c)); }

// Drops trailing blanks and NUL bytes; a value made only of these becomes empty.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

// PTW for one command: S or P switch there and back, D keeps the destination.
class Redirect {
public:
    // Any letter but S or P leaves the destination alone. With absolute set, ForceOn is raised
    // whatever the letter, unless the program is a WinPrg.
    Redirect(TPrgData& prg, std::int32_t ptwPos, bool absolute) : prg_(prg), absolute_(absolute) {
        const char letter = upperLetter(prg.GetSLTyp(ptwPos));
        SetPrtWhere(prg, letter, absolute);
    }
    // Restoring in the destructor covers early returns and exceptions too. SetPrtWhere has a
    // single save slot, so one command must not hold two of these.
    ~Redirect() { ResetPrtWhere(prg_, absolute_); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    TPrgData& prg_;
    bool absolute_;
};

// The elements of a list operand, resolved.
std::vector<TGetFldInfo> listOperand(TPrgData& prg, std::int32_t specOffset) {
    std::vector<TGetFldInfo> out;
    // A type of 0 means the operand was not given, which yields an empty list just as an empty
    // value does.
    if (prg.GetSLTyp(specOffset) == 0) return out;
    TGetFldInfo list;
    prg.GetSLFld(specOffset, list);
    if (list.dsize == 0) return out;
    for (const TSpecLinePtr& r : operandRefList(list)) {
        TGetFldInfo f;
        prg.GetFld(static_cast<char>(r.Typ), r.Loc, f);
        out.push_back(f);
    }
    return out;
}

// Writes one format line as PFMT does; false when the format has no such line.
bool printFormatLine(TPrgData& prg, std::int32_t n, bool noCr) {
    auto text = FormatLineText(prg, n);
    if (!text) return false;
    // Runs ahead of the text, so the SHOW PLINE display is updated before the line is written.
    if (outputSettings(prg).ShowPlineActive) DoShowPline(prg);
    DisplayText(prg, *text);
    if (prg.FPrtWhere == 'S' && screenTextOutput().repaintLine && !prg.WinPrg &&
        programWindows(prg).GetActive())
        screenTextOutput().repaintLine(prg);
    if (!noCr) DisplayCRLF(prg);
    return true;
}

}  // namespace

void r_pon() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    char letter = upperLetter(prg.GetSLTyp(pos::pon_letter));
    // No letter given counts as 'A'.
    if (letter == 0) letter = 'A';
    if (letter == 'D') {
        // The named file is opened as MOUNT's disk destination opens it.
        const std::string name = rtrim(prg.GetSLString(pos::pon_pfn));
        OpenDiskPrintFile(prg, name);
        return;
    }
    DoPrtToSetup(prg, letter);
}

void r_pset() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    // For all three sizes 0 means "leave as it is", so a program can change one without restating
    // the others.
    if (const std::int32_t w = prg.GetSLInt(pos::pset_wdt); w != 0) prg.PrintWidth = w;
    if (const std::int32_t t = prg.GetSLInt(pos::pset_tlnes); t != 0) prg.PrintPaper = t;
    if (const std::int32_t p = prg.GetSLInt(pos::pset_plnes); p != 0) prg.PrintLines = p;
    if (prg.GetSLTyp(pos::pset_pwhr) == 0) return;
    const std::string where = prg.GetSLString(pos::pset_pwhr);
    const char letter = where.empty() ? 0 : upperLetter(static_cast<std::uint8_t>(where[0]));
    if (letter == 'D') {
        // 'D' only returns to a disk file that is already active. The letter is set directly,
        // because SetPrtWhereVal would first run endCurrent, which closes the disk file when 'D'
        // is current.
        if (!printState(prg).PTDFileActive) return;
        prg.FPrtWhere = 'D';
        ClearLocVals(prg);
    } else if (letter == 'P' || letter == 'S') {
        SetPrtWhereVal(prg, letter);
    }
}

void r_pfmt() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg || prg.FPrtWhere == 'X') return;
    const bool absolute = prg.GetSLFlag(pos::pfmt_abs);
    // Comes before the position check and page test, since both depend on the destination in
    // force.
    Redirect redirect(prg, pos::pfmt_ptw, absolute);
    const TPrgData::Point at = prg.GetSLAt(pos::pfmt_at);
    if (!CheckPrtXY(prg, at.X, at.Y)) return;
    // The window test matters on screen: with no active window PrgMaxRows is 0 and CurrentRow is
    // 1, which would cause a page break each time.
    if (CurrentRow(prg) > PrgMaxRows(prg) && (prg.FPrtWhere != 'S' || programWindows(prg).GetActive()))
        DoPageBreak(prg);
    const bool noCr = prg.GetSLFlag(pos::pfmt_nocr);
    std::vector<std::int32_t> numbers;
    for (const TGetFldInfo& f : listOperand(prg, pos::pfmt_list)) numbers.push_back(lang::GetIntValue(f, lang::valueMode(prg)));
    const std::int32_t thru = prg.GetSLTyp(pos::pfmt_thru) != 0 ? prg.GetSLInt(pos::pfmt_thru) : 0;
    bool going = true;
    // The listed lines print in the order given. The first number without a format line ends the
    // printing, and the THRU range is then skipped as well.
    for (std::int32_t n : numbers) {
        if (!printFormatLine(prg, n, noCr)) {
            going = false;
            break;
        }
    }
    if (going && thru > 0) {
        const std::int32_t from = numbers.empty() ? 1 : numbers.back() + 1;
        for (std::int32_t n = from; n <= thru; ++n)
            if (!printFormatLine(prg, n, noCr)) break;
    }
    // The wait happens even if a missing line cut the printing short, and while the redirection is
    // still in force.
    if (prg.GetSLFlag(pos::pfmt_wait)) JustWait(prg);
}

void r_pblnk() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    const std::int32_t n = prg.GetSLInt(pos::pblnk_num);
    Redirect redirect(prg, pos::pblnk_ptw, false);
    PrintBlankLines(prg, n);
}

void r_pvert() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    const std::int32_t row = prg.GetSLInt(pos::pvert_row);
    Redirect redirect(prg, pos::pvert_ptw, false);
    // Moves down only: from row 5 to row 8 takes three line ends, and a target at or above the
    // current row does nothing. A target past the page's last row is ignored and causes no page
    // break.
    if (row <= PrgMaxRows(prg))
        for (std::int32_t n = row - CurrentRow(prg); n > 0; --n) DisplayCRLF(prg);
}

void r_ptof() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    DoPageBreak(prg);
}

void r_pbox() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    const char kind = upperLetter(prg.GetSLTyp(pos::pbox_kind));
    std::int32_t lineSize = prg.GetSLInt(pos::pbox_line);
    // Kind 'D' needs a line size of at least 1; a size the program gives is kept.
    if (lineSize == 0 && kind == 'D') lineSize = 1;
    auto& windows = programWindows(prg);
    // ForceOn is raised, and later lowered, only if it was not already on, so a setting made by
    // someone else survives the box.
    const bool absolute = prg.GetSLFlag(pos::pbox_abs) && !windows.ForceOn;
    if (absolute) windows.ForceOn = true;
    const TPrgData::Point at = prg.GetSLAt(pos::pbox_at);
    const std::int32_t ulx = std::max(at.X, 1), uly = std::max(at.Y, 1);
    // The corners are inclusive: column 5 with width 10 ends at 5 + 10 - 1 = 14. A width of 0
    // would give 4, so the result is raised to 5 and the box never turns inside out. Rows work the
    // same way.
    const std::int32_t lrx = std::max(ulx + prg.GetSLInt(pos::pbox_wdt) - 1, ulx);
    const std::int32_t lry = std::max(uly + prg.GetSLInt(pos::pbox_len) - 1, uly);
    DoPrintBox(prg, ulx, uly, lrx, lry, lineSize, prg.GetSLInt(pos::pbox_color), prg.GetSLFlag(pos::pbox_clr));
    if (absolute) windows.ForceOn = false;
}

void r_clspf() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    CloseDiskPrintFile(prg);
}

void r_show_pline() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    const TPrgData::Point at = prg.GetSLAt(pos::show_pline_at);
    PrintState& ps = printState(prg);
    ps.ShowPlineX = at.X;
    ps.ShowPlineY = at.Y;
    ps.ShowPlineCntr = 0;
    // Nothing is drawn here; printFormatLine checks this flag before each line it writes, and
    // endCurrent clears it when a print job ends.
    outputSettings(prg).ShowPlineActive = true;
}

void r_print_progress() {
    TPrgData& prg = *PrgData;
    PrintState& ps = printState(prg);
    auto& ui = printUi();
    // One command has three uses: the off flag removes the bar, a width of 0 advances it one step,
    // and another width creates it. Removing or stepping is harmless when no bar exists, as the
    // handle is then 0.
    if (prg.GetSLFlag(pos::progress_off)) {
        if (ps.progressBar != 0) ui.FreeProgressBar(ps.progressBar);
        ps.progressBar = 0;
        return;
    }
    const std::int32_t width = prg.GetSLInt(pos::progress_wdt);
    if (width == 0) {
        if (ps.progressBar != 0) ui.StepProgressBar(ps.progressBar);
        return;
    }
    // The program state holds one handle, so an earlier bar is freed before its handle is
    // overwritten.
    if (ps.progressBar != 0) ui.FreeProgressBar(ps.progressBar);
    const TPrgData::Point at = prg.GetSLAt(pos::progress_at);
    // Converts one-based cells to zero-based pixels. With the fallback cell of 8 by 17, column 3,
    // row 2 and width 20 become x 16, y 17 and 160 pixels.
    const std::int32_t cw = SysData ? SysData->ColPixels : 8, rh = SysData ? SysData->RowPixels : 17;
    ps.progressBar = ui.CreateProgressBar(prg, (at.X - 1) * cw, (at.Y - 1) * rh, width * cw,
                                          prg.GetSLInt(pos::progress_max));
}

void r_pchr() {
    TPrgData& prg = *PrgData;
    // The screen test comes before the redirection.
    if (prg.WinPrg || prg.FPrtWhere == 'S') return;
    Redirect redirect(prg, pos::pchr_ptw, false);
    // A character list takes precedence; the name is read only when no list was given.
    if (prg.GetSLTyp(pos::pchr_chr) != 0) {
        const std::vector<TGetFldInfo> chars = listOperand(prg, pos::pchr_chr);
        DoPrtChr(prg, &chars, {});
    } else {
        DoPrtChr(prg, nullptr, prg.GetSLString(pos::pchr_name));
    }
}

void r_ld_pdrv() {
    TPrgData& prg = *PrgData;
    if (prg.WinPrg) return;
    LoadPrintDriver(rtrim(prg.GetSLString(pos::ld_pdrv_name)));
}

void MountReportFormat(TPrgData& prg) {
    const TSpecLinePtr op = prg.GetSLInfo(pos::mount_fmt);
    std::int32_t loc = op.Loc;
    // For a WinComp program the operand's location is used directly, without this lookup.
    if (!prg.WinComp) {
        // The operand's cell holds the format's location.
        const auto c = prg.constBytes();
        // All four bytes must lie inside the constants: with 100 bytes, offset 96 is the last
        // accepted and 97 raises the error.
        if (loc < 0 || static_cast<std::size_t>(loc) + 4 > c.size()) throw RunError(msg::internal_err);
        loc = loadI32(c.data() + loc);
    }
    RegisterReportFormat(prg, loc);
    const char pto = upperLetter(prg.GetSLTyp(pos::mount_pto));
    switch (pto) {
    case 'X':
        DoPrtToSetup(prg, 'X');
        break;
    case 'A':
    case 'L':
        DoPrtToSetup(prg, pto);
        break;
    case 'P':
        // When 'P' is already current the running job is kept; calling SetPrtWhereVal again would
        // end it and begin another.
        if (prg.FPrtWhere != 'P') SetPrtWhereVal(prg, 'P');
        break;
    case 'D':
        OpenDiskPrintFile(prg, rtrim(prg.GetSLString(pos::mount_pfn)));
        break;
    default:
        // SetPrtWhereVal turns letters it does not know, including a missing one, into 'S'.
        SetPrtWhereVal(prg, pto);
        break;
    }
    // Tests the resulting letter, not the operand, because the fallback above can also end on the
    // screen.
    if (prg.FPrtWhere == 'S') prg.ScreenOn = false;
}

void r_mount() {
    TPrgData& prg = *PrgData;
    if (upperLetter(prg.GetSLTyp(pos::mount_type)) != 'S') return MountReportFormat(prg);
    if (!screenMount) throw RunError::direct("The command MOUNT (number 28) is not available in this run time yet");
    screenMount(prg);
}

// These numbers select the handlers at run time, so each must match the command number in the
// program. The error text in r_mount repeats MOUNT's 28 and has to stay in step.
void registerPrintCommands(Dispatch& tables) {
    tables.registerCommand(38, r_pon);
    tables.registerCommand(110, r_pset);
    tables.registerCommand(37, r_pfmt);
    tables.registerCommand(34, r_pblnk);
    tables.registerCommand(40, r_pvert);
    tables.registerCommand(53, r_ptof);
    tables.registerCommand(35, r_pbox);
    tables.registerCommand(78, r_clspf);
    tables.registerCommand(164, r_show_pline);
    tables.registerCommand(207, r_print_progress);
    tables.registerCommand(36, r_pchr);
    tables.registerCommand(149, r_ld_pdrv);
    tables.registerCommand(28, r_mount);
}

}  // namespace qv::core
