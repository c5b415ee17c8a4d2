// The report print dialog driven as a user drives it: ticking print to file, choosing the
// type with the keyboard, typing the name, browsing for it, OK and Cancel; the type kept
// for the next dialog of the process; the file a confirmed print to file writes.

#include "reports/devices/report_print_dialog.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/scoped_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

using namespace qv::reports;

// Keeps apart the two pieces of process-wide state the dialog touches, the remembered file type
// and the current directory. The helpers work through keyboard focus, so their order matters:
// chooseType() leaves the focus on the type box, and typeName() starts from there.
class PrintDialog : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The remembered type is a global that an earlier test may have set; 0 makes the dialog
        // fall back on the report's own type.
        LastPrintToFileIndexGLO = 0;
        previousDir = QDir::currentPath();
        // The save dialog starts in the current directory, so browsing happens inside the
        // temporary one.
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
    }
    void TearDown() override {
        // The process must leave the temporary directory again, or later tests would run from a
        // path that belongs to this one.
        QDir::setCurrent(previousDir);
        LastPrintToFileIndexGLO = 0;
    }

    static std::unique_ptr<ReportPrintDialog> open(FileKind deviceKind) {
        PrintDialogSettings settings;
        settings.deviceKind = deviceKind;
        auto dialog = std::make_unique<ReportPrintDialog>(settings);
        dialog->show();
        dialog->activateWindow();
        // Mouse and key events are sent straight after this, so the window has to be on screen
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    template <class W>
    static W* child(QWidget& dialog, const char* name) {
        // Widgets are looked up by object name and type together; renaming one in the dialog, or
        // changing its class, makes the lookup fail here with that name.
        auto* w = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QComboBox* types(QWidget& dialog) { return child<QComboBox>(dialog, "cbxPrintToFileTypes"); }

    // Ticks print to file, then Tab to the type box and the arrow keys down to the type.
    static void chooseType(QWidget& dialog, int index) {
        auto* box = child<QCheckBox>(dialog, "chkPrintToFile");
        // A click toggles, so a box that is ticked already must not be clicked again.
        if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->isChecked());
        // The Tab below counts from the check box, so the focus must be there first. A failed
        // ASSERT leaves only this helper and not the test that called it.
        ASSERT_EQ(dialog.focusWidget(), box);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(dialog.focusWidget(), types(dialog));
        // Home goes to entry 0 whatever type the dialog opened with, so the number of Down keys
        // equals the index: 8 presses reach the PDF entry.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(dialog.focusWidget(), Qt::Key_Down);
        ASSERT_EQ(types(dialog)->currentIndex(), index);
    }
    // Tab from the type box to the name, then the name typed.
    static void typeName(QWidget& dialog, const QString& name) {
        // Expects the focus on the type box, where chooseType() leaves it.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        auto* edit = child<QLineEdit>(dialog, "edtPrintToFileName");
        ASSERT_EQ(dialog.focusWidget(), edit);
        // Selects whatever name is there, so that the typed one replaces it and is not added to
        // it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
    }
    static void click(QWidget& dialog, const char* button) { QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton); }

    QString previousDir;
};

TEST_F(PrintDialog, TypesAreListedInTheDevicesOrderWithTheirFilters) {
    // The index is part of the contract: the remembered type is stored as a position in this list,
    // and the other tests choose types by it.
    struct Case {
        int index;
        FileKind kind;
        QStringList filters;
        const char* extension;
    };
    const Case cases[] = {
        {0, FileKind::ReportText, {"Text files (*.txt)", "All files (*.*)"}, "TXT"},
        {1, FileKind::Lotus, {"Lotus files (*.wk1)", "All files (*.*)"}, "WK1"},
        {2, FileKind::Quattro, {"Quattro files (*.wq1)", "All files (*.*)"}, "WQ1"},
        {3, FileKind::Excel, {"Excel files (*.xls *.xlsx)", "All files (*.*)"}, "XLS"},
        {4, FileKind::Jpeg, {"Graphic files (*.BMP *.GIF *.JPG *.PNG *.TIFF *.WMF)", "All files (*.*)"}, "JPG"},
        {5, FileKind::Html, {"HTML files (*.htm *.html)", "All files (*.*)"}, "HTM"},
        {6, FileKind::LayeredHtml, {"HTML files (*.htm *.html *.xhtml)", "All files (*.*)"}, "HTM"},
        {7, FileKind::Rtf, {"RTF files (*.rtf)", "All files (*.*)"}, "RTF"},
        {8, FileKind::Pdf, {"PDF files (*.pdf)", "All files (*.*)"}, "PDF"},
        {9, FileKind::None, {"PRN files (*.prn)", "All files (*.*)"}, "PRN"},
    };
    const auto list = printToFileTypes();
    // Stops here on a different length, since the loop below indexes the list with the numbers of
    // the table.
    ASSERT_EQ(list.size(), std::size(cases));
    auto dialog = open(FileKind::None);
    ASSERT_EQ(types(*dialog)->count(), static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        const PrintToFileType& type = list[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(type.kind, c.kind) << c.index;
        EXPECT_EQ(fileDialogFilters(type.filter), c.filters) << c.index;
        EXPECT_STREQ(type.defaultExt, c.extension) << c.index;
        EXPECT_EQ(types(*dialog)->itemText(c.index), QString::fromLatin1(type.name)) << c.index;
    }
}

// An accepted dialog stores the index of its type, and the next dialog opens on it ahead of its
// report's own type. Index 0, text, doubles as nothing remembered, so after it the report's own
// type decides.
TEST_F(PrintDialog, TheTypeOfTheLastPrintToFileOpensTheNextDialog) {
    struct Case {
        const char* what;
        FileKind firstReport;
        int chosen;
        const char* button;
        FileKind nextReport;
        // The entry the second dialog opens on: after PDF was accepted it is 8 although the report
        // asks for Excel, while after text it is 3, the place of Excel in the list. Tiff has no
        // entry of its own and opens on 4, the graphic files.
        int nextSelected;
        int remembered;
    };
    const Case cases[] = {
        {"PDF printed to file comes back for any report", FileKind::None, 8, "btnOK", FileKind::Excel, 8, 8},
        {"text does not override the report's own type", FileKind::Pdf, 0, "btnOK", FileKind::Excel, 3, 0},
        {"a cancelled dialog keeps nothing", FileKind::None, 1, "btnCancel", FileKind::Rtf, 7, 0},
        {"the report's own type opens a fresh process", FileKind::Pdf, 8, "btnCancel", FileKind::Tiff, 4, 0},
    };
    for (const Case& c : cases) {
        // Each case stands for a new process, so what the case before remembered is dropped.
        LastPrintToFileIndexGLO = 0;
        {
            // The scope destroys the first dialog before the second one opens; only the global
            // carries over between them.
            auto first = open(c.firstReport);
            chooseType(*first, c.chosen);
            typeName(*first, QStringLiteral("out"));
            click(*first, c.button);
            EXPECT_FALSE(first->isVisible()) << c.what;
            EXPECT_EQ(first->result(), std::string(c.button) == "btnOK" ? QDialog::Accepted : QDialog::Rejected) << c.what;
        }
        EXPECT_EQ(LastPrintToFileIndexGLO, c.remembered) << c.what;
        auto next = open(c.nextReport);
        EXPECT_EQ(types(*next)->currentIndex(), c.nextSelected) << c.what;
    }
}

TEST_F(PrintDialog, OkWithoutAFileNameStaysOpen) {
    auto dialog = open(FileKind::None);
    chooseType(*dialog, 8);
    click(*dialog, "btnOK");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->problem(), QStringLiteral("Enter the name of the file to print to."));
    // The type is remembered only when the dialog is accepted, so a refused OK leaves the 0 from
    // SetUp() although PDF was chosen.
    EXPECT_EQ(LastPrintToFileIndexGLO, 0);
}

// The save dialog is modal, so the click that opens it does not return until it is closed.
// Everything done inside it is therefore queued beforehand and reports back through captured
// locals that are checked afterwards.
TEST_F(PrintDialog, BrowseOffersTheTypesFilesAndAppendsItsExtension) {
    struct Case {
        int type;
        const char* typed;   // nullptr: the save dialog is cancelled
        // LEDGER gets the type's extension, while ledger.wk1 already has it, in another case, and
        // is kept as typed. Cancelling leaves the earlier name, with no directory put in front.
        QString expected;    // the name in the print dialog afterwards, under the current directory
        QString filter;
    };
    const Case cases[] = {
        {1, "LEDGER", "LEDGER.WK1", "Lotus files (*.wk1)"},
        {1, "ledger.wk1", "ledger.wk1", "Lotus files (*.wk1)"},
        {8, "summary", "summary.PDF", "PDF files (*.pdf)"},
        {2, nullptr, "before", "Quattro files (*.wq1)"},
    };
    const QString cwd = QDir::currentPath();
    for (const Case& c : cases) {
        auto dialog = open(FileKind::None);
        chooseType(*dialog, c.type);
        typeName(*dialog, QStringLiteral("before"));
        QString title, directory;
        QStringList filters;
        bool seen = false;
        // Must be queued before the click: with a delay of 0 it runs in the event loop the save
        // dialog starts.
        QTimer::singleShot(0, [&] {
            auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!save) return;
            seen = true;
            title = save->windowTitle();
            directory = save->directory().absolutePath();
            filters = save->nameFilters();
            QWidget* focused = save->focusWidget();
            // Without a focused widget no key could close the dialog, and its event loop would go
            // on; rejecting it lets the test continue to its checks.
            if (!focused) return save->reject();
            if (!c.typed) return QTest::keyClick(focused, Qt::Key_Escape);
            QTest::keyClicks(focused, QString::fromLatin1(c.typed));
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QTest::mouseClick(child<QToolButton>(*dialog, "spbPrintToFile"), Qt::LeftButton);
        // Tells a save dialog that never came up from one that gave wrong values, since the values
        // below would just be empty.
        ASSERT_TRUE(seen) << c.type;
        EXPECT_EQ(title, QStringLiteral("Save file as"));
        EXPECT_EQ(directory, cwd);
        EXPECT_EQ(filters, (QStringList{c.filter, QStringLiteral("All files (*.*)")})) << c.type;
        const QString name = child<QLineEdit>(*dialog, "edtPrintToFileName")->text();
        // A chosen file comes back with its full path, a cancelled choice as the bare name typed
        // before.
        EXPECT_EQ(name, c.typed ? cwd + "/" + c.expected : c.expected) << c.type;
    }
}

// Reads in binary mode so that the first bytes of a picture arrive unchanged. A file that cannot
// be opened gives an empty string, which then fails the comparisons that follow.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(PrintDialog, ConfirmedPrintToFileWritesTheChosenTypesFile) {
    // How the result is checked: text taken out of a PDF, the plain content of the file, or only
    // its first bytes.
    enum class Read { PdfText, Text, Start };
    struct Case {
        int type;
        const char* name;
        Read read;
        std::string expected;  // in the text, or the file's first bytes
    };
    const Case cases[] = {
        {8, "orders.pdf", Read::PdfText, "Order 00003"},
        {0, "orders.txt", Read::Text, "Order 00003"},
        // PRN keeps the printer's job, which is PDF.
        {9, "orders.prn", Read::PdfText, "Order 00003"},
        // The graphic type writes the picture its extension names.
        {4, "orders.jpg", Read::Start, "\xFF\xD8"},
        {4, "orders.bmp", Read::Start, "BM"},
    };
    auto report = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(report);
    for (const Case& c : cases) {
        const auto file = dir.path() / c.name;
        auto dialog = open(FileKind::None);
        chooseType(*dialog, c.type);
        // The full path is typed, so the file lands there whatever the current directory is.
        typeName(*dialog, QString::fromStdString(file.string()));
        click(*dialog, "btnOK");
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << c.name;
        // The rows are built anew for each case, while the loaded template is shared by them all.
        auto table = orderRows(3);
        // The dialog only collects the choice; the file is written here, when the choice is
        // applied to a run of the engine.
        auto pages = outputChoice(dialog->choice(), engineRun(*report, table.get()));
        ASSERT_TRUE(pages.ok()) << pages.error();
        const std::string text = c.read == Read::PdfText ? pdfText(file) : fileText(file);
        // Only as many bytes are compared as the case names, two for each of the pictures.
        if (c.read == Read::Start) EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.name;
        else EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ":\n" << text;
    }
}

// The range applies to the printer and to a file alike. The page count returned covers the whole
// layout, at least 3 here, so the range has to be checked in the PDF itself: pages 2 to 3 give 3 -
// 2 + 1 = 2.
TEST_F(PrintDialog, OnlyThePagesOfTheRangeArePrinted) {
    struct Case {
        const char* what;
        int type;  // -1: the printer
        const char* from;
        const char* to;
        int pages;
    };
    const Case cases[] = {
        {"printer, pages 2 to 3", -1, "2", "3", 2},
        {"printer, page 1 to 1", -1, "1", "1", 1},
        {"PDF file, pages 2 to 2", 8, "2", "2", 1},
    };
    auto report = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(report);
    const auto printerPdf = dir.path() / "printer.pdf";
    // Sends what goes to the printer into a PDF file, whose pages can then be counted.
    ScopedEnv printer("QV7_PRINTER_PDF", printerPdf.string());
    for (const Case& c : cases) {
        const auto file = dir.path() / "range.pdf";
        // Both files are used by more than one case or could be; removing them keeps the pages of
        // an earlier case from being counted again.
        std::filesystem::remove(file);
        std::filesystem::remove(printerPdf);
        auto dialog = open(FileKind::None);
        // For the printer, print to file stays unticked, as the dialog opens.
        if (c.type >= 0) {
            chooseType(*dialog, c.type);
            typeName(*dialog, QString::fromStdString(file.string()));
        }
        QTest::mouseClick(child<QRadioButton>(*dialog, "rdbPages"), Qt::LeftButton);
        for (auto [name, value] : {std::pair{"edtFrom", c.from}, std::pair{"edtTo", c.to}}) {
            auto* spin = child<QSpinBox>(*dialog, name);
            QTest::mouseClick(spin, Qt::LeftButton);
            ASSERT_EQ(dialog->focusWidget(), spin) << name;
            // Selects the number already in the box, so that the typed digits replace it.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->focusWidget(), QString::fromLatin1(value));
        }
        click(*dialog, "btnOK");
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << c.what << ": " << dialog->problem().toStdString();
        auto table = orderRows(60);
        auto laidOut = outputChoice(dialog->choice(), engineRun(*report, table.get()));
        ASSERT_TRUE(laidOut.ok()) << laidOut.error();
        // With fewer than 3 pages the range 2 to 3 would prove nothing, so 60 rows must fill at
        // least that many.
        ASSERT_GE(*laidOut, 3) << c.what;
        EXPECT_EQ(pdfPages(c.type >= 0 ? file : printerPdf), c.pages) << c.what;
    }
}

// Only the first page is typed; the last keeps the value the dialog opens with, which has to be
// below 5 for the message to appear.
TEST_F(PrintDialog, PagesOutOfOrderKeepTheDialogOpen) {
    auto dialog = open(FileKind::None);
    QTest::mouseClick(child<QRadioButton>(*dialog, "rdbPages"), Qt::LeftButton);
    auto* from = child<QSpinBox>(*dialog, "edtFrom");
    QTest::mouseClick(from, Qt::LeftButton);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("5"));
    click(*dialog, "btnOK");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->problem(), QStringLiteral("The first page comes after the last."));
}

}  // namespace
}  // namespace qv::test
