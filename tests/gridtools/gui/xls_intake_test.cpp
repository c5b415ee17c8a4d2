/*
 * Checks the spreadsheet intake in two ways: the form is built inside the test and driven through
 * its widgets, and the finished program is run as a child process. Form tests start with
 * startXlsIntake, read the tabs through sheetGrid and find raised messages in the recording host.
 * Program tests go through runXlsIntake, which hands back the exit status and the stderr text, and
 * then look at the output workbook with readXlsx or the Python dumps. The fixture gives a test its
 * own temporary folder for inputs and outputs.
 */
#include "gridtools/gui/export_dialog.h"
#include "gridtools/gui/xls_intake_form.h"
#include "gridtools/workbook/workbook.h"
#include "platform/process/process.h"
#include "tests/gridtools/workbook/workbook_fixtures.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <unistd.h>

namespace qv::test {
namespace {

using ui::grid::TXlsIntakeForm;

// A position without an item reads as empty text, so a comparison with "" cannot tell a missing
// item from a blank one.
QString cell(QTableWidget* g, int r, int c) {
    auto* item = g->item(r, c);
    return item ? item->text() : QString();
}

class XlsIntakeTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so host exists before scoped_ takes it and is
    // destroyed after scoped_ lets go. Keep scoped_ declared below host.
    XlsIntakeTest() : scoped_(host) { fixedGuiApp(); }
    TempDir dir;
    RecordingHost host;

private:
    platform::ScopedHost scoped_;
};

// The xls flag changes a single expectation, the Boolean in D1. The ASSERT lines leave this helper
// but not the calling test, which carries on after a failure here.
void expectKindsGrid(TXlsIntakeForm& form, bool xls) {
    ASSERT_EQ(form.pages()->count(), 2);
    EXPECT_EQ(form.pages()->tabText(0), "Kinds");
    EXPECT_EQ(form.pages()->tabText(1), "Second");
    QTableWidget* g = form.sheetGrid(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rowCount(), 3);      // sized from the sheet: no row past it
    // The widest cell sits at zero-based column 27, so 28 columns are needed; likewise the last
    // row index, 2, gives the 3 rows above.
    EXPECT_EQ(g->columnCount(), 28);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "A");
    EXPECT_EQ(g->horizontalHeaderItem(25)->text(), "Z");
    // Letters run out at index 25, so index 26 starts the two-letter names.
    EXPECT_EQ(g->horizontalHeaderItem(26)->text(), "AA");
    EXPECT_EQ(g->horizontalHeaderItem(27)->text(), "AB");
    EXPECT_EQ(g->verticalHeaderItem(2)->text(), "3");
    EXPECT_EQ(cell(g, 0, 0), "Text");
    EXPECT_EQ(cell(g, 0, 1), "3.5");
    EXPECT_EQ(cell(g, 0, 2), "42");
    EXPECT_EQ(cell(g, 0, 3), xls ? "1" : "True");
    EXPECT_EQ(cell(g, 0, 4), "2024-03-15");
    // The fixtures never write F1; it must show as blank rather than shift G1 to the left.
    EXPECT_EQ(cell(g, 0, 5), "");
    // The literal is split before the e because e is a hex digit and would otherwise be taken into
    // the \x9F escape.
    EXPECT_EQ(cell(g, 0, 6), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(cell(g, 2, 27), "wide");
    EXPECT_EQ(cell(form.sheetGrid(1), 0, 0), "other");
}

TEST_F(XlsIntakeTest, ShowsEverySheetOfBothFormats) {
    // The upper-case extension is deliberate: the form has to pick the .xlsx reader whatever the
    // case.
    writeKindsXlsx(dir.path() / "kinds.XLSX", false);
    ASSERT_TRUE(writeKindsXls(dir.path() / "kinds.xls"));
    auto form = ui::grid::startXlsIntake({QString::fromStdString((dir.path() / "kinds.XLSX").string())});
    expectKindsGrid(*form, false);
    // isVisibleTo asks whether the button would show if the form did, so the form need not be on
    // screen.
    EXPECT_TRUE(form->exportButton()->isVisibleTo(form.get()));
    EXPECT_EQ(form->autoConvertLabel()->text(), "OFF");

    // A second workbook replaces the first one's tabs.
    form->fileEdit()->setText(QString::fromStdString((dir.path() / "kinds.xls").string()));
    // The lookup goes by object name; if the button is renamed, findChild returns null and this
    // click has no target.
    form->findChild<QPushButton*>("btnOpenXLSfile")->click();
    // The helper expects exactly two tabs again, so tabs appended to the old ones, four in total,
    // would fail here.
    expectKindsGrid(*form, true);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(XlsIntakeTest, ConversionWordHidesTheWizardAndExportUsesTheFirstSheet) {
    writeKindsXlsx(dir.path() / "k.xlsx", false);
    // The conversion word is given in lower case here and in upper case in the program tests, so
    // both spellings must be accepted.
    auto form = ui::grid::startXlsIntake({QString::fromStdString((dir.path() / "k.xlsx").string()), "xlsxconvert"});
    EXPECT_TRUE(form->convertMode());
    EXPECT_FALSE(form->exportButton()->isVisibleTo(form.get()));
    EXPECT_EQ(form->autoConvertLabel()->text(), "ON");

    // With an empty second argument the export button stays usable, and the third argument turns
    // up as the file name the export dialog proposes.
    auto plain = ui::grid::startXlsIntake({QString::fromStdString((dir.path() / "k.xlsx").string()), "", "x.csv"});
    bool seen = false;
    // The hook plays the user: it fills in the dialog and presses OK during the click below. It
    // captures locals by reference, so they must still be alive when the button is clicked.
    plain->setExportHook([&](ui::grid::ExportDialog& d) {
        seen = true;
        EXPECT_EQ(d.fileName(), "x.csv");
        d.setFileName(QString::fromStdString((dir.path() / "first.csv").string()));
        d.setFormat(ui::grid::ExportFormat::Csv);
        d.okButton()->click();
    });
    plain->exportButton()->click();
    // The expectation inside the hook counts for nothing if the hook never ran, hence this check
    // before the file is read.
    ASSERT_TRUE(seen);
    // The 27 characters are exactly A1 to E1 with their commas (5 + 4 + 3 + 5 + 10); the rest of
    // the row is left out of the comparison.
    EXPECT_EQ(readFile(dir.path() / "first.csv").substr(0, 27), "Text,3.5,42,True,2024-03-15");
}

TEST_F(XlsIntakeTest, MissingAndDamagedWorkbooks) {
    auto form = ui::grid::startXlsIntake({QString::fromStdString((dir.path() / "none.xlsx").string())});
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to find file.");
    EXPECT_EQ(form->pages()->count(), 0);

    form->fileEdit()->setText(QString::fromStdString(dir.write("bad.xlsx", "not a workbook").string()));
    form->openWorkbook();
    ASSERT_EQ(host.boxes.size(), 2u);
    // rfind from position 0 that returns 0 means "starts with"; the reader's own reason follows
    // the prefix and is left open.
    EXPECT_EQ(host.boxes[1].text.rfind("EReadError error raised, with message : ", 0), 0u);
    EXPECT_EQ(form->pages()->count(), 0);
}

// The real program in its unattended mode: no display, stderr and the exit status.
struct ProgramRun {
    // Stays -1 when the program could not be started or waited for, or did not end by exiting, so
    // such a run cannot pass for status 0 or 1.
    int code = -1;
    std::string err;
};

// Runs the program to its end and collects its result. The stderr file in dir is reused, so a
// later run in the same test overwrites the text of the earlier one.
ProgramRun runXlsIntake(const TempDir& dir, const std::vector<std::string>& args) {
    const auto errFile = dir.path() / "stderr.txt";
    // The child inherits descriptor 2, pointed at a file for the spawn.
    platform::ProcessRequest request;
    request.program = XLSINTAKE_EXE;
    request.arguments = args;
    request.environment = {{"QT_QPA_PLATFORM", "none-such"}};   // a display would not even be asked for
    // Keeps the test's own stderr so that it can be put back after the spawn.
    const int saved = ::dup(2);
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    // Descriptor 2 belongs to the whole process, so only the spawn stands between the two dup2
    // calls. The child has its own copy by then, and restoring ours does not disturb it.
    auto pid = platform::spawnProcess(request);
    ::dup2(saved, 2);
    ::close(fd);
    ::close(saved);
    ProgramRun run;
    // The descriptors are already restored and closed here, so this early return leaks none; the
    // caller sees -1 and empty text.
    if (!pid) return run;
    auto status = platform::waitProcess(*pid);
    if (status && status->exited) run.code = status->code;
    // Read after the wait, when the child has finished writing.
    run.err = readFile(errFile);
    return run;
}

// A sheet whose cells span the whole sheet would take gigabytes laid out: the conversion is
// refused with its rows and status 1, nothing written.
TEST_F(XlsIntakeTest, ProgramRefusesASheetTooLargeForTheGrid) {
    const auto in = dir.path() / "corners.xlsx";
    lxw_workbook* wb = workbook_new(in.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Corners");
    worksheet_write_string(ws, 0, 0, "first", nullptr);
    // Indices count from 0, so row 1048575 makes the 1048576 rows named in the message. Two cells
    // keep the file itself tiny.
    worksheet_write_string(ws, 1048575, 16383, "last", nullptr);
    // libxlsxwriter writes the file at close. A failure must stop the test, since a missing input
    // could also end in a failing status.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const auto out = dir.path() / "out.xlsx";
    const ProgramRun r = runXlsIntake(dir, {in.string(), "XLSXCONVERT", out.string()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("the file is too large for the grid (1048576 rows)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XlsIntakeTest, ProgramConvertsWithoutADisplayAndFailsCleanly) {
    ASSERT_TRUE(writeKindsXls(dir.path() / "kinds.xls"));
    const auto out = dir.path() / "converted.xlsx";
    const ProgramRun ok = runXlsIntake(dir, {(dir.path() / "kinds.xls").string(), "XLSXCONVERT", out.string()});
    EXPECT_EQ(ok.code, 0) << ok.err;
    const auto back = ui::grid::readXlsx(out);
    ASSERT_TRUE(back.ok()) << back.error;
    // Only the first sheet is converted; the fixture's "Second" does not reach the output.
    EXPECT_EQ(back.book.sheets.size(), 1u);
    EXPECT_EQ(back.book.sheets[0].name, "Kinds");
    EXPECT_EQ(back.book.sheets[0].at(2, 27)->text, "wide");

    // The first four bytes are the signature of a zip entry, so the input looks like an .xlsx
    // archive at first and fails further in.
    dir.write("damaged.xlsx", "PK\x03\x04garbage");
    const auto bad = dir.path() / "bad-out.xlsx";
    const ProgramRun failed = runXlsIntake(dir, {(dir.path() / "damaged.xlsx").string(), "XLSXCONVERT", bad.string()});
    EXPECT_EQ(failed.code, 1);
    EXPECT_NE(failed.err.find("damaged.xlsx"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(bad));

    const ProgramRun noOutput = runXlsIntake(dir, {(dir.path() / "kinds.xls").string(), "XLSXCONVERT"});
    EXPECT_EQ(noOutput.code, 1);
    EXPECT_NE(noOutput.err.find("no output file"), std::string::npos) << noOutput.err;
}

// Cells of every kind through XLSXCONVERT, read back by openpyxl and xlrd: dates stay dates,
// whole numbers whole, Booleans Booleans where the workbook's reader can tell them.
TEST_F(XlsIntakeTest, ConversionKeepsEachCellsKind) {
    // The time in G1 falls on 1 March 1900, serial 61, the first day on which xlrd accepts a
    // serial of the 1900 date system as unambiguous.
    const char* xlsScript = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Kinds')
ws.write(0, 0, 'Text'); ws.write(0, 1, 10); ws.write(0, 2, 1200); ws.write(0, 3, 3.5); ws.write(0, 4, True)
ws.write(0, 5, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
ws.write(0, 6, datetime.datetime(1900, 3, 1, 13, 30, 0), xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'))
wb.save(sys.argv[1])
)";
    const auto xls = dir.path() / "kinds.xls";
    ASSERT_EQ(runPython(xlsScript, {xls.string()}), 0);
    const auto out = dir.path() / "kinds.xlsx";
    const ProgramRun run = runXlsIntake(dir, {xls.string(), "XLSXCONVERT", out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // FreeXL reads an .xls Boolean as the number 1.
    EXPECT_EQ(openpyxlDump(out, dir.path() / "o.txt"),
              "Kinds\nA1='Text'\nB1=10\nC1=1200\nD1=3.5\nE1=1\n"
              "F1=datetime.datetime(2024, 3, 15, 0, 0)\nG1=datetime.datetime(1900, 3, 1, 13, 30)\n");
    // xlrd hands out numbers as floats, so 10 appears as 10.0 here, while the openpyxl dump above
    // shows that it was stored whole.
    EXPECT_EQ(xlrdDump(out, dir.path() / "x.txt"),
              "A1 text 'Text'\nB1 number 10.0\nC1 number 1200.0\nD1 number 3.5\nE1 number 1.0\n"
              "F1 date (2024, 3, 15, 0, 0, 0)\nG1 date (1900, 3, 1, 13, 30, 0)\n");

    // From an .xlsx the Boolean stays one.
    writeKindsXlsx(dir.path() / "in.xlsx", false);
    const auto out2 = dir.path() / "again.xlsx";
    ASSERT_EQ(runXlsIntake(dir, {(dir.path() / "in.xlsx").string(), "XLSXCONVERT", out2.string()}).code, 0);
    const std::string dumped = xlrdDump(out2, dir.path() / "x2.txt");
    EXPECT_NE(dumped.find("C1 number 42.0\nD1 bool 1\nE1 date (2024, 3, 15, 0, 0, 0)\n"), std::string::npos) << dumped;
}

// Whole numbers show in digits in the grid and in a text export.
TEST_F(XlsIntakeTest, WholeNumbersShowInDigits) {
    const char* xlsScript = R"(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('N')
for c, v in enumerate([10, 1200, 100000, -20, 0.5, 1e20]):
    ws.write(0, c, float(v))
wb.save(sys.argv[1])
)";
    const auto xls = dir.path() / "n.xls";
    ASSERT_EQ(runPython(xlsScript, {xls.string()}), 0);
    auto form = ui::grid::startXlsIntake({QString::fromStdString(xls.string())});
    // Listed in the script's column order. 1e20 is beyond the 64-bit integer range and is expected
    // in exponent form.
    const QStringList expected = {"10", "1200", "100000", "-20", "0.5", "1e+20"};
    for (int c = 0; c < expected.size(); ++c) EXPECT_EQ(cell(form->sheetGrid(0), 0, c), expected[c]) << c;
    form->setExportHook([&](ui::grid::ExportDialog& d) {
        d.setFileName(QString::fromStdString((dir.path() / "n.csv").string()));
        d.setFormat(ui::grid::ExportFormat::Csv);
        d.okButton()->click();
    });
    form->exportButton()->click();
    EXPECT_EQ(readFile(dir.path() / "n.csv"), "10,1200,100000,-20,0.5,1e+20\r\n");
}

// The old format's library over-reads the stack on this file (found by the fuzz target): the
// importer reads it in a child process, so the program ends with the reason instead.
TEST_F(XlsIntakeTest, ProgramSurvivesAWorkbookThatBreaksTheReader) {
    const auto damaged = std::filesystem::path(DAMAGED_XLS_DIR) / "iconv-overread.xls";
    const auto out = dir.path() / "out.xlsx";
    const ProgramRun run = runXlsIntake(dir, {damaged.string(), "XLSXCONVERT", out.string()});
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer stops the over-read every time; unchecked, the library may read on and
    // give whatever it found.
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("iconv-overread.xls: the file is not a readable .xls workbook"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
#else
    // Either status will do, but -1 from runXlsIntake will not: the program itself has to end by
    // exiting even if its reader child fails.
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.err;
#endif
}

}  // namespace
}  // namespace qv::test
