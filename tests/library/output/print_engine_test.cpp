// The print engine on the drawn and raw printer (through the recording printer) and on the
// list file.
#include "library/output/print_engine.h"

#include "library/output/output_destination.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/services/printer_services.h"
#include "core/settings/sys_data.h"
#include "core/startup/run_time_settings.h"
#include "core/traps/trap_operations.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace qv::core {
namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The destructor body runs before the members are destroyed, so the global pointers are null
// before the printer, the viewer and the program data go.
class PrintEngine : public ::testing::Test {
protected:
    PrintEngine() {
        test::RunFileBuilder b(test::Style::Old);
        b.command(87, {});
        prg = std::make_unique<TPrgData>(b.build(), "TEST.RUN", false, nullptr);
        runTimeSettings().IniPath = dir.path().string() + "/";
        // The part from " on " must be cut off before the settings section is looked up, since the
        // tests write a section called "Test Printer".
        printer.name = "Test Printer on host";
        setPrinterServices(&printer);
        setPrintUi(&ui);
    }
    ~PrintEngine() override {
        setPrintUi(nullptr);
        setPrinterServices(nullptr);
        runTimeSettings().IniPath.clear();
    }
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    RecordingPrinter printer;
    struct ListUi final : PrintUi {
        void DisplayList(TPrgData& prg, std::int32_t pages) override {
            shown.push_back(pages);
            // The text must be read during this call, because the list file is deleted once it has
            // been shown.
            text = readAll(outputSettings(prg).PrintListFileName);
        }
        std::vector<std::int32_t> shown;
        std::string text;
    } ui;
    std::unique_ptr<TPrgData> prg;
};

TEST_F(PrintEngine, DrawnTextLandsAtItsCellAndPagesBreakAtTheLineCount) {
    dir.write("QELPRO7.INI", "[Test Printer]\nRegularSize=10\nCompressedSize=7\nMarginTop=3\nMarginSide=2\n");
    EXPECT_EQ(GetPrinterName(), "Test Printer") << "cut before \" on \"";
    SetPrtWhereVal(*prg, 'P');
    ASSERT_EQ(outputSettings(*prg).PrtStatus, 1);
    ASSERT_EQ(outputSettings(*prg).PrintPPLine, 12);
    // Two lines to a page, so the line end after the second row brings the page break.
    prg->PrintLines = 2;
    // Drops the entries from the start of the job, so that the log holds drawing calls only.
    printer.log.clear();
    DisplayText(*prg, "AB");
    // Moving to column 10 of row 2 writes nine blanks from column 1 on, which is the second entry
    // expected below.
    ASSERT_TRUE(CheckPrtXY(*prg, 10, 2));
    DisplayText(*prg, "C");
    DoPrtChr(*prg, nullptr, "pcmp");
    DoPrintBox(*prg, 1, 1, 5, 2, 0, 0, false);
    DoPrintBox(*prg, 3, 1, 3, 2, 2, 255, false);
    DisplayCRLF(*prg);
    DisplayText(*prg, "NEXT PAGE");
    // Column width 10, line height 12, two columns and three pixels of margin; box corners
    // are cell centres; a line size of 2 triples the pen.
    const std::vector<std::string> want{"text 20 3 AB",
                                        "text 20 15 " + std::string(9, ' '),
                                        "text 110 15 C",
                                        "size 7",
                                        "rect 25 9 65 21 w1 c-1",
                                        "line 45 9 45 21 w3 c255",
                                        "page",
                                        "text 20 3 NEXT PAGE"};
    EXPECT_EQ(printer.log, want);
    SetPrtWhereVal(*prg, 'S');
    EXPECT_EQ(printer.log.back(), "end");
}

TEST_F(PrintEngine, RawNewPageIsAFormFeedOnSixtySixLinesAndBlankLinesOtherwise) {
    dir.write("QELPRO7.INI", "[Test Printer]\nPrintDirect=1\nPrintPaper=72\nPrintDriver=NONE\n");
    host.boxes.clear();
    SetPrtWhereVal(*prg, 'P');
    // Sets the page break trap to a status of its own, so that the check after StartNewPage can
    // see whether it came back.
    PutTrap(*prg, kPgBrkTrap, TTrap{0, TTrapStatus::tsGoto});
    // Sixty line ends leave 72 - 60 = 12 lines of the sheet, the number of blank lines expected
    // below.
    for (int i = 0; i < 60; ++i) DisplayCRLF(*prg);
    printer.raw.clear();
    StartNewPage(*prg);
    std::string blanks;
    for (int i = 0; i < 12; ++i) blanks += std::string(11, ' ') + "\r\n";
    EXPECT_EQ(printer.raw, blanks) << "to the end of a 72-line sheet";
    EXPECT_EQ(GetTrap(*prg, kPgBrkTrap).Status, TTrapStatus::tsGoto) << "the trap is restored";
    // With 66 lines to the sheet one form feed replaces the blank lines.
    prg->PrintPaper = 66;
    printer.raw.clear();
    StartNewPage(*prg);
    EXPECT_EQ(printer.raw, "\f");
    // One pass-through carries at most 253 bytes: a longer text goes whole, in several.
    ClearLocVals(*prg);
    printer.log.clear();
    DisplayText(*prg, std::string(300, 'x'));
    // 300 bytes go out as 253 and the remaining 47.
    EXPECT_EQ(printer.log, (std::vector<std::string>{"raw 253", "raw 47"}));
    SetPrtWhereVal(*prg, 'S');
}

TEST_F(PrintEngine, ListFileHasAFormFeedLinePerPageAndIsShownThenDeleted) {
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    ASSERT_TRUE(OpenListPrintFile(*prg));
    if (saved.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved.c_str(), 1);
    const std::filesystem::path list = outputSettings(*prg).PrintListFileName;
    EXPECT_EQ(list.parent_path(), dir.path()) << "the user's temporary directory";
    EXPECT_EQ(list.filename().string().rfind("QEL", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // Only the owner may read or write the list, as it lies in a temporary directory that others
    // may share.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(prg->FPrtWhere, 'W');
    DisplayText(*prg, "ONE");
    DisplayCRLF(*prg);
    // In a list PCMP is written as a line of its own with two marker bytes before the name.
    DoPrtChr(*prg, nullptr, "PCMP");
    DoPrtChr(*prg, nullptr, "BOLD");   // other names leave nothing in a list
    DoFormFeed(*prg);
    DisplayText(*prg, "TWO");
    DoFormFeed(*prg);
    DisplayText(*prg, "THREE");
    // The first page counts as 1, and the two form feeds add one each.
    EXPECT_EQ(outputSettings(*prg).PrintNumPages, 3);
    SetPrtWhereVal(*prg, 'S');
    ASSERT_EQ(ui.shown, std::vector<std::int32_t>{3});
    // After "ONE" the form feed stands at the start of a line; after "TWO", which had no line end,
    // it follows the text directly. "THREE" gets its line end only when the list is closed.
    EXPECT_EQ(ui.text, "ONE\r\n\x90\x90PCMP\r\n\f\r\nTWO\f\r\nTHREE\r\n");
    EXPECT_FALSE(std::filesystem::exists(list));
}

}  // namespace
}  // namespace qv::core
