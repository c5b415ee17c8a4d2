#pragma once
// The character printing engine of old-style programs: a field's text and line ends on the
// current destination (screen, printer drawn or raw, disk file, list file, report), the
// print position, page breaks with the PG_BRK trap, blank lines, report-format lines,
// boxes, the print-line counter, the printer-control table and the disk and list files.
//
// The screen side of text, line ends, positions and boxes belongs to the character-cell
// screens, which install their routines in ScreenTextOutput; without them screen output
// goes nowhere (a run without windows).

#include "core/program/get_fld_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

class TPrgData;

inline constexpr std::int32_t kPgBrkTrap = 34;

// The report format MOUNT registered, as the engine reads it.
struct ReportFormatRegistration {
    bool ReportLinesOk = false;
    std::int32_t ReportLinesLoc = 0;   // constant-area location of the first line record
    std::int32_t ReportLinesNum = 0;   // records, the final one included
    bool ReportFieldsOk = false;
    std::int32_t ReportFieldsLoc = 0;  // first 16-byte field record
};

// Print state of a program beyond what TPrgData and OutputSettings hold.
struct PrintState {
    ReportFormatRegistration report;
    std::int32_t ShowPlineX = 0, ShowPlineY = 0;
    std::int32_t ShowPlineCntr = 0;
    bool PTDFileActive = false;        // a disk print file is open
    std::string PrintDiskFileName;     // host path of the disk print file
    std::int32_t progressBar = 0;      // handle from PrintUi; 0: none
};
PrintState& printState(TPrgData& prg);

// The screen side, installed by the character-cell screens.
struct ScreenTextOutput {
    // Text at the active window's current position; advances the column.
    void (*text)(TPrgData&, std::string_view) = nullptr;
    // Cursor to column 1 of the next row.
    void (*lineEnd)(TPrgData&) = nullptr;
    // The active window scrolls up one line (a page break with PG_BRK ignored).
    void (*scrollUp)(TPrgData&) = nullptr;
    // A box or line between cell centres, or (refreshOnly) the window repainted.
    void (*box)(TPrgData&, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                std::int32_t lineSize, std::int32_t color, bool refreshOnly) = nullptr;
    // The active window's current line repainted.
    void (*repaintLine)(TPrgData&) = nullptr;
};
ScreenTextOutput& screenTextOutput();

// What printing shows to the user: the Print Where dialog, the List to Screen viewer, the
// progress bar, the print dialog of PRINT_TEXT. The printing layer installs its windows;
// the default answers as a run without windows: the dialog is cancelled, the viewer closes
// at once, no progress bar shows, the print dialog is confirmed with the current printer.
class PrintUi {
public:
    virtual ~PrintUi() = default;
    // The Print Where dialog (reportMode: screen or printer only). Returns 'S' (list / screen),
    // 'P', 'D' or 0 for Cancel; the dialog itself switches the destination.
    virtual char ChoosePrintWhere(TPrgData& prg, bool reportMode);
    // Shows the program's list file (PrinterFileHndl, PrintListFileName) in the viewer.
    virtual void DisplayList(TPrgData& prg, std::int32_t pageCount);
    // A progress bar on the base window; its handle (0: none).
    virtual std::int32_t CreateProgressBar(TPrgData& prg, std::int32_t left, std::int32_t top,
                                           std::int32_t width, std::int32_t max);
    virtual void StepProgressBar(std::int32_t handle);
    virtual void FreeProgressBar(std::int32_t handle);
    // The print dialog of PRINT_TEXT; false when cancelled.
    virtual bool ConfirmPrint();
    // Prints lines of text on the current printer as a text device (PRINT_TEXT); the
    // printer's font stays for an empty name, its size for a size of 0.
    virtual bool PrintTextLines(const std::vector<std::string>& lines, std::string_view font, std::int32_t size);
};
PrintUi& printUi();
// The page count of the last designed report produced (GET_PAGECOUNT): 0 until one is.
std::uint16_t& pagecountGLO();
void setPrintUi(PrintUi* ui);   // not owned; nullptr: the default

// --- text, line ends and positions (DisplayField2, DisplayCRLF, CheckPrtXY) -------------
// The field's text at the current position of the current destination.
void DisplayField2(TPrgData& prg, const TGetFldInfo& info);
// A text as a field's text would be written (a one-character #0 writes nothing).
void DisplayText(TPrgData& prg, std::string_view text);
void DisplayCRLF(TPrgData& prg);
// Moves to column x, row y (0 or less leaves a coordinate); false outside the destination.
bool CheckPrtXY(TPrgData& prg, std::int32_t x, std::int32_t y);

// --- pages --------------------------------------------------------------------------------
void DoPageBreak(TPrgData& prg);
void StartNewPage(TPrgData& prg);
void PrintBlankLines(TPrgData& prg, std::int32_t numLines);

// --- report formats ------------------------------------------------------------------------
// Registers the report format at a constant-area location (fatal 39 on an unknown tag).
void RegisterReportFormat(TPrgData& prg, std::int32_t formatLoc);
// Line n of the mounted report format with its fields into buffer (blank-filled first,
// trailing blanks and control characters as zero bytes); false without a format or past it.
bool GetFormatLine(TPrgData& prg, std::int32_t lineNum, std::string& buffer);
// The format's lines with their fields, as PFMT would print them (trailing blanks gone).
std::optional<std::string> FormatLineText(TPrgData& prg, std::int32_t lineNum);
void DoShowPline(TPrgData& prg);

// --- boxes, destinations and files ---------------------------------------------------------
void DoPrintBox(TPrgData& prg, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                std::int32_t lineSize, std::int32_t color, bool refreshOnly);
// The printer's name for its settings section: 40 characters at most, cut before " on ";
// " " when there is none.
std::string GetPrinterName();
// PON and MOUNT: A or L the Print Where dialog, X its report mode, P and S a switch.
void DoPrtToSetup(TPrgData& prg, char doWhat);
// The disk choice of the Print Where dialog: the file is created beside its name and put in
// place only once created, so a failed create keeps the old file and the destination.
// False after warning 123.
bool OpenDiskPrintFile(TPrgData& prg, std::string_view windowsName);
// The list choice: a new list file in the user's temporary directory, mode 0600.
bool OpenListPrintFile(TPrgData& prg);
// CLSPF.
void CloseDiskPrintFile(TPrgData& prg);

// --- printer control ------------------------------------------------------------------------
// <name>.CTL into the printer-control table (warning 129 when missing).
void LoadPrintDriver(std::string_view driverName);
// PCHR: a list of character operands (chars) or a control by name.
void DoPrtChr(TPrgData& prg, const std::vector<TGetFldInfo>* chars, std::string_view ctlName);
// The code bytes of a control of the table; empty when no entry has the name.
std::string PrinterControl(std::string_view name);

}  // namespace qv::core
