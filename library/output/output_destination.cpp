/*
 * Switches a program's output between screen, printer, disk file and list file, and keeps the
 * print position that goes with it. SetPrtWhereVal makes the lasting switch: it closes what the
 * old destination had open, stores the new letter, homes the position and, for the printer, loads
 * settings and opens a job. SetPrtWhere and ResetPrtWhere bracket a temporary switch that opens
 * and closes nothing. The row and column functions test the letter on each call, so they answer
 * for the active window under 'S' and from the print fields of TPrgData otherwise.
 */
#include "library/output/output_destination.h"

#include "library/output/print_engine.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/services/printer_services.h"
#include "core/services/screen_services.h"
#include "core/startup/run_time_settings.h"
#include "core/traps/trap_operations.h"
#include "platform/host.h"
#include "platform/settings/ini_file.h"

#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace qv::core {

struct OutputState final : ProgramState {
    OutputSettings s;
};

OutputSettings& outputSettings(TPrgData& prg) { return prg.state<OutputState>().s; }

namespace {

constexpr std::int32_t kIntTrap = 12;

// Compares names without regard to case, because a case-sensitive file system may hold the name in
// any mix of cases. When nothing matches, or the directory cannot be opened, the upper-case path
// is returned.
std::filesystem::path settingsFile() {
    const std::filesystem::path dir = runTimeSettings().IniPath.empty() ? "." : runTimeSettings().IniPath;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (n == "QELPRO7.INI") return e.path();
    }
    return dir / "QELPRO7.INI";
}

// Null for a WinPrg program and when no window is active, so callers must test the result.
TWindow* activeWindow(TPrgData& prg) { return prg.WinPrg ? nullptr : programWindows(prg).GetActive(); }

// An open job is tested before the letter, since a temporary redirection can leave FPrtWhere at
// 'S' while the job still runs.
void endCurrent(TPrgData& prg, OutputSettings& o) {
    if (o.PrtStatus == 1) {
        if (o.PrintContinuous) StartNewPage(prg);
        printerServices().EndDoc();
        o.PrtStatus = 0;
        o.ShowPlineActive = false;
        return;
    }
    if (prg.FPrtWhere != 'D' && prg.FPrtWhere != 'W') return;
    const bool list = prg.FPrtWhere == 'W' || o.PrintList;
    if (list) {
        if (o.PrinterFileHndl >= 0) {
            // DisplayCRLF writes to the current destination, so the letter must be 'W' here; a
            // list recognised by PrintList may still carry 'D'.
            prg.FPrtWhere = 'W';
            DisplayCRLF(prg);
            ::close(o.PrinterFileHndl);
        }
        o.PrinterFileHndl = -1;
        // The list is shown on the screen, so output is the screen's while it is up.
        prg.FPrtWhere = 'S';
        // Kept across the display so that the removal below hits the file that was shown, even if
        // the field changes meanwhile.
        const std::string listName = o.PrintListFileName;
        printUi().DisplayList(prg, o.PrintNumPages);
        o.PrintListFileName = listName;
        if (!o.PrintListFileName.empty()) {
            std::error_code ec;
            std::filesystem::remove(o.PrintListFileName, ec);
        }
        o.PrintListFileName.clear();
    }
    // The handle is still open here only for a plain disk file; the list branch has already set it
    // to -1.
    if (o.PrinterFileHndl >= 0) ::close(o.PrinterFileHndl);
    o.PrinterFileHndl = -1;
    o.PrintList = false;
    printState(prg).PTDFileActive = false;
}

void preparePrinter(TPrgData& prg, OutputSettings& o) {
    // If the file cannot be loaded, the empty IniFile stands in and the reads below yield their
    // defaults.
    auto ini = platform::IniFile::load(settingsFile());
    const platform::IniFile none;
    const platform::IniFile& f = ini ? *ini : none;
    const std::string section = GetPrinterName();
    o.PrintDirect = f.readBool(section, "PrintDirect", false);
    o.PrintLaser = o.PrintContinuous = false;
    o.PrintLineSize = 0;
    if (o.PrintDirect) {
        prg.PrintPaper = f.readInteger(section, "PrintPaper", 66);
        prg.PrintWidth = f.readInteger(section, "PrintWidth", 80);
        prg.PrintLines = f.readInteger(section, "PrintLines", 60);
        o.PrintLaser = f.readBool(section, "PrintLaser", true);
        o.PrintContinuous = f.readBool(section, "PrintContinuous", false);
        // The default driver depends on PrintLaser, which must therefore be read first.
        o.PrintDriver = f.readString(section, "PrintDriver", o.PrintLaser ? "HP2" : "GENERIC");
        LoadPrintDriver(o.PrintDriver);
    } else {
        o.FontName = f.readString(section, "FontName", "Courier New");
        if (o.FontName.size() > 40) o.FontName.resize(40);
        prg.PrintReg = f.readInteger(section, "RegularSize", 11);
        prg.PrintCmp = f.readInteger(section, "CompressedSize", 7);
        o.PrintMarginTop = f.readInteger(section, "MarginTop", 0);
        o.PrintMarginSide = f.readInteger(section, "MarginSide", 0);
        o.PrintLineSize = f.readInteger(section, "LineSize", 0);
        o.PrintLaser = f.readBool(section, "PrintLaser", false);
        o.Bold = f.readBool(section, "Bold", true);
    }
    auto& printer = printerServices();
    // PrtStatus becomes 1 only once the job is open, so endCurrent does not end a job that failed
    // to start.
    if (!printer.BeginDoc(prg.GetPrgName(), o.PrintDirect)) {
        o.PrintCancel = true;
        return;
    }
    if (!o.PrintDirect) o.PrintPPLine = printer.SetFont(o.FontName, prg.PrintReg, o.Bold);
    o.PrintNewPageFlag = false;
    o.PrtStatus = 1;
}

}  // namespace

void SetPrtWhereVal(TPrgData& prg, char letter) {
    OutputSettings& o = outputSettings(prg);
    // Must run before the letter changes, because what gets closed depends on the old one.
    endCurrent(prg, o);
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Unknown letters, 0 included, fall back to the screen.
    if (letter != 'D' && letter != 'P' && letter != 'S' && letter != 'W' && letter != 'X') letter = 'S';
    prg.FPrtWhere = letter;
    // Follows the assignment, as it homes the position that belongs to the new letter.
    ClearLocVals(prg);
    if (letter == 'P') preparePrinter(prg, o);
}

void SetPrtWhere(TPrgData& prg, char letter, bool absolute) {
    if (letter == 'P' || letter == 'S') {
        // There is one slot only: a second switch before ResetPrtWhere overwrites the saved
        // letter, so the pairs must not be nested.
        outputSettings(prg).PrtWhereHldr = prg.FPrtWhere;
        prg.FPrtWhere = letter;
    }
    if (absolute && !prg.WinPrg) programWindows(prg).ForceOn = true;
}

void ResetPrtWhere(TPrgData& prg, bool absolute) {
    OutputSettings& o = outputSettings(prg);
    // 0 means SetPrtWhere did not switch, so the current letter stays.
    if (o.PrtWhereHldr != 0) prg.FPrtWhere = o.PrtWhereHldr;
    if (absolute && !prg.WinPrg) programWindows(prg).ForceOn = false;
    o.PrtWhereHldr = 0;
}

void ClearLocVals(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') {
        if (TWindow* w = activeWindow(prg)) {
            w->CurrLoc = {1, 1};
            screenServices().ClearCurrLoc(w->handle);
        }
    } else {
        prg.PrintCurrLocX = prg.PrintCurrLocY = 1;
    }
}

void DoFormFeed(TPrgData& prg) {
    OutputSettings& o = outputSettings(prg);
    switch (prg.FPrtWhere) {
    case 'D':
    case 'W':
        o.PrintNewPageFlag = true;
        break;
    case 'P':
        // Only a direct job starts its page here; otherwise the flag records that a new page is
        // due.
        if (o.PrintDirect) StartNewPage(prg);
        else o.PrintNewPageFlag = true;
        break;
    case 'S': {
        // Without a screen nobody reads the page, so nobody is asked to turn it.
        if (!platform::host().someoneToAsk()) break;
        platform::MessageBoxRequest box;
        box.text = "Continue report?";
        box.buttons = platform::MsgButtons::OkCancel;
        box.icon = platform::MsgIcon::Information;
        box.topmost = true;
        // On Cancel an ignored trap does nothing, a default one sets EscPressed, and one that is
        // neither goes to DoTrap. The window is cleared whatever the answer.
        if (platform::host().showMessage(box) == platform::MsgResult::Cancel) {
            // As the INT key would.
            if (ChkTrapIgnore(prg, kIntTrap)) {
            } else if (!ChkTrapDefault(prg, kIntTrap)) {
                DoTrap(prg, kIntTrap, false);
            } else {
                prg.EscPressed = true;
            }
        }
        if (TWindow* w = activeWindow(prg)) {
            w->CurrLoc = {1, 1};
            screenServices().ClrScr(w->handle);
        }
        break;
    }
    default:
        break;
    }
    // Also reached when nobody could be asked, so the position returns to 1,1 although the window
    // keeps its text.
    ClearLocVals(prg);
}

void EndOutput(TPrgData& prg) { endCurrent(prg, outputSettings(prg)); }

std::int32_t PrgMaxRows(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') {
        TWindow* w = activeWindow(prg);
        // Without a window this gives 0 while CurrentRow gives 1, which looks like a full page;
        // callers comparing the two must check for a window first.
        return w ? w->MaxRows : 0;
    }
    return prg.PrintLines;
}

std::int32_t PrgMaxCols(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') {
        TWindow* w = activeWindow(prg);
        return w ? w->MaxCols : 0;
    }
    return prg.PrintWidth;
}

std::int32_t CurrentRow(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') {
        TWindow* w = activeWindow(prg);
        return w ? w->CurrLoc.Y : 1;
    }
    return prg.PrintCurrLocY;
}

std::int32_t CurrentCol(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') {
        TWindow* w = activeWindow(prg);
        return w ? w->CurrLoc.X : 1;
    }
    return prg.PrintCurrLocX;
}

// The row is stored without a range check, and is dropped when the screen has no active window.
void SetCurrentRow(TPrgData& prg, std::int32_t row) {
    if (prg.FPrtWhere == 'S') {
        if (TWindow* w = activeWindow(prg)) w->CurrLoc.Y = row;
    } else {
        prg.PrintCurrLocY = row;
    }
}

void SetCurrentCol(TPrgData& prg, std::int32_t col) {
    if (prg.FPrtWhere == 'S') {
        if (TWindow* w = activeWindow(prg)) w->CurrLoc.X = col;
    } else {
        prg.PrintCurrLocX = col;
    }
}

}  // namespace qv::core
