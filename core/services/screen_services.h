#pragma once
// What the engine asks of the screens, forms, printing and reports layer. The GUI layer
// installs its implementation at start-up; until then (and in batch runs) a do-nothing
// implementation answers, so engine code can call these without checking.
//
// Forms and character-cell windows are GUI objects: the engine only holds handles.

#include "core/services/property_registry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

class TPrgData;

// A form of a Windows-style program (0: none).
enum class TQELFormHandle : std::uint32_t { none = 0 };
// A character-cell window of an old-style program (0: none).
enum class TWindowHandle : std::uint32_t { none = 0 };

class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    // Screen refresh.
    virtual void RefreshForm() = 0;
    virtual void RefreshWinScreen() = 0;
    // arrayNum above 0 selects element arrayNum - 1.
    virtual void RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) = 0;

    // Running form routines and programs.
    // A negative position does nothing.
    virtual void RunWinPrgLoc(std::int32_t position) = 0;
    virtual void RunWinPrgLocChain(std::int32_t position) = 0;
    virtual void RunWinPrg() = 0;
    virtual void RunOldPrg(std::string_view programName) = 0;
    virtual void RunNewPrg(std::string_view programName) = 0;
    virtual void CreateBaseForm() = 0;
    virtual void CreateBaseWindow(TPrgData* previous) = 0;
    // True when the program waits for a chained successor.
    virtual bool CheckChainWaiting(TPrgData& program) = 0;
    virtual void r_win_quit() = 0;
    // The last routine's logical return value (true when it returned none).
    virtual bool CheckBoolRetValue() = 0;
    // Raised while a user function runs from inside a data grid.
    virtual void ChgInQELPrg(bool raise) = 0;

    // Output and printing.
    virtual void DisplayList(std::int32_t pageCount) = 0;
    virtual void DisplayCRLF() = 0;
    virtual void StartNewPage() = 0;
    // At most 40 characters; a single blank when the printers cannot be read.
    virtual std::string GetPrinterName() = 0;
    virtual void LoadPrintDriver(std::string_view driverName) = 0;
    virtual void r_print_archive(std::string_view fileName) = 0;
    virtual std::uint16_t pagecountGLO() = 0;
    // Format line n with its fields filled into buffer, trailing blanks as zero bytes.
    virtual bool GetFormatLine(std::int32_t lineNumber, std::span<char> buffer) = 0;
    virtual void DoShowPline(TPrgData& program) = 0;
    // The display text of a number through a picture.
    virtual std::string DoFieldFormat(double value, std::int32_t displaySize, std::int32_t internalSize,
                                      std::int32_t pictureLoc, std::int32_t decimals) = 0;

    // Messages in character-cell screens.
    virtual void DisplayErrMsg(std::string_view errMsg, bool wait, std::int32_t howLong) = 0;

    // Validity checks.
    virtual bool CheckValids() = 0;
    virtual bool GridValidCheck(std::string_view gridName) = 0;

    // Objects of the current form, by name. The outcome is what the program's SOPResult
    // gets.
    virtual PropOutcome GetObjectPropInfo(std::string_view object, std::string_view property, PropKind& kind) = 0;
    virtual PropOutcome GetObjectPropValue(std::string_view object, std::string_view property, TProperty& value) = 0;
    virtual PropOutcome SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) = 0;
    virtual PropOutcome SetObjectProp_2(std::string_view object, std::string_view property, double value) = 0;
    virtual PropOutcome SetObjectProp_3(std::string_view object, std::string_view property, std::string_view value) = 0;
    // The value is a program operand (type letter and location).
    virtual PropOutcome SetObjectPropValue(std::string_view object, std::string_view property, char valueTyp,
                                           std::int32_t valueLoc) = 0;
    // A string-list property of an object (a memo's lines, a list's items): its lines, or
    // nullopt when the object has no such property or it is not a string list. The forms
    // layer answers these; without forms there is no list.
    virtual std::optional<std::vector<std::string>> GetObjectStrings(std::string_view object,
                                                                     std::string_view property) {
        (void)object, (void)property;
        return std::nullopt;
    }
    // Replaces the lines of such a property; false when there is none.
    virtual bool SetObjectStrings(std::string_view object, std::string_view property,
                                  const std::vector<std::string>& lines) {
        (void)object, (void)property, (void)lines;
        return false;
    }
    // The created object's name; empty when the class is not one that can be created.
    virtual std::string AddObject(std::string_view name, std::string_view className) = 0;
    virtual std::string GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) = 0;

    // Forms.
    virtual bool CheckAndLoadForm(std::string_view formName, TQELFormHandle form) = 0;
    virtual void CreateScreen(TQELFormHandle form, std::string_view formName, bool disableCurrent) = 0;

    // Character-cell windows of old-style programs.
    virtual void ClearCurrLoc(TWindowHandle window) = 0;
    virtual void ClrScr(TWindowHandle window) = 0;
    virtual void DoSetEnabled(TWindowHandle window, bool enabled) = 0;
    virtual std::uint32_t GetBkgColor(TWindowHandle window) = 0;
    virtual std::uint32_t GetTextColor(TWindowHandle window) = 0;
    virtual void BringWindowToFront(TWindowHandle window) = 0;
    virtual void FreeWindow(TWindowHandle window) = 0;

    // The list window.
    virtual std::int32_t ListLineNum() = 0;
    virtual char ListAction() = 0;
    virtual std::string ListChrs() = 0;
};

// Answers every call as a run without screens would: refreshes do nothing, checks pass,
// objects are not found, the printer name is a blank.
class NullScreenServices : public ScreenServices {
public:
    void RefreshForm() override {}
    void RefreshWinScreen() override {}
    void RefreshSingleField(char, std::int32_t, std::int32_t) override {}
    void RunWinPrgLoc(std::int32_t) override {}
    void RunWinPrgLocChain(std::int32_t) override {}
    void RunWinPrg() override {}
    void RunOldPrg(std::string_view) override {}
    void RunNewPrg(std::string_view) override {}
    void CreateBaseForm() override {}
    void CreateBaseWindow(TPrgData*) override {}
    bool CheckChainWaiting(TPrgData&) override { return false; }
    void r_win_quit() override {}
    bool CheckBoolRetValue() override { return true; }
    void ChgInQELPrg(bool) override {}
    void DisplayList(std::int32_t) override {}
    void DisplayCRLF() override {}
    void StartNewPage() override {}
    std::string GetPrinterName() override { return " "; }
    void LoadPrintDriver(std::string_view) override {}
    void r_print_archive(std::string_view) override {}
    std::uint16_t pagecountGLO() override { return 0; }
    bool GetFormatLine(std::int32_t, std::span<char>) override { return false; }
    void DoShowPline(TPrgData&) override {}
    std::string DoFieldFormat(double, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return {}; }
    void DisplayErrMsg(std::string_view, bool, std::int32_t) override {}
    bool CheckValids() override { return true; }
    bool GridValidCheck(std::string_view) override { return true; }
    PropOutcome GetObjectPropInfo(std::string_view, std::string_view, PropKind&) override { return PropOutcome::NoSuchObject; }
    PropOutcome GetObjectPropValue(std::string_view, std::string_view, TProperty&) override { return PropOutcome::NoSuchObject; }
    PropOutcome SetObjectProp(std::string_view, std::string_view, std::int32_t) override { return PropOutcome::NoSuchObject; }
    PropOutcome SetObjectProp_2(std::string_view, std::string_view, double) override { return PropOutcome::NoSuchObject; }
    PropOutcome SetObjectProp_3(std::string_view, std::string_view, std::string_view) override { return PropOutcome::NoSuchObject; }
    PropOutcome SetObjectPropValue(std::string_view, std::string_view, char, std::int32_t) override { return PropOutcome::NoSuchObject; }
    std::string AddObject(std::string_view, std::string_view) override { return {}; }
    std::string GetWinString(char, std::int32_t, std::int32_t) override { return {}; }
    bool CheckAndLoadForm(std::string_view, TQELFormHandle) override { return false; }
    void CreateScreen(TQELFormHandle, std::string_view, bool) override {}
    void ClearCurrLoc(TWindowHandle) override {}
    void ClrScr(TWindowHandle) override {}
    void DoSetEnabled(TWindowHandle, bool) override {}
    std::uint32_t GetBkgColor(TWindowHandle) override { return 0xFFFFFF; }
    std::uint32_t GetTextColor(TWindowHandle) override { return 0; }
    void BringWindowToFront(TWindowHandle) override {}
    void FreeWindow(TWindowHandle) override {}
    std::int32_t ListLineNum() override { return 0; }
    char ListAction() override { return ' '; }
    std::string ListChrs() override { return {}; }
};

// The process's screen services (the do-nothing ones until the GUI installs its own).
namespace detail {
extern ScreenServices* installedScreenServices;
}
// Inline: every store into a field asks it to refresh what shows the field.
inline ScreenServices& screenServices() { return *detail::installedScreenServices; }
// Not owned; nullptr restores the do-nothing services.
void setScreenServices(ScreenServices* services);

class ScopedScreenServices {
public:
    explicit ScopedScreenServices(ScreenServices& services) : previous_(&screenServices()) { setScreenServices(&services); }
    ~ScopedScreenServices() { setScreenServices(previous_); }
    ScopedScreenServices(const ScopedScreenServices&) = delete;
    ScopedScreenServices& operator=(const ScopedScreenServices&) = delete;

private:
    ScreenServices* previous_;
};

}  // namespace qv::core
