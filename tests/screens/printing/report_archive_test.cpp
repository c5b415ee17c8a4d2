// Report archives: written and read back whole, refused when damaged, and shown by the
// previewer page by page (its drawing printed into a PDF and read back with pdftotext).
#include "screens/printing/archive_preview.h"
#include "screens/printing/report_archive.h"

#include "tests/support/fixed_gui_app.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

using test::TempDir;

// Pages recorded as QPicture are taken through an archive file and through the previewer, and the
// results compared with what went in. twoPages() supplies the same two-page archive to each test.
// One test reads it back from a temporary directory, one alters its bytes and expects a refusal
// for each altered copy, and one paints it into a PDF whose text pdfText() extracts a page at a
// time. Each test calls fixedGuiApp() first, because drawing text with a QFont needs a running Qt
// GUI application.
ReportArchive twoPages() {
    ReportArchive a;
    a.pagePoints = QSizeF(595, 842);
    for (const char* text : {"PAGE ONE OF THE ARCHIVE", "PAGE TWO OF THE ARCHIVE"}) {
        QPicture page;
        QPainter p(&page);
        p.setFont(QFont("Liberation Sans", 14));
        p.drawText(72, 100, QString::fromLatin1(text));
        p.drawRect(72, 120, 200, 40);
        // Ending the painter completes the recording, so it has to come before the picture is
        // copied into the archive.
        p.end();
        a.pages.push_back(page);
    }
    return a;
}

// Giving the same number as first and last page limits the text to that one page, and the closing
// "-" sends it to standard output, where .out picks it up.
std::string pdfText(const std::filesystem::path& pdf, int page) {
    return test::runProcess({"/usr/bin/pdftotext", "-f", std::to_string(page), "-l", std::to_string(page),
                             pdf.string(), "-"},
                            {})
        .out;
}

TEST(ReportArchive, WrittenAndReadBackWhole) {
    test::fixedGuiApp();
    TempDir dir;
    const auto file = dir.path() / "SALES.RAF";
    ASSERT_TRUE(writeReportArchive(file, twoPages()));
    const auto back = readReportArchive(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pagePoints, QSizeF(595, 842));
    ASSERT_EQ(back->pages.size(), 2u);
    // The count alone would also match blank pages; a non-empty rectangle shows that the last
    // page's drawing came back too.
    EXPECT_FALSE(back->pages[1].boundingRect().isEmpty());

    // An archive without pages is valid: reading it gives a value with an empty list, not the
    // empty optional that stands for a refusal.
    ReportArchive none;
    none.pagePoints = QSizeF(612, 792);
    ASSERT_TRUE(writeReportArchive(dir.path() / "EMPTY.RAF", none));
    const auto empty = readReportArchive(dir.path() / "EMPTY.RAF");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->pages.empty());
}

TEST(ReportArchive, DamagedFilesAreRefused) {
    test::fixedGuiApp();
    TempDir dir;
    const auto good = dir.path() / "GOOD.RAF";
    ASSERT_TRUE(writeReportArchive(good, twoPages()));
    const std::string bytes = test::readFile(good);
    std::string flipped = bytes;
    // XOR with a non-zero value changes the byte whatever it held before.
    flipped[flipped.size() - 20] ^= 0x5A;   // inside the last page's picture
    std::string hugeCount = bytes;
    // Read as a little-endian number, these four bytes give 0x7FFFFFFF, or 2147483647 pages.
    hugeCount[16] = '\xFF', hugeCount[17] = '\xFF', hugeCount[18] = '\xFF', hugeCount[19] = '\x7F';
    std::string longPage = bytes;
    longPage[23] = '\x7F';   // the first page claims far more bytes than the file has
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"another file's mark", "%PDF-1.4\n" + bytes.substr(8)},
        {"cut in the header", bytes.substr(0, 14)},
        {"cut in a page", bytes.substr(0, bytes.size() - 5)},
        {"a byte after the last page", bytes + "x"},
        {"a damaged page", flipped},
        {"an impossible page count", hugeCount},
        {"a page longer than the file", longPage},
    };
    for (const auto& c : cases) {
        const auto file = dir.write("BAD.RAF", c.bytes);
        EXPECT_FALSE(readReportArchive(file).has_value()) << c.what;
    }
    EXPECT_FALSE(readReportArchive(dir.path() / "MISSING.RAF").has_value());
    // A directory exists but is no readable file, and is refused in the same way as a missing one.
    EXPECT_FALSE(readReportArchive(dir.path()).has_value());
}

TEST(ReportArchive, ThePreviewerDrawsEachPageOnItsOwnPage) {
    test::fixedGuiApp();
    TempDir dir;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The preview takes over the printer, so this plain pointer is the test's only way to set it
    // up and must not be used after the preview is gone.
    QPrinter* out = printer.get();
    TArchivePreview preview(twoPages(), std::move(printer));
    EXPECT_EQ(preview.pageCount(), 2);
    const auto pdf = dir.path() / "PREVIEW.PDF";
    out->setOutputFormat(QPrinter::PdfFormat);
    out->setOutputFileName(QString::fromStdString(pdf.string()));
    preview.paintPages(out);
    const std::string first = pdfText(pdf, 1), second = pdfText(pdf, 2);
    EXPECT_NE(first.find("PAGE ONE OF THE ARCHIVE"), std::string::npos) << first;
    // Finding page two's text here would mean that both pictures were drawn without a page break
    // between them.
    EXPECT_EQ(first.find("PAGE TWO"), std::string::npos) << first;
    EXPECT_NE(second.find("PAGE TWO OF THE ARCHIVE"), std::string::npos) << second;
    // The archive's page size, whatever the printer had.
    EXPECT_NEAR(out->pageLayout().fullRect(QPageLayout::Point).width(), 595, 1);
}

}  // namespace
}  // namespace qv::ui
