/*
 * Switches a program's output between screen, printer, list file and disk, and checks what the
 * change does to the program data, the output settings, the recorded printer calls and the files.
 * The fixture builds a program with one base window and installs recording services for the host,
 * the screen, the printer and the list viewer. A test picks a destination letter, sometimes sets
 * fields or prints, then picks another letter, since leaving a destination is what ends a job or
 * closes a list. The settings path, the services, SysData and the data path resolver are shared by
 * the process, so they are put back afterwards.
 */
#include "library/output/output_destination.h"

#include "library/output/print_engine.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/services/printer_services.h"
#include "core/settings/sys_data.h"
#include "core/startup/run_time_settings.h"
#include "core/traps/trap_operations.h"
#include "data/dictionary/dict_globals.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_screen_services.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace qv::core {
namespace {

// Members are destroyed in reverse order, so prg, declared below the services, goes while the
// printer and the list viewer are still installed. Keep it below them.
class OutputDestination : public ::testing::Test {
protected:
    OutputDestination() {
        test::RunFileBuilder b(test::Style::Old);
        b.command(87, {});
        prg = std::make_unique<TPrgData>(b.build(), "TEST.RUN", false, nullptr);
        // The path ends in a slash and leads to the temporary directory, where the tests write
        // their QELPRO7.INI.
        runTimeSettings().IniPath = dir.path().string() + "/";
        printer.log.clear();
        printer.name = "Test Printer";
        auto base = std::make_unique<TWindow>();
        base->handle = static_cast<TWindowHandle>(1);
        base->MaxRows = 30;
        base->MaxCols = 80;
        // The raw pointer is taken before the move, which leaves base empty. The window list then
        // owns the window, and SetBaseWind gets a pointer that does not own it.
        TWindow* raw = base.get();
        programWindows(*prg).Add(std::move(base));
        programWindows(*prg).SetBaseWind(raw);
    }
    // The settings outlive the fixture; left set, the path would lead later tests to a deleted
    // directory.
    ~OutputDestination() override { runTimeSettings().IniPath.clear(); }
    // Compares whole entries, arguments included: "ClrScr 1" does not match "ClrScr".
    bool called(std::string_view call) const {
        return std::find(screens.calls.begin(), screens.calls.end(), call) != screens.calls.end();
    }
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    test::RecordingScreenServices screens;
    ScopedScreenServices scopedScreens{screens};
    RecordingPrinter printer;
    // Declared after the printer, so the global pointer is taken back before the printer itself is
    // destroyed.
    struct Installed {
        explicit Installed(PrinterServices& p) { setPrinterServices(&p); }
        ~Installed() { setPrinterServices(nullptr); }
    } installed{printer};
    // Keeps the page count of each list shown, so a test can tell how often and with what number
    // the viewer was called.
    struct ListUi final : PrintUi {
        void DisplayList(TPrgData&, std::int32_t pages) override { shown.push_back(pages); }
        std::vector<std::int32_t> shown;
    } ui;
    struct UiInstalled {
        explicit UiInstalled(PrintUi& u) { setPrintUi(&u); }
        ~UiInstalled() { setPrintUi(nullptr); }
    } uiInstalled{ui};
    std::unique_ptr<TPrgData> prg;
    TSysData sys;
};

TEST_F(OutputDestination, LettersOutsideTheSetMeanTheScreen) {
    for (char letter : {'D', 'W', 'X', 'S', 'Q', '\0', 'z'}) {
        SetPrtWhereVal(*prg, letter);
        // 'Q', NUL and 'z' are not destinations and fall back to 'S'; the other four letters are
        // kept as given.
        const char expected = letter == 'Q' || letter == '\0' || letter == 'z' ? 'S' : letter;
        EXPECT_EQ(prg->FPrtWhere, expected) << letter;
    }
}

TEST_F(OutputDestination, PrinterReadsItsSectionAndStartsAJob) {
    dir.write("QELPRO7.INI", "[Test Printer]\nFontName=Arial\nRegularSize=10\nMarginTop=3\nBold=0\n");
    // A column other than 1, so that the check below can see the start of the job set it back.
    prg->PrintCurrLocX = 7;
    SetPrtWhereVal(*prg, 'P');
    const OutputSettings& o = outputSettings(*prg);
    EXPECT_EQ(o.PrtStatus, 1);
    EXPECT_EQ(o.FontName, "Arial");
    EXPECT_EQ(prg->PrintReg, 10);
    EXPECT_EQ(o.PrintMarginTop, 3);
    EXPECT_EQ(prg->PrintCurrLocX, 1);
    ASSERT_EQ(printer.log.size(), 2u);
    // rfind with position 0 tests for a prefix: the entry goes on after "begin".
    EXPECT_EQ(printer.log[0].rfind("begin", 0), 0u);
    EXPECT_EQ(printer.log[1], "font Arial 10");
    EXPECT_EQ(o.PrintPPLine, 12);
    // Leaving the printer is what ends the job; the status falls from 1 to 0.
    SetPrtWhereVal(*prg, 'S');
    EXPECT_EQ(printer.log.back(), "end");
    EXPECT_EQ(o.PrtStatus, 0);
}

TEST_F(OutputDestination, DirectPrintingLoadsItsDriver) {
    dir.write("QELPRO7.INI", "[Test Printer]\nPrintDirect=1\nPrintWidth=132\nPrintContinuous=1\n");
    // The literal is split because "E" is a hex digit and would otherwise be taken into the escape
    // before it. The length 8 covers BOLD, a blank, the byte 2 and the two bytes that
    // PrinterControl gives back.
    dir.write("HP2.CTL", std::string("BOLD \x02\x1b" "E", 8));
    platform::PathSettings ps;
    ps.base = dir.path();
    // The resolver is shared by the process, so the old one is kept and set again at the end. A
    // check that returns early in between would leave this one and SysData behind for later tests.
    const platform::PathResolver was = data::dataPathResolver();
    data::setDataPathResolver(platform::PathResolver(ps));
    SysData = &sys;
    SetPrtWhereVal(*prg, 'P');
    EXPECT_EQ(PrinterControl("BOLD"), "\x1b" "E") << "the laser printer's default driver is loaded";
    EXPECT_EQ(printer.log.at(0).rfind("begin raw", 0), 0u);
    EXPECT_EQ(prg->PrintWidth, 132);
    EXPECT_EQ(PrgMaxCols(*prg), 132);
    DoFormFeed(*prg);
    EXPECT_EQ(printer.raw, "\f") << "a raw job gets its form feed at once";
    // The first form feed came from DoFormFeed; PrintContinuous adds the second as the job ends.
    SetPrtWhereVal(*prg, 'S');
    EXPECT_EQ(printer.raw, "\f\f") << "a continuous form gets its new page before the job ends";
    EXPECT_EQ(printer.log.back(), "end");
    data::setDataPathResolver(was);
    SysData = nullptr;
}

TEST_F(OutputDestination, AbortedJobIsCancelled) {
    // The recording printer aborts the job as it starts, so PrintCancel is set and the status does
    // not stay at 1.
    printer.abortNextJob = true;
    SetPrtWhereVal(*prg, 'P');
    EXPECT_TRUE(outputSettings(*prg).PrintCancel);
    EXPECT_EQ(outputSettings(*prg).PrtStatus, 0);
}

TEST_F(OutputDestination, ListFileIsShownThenDeleted) {
    const auto list = dir.write("LIST.TXT", "page one\f");
    const auto disk = dir.write("DISK.TXT", "x");
    OutputSettings& o = outputSettings(*prg);
    SetPrtWhereVal(*prg, 'W');
    // The list is set up by hand here: name, open descriptor and page count are what the change of
    // destination works from.
    o.PrintListFileName = list.string();
    o.PrinterFileHndl = ::open(list.c_str(), O_WRONLY | O_APPEND);
    o.PrintNumPages = 2;
    // Leaving the list shows it with its 2 pages, deletes the file and closes its descriptor,
    // which is then -1.
    SetPrtWhereVal(*prg, 'D');
    EXPECT_EQ(ui.shown, std::vector<std::int32_t>{2});
    EXPECT_FALSE(std::filesystem::exists(list));
    EXPECT_EQ(o.PrinterFileHndl, -1);
    o.PrinterFileHndl = ::open(disk.c_str(), O_RDONLY);
    // With no list name and disk as the destination, the descriptor is still closed, but nothing
    // is shown and the file stays.
    o.PrintListFileName.clear();
    SetPrtWhereVal(*prg, 'S');
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(disk)) << "disk output stays";
    EXPECT_EQ(o.PrinterFileHndl, -1);
}

TEST_F(OutputDestination, KeptDestinationComesBack) {
    // With false as the last argument 'D' does not take effect, and there is nothing for the reset
    // to bring back.
    SetPrtWhere(*prg, 'D', false);
    EXPECT_EQ(prg->FPrtWhere, 'S');
    ResetPrtWhere(*prg, false);
    EXPECT_EQ(prg->FPrtWhere, 'S') << "nothing kept: the current one stays";
    SetPrtWhereVal(*prg, 'D');
    // With true the current 'D' is kept while 'P' takes over and ForceOn goes on; the reset brings
    // 'D' back, clears ForceOn and empties the holder.
    SetPrtWhere(*prg, 'P', true);
    EXPECT_EQ(prg->FPrtWhere, 'P');
    EXPECT_TRUE(programWindows(*prg).ForceOn);
    ResetPrtWhere(*prg, true);
    EXPECT_EQ(prg->FPrtWhere, 'D');
    EXPECT_FALSE(programWindows(*prg).ForceOn);
    EXPECT_EQ(outputSettings(*prg).PrtWhereHldr, 0);
}

// Cancel sets EscPressed under the default trap but not when trap 12 is set to ignore; OK leaves
// it false.
TEST_F(OutputDestination, ContinueReportAnswers) {
    const struct {
        platform::MsgResult answer;
        TTrapStatus intTrap;
        bool esc;
    } cases[] = {
        {platform::MsgResult::Ok, TTrapStatus::tsDefault, false},
        {platform::MsgResult::Cancel, TTrapStatus::tsDefault, true},
        {platform::MsgResult::Cancel, TTrapStatus::tsIgnore, false},
    };
    for (const auto& c : cases) {
        // The flag, the boxes and the calls carry over from the case before and would spoil the
        // next one, so they are cleared first.
        prg->EscPressed = false;
        PutTrap(*prg, 12, TTrap{0, c.intTrap});
        host.boxes.clear();
        screens.calls.clear();
        host.scriptAnswer(c.answer);
        SetPrtWhereVal(*prg, 'S');
        DoFormFeed(*prg);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, "Continue report?");
        EXPECT_EQ(host.boxes[0].caption, "");
        EXPECT_EQ(host.boxes[0].buttons, platform::MsgButtons::OkCancel);
        EXPECT_EQ(host.boxes[0].icon, platform::MsgIcon::Information);
        EXPECT_TRUE(host.boxes[0].topmost);
        EXPECT_EQ(prg->EscPressed, c.esc);
        // The screen is cleared whatever the answer was, on Cancel too.
        EXPECT_TRUE(called("ClrScr 1"));
    }
    // On disk nobody is asked; the form feed only marks that a new page is due.
    SetPrtWhereVal(*prg, 'D');
    host.boxes.clear();
    DoFormFeed(*prg);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(outputSettings(*prg).PrintNewPageFlag);
}

TEST_F(OutputDestination, RowsColumnsAndPositionFollowTheDestination) {
    SetPrtWhereVal(*prg, 'S');
    // 30 is the height of the base window made by the fixture. On disk the limit comes from
    // PrintLines instead.
    EXPECT_EQ(PrgMaxRows(*prg), 30);
    SetCurrentRow(*prg, 4);
    EXPECT_EQ(programWindows(*prg).BaseWind->CurrLoc.Y, 4);
    SetPrtWhereVal(*prg, 'D');
    EXPECT_EQ(PrgMaxRows(*prg), prg->PrintLines);
    // On disk the column is kept in the program's print position, while on the screen the row went
    // into the base window.
    SetCurrentCol(*prg, 9);
    EXPECT_EQ(CurrentCol(*prg), 9);
    EXPECT_EQ(prg->PrintCurrLocX, 9);
}

}  // namespace
}  // namespace qv::core
