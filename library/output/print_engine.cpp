/*
 * Sends the text, line ends, pages, boxes and control codes of old-style programs to the
 * destination named by the program's FPrtWhere letter. Text goes through DisplayText, which checks
 * the row and may call DoPageBreak; a new page still owed is marked by PrintNewPageFlag, and
 * StartNewPage emits it just before the next output and clears the flag. The print position,
 * output settings and PrintState are kept per program, while the screen hooks, the installed
 * PrintUi and the printer-control table are shared. Disk and list files are opened first and then
 * adopted as the destination, and a report format must be registered before its lines are read.
 */
#include "library/output/print_engine.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/interpreter/exe_run_prg.h"
#include "library/output/output_destination.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/printer_services.h"
#include "core/settings/sys_data.h"
#include "core/traps/trap_operations.h"
#include "data/dictionary/dict_globals.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::core {

namespace fs = std::filesystem;

namespace {

struct PrintProgramState final : ProgramState {
    PrintState s;
};

// One set of hooks serves all programs. A hook may be null, so each call below tests it first.
ScreenTextOutput screenOutput;
PrintUi defaultUi;
PrintUi* installedUi = nullptr;

constexpr std::string_view kLineEnd = "\r\n";
// The blank field PrintBlankLines writes: it makes each blank line pass the page check.
constexpr std::string_view kBlankLine = "           ";
// Limits one pass-through in DisplayText and also the number of characters DoPrtChr accepts in a
// list.
constexpr std::size_t kMaxRawText = 253;

// The printer has two modes under the same letter P: raw bytes passed through, or text drawn by
// coordinates. For other destinations both tests are false.
bool directPrinter(TPrgData& prg) { return prg.FPrtWhere == 'P' && outputSettings(prg).PrintDirect; }
bool drawnPrinter(TPrgData& prg) { return prg.FPrtWhere == 'P' && !outputSettings(prg).PrintDirect; }

bool hasActiveWindow(TPrgData& prg) { return !prg.WinPrg && programWindows(prg).GetActive() != nullptr; }

// Output on D and W; a failed write is a run-time input/output error.
void writeFile(TPrgData& prg, std::string_view bytes) {
    const int fd = outputSettings(prg).PrinterFileHndl;
    if (fd < 0) throw RunError(msg::io_err);
    // write may take only part of the bytes, so the loop goes on with the rest. An interrupted
    // call is repeated; a result of 0 counts as a failure, since repeating it could loop forever.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RunError(msg::io_err);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::int32_t passThrough(std::string_view bytes) {
    if (bytes.empty()) return 0;
    return printerServices().PassThrough(bytes);
}

// Bounded reads of the constant area; a format reaching outside it is a damaged program.
struct ConstReader {
    std::span<const std::uint8_t> c;
    // The position is a signed 64-bit value, so a negative offset computed from a bad link is
    // caught here instead of wrapping round to a large index.
    std::uint8_t byte(std::int64_t at) const {
        if (at < 0 || at >= static_cast<std::int64_t>(c.size())) throw RunError(msg::internal_err);
        return c[static_cast<std::size_t>(at)];
    }
    // The low byte comes first: the bytes 10 01 00 00 (hex) give 0x110, which is 272. Each byte
    // passes the bounds check, so a value cut off by the end of the area throws.
    std::int32_t i32(std::int64_t at) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte(at + i)} << (8 * i);
        return static_cast<std::int32_t>(v);
    }
};

ConstReader constants(TPrgData& prg) {
    // The view ends at the smaller of the storage and ConstSize. A negative size becomes 0, and
    // then every read throws.
    auto all = prg.constBytes();
    const std::size_t used = std::min<std::size_t>(all.size(), static_cast<std::size_t>(std::max(0, prg.ConstSize())));
    return {all.first(used)};
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& ch : r) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return r;
}

// Zero bytes are removed at the end as well as blanks, so a fixed-width table name filled up with
// either compares equal to the plain name.
std::string trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == 0)) --e;
    return std::string(s.substr(b, e - b));
}

std::string tempDirectory() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? std::string(t) : std::string("/tmp");
}

}  // namespace

PrintState& printState(TPrgData& prg) { return prg.state<PrintProgramState>().s; }

ScreenTextOutput& screenTextOutput() { return screenOutput; }

char PrintUi::ChoosePrintWhere(TPrgData&, bool) { return 0; }
void PrintUi::DisplayList(TPrgData&, std::int32_t) {}
std::int32_t PrintUi::CreateProgressBar(TPrgData&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
void PrintUi::StepProgressBar(std::int32_t) {}
void PrintUi::FreeProgressBar(std::int32_t) {}
bool PrintUi::ConfirmPrint() { return true; }
bool PrintUi::PrintTextLines(const std::vector<std::string>& lines, std::string_view font, std::int32_t size) {
    auto& printer = printerServices();
    if (!printer.BeginDoc("PRINT_TEXT", false)) return false;
    // At least 1, because the page height is divided by it. A page height of 3000 with a line
    // height of 50 gives 60 lines a page.
    const std::int32_t lineHeight = std::max(printer.SetFont(font, size, false), 1);
    // As a text device fills its pages: as many lines as the page holds (60 when it cannot say).
    const std::int32_t perPage = printer.PageHeight() > 0 ? std::max(printer.PageHeight() / lineHeight, 1) : 60;
    std::int32_t row = 0;
    for (const auto& l : lines) {
        // The page is changed before a line that no longer fits, not after the last one that does,
        // so a text that exactly fills a page leaves no empty page behind it.
        if (row == perPage) {
            printer.NewPage();
            row = 0;
        }
        printer.TextOut(0, row++ * lineHeight, l);
    }
    printer.EndDoc();
    return true;
}

PrintUi& printUi() { return installedUi ? *installedUi : defaultUi; }
std::uint16_t& pagecountGLO() {
    static std::uint16_t count = 0;
    return count;
}
void setPrintUi(PrintUi* ui) { installedUi = ui; }

// --- text and line ends ---------------------------------------------------------------------

void DisplayText(TPrgData& prg, std::string_view text) {
    if (text.size() == 1 && text[0] == 0) return;
    OutputSettings& o = outputSettings(prg);
    if (prg.FPrtWhere == 'S') {
        // Without an active window the text is dropped before the page check, so no page break or
        // heading runs either.
        if (!hasActiveWindow(prg)) return;
        if (CurrentRow(prg) > PrgMaxRows(prg)) DoPageBreak(prg);
        if (screenOutput.text) screenOutput.text(prg, text);
        return;
    }
    // The break comes with the first text past the last row, not with the line end that moved
    // there. A page filled to its last row therefore causes no break until more text follows.
    if (CurrentRow(prg) > PrgMaxRows(prg)) DoPageBreak(prg);
    switch (prg.FPrtWhere) {
    case 'D':
    case 'W':
        if (o.PrintNewPageFlag) StartNewPage(prg);
        writeFile(prg, text);
        prg.PrintCurrLocX += static_cast<std::int32_t>(text.size());
        break;
    case 'P':
        // With any other status the text is dropped and the column stays where it was.
        if (o.PrtStatus != 1) return;
        if (o.PrintNewPageFlag) StartNewPage(prg);
        if (o.PrintDirect) {
            // One pass-through takes at most 253 bytes; a longer text goes in several.
            for (std::size_t at = 0; at < text.size(); at += kMaxRawText)
                prg.PrintCurrLocX += passThrough(text.substr(at, kMaxRawText));
        } else {
            auto& printer = printerServices();
            const std::int32_t w = printer.AverageCharWidth();
            const std::int32_t col = std::max(prg.PrintCurrLocX, 1);
            // The side margin counts columns, the top margin device units. With a character width
            // of 10, column 5 and a side margin of 2, the text starts at (5 - 1 + 2) * 10 = 60.
            printer.TextOut((col - 1 + o.PrintMarginSide) * w,
                            (prg.PrintCurrLocY - 1) * o.PrintPPLine + o.PrintMarginTop, text);
            prg.PrintCurrLocX += static_cast<std::int32_t>(text.size());
        }
        break;
    default:
        break;
    }
}

void DisplayField2(TPrgData& prg, const TGetFldInfo& info) {
    lang::ValueMode mode = lang::valueMode(prg);
    // The flag is set on a local copy of the mode, so it affects this one conversion.
    mode.ScrnFlg = true;
    DisplayText(prg, lang::GetStrValue(info, mode));
}

void DisplayCRLF(TPrgData& prg) {
    OutputSettings& o = outputSettings(prg);
    switch (prg.FPrtWhere) {
    case 'X':
        return;
    case 'S':
        // The hook moves the window's cursor itself, so the printed position below is left alone
        // for the screen.
        if (hasActiveWindow(prg) && screenOutput.lineEnd) screenOutput.lineEnd(prg);
        return;
    case 'D':
    case 'W':
        if (o.PrintNewPageFlag) StartNewPage(prg);
        writeFile(prg, kLineEnd);
        break;
    case 'P':
        // A drawn page gets no bytes for a line end: moving the position below is enough, since
        // the next TextOut computes its place from it.
        if (o.PrtStatus == 1 && o.PrintDirect) {
            if (o.PrintNewPageFlag) StartNewPage(prg);
            passThrough(kLineEnd);
        }
        break;
    default:
        break;
    }
    // The row may pass the end of the page here. It is not checked until the next DisplayText.
    prg.PrintCurrLocX = 1;
    ++prg.PrintCurrLocY;
}

bool CheckPrtXY(TPrgData& prg, std::int32_t x, std::int32_t y) {
    // A list file takes no positioning: the request is accepted and nothing moves.
    if (prg.FPrtWhere == 'W') return true;
    // Both checked before anything moves, so a refused position prints nothing at all.
    if (x > 0 && x > PrgMaxCols(prg)) return false;
    if (y > 0 && y > PrgMaxRows(prg)) return false;
    if (prg.FPrtWhere == 'S') {
        if (x > 0) SetCurrentCol(prg, x);
        if (y > 0) SetCurrentRow(prg, y);
        return true;
    }
    // The row first: line ends return to column 1, so the column comes after them.
    if (y > 0) {
        // Paper cannot go back, so a row above the current one means that row on the next page.
        // The distance is computed after the break because a heading may have printed lines.
        if (y < CurrentRow(prg)) DoPageBreak(prg);
        // None when the new page's heading already reached the row.
        for (std::int32_t n = y - CurrentRow(prg); n > 0; --n) DisplayCRLF(prg);
    }
    if (x > 0) {
        // Moving right is done with blanks. From row 10, column 20, a move to column 5 of row 12
        // gives two line ends, then 5 - 1 = 4 blanks. A column at or left of the current one
        // writes nothing.
        if (x > CurrentCol(prg)) DisplayText(prg, std::string(static_cast<std::size_t>(x - CurrentCol(prg)), ' '));
        else SetCurrentCol(prg, x);
    }
    return true;
}

// --- pages ------------------------------------------------------------------------------------

void DoPageBreak(TPrgData& prg) {
    // The trap is read before the form feed, and its copy decides the rest. Ignored means no form
    // feed at all, a label means form feed and heading, and any other status means the form feed
    // alone.
    const TTrap trap = GetTrap(prg, kPgBrkTrap);
    if (trap.Status == TTrapStatus::tsIgnore) {
        if (prg.FPrtWhere == 'S' && hasActiveWindow(prg) && screenOutput.scrollUp) screenOutput.scrollUp(prg);
        return;
    }
    DoFormFeed(prg);
    if (trap.Status != TTrapStatus::tsGosub) return;
    // The page heading: the label runs as an internal subroutine and the output that caused
    // the break follows it.
    const TSaveSpecLine line = prg.SaveSpecLine();
    const std::int32_t at = prg.FPrgPtr;
    DoInternalCall(prg.WinPrg ? trap.LblLoc : prg.FixupLabel(trap.LblLoc));
    // The heading may end with another program current. The saved place belongs to this program,
    // so it is put back only if this one is still current.
    if (PrgData == &prg) {
        prg.FPrgPtr = at;
        prg.RestoreSpecLine(line);
    }
}

void StartNewPage(TPrgData& prg) {
    OutputSettings& o = outputSettings(prg);
    switch (prg.FPrtWhere) {
    case 'D':
        // A disk file gets a bare form feed; a list file gets it on a line of its own, and its
        // pages are counted for the viewer.
        writeFile(prg, "\f");
        break;
    case 'W':
        writeFile(prg, "\f\r\n");
        ++o.PrintNumPages;
        break;
    case 'P':
        if (o.PrtStatus != 1) break;
        if (!o.PrintDirect) {
            printerServices().NewPage();
        } else if (prg.PrintPaper == 66) {
            passThrough("\f");
        } else if (prg.PrintPaper > 0) {
            while (prg.PrintCurrLocY > prg.PrintPaper) prg.PrintCurrLocY -= prg.PrintPaper;
            // Blank lines to the end of the sheet, without a page break of their own.
            const TTrap saved = GetTrap(prg, kPgBrkTrap);
            // The blank lines go through DisplayText, whose page check would otherwise start
            // another break, and its heading, in the middle of filling the sheet.
            TTrap ignore = saved;
            ignore.Status = TTrapStatus::tsIgnore;
            PutTrap(prg, kPgBrkTrap, ignore);
            // Cleared before the blank lines, not just at the end: DisplayText and DisplayCRLF
            // call StartNewPage while it is set, and would come back here without end.
            o.PrintNewPageFlag = false;
            // The current row is filled too: on paper of 51 lines at row 45, 51 - 45 + 1 = 7 lines
            // go out, for rows 45 to 51.
            PrintBlankLines(prg, prg.PrintPaper - prg.PrintCurrLocY + 1);
            PutTrap(prg, kPgBrkTrap, saved);
        }
        break;
    default:
        break;
    }
    o.PrintNewPageFlag = false;
}

void PrintBlankLines(TPrgData& prg, std::int32_t numLines) {
    for (std::int32_t i = 0; i < numLines; ++i) {
        DisplayText(prg, kBlankLine);
        DisplayCRLF(prg);
    }
}

// --- report formats -----------------------------------------------------------------------------

void RegisterReportFormat(TPrgData& prg, std::int32_t formatLoc) {
    ReportFormatRegistration& r = printState(prg).report;
    // The earlier format is forgotten before anything is read, so a damaged new one never leaves
    // the old one mounted.
    r = {};
    const ConstReader c = constants(prg);
    std::int64_t at = formatLoc;
    for (;;) {
        const std::uint8_t tag = c.byte(at);
        if (tag == 0) return;
        if (tag == 0xC2) {
            const std::int64_t first = at + 1;
            std::int64_t rec = first;
            std::int32_t count = 1;
            // Each line record starts with a link, counted from 1 at the first record: a link of
            // 41 leads to first + 40. Link 0 marks the final record, which is counted too, so two
            // links followed by 0 give 3 records.
            for (std::int32_t link = c.i32(rec); link != 0; link = c.i32(rec)) {
                const std::int64_t next = first + link - 1;
                // Positions must grow, which also guarantees that the walk ends: a chain pointing
                // back to itself would loop forever.
                if (next <= rec) throw RunError(msg::internal_err);   // a chain that does not advance
                rec = next;
                ++count;
            }
            r.ReportLinesLoc = static_cast<std::int32_t>(first);
            r.ReportLinesNum = count;
            r.ReportLinesOk = true;
            // The final record is its 4-byte link and one more byte; the next tag follows.
            at = rec + 5;
        } else if (tag == 0xC6) {
            // The field list ends in a zero byte that also ends the whole format, so line records
            // are found only if they come before the fields.
            r.ReportFieldsLoc = static_cast<std::int32_t>(at + 1);
            r.ReportFieldsOk = true;
            std::int64_t rec = at + 1;
            while (c.byte(rec) != 0) rec += 16;
            at = rec;   // the ending byte 0 is read as the end tag
        } else {
            throw RunError(msg::internal_err);
        }
    }
}

bool GetFormatLine(TPrgData& prg, std::int32_t lineNum, std::string& buffer) {
    std::fill(buffer.begin(), buffer.end(), ' ');
    const ReportFormatRegistration& r = printState(prg).report;
    if (!r.ReportLinesOk || lineNum > r.ReportLinesNum - 1) return false;
    const ConstReader c = constants(prg);
    const std::size_t width = buffer.size();
    if (lineNum > 0) {
        const std::int64_t first = r.ReportLinesLoc;
        std::int64_t rec = first;
        for (std::int32_t i = 1; i < lineNum; ++i) rec = first + c.i32(rec) - 1;
        const std::int64_t next = first + c.i32(rec) - 1;
        // The text lies between the 4-byte link and one closing byte. With the first record at 100
        // and a link of 45, the next is at 144 and the text has 144 - 100 - 5 = 39 bytes, from 104
        // to 142.
        const std::int64_t len = next - rec - 5;
        for (std::int64_t i = 0; i < len && static_cast<std::size_t>(i) < width; ++i)
            buffer[static_cast<std::size_t>(i)] = static_cast<char>(c.byte(rec + 4 + i));
    }
    if (r.ReportFieldsOk) {
        for (std::int64_t rec = r.ReportFieldsLoc;; rec += 16) {
            const char typ = static_cast<char>(c.byte(rec));
            if (typ == 0) break;
            const std::int32_t row = c.byte(rec + 6) + 1;
            // Stopping here relies on the field records being in row order: a field of this line
            // stored after one of a later row would not be found.
            if (row > lineNum) break;
            if (row != lineNum) continue;
            const std::size_t col = c.byte(rec + 5);
            const std::string value = prg.GetString(typ, c.i32(rec + 1));
            // Values are laid over the line's fixed text and cut at the end of the buffer.
            for (std::size_t i = 0; i < value.size() && col + i < width; ++i) buffer[col + i] = value[i];
        }
    }
    // The unsigned comparison keeps characters from 0x80 up from being taken for control
    // characters. The zero bytes left here are how FormatLineText finds the length.
    for (std::size_t e = width; e > 0 && static_cast<unsigned char>(buffer[e - 1]) <= ' '; --e) buffer[e - 1] = 0;
    return true;
}

std::optional<std::string> FormatLineText(TPrgData& prg, std::int32_t lineNum) {
    std::string buffer(255, ' ');
    if (!GetFormatLine(prg, lineNum, buffer)) return std::nullopt;
    // The length runs to the first zero byte, so a zero byte inside the line would end the text
    // there.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void DoShowPline(TPrgData& prg) {
    if (prg.FPrtWhere == 'S') return;
    PrintState& ps = printState(prg);
    // Lines are counted even when the position is refused below and nothing shows.
    ++ps.ShowPlineCntr;
    const char was = prg.FPrtWhere;
    // Only the letter changes, not through SetPrtWhereVal, so the print file or printer job stays
    // as it is while the counter goes to the screen.
    prg.FPrtWhere = 'S';
    if (CheckPrtXY(prg, ps.ShowPlineX, ps.ShowPlineY)) {
        // The low 16 bits are shown, so 65536 appears as 0. The number is set right in five
        // places, 42 with three blanks before it, so that it covers the previous one.
        std::string n = std::to_string(ps.ShowPlineCntr & 0xFFFF);
        if (n.size() < 5) n.insert(0, 5 - n.size(), ' ');
        DisplayText(prg, n);
    }
    prg.FPrtWhere = was;
}

// --- boxes ---------------------------------------------------------------------------------------

void DoPrintBox(TPrgData& prg, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                std::int32_t lineSize, std::int32_t color, bool refreshOnly) {
    if (prg.FPrtWhere == 'S') {
        if (hasActiveWindow(prg) && screenOutput.box) screenOutput.box(prg, ulx, uly, lrx, lry, lineSize, color, refreshOnly);
        return;
    }
    if (prg.FPrtWhere != 'P') return;
    OutputSettings& o = outputSettings(prg);
    // Boxes need coordinates, which a raw printer does not offer, so there they are left out.
    if (o.PrtStatus != 1 || o.PrintDirect) return;
    auto& printer = printerServices();
    // Cells of the printed page: a column of the font's width, a printed line's height.
    const std::int32_t w = printer.AverageCharWidth(), h = o.PrintPPLine;
    // Corners lie at cell centres so that lines run through the middle of characters. With a width
    // of 10 and a side margin of 2, column 3 gives (3 - 1 + 2) * 10 + 5 = 45.
    auto cx = [&](std::int32_t col) { return (col - 1 + o.PrintMarginSide) * w + w / 2; };
    auto cy = [&](std::int32_t row) { return (row - 1) * h + o.PrintMarginTop + h / 2; };
    // Line sizes 0, 1 and 2 give pens of 1, 2 and 3.
    const std::int32_t pen = lineSize > 0 ? lineSize + 1 : 1;
    // A colour above 0 wins, then the system's box colour if it is not 0; otherwise -1 is passed
    // on.
    std::int32_t c = -1;
    if (color > 0) c = color;
    else if (SysData && SysData->BoxBkg != 0) c = static_cast<std::int32_t>(SysData->BoxBkg);
    if (o.PrintNewPageFlag) StartNewPage(prg);
    if (ulx == lrx || uly == lry) printer.DrawLine(cx(ulx), cy(uly), cx(lrx), cy(lry), pen, c);
    else printer.DrawRect(cx(ulx), cy(uly), cx(lrx), cy(lry), pen, c);
}

// --- destinations and files ------------------------------------------------------------------------

std::string GetPrinterName() {
    std::string name = printerServices().PrinterName();
    if (name.empty()) return " ";
    // The cut to 40 comes first, so an " on " that begins later or crosses that limit is not seen.
    // "Laser on LPT1:" becomes "Laser".
    if (name.size() > 40) name.resize(40);
    if (auto on = name.find(" on "); on != std::string::npos) name.resize(on);
    return name;
}

void DoPrtToSetup(TPrgData& prg, char doWhat) {
    OutputSettings& o = outputSettings(prg);
    switch (doWhat) {
    case 'A':
    case 'L': {
        o.PrintCancel = false;
        const bool was = prg.FButtonClickAlready;
        // Set while the dialog is open and put back to its earlier value afterwards, so a click
        // already noted stays noted.
        prg.FButtonClickAlready = true;
        const char r = printUi().ChoosePrintWhere(prg, false);
        prg.FButtonClickAlready = was;
        if (r == 0) o.PrintCancel = true;
        break;
    }
    case 'P':
    case 'S':
        SetPrtWhereVal(prg, doWhat);
        break;
    case 'X': {
        o.PrintCancel = false;
        const char r = printUi().ChoosePrintWhere(prg, true);
        if (r == 0) o.PrintCancel = true;
        // The report destination is set even after Cancel; the caller learns of the cancel from
        // PrintCancel.
        SetPrtWhereVal(prg, 'X');
        break;
    }
    default:
        break;
    }
}

namespace {

// The previous destination ends as the switch ends it, then the file becomes the print file.
void adoptPrintFile(TPrgData& prg, int fd, char letter) {
    // The switch must come before the new handle is stored, so that it deals with the old
    // destination's handle and not with this one. The descriptor then belongs to the output
    // settings.
    SetPrtWhereVal(prg, 'S');
    OutputSettings& o = outputSettings(prg);
    o.PrinterFileHndl = fd;
    prg.FPrtWhere = letter;
    prg.PrintCurrLocX = prg.PrintCurrLocY = 1;
    o.PrintNewPageFlag = false;
}

}  // namespace

bool OpenDiskPrintFile(TPrgData& prg, std::string_view windowsName) {
    const std::string name = trimBlanks(windowsName);
    auto resolved = data::resolveDataPath(name);
    if (name.empty() || !resolved) {
        DoWarnErrMsg(0, msg::prtr_file_err, name, 0);
        return false;
    }
    const fs::path target = *resolved;
    // Created beside its name and renamed over it once it exists: a failed create loses
    // nothing of an older file of that name.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // The temporary file is in the target's own directory because rename cannot cross file
    // systems. mkstemp writes the name it chose into pattern.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        DoWarnErrMsg(0, msg::prtr_file_err, name, 0);
        return false;
    }
    // mkstemp creates the file for its owner alone, so the usual mode is restored. The mask can be
    // read only by setting it, hence the second call; a mask of 022 gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        ::close(fd);
        ::unlink(pattern.c_str());
        DoWarnErrMsg(0, msg::prtr_file_err, name, 0);
        return false;
    }
    // Done after the rename, which leaves the open descriptor valid. Until here a failure has not
    // touched the current destination.
    adoptPrintFile(prg, fd, 'D');
    prg.PrintPaper = 66;
    prg.PrintLines = 60;
    prg.PrintWidth = 80;
    PrintState& ps = printState(prg);
    ps.PTDFileActive = true;
    ps.PrintDiskFileName = target.string();
    return true;
}

bool OpenListPrintFile(TPrgData& prg) {
    // In the user's own temporary directory, readable by the user only.
    std::string pattern = (fs::path(tempDirectory()) / "QELXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        DoWarnErrMsg(0, msg::prtr_file_err, pattern, 0);
        return false;
    }
    ::fchmod(fd, 0600);
    adoptPrintFile(prg, fd, 'W');
    OutputSettings& o = outputSettings(prg);
    o.PrintList = true;
    o.PrintListFileName = pattern;
    // Counts the page being written, so it starts at 1; two calls of StartNewPage make it 3.
    o.PrintNumPages = 1;
    return true;
}

void CloseDiskPrintFile(TPrgData& prg) {
    PrintState& ps = printState(prg);
    if (ps.PTDFileActive) {
        OutputSettings& o = outputSettings(prg);
        if (prg.FPrtWhere == 'D' || o.PrinterFileHndl >= 0) {
            if (o.PrinterFileHndl >= 0) ::close(o.PrinterFileHndl);
            // With -1 a later writeFile raises an error instead of writing to a descriptor number
            // that may since belong to another file.
            o.PrinterFileHndl = -1;
            if (prg.FPrtWhere == 'D') prg.FPrtWhere = 'S';
        }
    }
    ps.PTDFileActive = false;
}

// --- printer control -----------------------------------------------------------------------------

void LoadPrintDriver(std::string_view driverName) {
    std::string name = trimBlanks(driverName);
    // The extension becomes .CTL.
    const auto slash = name.find_last_of("\\/");
    const auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory name and stays. "EPSON.DRV" becomes
    // "EPSON.CTL".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += ".CTL";
    auto resolved = data::resolveDataPath(name);
    std::error_code ec;
    if (!resolved || !fs::is_regular_file(*resolved, ec)) {
        DoWarnErrMsg(0, msg::prtr_ctrl_err, name, 0);
        return;
    }
    std::ifstream in(*resolved, std::ios::binary);
    // Room for 100 entries of 16 bytes; anything beyond that in the file is not read.
    std::array<char, 1600> bytes{};
    in.read(bytes.data(), bytes.size());
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    if (!SysData) return;
    auto& table = SysData->PrtrCtrl;
    for (std::size_t i = 0; i < n; ++i) {
        // An entry is 5 name bytes, a count and 10 code bytes. File byte 37 falls in entry 2 at
        // offset 5, its count. A short file leaves the remaining entries as they were.
        TPrtrCtrlRec& rec = table[i / 16];
        const std::size_t off = i % 16;
        if (off < 5) rec.Name[off] = bytes[i];
        else if (off == 5) rec.NumChrs = static_cast<std::uint8_t>(bytes[i]);
        else rec.Chrs[off - 6] = bytes[i];
    }
}

std::string PrinterControl(std::string_view name) {
    if (!SysData) return {};
    const std::string wanted = trimBlanks(name);
    for (const TPrtrCtrlRec& rec : SysData->PrtrCtrl) {
        // Upper and lower case differ here, which is why DoPrtChr converts the name first. The
        // first matching entry wins.
        if (trimBlanks(std::string_view(rec.Name.data(), rec.Name.size())) != wanted) continue;
        // The table holds 10 code bytes: a larger count sends those 10.
        const std::size_t n = std::min<std::size_t>(rec.NumChrs, rec.Chrs.size());
        return std::string(rec.Chrs.data(), n);
    }
    return {};
}

void DoPrtChr(TPrgData& prg, const std::vector<TGetFldInfo>* chars, std::string_view ctlName) {
    if (prg.WinPrg) return;
    OutputSettings& o = outputSettings(prg);
    std::string bytes;
    if (chars) {
        if (drawnPrinter(prg)) return;
        if (chars->size() > kMaxRawText) {
            DoWarnErr(msg::too_many_ctrl_chrs);
            return;
        }
        for (const TGetFldInfo& f : *chars) {
            if (isAlphaOperand(f)) {
                const std::string s = lang::GetStrValueNoTrim(f, lang::valueMode(prg));
                // Only the first character counts. The value is fetched untrimmed so that a blank
                // stays a blank; an empty value gives a zero byte.
                bytes.push_back(s.empty() ? '\0' : s[0]);
            } else {
                // A number names the character by its code.
                bytes.push_back(static_cast<char>(lang::GetIntValue(f, lang::valueMode(prg)) & 0xFF));
            }
        }
    } else {
        const std::string name = upper(trimBlanks(ctlName));
        // A drawn page cannot take control codes, so the compressed and regular controls become
        // font sizes and other names do nothing.
        if (drawnPrinter(prg)) {
            if (o.PrtStatus != 1) return;
            if (name == "PCMP") printerServices().SetFontSize(prg.PrintCmp);
            else if (name == "PREG") printerServices().SetFontSize(prg.PrintReg);
            return;
        }
        if (prg.FPrtWhere == 'W') {
            if (name == "PCMP" || name == "PREG") {
                // The viewer hides these lines, so they take no row of the page.
                writeFile(prg, "\x90\x90" + name + std::string(kLineEnd));
            }
            return;
        }
        bytes = PrinterControl(name);
    }
    // An unknown control, or one with a count of 0, ends here, before a new page could be started
    // for it.
    if (bytes.empty()) return;
    if (directPrinter(prg)) {
        if (o.PrtStatus != 1) return;
        if (o.PrintNewPageFlag) StartNewPage(prg);
        // The column is not advanced, since the codes are not counted as printed text.
        passThrough(bytes);
    } else if (prg.FPrtWhere == 'D') {
        // The codes take a line of the file, and the row count follows the file's lines so
        // that page breaks stay where they belong.
        if (o.PrintNewPageFlag) StartNewPage(prg);
        writeFile(prg, bytes);
        DisplayCRLF(prg);
    }
}

}  // namespace qv::core
