#pragma once
// The engine's screen services for old-style programs: the base form, its windows and
// screen fields. Everything about forms goes on to the services given (the forms layer).

#include "core/services/screen_services.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {

class CellScreenServices final : public core::ScreenServices {
public:
    explicit CellScreenServices(core::ScreenServices& forms);
    ~CellScreenServices() override;

    void RefreshForm() override;
    void RefreshWinScreen() override { forms_.RefreshWinScreen(); }
    void RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) override;
    void RunWinPrgLoc(std::int32_t position) override { forms_.RunWinPrgLoc(position); }
    void RunWinPrgLocChain(std::int32_t position) override { forms_.RunWinPrgLocChain(position); }
    void RunWinPrg() override { forms_.RunWinPrg(); }
    void RunOldPrg(std::string_view name) override { forms_.RunOldPrg(name); }
    void RunNewPrg(std::string_view name) override { forms_.RunNewPrg(name); }
    void CreateBaseForm() override;
    void CreateBaseWindow(core::TPrgData* previous) override;
    bool CheckChainWaiting(core::TPrgData& program) override { return forms_.CheckChainWaiting(program); }
    void r_win_quit() override { forms_.r_win_quit(); }
    bool CheckBoolRetValue() override { return forms_.CheckBoolRetValue(); }
    void ChgInQELPrg(bool raise) override { forms_.ChgInQELPrg(raise); }
    void DisplayList(std::int32_t pageCount) override { forms_.DisplayList(pageCount); }
    void DisplayCRLF() override { forms_.DisplayCRLF(); }
    void StartNewPage() override { forms_.StartNewPage(); }
    std::string GetPrinterName() override { return forms_.GetPrinterName(); }
    void LoadPrintDriver(std::string_view d) override { forms_.LoadPrintDriver(d); }
    void r_print_archive(std::string_view f) override { forms_.r_print_archive(f); }
    std::uint16_t pagecountGLO() override { return forms_.pagecountGLO(); }
    bool GetFormatLine(std::int32_t n, std::span<char> b) override { return forms_.GetFormatLine(n, b); }
    void DoShowPline(core::TPrgData& p) override { forms_.DoShowPline(p); }
    std::string DoFieldFormat(double v, std::int32_t d, std::int32_t i, std::int32_t p, std::int32_t dec) override;
    void DisplayErrMsg(std::string_view m, bool wait, std::int32_t howLong) override;
    bool CheckValids() override { return forms_.CheckValids(); }
    bool GridValidCheck(std::string_view g) override { return forms_.GridValidCheck(g); }
    core::PropOutcome GetObjectPropInfo(std::string_view o, std::string_view p, core::PropKind& k) override {
        return forms_.GetObjectPropInfo(o, p, k);
    }
    core::PropOutcome GetObjectPropValue(std::string_view o, std::string_view p, core::TProperty& v) override {
        return forms_.GetObjectPropValue(o, p, v);
    }
    core::PropOutcome SetObjectProp(std::string_view o, std::string_view p, std::int32_t v) override {
        return forms_.SetObjectProp(o, p, v);
    }
    core::PropOutcome SetObjectProp_2(std::string_view o, std::string_view p, double v) override {
        return forms_.SetObjectProp_2(o, p, v);
    }
    core::PropOutcome SetObjectProp_3(std::string_view o, std::string_view p, std::string_view v) override {
        return forms_.SetObjectProp_3(o, p, v);
    }
    core::PropOutcome SetObjectPropValue(std::string_view o, std::string_view p, char t, std::int32_t l) override {
        return forms_.SetObjectPropValue(o, p, t, l);
    }
    std::optional<std::vector<std::string>> GetObjectStrings(std::string_view o, std::string_view p) override {
        return forms_.GetObjectStrings(o, p);
    }
    bool SetObjectStrings(std::string_view o, std::string_view p, const std::vector<std::string>& l) override {
        return forms_.SetObjectStrings(o, p, l);
    }
    std::string AddObject(std::string_view n, std::string_view c) override { return forms_.AddObject(n, c); }
    std::string GetWinString(char t, std::int32_t l, std::int32_t a) override { return forms_.GetWinString(t, l, a); }
    bool CheckAndLoadForm(std::string_view n, core::TQELFormHandle f) override { return forms_.CheckAndLoadForm(n, f); }
    void CreateScreen(core::TQELFormHandle f, std::string_view n, bool d) override { forms_.CreateScreen(f, n, d); }

    void ClearCurrLoc(core::TWindowHandle window) override;
    void ClrScr(core::TWindowHandle window) override;
    void DoSetEnabled(core::TWindowHandle window, bool enabled) override;
    std::uint32_t GetBkgColor(core::TWindowHandle window) override;
    std::uint32_t GetTextColor(core::TWindowHandle window) override;
    void BringWindowToFront(core::TWindowHandle window) override;
    void FreeWindow(core::TWindowHandle window) override;

    // An old-style record list that runs answers first.
    std::int32_t ListLineNum() override;
    char ListAction() override;
    std::string ListChrs() override;

private:
    core::ScreenServices& forms_;
};

// The composed screen as text lines (UTF-8), then "#colours" and one line per row of colour
// runs "first-last=BBBBBBBB/TTTTTTTT" (hexadecimal background and text). Empty without a
// base form.
std::vector<std::string> screenDump();
// An old-style program ends, its windows still up. QV7_SCREEN_DUMP names a file: every such
// program appends its screen there (its name line, the dump, a line "----"), so runs
// without a display can be checked.
void programScreenEnding(const std::string& programName);
// The screen as it is now appended to the QV7_SCREEN_DUMP file under the name given (the
// keys file's dump step).
void writeScreenDump(const std::string& name);
// Told at that moment as well (a view that keeps a picture of the last screen).
void setProgramScreenEndingObserver(void (*observer)());

}  // namespace qv::ui::oldstyle
