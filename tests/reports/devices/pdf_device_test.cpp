// PDF files of laid-out reports, read back by pdftotext; failures that leave nothing
// under the file's name; the kinds that have no device yet.

#include "reports/devices/file_kinds.h"
#include "reports/devices/install_report_devices.h"
#include "reports/devices/qt_report_output.h"
#include "tests/apps/printing/private_cupsd.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// Each test loads the order list template afresh and runs it over rows of its own. The ASSERT in
// SetUp is fatal, so a template that does not load ends the test before its body can use the
// report.
class PdfDevice : public DeviceTest {
protected:
    void SetUp() override {
        // The base goes first: it installs the devices that the tests then reach through
        // reportOutput().
        DeviceTest::SetUp();
        report = loadDeviceTemplate("order_list.rtm");
        ASSERT_TRUE(report);
    }
    std::unique_ptr<Report> report;
};

TEST_F(PdfDevice, OrderListReadsBackAsTextOnePdfPagePerReportPage) {
    auto rows = orderRows(120);
    const auto pdf = dir.path() / "ORDERS.PDF";
    auto pages = reportOutput()->output(fileRequest(FileKind::Pdf, pdf), engineRun(*report, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    // The footer check below needs more than one page: with a single page, "Page 1 of 1" would be
    // both the first and the last footer looked for.
    EXPECT_GT(*pages, 1);
    EXPECT_EQ(pdfPages(pdf), *pages);
    const std::string text = pdfText(pdf);
    const std::string n = std::to_string(*pages);
    for (const std::string& expected : std::vector<std::string>{"Open orders", "Order 00001", "Order 00120", "Harbour Stores", "Mill Lane Bakery", "1200.5",
          "Page 1 of " + n, "Page " + n + " of " + n})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PdfDevice, PaperSizeComesFromTheTemplate) {
    auto rows = orderRows(3);
    const auto pdf = dir.path() / "a5.pdf";
    ASSERT_TRUE(reportOutput()->output(fileRequest(FileKind::Pdf, pdf), engineRun(*report, rows.get())).ok());
    auto info = runProcess({"/usr/bin/pdfinfo", pdf.string()}, {});
    // A5: 148 x 210 mm is 419.5 x 595.3 points.
    EXPECT_NE(info.out.find("Page size:       420 x 595 pts"), std::string::npos) << info.out;
}

// A case is a label for the failure messages and a function that prepares the directory it is
// given and returns the path to write. The plain function pointer accepts lambdas only as long as
// they capture nothing.
struct WriteFailure {
    const char* what;
    std::filesystem::path (*target)(const std::filesystem::path& dir);
};

class FileWriteFailure : public PdfDevice, public ::testing::WithParamInterface<std::tuple<FileKind, WriteFailure>> {};

TEST_P(FileWriteFailure, FailsNamingTheFileAndLeavesNothingUnderItsName) {
    const auto [kind, failure] = GetParam();
    ::chmod(dir.path().c_str(), 0755);
    // The target is prepared while the test still has its own rights, since a case may have to
    // create a directory. Mode 0755, set above, lets other users pass through the test directory,
    // so the failure comes from the case and not from the way to it.
    const auto target = failure.target(dir.path());
    auto rows = orderRows(40);
    platform::Result<int> pages = 0;
    {
        // The guard covers just the run, so the checks and the removal of the directory happen
        // with the test's own rights again. The result is declared outside the block to outlive
        // it.
        AsUnprivilegedFiles asNobody;
        pages = reportOutput()->output(fileRequest(kind, target), engineRun(*report, rows.get()));
    }
    ASSERT_FALSE(pages.ok()) << failure.what;
    // Searching backwards from position 0 makes this a prefix test; the reason after the colon is
    // left open.
    EXPECT_EQ(pages.error().rfind("cannot write " + target.string() + ": ", 0), 0u) << pages.error();
    EXPECT_FALSE(std::filesystem::exists(target)) << failure.what;
    // For the missing directory there is no parent to list, and a directory_iterator over it would
    // throw. For the locked one, zero entries show that no half-written file stays behind under
    // another name either.
    if (std::filesystem::is_directory(target.parent_path())) {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 0) << failure.what;
    }
}

const WriteFailure kWriteFailures[] = {
    {"read-only directory",
     [](const std::filesystem::path& d) {
         // Mode 0555 lets a user list and enter the directory but create nothing in it. Root is
         // not held back by the mode, which is why the run happens under AsUnprivilegedFiles.
         std::filesystem::create_directory(d / "locked");
         ::chmod((d / "locked").c_str(), 0555);
         return d / "locked" / "OUT.PDF";
     }},
    {"missing directory", [](const std::filesystem::path& d) { return d / "no such folder" / "OUT.PDF"; }},
};

INSTANTIATE_TEST_SUITE_P(PdfAndArchive, FileWriteFailure,
                         ::testing::Combine(::testing::Values(FileKind::Pdf, FileKind::Archive),
                                            ::testing::ValuesIn(kWriteFailures)));

TEST_F(PdfDevice, FailedRunKeepsTheEarlierFile) {
    const auto pdf = dir.write("KEPT.PDF", "the earlier report");
    // This run fails late on purpose: it has begun a document and handed over a page, so the
    // device may already have output under way when the error arrives.
    ReportRun failing = [](PageSink& sink) -> platform::Result<int> {
        sink.begin(DocumentInfo{"x", "", 100000, 100000, Orientation::poPortrait, 1});
        Page page;
        page.width = page.height = 100000;
        sink.page(page);
        return platform::fail("the page has no size");
    };
    auto pages = reportOutput()->output(fileRequest(FileKind::Pdf, pdf), failing);
    ASSERT_FALSE(pages.ok());
    // An error of the run itself comes back word for word, without the "cannot write" prefix that
    // file failures get.
    EXPECT_EQ(pages.error(), "the page has no size");
    EXPECT_EQ(readFile(pdf), "the earlier report");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PdfDevice, KindsWithoutADeviceSaySo) {
    const struct {
        FileKind kind;
        const char* message;
    } cases[] = {
        {FileKind::Kind10, "Report output to file kind 10 is not available"},
    };
    auto rows = orderRows(2);
    for (const auto& c : cases) {
        const auto file = dir.path() / "OUT";
        auto pages = reportOutput()->output(fileRequest(c.kind, file), engineRun(*report, rows.get()));
        ASSERT_FALSE(pages.ok());
        EXPECT_EQ(pages.error(), c.message);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(BatchRun, FilesAreWrittenWithoutAnyApplicationAndThePreviewRefuses) {
    // No display and no Qt application: the devices make their own, offscreen.
    TempDir dir;
    const auto pdf = dir.path() / "BATCH.PDF", raf = dir.path() / "BATCH.RAF";
    ProcessOptions options;
    options.env = {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    auto r = runProcess({QV_BATCH_PROBE, std::string(QV_SOURCE_DIR) + "/tests/reports/devices/templates/order_list.rtm",
                         pdf.string(), raf.string()},
                        options);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The probe reports one line per output: the page counts of the two files, then the refused
    // preview. The refusal does not change its exit code, which is 0 above.
    EXPECT_EQ(r.out, "pages 2\npages 2\nfailed: " + std::string(kPreviewNeedsDisplay) + "\n");
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_NE(pdfText(pdf).find("Batch 50"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(raf));
}

TEST(BatchRun, NamedPrinterIsACupsQueue) {
    PrivateCupsd cupsd;
    if (!cupsd.failure().empty()) GTEST_SKIP() << cupsd.failure();
    TempDir dir;
    ProcessOptions options;
    options.env = {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QV7_PRINTER_PDF", ""},
                   {"CUPS_SERVER", cupsd.server()}};
    // The extra last argument names the queue, and CUPS_SERVER makes the CUPS client talk to the
    // private server instead of the machine's own.
    auto r = runProcess({QV_BATCH_PROBE, std::string(QV_SOURCE_DIR) + "/tests/reports/devices/templates/order_list.rtm",
                         (dir.path() / "B.PDF").string(), (dir.path() / "B.RAF").string(), "rawq"},
                        options);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("failed: " + std::string(kPreviewNeedsDisplay) + "\npages 2\n"), std::string::npos) << r.out;
    // The queue keeps what it was sent: the pages as PDF.
    const auto job = dir.write("job.pdf", cupsd.printed());
    // pdfinfo and pdftotext read files, so the bytes the queue received are first stored as one.
    EXPECT_EQ(pdfPages(job), 2);
    EXPECT_NE(pdfText(job).find("Batch 50"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
