// The print dialog where the devices show it, on a display: an "ASK" print and the
// preview's Print button, confirmed to a file or cancelled. Runs under xvfb-run.

#include "reports/devices/install_report_devices.h"
#include "reports/devices/report_previewer.h"
#include "reports/devices/report_print_dialog.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/scoped_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

using namespace qv::reports;

// Created on the first call, so a run without a display can skip before any application exists.
// QApplication keeps references to argc and argv for its whole life, hence the statics.
QApplication& displayApp() {
    static int argc = 1;
    static char name[] = "qv-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Acts on the modal window of type W once it is up.
template <class W>
void whenUp(std::function<void(W&)> act) {
    // Call this before the action that opens the window: a modal window blocks its opener, and the
    // timer goes on firing in the event loop of that window.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        // Only the topmost modal window is looked at, and a window of another type is passed over
        // until the next tick, so waits for different types can be nested.
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) return;
        // Stopped before act runs, because act may open a further modal window whose event loop
        // would fire this timer again. deleteLater() takes effect once control is back in the
        // outer loop, so act, which lives in the connection, outlasts its own call.
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start();
}

// The user's part: the PDF type, the name typed, then OK; or Cancel.
void answer(ReportPrintDialog& dialog, const std::string& file, bool confirm, bool currentPage = false) {
    if (currentPage) QTest::mouseClick(dialog.findChild<QRadioButton*>("rdbCurrentPage"), Qt::LeftButton);
    // A single click toggles the box, so the dialog is expected to open with print to file
    // unticked.
    QTest::mouseClick(dialog.findChild<QCheckBox*>("chkPrintToFile"), Qt::LeftButton);
    auto* types = dialog.findChild<QComboBox*>("cbxPrintToFileTypes");
    QTest::mouseClick(dialog.findChild<QLineEdit*>("edtPrintToFileName"), Qt::LeftButton);
    // The type box gets the focus by going back from the name field; a click on it would open its
    // list.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(dialog.focusWidget(), types);
    // End goes to the last entry, 9, and Up to 8, the PDF type, whatever entry a remembered type
    // had selected.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_End);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Up);
    EXPECT_EQ(types->currentIndex(), 8);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(dialog.focusWidget(), QString::fromStdString(file));
    QTest::mouseClick(dialog.findChild<QPushButton*>(confirm ? "btnOK" : "btnCancel"), Qt::LeftButton);
}

class PrintDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before the application is created; a skip leaves SetUp() at once and the test
        // body does not run.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
        displayApp();
        installReportDevices();
        // The tests here confirm a PDF and so change this global; each starts again from nothing
        // remembered.
        LastPrintToFileIndexGLO = 0;
        report = loadDeviceTemplate("order_list.rtm");
        ASSERT_TRUE(report);
    }
    TempDir dir;
    std::unique_ptr<Report> report;
};

TEST_F(PrintDialogWindow, AskPrintsWhereTheDialogSaysOrNothingWhenCancelled) {
    ScopedEnv printer("QV7_PRINTER_PDF", nullptr);
    struct Case {
        bool confirm;
        int pages;  // in the file; 0: no file
    };
    for (const Case& c : {Case{true, 2}, Case{false, 0}}) {
        const auto file = dir.path() / (c.confirm ? "asked.pdf" : "cancelled.pdf");
        OutputRequest request;
        request.destination = Destination::Printer;
        request.printerName = "ASK";
        // Registered before output(), which does not return until the dialog has been answered.
        // The captured file and case are still in scope then.
        whenUp<ReportPrintDialog>([&](ReportPrintDialog& d) { answer(d, file.string(), c.confirm); });
        auto rows = orderRows(60);
        auto pages = reportOutput()->output(request, engineRun(*report, rows.get()));
        ASSERT_TRUE(pages.ok()) << pages.error();
        if (!c.confirm) {
            // Cancelling is a success with 0 pages and not an error, which is why ok() is required
            // in both cases.
            EXPECT_EQ(*pages, 0);
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        EXPECT_GE(*pages, c.pages);
        // The full report was printed, so the file holds as many pages as output() returns and
        // contains the last of the 60 orders.
        EXPECT_EQ(pdfPages(file), *pages);
        EXPECT_NE(pdfText(file).find("Order 00060"), std::string::npos);
        EXPECT_EQ(LastPrintToFileIndexGLO, 8);
    }
}

TEST_F(PrintDialogWindow, PreviewPrintsTheCurrentPageToAFile) {
    ScopedEnv printer("QV7_PRINTER_PDF", nullptr);
    // Puts the user's configuration directory inside the temporary one, so settings of the machine
    // and of the test stay apart.
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    const auto file = dir.path() / "current.pdf";
    OutputRequest request;
    request.destination = Destination::Screen;
    whenUp<ReportPreviewer>([&](ReportPreviewer& p) {
        QTest::mouseClick(p.findChild<QPushButton*>("nextPage"), Qt::LeftButton);
        // Pages are counted from 0 here, so one click on next shows the second page as 1.
        EXPECT_EQ(p.currentPage(), 1);
        // The inner wait is set up before the print button is clicked, because that click returns
        // only after the print dialog has closed.
        whenUp<ReportPrintDialog>([&](ReportPrintDialog& d) { answer(d, file.string(), true, true); });
        QTest::mouseClick(p.findChild<QPushButton*>("print"), Qt::LeftButton);
        // Ends the preview, without which output() below would not return.
        QTest::mouseClick(p.findChild<QPushButton*>("close"), Qt::LeftButton);
    });
    auto rows = orderRows(60);
    auto pages = reportOutput()->output(request, engineRun(*report, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    ASSERT_GE(*pages, 2);
    EXPECT_EQ(pdfPages(file), 1);
    const std::string text = pdfText(file);
    // The first order stands on page 1, so its absence shows that the single page in the file is
    // not the first.
    EXPECT_EQ(text.find("Order 00001"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv::test
