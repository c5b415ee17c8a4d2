// The file-manager chooser and the conversion progress window as windows, offscreen; and the
// run time's wiring, which gives them to the store's callers and the xBase conversions.
#include "core/program/run_time_globals.h"
#include "data/store/store_chooser.h"
#include "screens/datadialogs/convert_form.h"
#include "screens/datadialogs/file_mgr_form.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/data/dictionary/dict_fixture.h"
#include "tests/support/fixed_gui_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace qv::ui {
namespace {

using platform::MsgResult;

// Reads the rows from top to bottom in the widget's own order, so comparing the result with a
// fixed list also checks the sorting.
QStringList listed(const TFMgrFrm& f) {
    QStringList out;
    for (int i = 0; i < f.ListBox1->count(); ++i) out << f.ListBox1->item(i)->text();
    return out;
}

// The rectangle is in the coordinates of the list's viewport, so clicks at this point must be sent
// to list->viewport() and not to the list itself.
QPoint centreOf(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }

class FMgrForm : public ::testing::Test {
protected:
    FMgrForm() { test::fixedGuiApp(); }
    test::RecordingHost host;
    // Refers to host, so it must be declared after it: members are destroyed in reverse order, and
    // the scope then ends while host still exists.
    platform::ScopedHost scoped{host};
    // Out of order on purpose: MENU.RWN comes before MAIN.RUN, so a list that kept the order given
    // would fail the sorting check. Once sorted, row 0 is MAIN.RUN, row 1 MENU.RWN and row 2
    // ZETA.RWN.
    const std::vector<std::string> items{"MENU.RWN", "MAIN.RUN", "ZETA.RWN"};
};

TEST_F(FMgrForm, ShowsItsControlsAsTheSystemDrawsThem) {
    TFMgrFrm f(false);
    EXPECT_EQ(f.windowTitle(), "File Mgr Save");
    EXPECT_EQ(f.size(), QSize(496, 328));
    EXPECT_EQ(f.Label2->text(), "File Name:");
    EXPECT_EQ(f.btnOk->text(), "OK");
    EXPECT_TRUE(f.btnOk->isDefault());
    EXPECT_EQ(f.btnCancel->text(), "Cancel");
    EXPECT_EQ(f.edFileName->maxLength(), 64);
    f.setItems(items);
    EXPECT_EQ(listed(f), (QStringList{"MAIN.RUN", "MENU.RWN", "ZETA.RWN"})) << "sorted";
    // Typed text shows in capitals.
    f.show();
    QTest::keyClicks(f.edFileName, "menu.rwn");
    EXPECT_EQ(f.edFileName->text(), "MENU.RWN");
}

// One form goes through all the cases, so the accepted name has to come last: the refused ones
// leave the dialog open for the next case, while the accepted one ends it.
TEST_F(FMgrForm, LoadModeTakesOnlyAListedName) {
    TFMgrFrm f(false);
    f.setItems(items);
    f.show();
    struct Case {
        const char* typed;
        const char* message;  // empty: the dialog closes with OK
    };
    // Blanks count as no name. MENU.RUN and MENU show that the whole name must match, extension
    // included, since only MENU.RWN is listed. The last case shows that small letters still find
    // it.
    const Case cases[] = {
        {"", "You must enter a file name here before the record will be loaded."},
        {"   ", "You must enter a file name here before the record will be loaded."},
        {"MENU.RUN", "You must enter the name of a record that exists in the File Manager."},
        {"MENU", "You must enter the name of a record that exists in the File Manager."},
        {"menu.rwn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied for each case, so that the count of one below belongs to this click alone.
        host.boxes.clear();
        // Clears the result left by an earlier round, so Accepted can only come from the click
        // that follows.
        f.setResult(0);
        f.edFileName->setText(c.typed);
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        if (*c.message) {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, c.message);
            EXPECT_TRUE(f.isVisible()) << "the dialog stays open";
        } else {
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_EQ(f.result(), QDialog::Accepted);
        }
    }
}

TEST_F(FMgrForm, AClickCopiesTheItemAndADoubleClickIsOk) {
    TFMgrFrm f(false);
    f.setItems(items);
    f.show();
    QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, centreOf(f.ListBox1, 2));
    EXPECT_EQ(f.edFileName->text(), "ZETA.RWN");
    EXPECT_TRUE(f.isVisible());
    // Moving along the list with the keys chooses too.
    f.ListBox1->setFocus();
    // The click before left row 2 current, so Up lands on row 1, MENU.RWN, and the name field
    // follows the current row without a click.
    QTest::keyClick(f.ListBox1, Qt::Key_Up);
    EXPECT_EQ(f.edFileName->text(), "MENU.RWN");
    QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, centreOf(f.ListBox1, 0));
    EXPECT_TRUE(f.isVisible());
    QTest::mouseDClick(f.ListBox1->viewport(), Qt::LeftButton, {}, centreOf(f.ListBox1, 0));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.fileName(), "MAIN.RUN");
    EXPECT_TRUE(host.boxes.empty());
}

// host.boxes is not emptied during this test, so its counts run on: 1 after the empty name, 2
// after the refused overwrite, 3 after the agreed one.
TEST_F(FMgrForm, SaveModeAsksBeforeOverwritingAStoredFile) {
    TFMgrFrm f(true);
    f.setItems(items);
    f.show();
    f.edFileName->clear();
    QTest::mouseClick(f.btnOk, Qt::LeftButton);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "You must enter a file name here before the record will be saved.");
    // A stored name: Cancel keeps the dialog open, OK closes it.
    f.edFileName->setText("MENU.RWN");
    // Scripted before the click because the question is asked and answered inside it; the test
    // gets control back only afterwards.
    host.scriptAnswer(MsgResult::Cancel);
    QTest::mouseClick(f.btnOk, Qt::LeftButton);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, std::string(data::kOverwriteQuestion));
    EXPECT_EQ(host.boxes[1].buttons, platform::MsgButtons::OkCancel);
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.result(), QDialog::Accepted);
    host.scriptAnswer(MsgResult::Ok);
    QTest::mouseClick(f.btnOk, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // A new name closes at once.
    TFMgrFrm g(true);
    g.setItems(items);
    g.show();
    g.edFileName->setText("NEWPROG.RWN");
    QTest::mouseClick(g.btnOk, Qt::LeftButton);
    EXPECT_EQ(g.result(), QDialog::Accepted);
    // Still the three boxes from the first form: a name that is not in the list raises no
    // question.
    EXPECT_EQ(host.boxes.size(), 3u);
}

TEST(ConversionWindow, ShowsTheFileTheTotalAndEachRecord) {
    test::fixedGuiApp();
    TCnvtForm f;
    f.start("Restructure DBF File", "ORDERS.DBF", 3);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), "Restructure DBF File");
    EXPECT_EQ(f.lblFileName->text(), "ORDERS.DBF");
    // The two labels are easily confused: lblRecNum holds the total, lblRecNo the record reached,
    // which starts at 0.
    EXPECT_EQ(f.lblRecNum->text(), "3");
    EXPECT_EQ(f.lblRecNo->text(), "0");
    EXPECT_EQ(f.ProgressBar1->maximum(), 3);
    f.step(2);
    EXPECT_EQ(f.lblRecNo->text(), "2");
    EXPECT_EQ(f.ProgressBar1->value(), 2);
    // A total beyond the bar's range is shown in proportion.
    f.start("Btrieve to DBF Conversion", "BIG.B01", 4'000'000'000LL);
    f.step(2'000'000'000LL);
    EXPECT_EQ(f.lblRecNo->text(), "2000000000");
    // Record 2,000,000,000 is half the total, so the bar must stand at exactly half its maximum,
    // whatever maximum the form chose; the label above still shows the unscaled number.
    EXPECT_EQ(f.ProgressBar1->value() * 2, f.ProgressBar1->maximum());
}

// The run time's wiring gives the store's callers the chooser, and the conversions their window.
class DataDialogsWiring : public ::testing::Test {
protected:
    // The order matters: the dictionary is built on disk, then the globals point at it, then it is
    // opened, and the wiring is installed last. A failed ASSERT skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        test::fixedGuiApp();
        auto content = test::fixtureContent();
        content.storeFiles = {{"MENU", "RWN", "m"}, {"MAIN", "RUN", "r"}, {"FORM", "DFM", "f"}};
        ASSERT_TRUE(data::buildDictionary(dir.path(), content, test::oddColumnNames()).ok());
        data::DataDictPath = dir.path().string() + "/";
        data::UseFileMgr = true;
        std::string missing;
        ASSERT_TRUE(data::OpenDictFiles(cb, missing)) << missing;
        installProgramStart();
    }
    // Undoes SetUp in reverse. The globals outlive the fixture, so they are put back for later
    // tests, and c4 goes last because cb was built on it.
    void TearDown() override {
        closeProgramStart();
        data::CloseDictFiles(cb);
        data::UseFileMgr = false;
        core::FileMgrInUse = false;
        data::xbase::code4initUndo(c4);
    }
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    // Must stay above cb, whose initialiser takes this pointer.
    data::xbase::CODE4* c4 = data::xbase::code4init();
    data::TCBMgr cb{c4};
};

TEST_F(DataDialogsWiring, TheChooserIsTheWindowAndNeverWaitsForNobody) {
    ASSERT_NE(dynamic_cast<QtFMgrDialog*>(&data::fileMgrDialog()), nullptr);
    // Offscreen without a script nobody could answer: the chooser answers as cancelled at
    // once, saying nothing, and the store stays where it was.
    EXPECT_EQ(data::GetLoadFromFileName(cb, data::fileMgrDialog(), "RUN", "Find RUN/RWN program in File Manager"), "");
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->objectName() == "FMgrFrm"; }));
}

TEST_F(DataDialogsWiring, EachConversionGetsAWindowThatGoesWhenItEnds) {
    QString caption, file, total, last;
    int ends = 0;
    // The texts are copied while the form is still there; after end() the window is gone and its
    // labels can no longer be read.
    conversionProgressWindow().setEndObserver([&](const TCnvtForm& f) {
        ++ends;
        caption = f.windowTitle();
        file = f.lblFileName->text();
        total = f.lblRecNum->text();
        last = f.lblRecNo->text();
    });
    // Driven through the base interface, as a conversion would drive it.
    lang::ConversionProgress& p = conversionProgressWindow();
    p.begin("Btrieve to DBF Conversion", "ORDERS.B01", 3);
    for (int n = 1; n <= 3; ++n) p.advance(n);
    p.end();
    // The observer captures this test's locals by reference and the progress object outlives them,
    // so it must be taken off before the test returns.
    conversionProgressWindow().setEndObserver({});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(caption, "Btrieve to DBF Conversion");
    EXPECT_EQ(file, "ORDERS.B01");
    EXPECT_EQ(total, "3");
    EXPECT_EQ(last, "3");
    EXPECT_EQ(lang::conversionProgress(), &conversionProgressWindow());
    // topLevelWidgets also lists hidden windows, so this checks that the form was destroyed and
    // not merely hidden.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "CnvtForm");
}

}  // namespace
}  // namespace qv::ui
