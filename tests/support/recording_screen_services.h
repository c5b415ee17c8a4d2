/*
 * Declares a screen service double that a test sets up through public fields and then hands to the
 * code under test. Answers can be changed between calls, because each method reads its field at
 * the moment it is called. Afterwards the test compares the recorded lines, whose order is the
 * order of the calls.
 */
#pragma once
// Screen services for tests: records every call as a line ("RunWinPrgLoc 12") and answers
// from fields a test sets. Property calls go to a registry when one is attached.

#include "core/services/screen_services.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// The defaults describe an uneventful screen: checks pass, forms load, no chain is waiting, and no
// format line exists.
class RecordingScreenServices final : public core::ScreenServices {
public:
    // Grows until the test clears it; a test interested in one step can clear it just before that
    // step.
    std::vector<std::string> calls;

    // Answers.
    bool checkValids = true;
    // One answer for all grids; the grid's name shows only in the recorded line.
    bool gridValid = true;
    // Returned by CheckChainWaiting and not reset by it, so it stays true until the test lowers
    // it.
    bool chainWaiting = false;
    bool boolRetValue = true;
    // Must be true for formatLine to be used; while it is false GetFormatLine returns false and
    // writes nothing.
    bool formatLineFound = false;
    bool formLoads = true;
    std::string printerName = "Test Printer";
    std::string formatLine;         // copied into GetFormatLine's buffer
    // Returned by DoFieldFormat whatever value and sizes it is given.
    std::string fieldFormat;
    std::string winString;
    // Returned by AddObject; nothing is added to the registry.
    std::string addedObject;
    std::string listChrs;
    std::uint16_t pageCount = 0;
    std::int32_t listLineNum = 0;
    // A blank until the test sets an action letter.
    char listAction = ' ';
    // All three colour bytes are full, which is white; the text default of 0 is black.
    std::uint32_t bkgColor = 0xFFFFFF;
    std::uint32_t textColor = 0;
    // Moved by ChgInQELPrg, one step per call and not below zero. A test may also preset it to
    // start inside a nested program.
    std::int32_t inQELPrg = 0;
    // Not owned: the registry must outlive its use here.
    core::PropertyRegistry* properties = nullptr;  // nullptr: every object is missing
    // Runs inside RunWinPrgLoc, so a test can play the routine.
    std::function<void(std::int32_t)> onRunWinPrgLoc;

    void RefreshForm() override;
    void RefreshWinScreen() override;
    void RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) override;
    void RunWinPrgLoc(std::int32_t position) override;
    void RunWinPrgLocChain(std::int32_t position) override;
    void RunWinPrg() override;
    void RunOldPrg(std::string_view programName) override;
    void RunNewPrg(std::string_view programName) override;
    void CreateBaseForm() override;
    void CreateBaseWindow(core::TPrgData* previous) override;
    bool CheckChainWaiting(core::TPrgData& program) override;
    void r_win_quit() override;
    bool CheckBoolRetValue() override;
    void ChgInQELPrg(bool raise) override;
    // The argument is only logged; it does not change the pageCount field that pagecountGLO
    // returns.
    void DisplayList(std::int32_t pageCount) override;
    void DisplayCRLF() override;
    void StartNewPage() override;
    std::string GetPrinterName() override;
    void LoadPrintDriver(std::string_view driverName) override;
    void r_print_archive(std::string_view fileName) override;
    std::uint16_t pagecountGLO() override;
    bool GetFormatLine(std::int32_t lineNumber, std::span<char> buffer) override;
    void DoShowPline(core::TPrgData& program) override;
    std::string DoFieldFormat(double value, std::int32_t displaySize, std::int32_t internalSize,
                              std::int32_t pictureLoc, std::int32_t decimals) override;
    void DisplayErrMsg(std::string_view errMsg, bool wait, std::int32_t howLong) override;
    bool CheckValids() override;
    bool GridValidCheck(std::string_view gridName) override;
    // The four calls from here to SetObjectProp_3 that read or set a property, and this one,
    // return the registry's own outcome when one is attached.
    core::PropOutcome GetObjectPropInfo(std::string_view object, std::string_view property,
                                        core::PropKind& kind) override;
    core::PropOutcome GetObjectPropValue(std::string_view object, std::string_view property,
                                         core::TProperty& value) override;
    core::PropOutcome SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) override;
    core::PropOutcome SetObjectProp_2(std::string_view object, std::string_view property, double value) override;
    core::PropOutcome SetObjectProp_3(std::string_view object, std::string_view property,
                                      std::string_view value) override;
    // Receives a location instead of a value, so it has nothing to hand to the registry and only
    // reports whether one is attached.
    core::PropOutcome SetObjectPropValue(std::string_view object, std::string_view property, char valueTyp,
                                         std::int32_t valueLoc) override;
    std::string AddObject(std::string_view name, std::string_view className) override;
    std::string GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) override;
    bool CheckAndLoadForm(std::string_view formName, core::TQELFormHandle form) override;
    void CreateScreen(core::TQELFormHandle form, std::string_view formName, bool disableCurrent) override;
    void ClearCurrLoc(core::TWindowHandle window) override;
    void ClrScr(core::TWindowHandle window) override;
    void DoSetEnabled(core::TWindowHandle window, bool enabled) override;
    std::uint32_t GetBkgColor(core::TWindowHandle window) override;
    std::uint32_t GetTextColor(core::TWindowHandle window) override;
    void BringWindowToFront(core::TWindowHandle window) override;
    void FreeWindow(core::TWindowHandle window) override;
    std::int32_t ListLineNum() override;
    char ListAction() override;
    std::string ListChrs() override;
};

}  // namespace qv::test
