// The printer device with the printer made a PDF file (QV7_PRINTER_PDF), as tests and the
// demo run it; copies; a printer that is not set up; the text measure the devices install.

#include "reports/devices/install_report_devices.h"
#include "reports/devices/qt_text_measure.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/scoped_env.h"

#include <QPrinterInfo>

#include <gtest/gtest.h>


namespace qv::test {
namespace {

using namespace qv::reports;

class PrinterDevice : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        report = loadDeviceTemplate("order_list.rtm");
        ASSERT_TRUE(report);
    }
    platform::Result<int> print(const std::string& printer, int copies, int rows, bool noPrintDialog = false) {
        auto table = orderRows(rows);
        OutputRequest r;
        r.destination = Destination::Printer;
        r.printerName = printer;
        r.copies = copies;
        r.noPrintDialog = noPrintDialog;
        return reportOutput()->output(r, engineRun(*report, table.get()));
    }
    std::unique_ptr<Report> report;
};

TEST_F(PrinterDevice, CopiesOfTheReportGoToThePrinterFile) {
    const auto pdf = dir.path() / "printer.pdf";
    ScopedEnv printer("QV7_PRINTER_PDF", pdf.string());
    for (int copies : {1, 2, 3}) {
        auto pages = print("ASK", copies, 60);
        ASSERT_TRUE(pages.ok()) << pages.error();
        EXPECT_EQ(pdfPages(pdf), copies * *pages) << copies;
        const std::string text = pdfText(pdf);
        std::size_t seen = 0;
        for (std::size_t at = text.find("Order 00060"); at != std::string::npos; at = text.find("Order 00060", at + 1)) ++seen;
        EXPECT_EQ(seen, static_cast<std::size_t>(copies));
    }
}

TEST_F(PrinterDevice, PrinterThatIsNotSetUpIsNamed) {
    ScopedEnv printer("QV7_PRINTER_PDF", nullptr);
    auto pages = print("NO_SUCH_QUEUE_42", 1, 3);
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.error(), "no printer named \"NO_SUCH_QUEUE_42\" is set up");
}

TEST_F(PrinterDevice, AskShowsThePrintDialogUnlessToldNotTo) {
    ScopedEnv printer("QV7_PRINTER_PDF", nullptr);
    // Offscreen no dialog can be answered: asking fails at once.
    auto asked = print("ASK", 1, 3);
    ASSERT_FALSE(asked.ok());
    EXPECT_EQ(asked.error(), "the print dialog needs a display");
    // Without the dialog the default printer prints; this machine must not have one, or
    // the test would print on it.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a default printer is set up";
    auto direct = print("ASK", 1, 3, true);
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error(), "no default printer is set up");
}

TEST(QtMeasure, InstalledForARunAndRestoredAfter) {
    fixedGuiApp();
    const TextMeasure* before = &defaultTextMeasure();
    Font font;
    {
        ScopedQtMeasure measure;
        const TextMeasure& m = defaultTextMeasure();
        EXPECT_NE(&m, before);
        // Real metrics: a narrow letter is narrower than a wide one, unlike the average measure.
        EXPECT_LT(m.textWidth("iiii", font), m.textWidth("WWWW", font));
        Font bold = font;
        bold.style = kFontBold;
        EXPECT_GT(m.textWidth("Order", bold), m.textWidth("Order", font));
        Font big = font;
        big.size = 20;
        EXPECT_NEAR(static_cast<double>(m.lineHeight(big)), 2.0 * static_cast<double>(m.lineHeight(font)), 400);
    }
    EXPECT_EQ(&defaultTextMeasure(), before);
}

}  // namespace
}  // namespace qv::test
