#pragma once
// Where a program's display and print commands write: the screen ('S'), the printer ('P'), a
// disk file ('D'), a list file shown on screen when it is closed ('W') or a report ('X').
// Switching ends the previous output properly and, for the printer, reads the printer's
// settings and starts a print job.

#include <cstdint>
#include <string>

namespace qv::core {

class TPrgData;

struct OutputState;

// The program's output bookkeeping beyond the destination letter and print position, which
// TPrgData holds itself.
struct OutputSettings {
    char PrtWhereHldr = 0;       // destination to restore; 0: none
    std::int32_t PrtStatus = 0;  // 1 while a print job is open
    bool PrintDirect = false, PrintLaser = false, PrintContinuous = false, PrintList = false;
    std::string PrintListFileName;
    std::int32_t PrintNumPages = 0;
    std::int32_t PrintMarginTop = 0, PrintMarginSide = 0, PrintLineSize = 0, PrintPPLine = 0;
    bool PrintNewPageFlag = false, PrintCancel = false, ShowPlineActive = false;
    std::string FontName = "Courier New";
    bool Bold = true;
    std::string PrintDriver;
    int PrinterFileHndl = -1;    // the disk or list file; -1: none
};

OutputSettings& outputSettings(TPrgData& prg);

// `PrtWhere` := letter (SetPrtWhereVal).
void SetPrtWhereVal(TPrgData& prg, char letter);
// Only 'P' and 'S' switch (keeping the current destination to come back to).
void SetPrtWhere(TPrgData& prg, char letter, bool absolute);
void ResetPrtWhere(TPrgData& prg, bool absolute);
void ClearLocVals(TPrgData& prg);
void DoFormFeed(TPrgData& prg);
// Ends an open job or file output (the program is ending).
void EndOutput(TPrgData& prg);

std::int32_t PrgMaxRows(TPrgData& prg);
std::int32_t PrgMaxCols(TPrgData& prg);
std::int32_t CurrentRow(TPrgData& prg);
std::int32_t CurrentCol(TPrgData& prg);
void SetCurrentRow(TPrgData& prg, std::int32_t row);
void SetCurrentCol(TPrgData& prg, std::int32_t col);

}  // namespace qv::core
