// A template designed in the real designer from its production start, saved to disk and to
// the store, closed through the modified prompt, reopened from the MRU list, then printed by
// the run time from a program's data into a PDF file that pdftotext reads back.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "reportdesigner/logic/forge_texts.h"
#include "reports/model/template_io.h"
#include "tests/support/process_run.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using reports::ClassId;
using reports::Component;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Component* findComponent(reports::Report& r, ClassId id) {
    for (auto* b : ui::forge::bandsInOrder(r))
        for (auto* c : ui::forge::componentsOf(*b))
            if (c->classId() == id) return c;
    return nullptr;
}

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// A program that fills the report buffer and prints the template to a PDF file.
const char* kPrintProgram =
    "#FORCERWN\nDEFINE REGION TYPE A SIZE 8\nDEFINE CUSTNAME TYPE A SIZE 20\nDEFINE AMOUNT TYPE N SIZE 10 DEC 2\nSTART:\n"
    "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"SALESRPT\"\n"
    "REGION = \"NORTH\"\nCUSTNAME = \"Alice Archer\"\nAMOUNT = 12.5\nOUTPUT_REPORT_DATA RB_NUM 1\n"
    "REGION = \"NORTH\"\nCUSTNAME = \"Bob Baker\"\nAMOUNT = 30\nOUTPUT_REPORT_DATA RB_NUM 1\n"
    "REGION = \"SOUTH\"\nCUSTNAME = \"Carol Cole\"\nAMOUNT = 7.25\nOUTPUT_REPORT_DATA RB_NUM 1\n"
    "PRINT_REPORT PRINT_TO_FILE 2 NAME \"SALESRPT\"\nQUIT\n";

class ForgeSession : public ForgeTest {
protected:
    // New RTM, then a data text from the lookup, a label, a line, a group on REGION with a
    // sum of AMOUNT in its footer, and the label's OnPrint flag.
    void designSalesReport() {
        trigger("miNewReport");
        ASSERT_TRUE(form->templateOpen());
        EXPECT_EQ(form->windowTitle().toStdString(),
                  ui::forge::text::caption(developerArguments(inst)[3], "New Report"));

        place("DBText", inBand(ClassId::DetailBand, 96, 2));
        Component* text = findComponent(designer().report(), ClassId::DBText);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(form->objName()->text(), "TppDBText");
        pickField("CUSTNAME");
        ellipsis("DataField");
        EXPECT_EQ(text->dataField, "CUSTNAME{20}");
        ellipsis("Width");
        QFont f("Arial");
        f.setPointSize(10);
        const int pixels = QFontMetrics(f, &designer()).horizontalAdvance(QString(20, 'F'));
        EXPECT_NEAR(reports::fromCoord(text->width, reports::Units::utInches), pixels / 96.0 + 0.1, 0.001);

        place("Label", inBand(ClassId::HeaderBand, 4, 2));
        Component* label = findComponent(designer().report(), ClassId::Label);
        ASSERT_NE(label, nullptr);
        typeInto("Caption", "Sales by region");
        EXPECT_EQ(label->caption, "Sales by region");
        typeInto("Width", "3");
        EXPECT_EQ(label->width, 76200);
        // The OnPrint flag binds the label to PrintCheck.
        ASSERT_TRUE(form->onPrintBox()->isEnabled());
        QTest::mouseClick(form->onPrintBox(), Qt::LeftButton, {}, QPoint(4, form->onPrintBox()->height() / 2));
        EXPECT_EQ(label->onPrint, "PrintCheck");

        place("Line", inBand(ClassId::HeaderBand, 4, 30));
        ASSERT_NE(findComponent(designer().report(), ClassId::Line), nullptr);

        onModal([](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>("groupField");
            ASSERT_NE(field, nullptr);
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, "region");
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        designer().action("mniReportGroups")->trigger();
        QApplication::processEvents();
        ASSERT_NE(designer().report().findByName("ppGroup1"), nullptr);

        place("DBText", inBand(ClassId::GroupHeaderBand, 4, 2));
        pickField("REGION");
        ellipsis("DataField");
        place("DBCalc", inBand(ClassId::GroupFooterBand, 300, 2));
        Component* calc = findComponent(designer().report(), ClassId::DBCalc);
        ASSERT_NE(calc, nullptr);
        pickField("AMOUNT");
        ellipsis("DataField");
        EXPECT_EQ(calc->dataField, "AMOUNT{10}");
        EXPECT_EQ(calc->resetGroup, "ppGroup1") << "a sum in a group footer starts again with its group";
    }
};

TEST_F(ForgeSession, DesignedSavedClosedReopenedAndPrintedByTheRunTime) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr) << ::testing::PrintToString(boxTexts(host));
    designSalesReport();
    const fs::path file = inst.path("SALESRPT.RTM");

    // "New Report" saves through Save As; the first save leaves no copy.
    host.scriptFile(file.string());
    trigger("miSave");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(inst.path("SALESRPT.btm")));
    EXPECT_EQ(form->templateFileName(), file.string());
    EXPECT_FALSE(designer().modified());
    const std::string first = readFile(file);

    // A second save keeps the first in the ".btm" copy.
    place("Label", inBand(ClassId::FooterBand, 4, 2));
    trigger("miSave");
    EXPECT_EQ(readFile(inst.path("SALESRPT.btm")), first);
    EXPECT_NE(readFile(file), first);

    // Closing with a change asks; Cancel keeps it open, No closes without saving.
    const std::string saved = readFile(file);
    place("Shape", inBand(ClassId::FooterBand, 200, 2));
    host.scriptAnswer(platform::MsgResult::Cancel);
    trigger("miClose");
    EXPECT_TRUE(form->templateOpen());
    EXPECT_EQ(host.boxes.back().text, ui::forge::text::kModified);
    EXPECT_EQ(host.boxes.back().buttons, platform::MsgButtons::YesNoCancel);
    host.scriptAnswer(platform::MsgResult::No);
    trigger("miClose");
    EXPECT_FALSE(form->templateOpen());
    EXPECT_EQ(readFile(file), saved);
    EXPECT_TRUE(form->action("miNewReport")->isVisible());
    EXPECT_FALSE(form->action("miSave")->isVisible());

    // The MRU list has it, in the settings file too; it opens from there.
    ASSERT_FALSE(form->mruMenu()->actions().isEmpty());
    EXPECT_EQ(form->mruMenu()->actions().front()->text().toStdString(), file.string());
    EXPECT_NE(readFile(inst.path("QELPRO7.INI")).find("[RTM History]"), std::string::npos);
    form->mruMenu()->actions().front()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(form->templateOpen());
    EXPECT_NE(findComponent(designer().report(), ClassId::DBCalc), nullptr);
    Component* label = nullptr;
    for (auto* b : ui::forge::bandsInOrder(designer().report()))
        for (auto* c : ui::forge::componentsOf(*b))
            if (c->classId() == ClassId::Label && c->onPrint == "PrintCheck") label = c;
    ASSERT_NE(label, nullptr) << "the OnPrint flag was saved";
    // Yes saves before closing.
    place("Label", inBand(ClassId::FooterBand, 300, 2));
    host.scriptAnswer(platform::MsgResult::Yes);
    trigger("miClose");
    EXPECT_FALSE(form->templateOpen());
    EXPECT_NE(readFile(file), saved);

    // The run time prints the designer's template with the program's data.
    ASSERT_EQ(inst.compile("PRINTS", kPrintProgram).exitCode, 0);
    const auto r = inst.run("PRINTS.RWN");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_TRUE(fs::exists(inst.path("SALESRPT.PDF"))) << describe(r);
    const auto pdf = runProcess({"/usr/bin/pdftotext", "-layout", inst.path("SALESRPT.PDF").string(), "-"}, {});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    const std::string& t = pdf.out;
    for (const char* expected : {"Sales by region", "NORTH", "Alice Archer", "Bob Baker", "42.5", "SOUTH", "Carol Cole", "7.25"})
        EXPECT_NE(t.find(expected), std::string::npos) << expected << "\n" << t;
    EXPECT_LT(t.find("Alice Archer"), t.find("42.5")) << t;
    EXPECT_LT(t.find("42.5"), t.find("SOUTH")) << t;
}

TEST_F(ForgeSession, SavedToTheStoreAndPrintedFromIt) {
    std::ofstream(inst.path("QELPRO7.INI"), std::ios::app) << "[FileManager]\r\nUseFileMgr=True\r\n";
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr) << ::testing::PrintToString(boxTexts(host));
    ASSERT_TRUE(form->fileMgrInUse());
    EXPECT_TRUE(form->action("miFileMgrInUse")->isChecked());
    designSalesReport();
    onModal([](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle().toStdString(), ui::forge::text::kStoreSaveCaption);
        auto* name = chooser->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "SALESRPT");
        QTest::keyClick(name, Qt::Key_Return);
    });
    trigger("miSaveAs");
    EXPECT_EQ(form->templateFileName(), "SALESRPT.RTM");
    EXPECT_FALSE(fs::exists(inst.path("SALESRPT.RTM"))) << "the store, not the disk";
    ASSERT_TRUE(form->dict().FindFMFile("SALESRPT.RTM"));
    trigger("miClose");
    EXPECT_FALSE(form->templateOpen());

    // From the MRU list it comes back out of the store.
    form->mruMenu()->actions().front()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(form->templateOpen());
    EXPECT_NE(findComponent(designer().report(), ClassId::DBCalc), nullptr);
    trigger("miClose");
    // With the store in use the run time runs its programs from there too.
    ASSERT_EQ(inst.compile("PRINTS", kPrintProgram).exitCode, 0);
    ASSERT_TRUE(form->dict().SaveToFM("PRINTS.RWN", "RWN", readFile(inst.path("PRINTS.RWN"))));
    app.form.reset();
    const auto r = inst.run("PRINTS.RWN");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const auto pdf = runProcess({"/usr/bin/pdftotext", "-layout", inst.path("SALESRPT.PDF").string(), "-"}, {});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err << describe(r);
    EXPECT_NE(pdf.out.find("Carol Cole"), std::string::npos) << pdf.out;
}

// Templates the run time's own tests print open in the designer and come back unchanged.
TEST_F(ForgeSession, TheExampleTemplateOpensAndSavesBackTheSame) {
    const fs::path example = fs::path(QV_DEMO_APP_DIR) / "INVRPT.RTM";
    fs::copy_file(example, inst.path("INVRPT.RTM"));
    auto args = developerArguments(inst);
    args[5] = inst.path("INVRPT.RTM").string();
    app = start(args);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->templateOpen()) << ::testing::PrintToString(boxTexts(host));
    EXPECT_NE(designer().report().findByName("ppGroup1"), nullptr);
    EXPECT_FALSE(designer().modified()) << "opening changes nothing";
    trigger("miSave");
    const auto before = reports::loadTemplateFile(example);
    const auto after = reports::loadTemplateFile(inst.path("INVRPT.RTM"));
    ASSERT_TRUE(before && after);
    // What the designer adds is its pipeline binding; everything else is as it was.
    auto withoutPipeline = [](std::string text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("DataPipeline = QELFile") == std::string::npos) out += line + "\n";
        return out;
    };
    EXPECT_EQ(withoutPipeline(reports::saveTemplate(**after, reports::TemplateForm::Text)),
              withoutPipeline(reports::saveTemplate(**before, reports::TemplateForm::Text)));
}

}  // namespace
}  // namespace qv::test
