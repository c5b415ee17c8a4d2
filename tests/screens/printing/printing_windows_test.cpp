// The List to Screen viewer and the Print Where dialog under the offscreen platform, with the
// printer and the boxes recorded.
#include "screens/printing/list_viewer.h"
#include "screens/printing/print_where_dialog.h"

#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "core/program/prg_data.h"
#include "core/services/printer_services.h"
#include "core/settings/sys_data.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace qv::ui {
namespace {

// Builds one 16-byte record: the name padded to 5, a length byte, and the codes padded with zeros
// to 10. "PCMP" with "<c>" gives the name and a blank, the byte 3, the three characters and seven
// zeros.
std::string ctlRecord(const std::string& name, const std::string& codes) {
    std::string r = name;
    r.resize(5, ' ');
    r.push_back(static_cast<char>(codes.size()));
    std::string c = codes;
    c.resize(10, '\0');
    return r + c;
}

// The constructor points process-wide hooks at members of this fixture, so the destructor has to
// take them back before those members go; otherwise the next test would meet dangling pointers.
class PrintingWindows : public ::testing::Test {
protected:
    PrintingWindows() {
        // Comes first, since Qt widgets need the application object to exist.
        test::fixedGuiApp();
        test::RunFileBuilder b(test::Style::Old);
        b.command(87, {});
        prg = std::make_unique<core::TPrgData>(b.build(), "TEST.RUN", false, nullptr);
        core::runTimeSettings().IniPath = dir.path().string() + "/";
        platform::PathSettings ps;
        ps.base = dir.path();
        saved = data::dataPathResolver();
        data::setDataPathResolver(platform::PathResolver(ps));
        core::SysData = &sys;
        printer.name = "Line Printer";
        core::setPrinterServices(&printer);
        core::setPrintUi(&ui);
    }
    ~PrintingWindows() override {
        core::setPrintUi(nullptr);
        core::setPrinterServices(nullptr);
        core::SysData = nullptr;
        data::setDataPathResolver(saved);
        core::runTimeSettings().IniPath.clear();
    }
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    core::RecordingPrinter printer;
    core::PrintUi ui;   // the viewer closes at once when the destination ends
    core::TSysData sys;
    platform::PathResolver saved;
    std::unique_ptr<core::TPrgData> prg;
};

// Pages the test prints: the range is the test's answer to the print dialog.
class ScriptedViewer final : public TForm12 {
public:
    using TForm12::TForm12;
    std::int32_t from = 1, to = 1;

protected:
    // Answers as if the user had accepted the dialog. The first argument is ignored, so from and
    // to must already fit the list.
    bool askPageRange(std::int32_t, std::int32_t& f, std::int32_t& t) override {
        f = from;
        t = to;
        return true;
    }
};

const std::string kLong(300, 'L');

// Page 1 holds the marker line and the wide line. The blanks after TWO tell two uses apart: the
// viewer shows the line without them, the raw printer gets them.
std::string threePages() {
    return "ONE\r\n\x90\x90PCMP\r\n" + kLong + "\r\n\f\r\nTWO  \r\n\f\r\nTHREE\r\n";
}

TEST_F(PrintingWindows, ViewerPagesGoesToPagesAndZooms) {
    const auto list = dir.write("LIST.TXT", threePages());
    TForm12 viewer(*prg, list.string());
    viewer.Run(3, false);
    EXPECT_EQ(viewer.windowTitle(), "List to Screen");
    // The marker line is hidden; a line over 255 characters is shown whole.
    EXPECT_EQ(viewer.ListBox->toPlainText().toStdString(), "ONE\n" + kLong);
    EXPECT_EQ(viewer.PageNum->text(), "1 of 3");
    EXPECT_FALSE(viewer.sbPrevious->isEnabled());
    EXPECT_FALSE(viewer.sbBegin->isEnabled());
    EXPECT_TRUE(viewer.sbNext->isEnabled());
    EXPECT_TRUE(viewer.WideReport);
    viewer.sbNext->click();
    EXPECT_EQ(viewer.ListBox->toPlainText(), "TWO");
    // The rows run in order on one viewer. After 2, a page beyond the last is ignored without a
    // message, and x brings the message and clears the box, so both leave page 2 showing.
    const struct {
        const char* typed;
        const char* page;
        bool message;
    } gotos[] = {{"2", "2 of 3", false}, {"5", "2 of 3", false}, {"x", "2 of 3", true}, {"3", "3 of 3", false}};
    for (const auto& g : gotos) {
        host.boxes.clear();
        viewer.Edit1->setText(g.typed);
        viewer.Button1->click();
        EXPECT_EQ(viewer.PageNum->text().toStdString(), g.page) << g.typed;
        ASSERT_EQ(host.boxes.size(), g.message ? 1u : 0u) << g.typed;
        if (g.message) {
            EXPECT_EQ(host.boxes[0].text, "Enter a page number in the box next to the button before you click on the button.");
            EXPECT_EQ(host.boxes[0].caption, "Information");
            EXPECT_TRUE(viewer.Edit1->text().isEmpty());
        }
    }
    EXPECT_FALSE(viewer.sbNext->isEnabled());
    EXPECT_FALSE(viewer.sbEnd->isEnabled());
    viewer.sbBegin->click();
    EXPECT_EQ(viewer.PageNum->text(), "1 of 3");
    QFont f = viewer.ListBox->font();
    f.setPointSize(16);
    viewer.ListBox->setFont(f);
    viewer.IncFont->click();
    EXPECT_EQ(viewer.ListBox->font().pointSize(), 18);
    // The first click added 2; at that step 9 of these 20 clicks reach 36, and the ones left over
    // show that the size stops there.
    for (int i = 0; i < 20; ++i) viewer.IncFont->click();
    EXPECT_EQ(viewer.ListBox->font().pointSize(), 36);
    EXPECT_FALSE(viewer.IncFont->isEnabled());
    for (int i = 0; i < 40; ++i) viewer.DecFont->click();
    EXPECT_EQ(viewer.ListBox->font().pointSize(), 2);
    EXPECT_FALSE(viewer.DecFont->isEnabled());
}

TEST_F(PrintingWindows, ViewerReprintsAPageRangeOnTheRawPrinterWithNamedControls) {
    // The section has the printer name the fixture set, and PrintDriver=LP goes with the LP.CTL
    // written next.
    dir.write("QELPRO7.INI", "[Line Printer]\nPrintDirect=1\nPrintDriver=LP\n");
    std::ofstream(dir.path() / "LP.CTL", std::ios::binary)
        << ctlRecord("66LNS", "<66>") + ctlRecord("60LNS", "<60>") + ctlRecord("PCMP", "<c>") + ctlRecord("PREG", "<r>");
    const auto list = dir.write("LIST.TXT", threePages());
    ScriptedViewer viewer(*prg, list.string());
    viewer.Run(3, false);
    viewer.sbNext->click();
    // Pages 2 to 3, compressed: page 1 had a wide line.
    viewer.from = 2;
    viewer.to = 3;
    // The answer is queued before the click because the question is asked inside sbPrintClick().
    host.scriptAnswer(platform::MsgResult::Yes);
    viewer.sbPrintClick();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Print compressed?");
    EXPECT_EQ(host.boxes[0].caption, "Print Info");
    // Yes puts <c> before the pages and <r> after them, inside the <66> and <60> pair. The form
    // feed separates pages 2 and 3, and the last page of the list has none.
    EXPECT_EQ(printer.raw, "<66><c>TWO  \r\n\fTHREE\r\n<r><60>");
    EXPECT_EQ(viewer.PageNum->text(), "2 of 3") << "the first printed page shows afterwards";
    EXPECT_EQ(prg->FPrtWhere, 'S');
    EXPECT_EQ(printer.log.back(), "end");
    // Page 1 again, not compressed: its marker line asks for its control, not for bytes 144.
    printer.raw.clear();
    viewer.from = viewer.to = 1;
    host.scriptAnswer(platform::MsgResult::No);
    viewer.sbPrintClick();
    // With No there is no <r>, and <c> appears where the marker line stood, without a line end of
    // its own. Page 1 keeps its form feed although no page follows in this run.
    EXPECT_EQ(printer.raw, "<66>ONE\r\n<c>" + kLong + "\r\n\f<60>");
}

TEST_F(PrintingWindows, PrintWhereInReportModeOffersScreenAndPrinterOnly) {
    TPrintWhr d(*prg, true);
    EXPECT_EQ(d.windowTitle(), "Print Where?");
    EXPECT_EQ(d.Label2->text(), "Line Printer");
    EXPECT_TRUE(d.MainDisk->isHidden());
    EXPECT_EQ(d.ChoosePrintResult, 'X');
    d.MainListClick();
    EXPECT_EQ(d.ChoosePrintResult, 'S');
    TPrintWhr p(*prg, true);
    // In report mode the click records the choice in the dialog and leaves the program's
    // destination alone, which is why FPrtWhere is still S below.
    p.MainPrinterClick();
    EXPECT_EQ(p.ChoosePrintResult, 'P');
    EXPECT_TRUE(p.PrinterBox->isHidden()) << "the printer part is not shown in report mode";
    EXPECT_EQ(prg->FPrtWhere, 'S');
}

TEST_F(PrintingWindows, PrintWhereDiskAsksBeforeOverwritingAndOpensTheFile) {
    std::ofstream(dir.path() / "OLD.TXT") << "old";
    TPrintWhr d(*prg, false);
    // isVisible() is true only for parts of a shown window, so the checks below need this.
    d.show();
    d.MainDiskClick();
    EXPECT_FALSE(d.MainList->isEnabled());
    EXPECT_TRUE(d.DiskBox->isVisible());
    EXPECT_EQ(d.height(), 192);
    // The file name is still empty, so the dialog asks for one instead of finishing.
    d.DiskOkClick();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "You must enter a file name here or press the Cancel button.");
    d.OutputFile->setText("OLD.TXT");
    host.boxes.clear();
    host.scriptAnswer(platform::MsgResult::Cancel);
    d.DiskOkClick();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "This file already exists, overwrite?");
    EXPECT_EQ(host.boxes[0].caption, "Print to File");
    EXPECT_TRUE(d.isVisible()) << "Cancel keeps the dialog open";
    EXPECT_EQ(d.OutputFile->text(), "OLD.TXT");
    EXPECT_EQ(prg->FPrtWhere, 'S');
    host.scriptAnswer(platform::MsgResult::Ok);
    d.DiskOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(prg->FPrtWhere, 'D');
    EXPECT_EQ(prg->PrintLines, 60);
    core::DisplayText(*prg, "NEW");
    // Leaving the disk destination ends the output, so the text is in the file before it is read
    // back.
    core::SetPrtWhereVal(*prg, 'S');
    std::ifstream in(dir.path() / "OLD.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "NEW");
}

TEST_F(PrintingWindows, PrintWhereListMakesAPrivateListFileAndPrinterStartsAJob) {
    TPrintWhr d(*prg, false);
    d.MainListClick();
    EXPECT_EQ(prg->FPrtWhere, 'W');
    // A copy, because the name is needed again after the list has ended and its file is gone.
    const std::string list = core::outputSettings(*prg).PrintListFileName;
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(core::outputSettings(*prg).PrintNumPages, 1);
    TPrintWhr p(*prg, false);
    p.MainPrinterClick();
    // The test does not show this dialog, so isVisible() would be false; isVisibleTo() asks
    // whether the box would appear along with it.
    EXPECT_TRUE(p.PrinterBox->isVisibleTo(&p));
    EXPECT_EQ(p.height(), 198);
    p.PrinterCancelClick();
    EXPECT_EQ(p.height(), 95);
    EXPECT_TRUE(p.MainList->isEnabled());
    // Cancel closed the printer part, so it is opened again before OK.
    p.MainPrinterClick();
    p.PrinterOkClick();
    EXPECT_EQ(prg->FPrtWhere, 'P');
    EXPECT_FALSE(std::filesystem::exists(list)) << "the list ended (shown and deleted) before the printer";
    EXPECT_EQ(printer.log.front().rfind("begin", 0), 0u);
    // Ends the job while the recording printer is still installed; the destructor removes it.
    core::SetPrtWhereVal(*prg, 'S');
}

}  // namespace
}  // namespace qv::ui
