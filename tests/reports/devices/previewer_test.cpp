// The screen preview offscreen: pages, navigation by real clicks and keys, the zoom kinds,
// the zoom memory from one preview to the next, search, and printing from the preview.

#include "reports/devices/archive_format.h"
#include "reports/devices/archive_reader.h"
#include "reports/devices/install_report_devices.h"
#include "reports/devices/printer_device.h"
#include "reports/devices/qt_report_output.h"
#include "reports/devices/report_previewer.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/scoped_env.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>


namespace qv::test {
namespace {

using namespace qv::reports;

// The previews here show pages read back from an archive: SetUp lays out 120 orders into
// ORDERS.RAF and opens it. The template and the rows are local to SetUp, because nothing is laid
// out again once the archive exists; pageCount keeps what the run reported, for comparison with
// what the preview shows.
class Previewer : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        auto report = loadDeviceTemplate("order_list.rtm");
        ASSERT_TRUE(report);
        auto rows = orderRows(120);
        auto pages = reportOutput()->output(fileRequest(FileKind::Archive, dir.path() / "ORDERS.RAF"),
                                            engineRun(*report, rows.get()));
        ASSERT_TRUE(pages.ok()) << pages.error();
        pageCount = *pages;
        auto reader = ArchiveReader::open(dir.path() / "ORDERS.RAF");
        ASSERT_TRUE(reader.ok()) << reader.error();
        archive = std::move(reader).value();
    }
    // The preview is built on the fixture's archive, which outlives it in each test. The fixed
    // window size gives the fitted zoom kinds a known space, and waiting for exposure lets the
    // layout settle before sizes are read or keys are sent.
    std::unique_ptr<ReportPreviewer> open(PreviewOptions options = {}) {
        auto p = std::make_unique<ReportPreviewer>(*archive, std::move(options));
        p->resize(900, 700);
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        return p;
    }
    // Widgets are found by type and object name, so renaming one in the previewer means changing
    // the name here too. A missing one is reported under the name asked for.
    template <class W>
    static W* child(ReportPreviewer& p, const char* name) {
        auto* w = p.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(ReportPreviewer& p, const char* name) { QTest::mouseClick(child<QPushButton>(p, name), Qt::LeftButton); }

    int pageCount = 0;
    std::unique_ptr<ArchiveReader> archive;
};

TEST_F(Previewer, ButtonsAndKeysMoveThroughThePages) {
    // Four pages keep the steps below apart: index 2, reached by two clicks and later by typing 3,
    // is then neither the first page nor the last.
    ASSERT_GE(pageCount, 4);
    auto p = open();
    EXPECT_EQ(p->pageCount(), pageCount);
    EXPECT_EQ(child<QLabel>(*p, "pageOf")->text(), QString("of %1").arg(pageCount));
    EXPECT_EQ(p->currentPage(), 0);
    EXPECT_FALSE(child<QPushButton>(*p, "previousPage")->isEnabled());
    click(*p, "nextPage");
    EXPECT_EQ(p->currentPage(), 1);
    click(*p, "nextPage");
    EXPECT_EQ(p->currentPage(), 2);
    click(*p, "previousPage");
    EXPECT_EQ(p->currentPage(), 1);
    click(*p, "lastPage");
    EXPECT_EQ(p->currentPage(), pageCount - 1);
    EXPECT_FALSE(child<QPushButton>(*p, "nextPage")->isEnabled());
    click(*p, "firstPage");
    EXPECT_EQ(p->currentPage(), 0);
    // The number box counts from 1, currentPage() from 0.
    EXPECT_EQ(child<QSpinBox>(*p, "pageNumber")->value(), 1);

    QTest::keyClick(p.get(), Qt::Key_PageDown);
    EXPECT_EQ(p->currentPage(), 1);
    QTest::keyClick(p.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(p->currentPage(), pageCount - 1);
    QTest::keyClick(p.get(), Qt::Key_PageUp);
    EXPECT_EQ(p->currentPage(), pageCount - 2);

    // Go to a page by its number.
    auto* number = child<QSpinBox>(*p, "pageNumber");
    number->setFocus();
    // Selecting the old number makes the typed digit replace it instead of joining it. Enter then
    // confirms the entry, and page number 3 is index 2.
    number->selectAll();
    QTest::keyClicks(number, "3");
    QTest::keyClick(number, Qt::Key_Enter);
    EXPECT_EQ(p->currentPage(), 2);
}

TEST_F(Previewer, ZoomKindsChangeTheDrawnSize) {
    auto p = open();
    auto* view = p->pageView();
    auto* viewport = child<QScrollArea>(*p, "pageScroll")->viewport();
    // Whole page: all of it inside the view.
    EXPECT_LE(view->width(), viewport->width());
    EXPECT_LE(view->height(), viewport->height());
    // Kept for the end of the test, where going back to the whole page must give exactly this
    // height again.
    const int whole = view->height();

    // 100 %: A5's 148 mm at 96 pixels an inch.
    auto* kind = child<QComboBox>(*p, "zoomKind");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);  // page width
    EXPECT_EQ(p->zoom().kind, ZoomKind::PageWidth);
    // Page width leaves 24 pixels of the viewport free beside the page.
    EXPECT_NEAR(view->width(), viewport->width() - 24, 2);
    QTest::keyClick(kind, Qt::Key_Down);  // 100 %
    EXPECT_EQ(p->zoom().kind, ZoomKind::Actual);
    // 148 / 25.4 * 96 is about 559 pixels; the tolerance of 2 takes up rounding.
    EXPECT_NEAR(view->width(), 148 / 25.4 * 96, 2);
    const int actual = view->width();

    auto* percent = child<QSpinBox>(*p, "zoomPercent");
    percent->setFocus();
    percent->selectAll();
    // Typing a percentage switches the zoom kind by itself, with neither the kind box touched nor
    // Enter pressed. At 200 the page is about 1119 pixels wide.
    QTest::keyClicks(percent, "200");
    EXPECT_EQ(p->zoom().kind, ZoomKind::Percent);
    EXPECT_EQ(p->zoom().percent, 200);
    EXPECT_NEAR(view->width(), 2 * actual, 2);
    EXPECT_GT(view->height(), whole);

    kind->setFocus();
    // Home selects the first entry of the list, the whole page.
    QTest::keyClick(kind, Qt::Key_Home);
    EXPECT_EQ(p->zoom().kind, ZoomKind::WholePage);
    EXPECT_EQ(view->height(), whole);
}

TEST_F(Previewer, ZoomIsRememberedFromOnePreviewToTheNext) {
    // The settings go below the test directory, so the user's own are neither read nor changed and
    // the defaults checked next come from an empty start.
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    EXPECT_EQ(loadZoomSetting().kind, ZoomKind::WholePage);
    EXPECT_EQ(loadZoomSetting().percent, 100);
    int width150 = 0;
    {
        PreviewOptions options;
        options.zoom = loadZoomSetting();
        // With this set, the zoom in use at closing is stored; the file is therefore read only
        // after the click on "close".
        options.rememberZoom = true;
        auto p = open(options);
        auto* percent = child<QSpinBox>(*p, "zoomPercent");
        percent->setFocus();
        percent->selectAll();
        QTest::keyClicks(percent, "150");
        width150 = p->pageView()->width();
        click(*p, "close");
        EXPECT_FALSE(p->isVisible());
    }
    const std::string stored = readFile(dir.path() / "config/qelpro7/registry.ini");
    EXPECT_NE(stored.find("[Software\\Velmor\\QEL Pro 7\\PrintSettings]"), std::string::npos) << stored;
    // 3 is the stored number of the Percent kind. Changing it would make settings already saved
    // read back as something else.
    EXPECT_NE(stored.find("ZoomSetting=3"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ZoomPercent=150"), std::string::npos) << stored;

    PreviewOptions options;
    options.zoom = loadZoomSetting();
    options.rememberZoom = true;
    auto again = open(options);
    EXPECT_EQ(again->zoom().kind, ZoomKind::Percent);
    EXPECT_EQ(again->zoom().percent, 150);
    EXPECT_EQ(again->pageView()->width(), width150);
    // 1.5 times 559.4 is about 839 pixels. The check against a computed width catches a zoom that
    // is wrong in the same way in both previews.
    EXPECT_NEAR(width150, 1.5 * 148 / 25.4 * 96, 2);
}

TEST_F(Previewer, SearchGoesToThePageHoldingTheText) {
    auto p = open();
    auto* search = child<QLineEdit>(*p, "searchText");
    search->setFocus();
    // Typed in lower case although the report says "Order 00100": the search ignores case.
    QTest::keyClicks(search, "order 00100");
    QTest::keyClick(search, Qt::Key_Return);
    const int found = p->currentPage();
    EXPECT_GT(found, 0);
    auto page = archive->page(found);
    ASSERT_TRUE(page.ok());
    bool holds = false;
    // The found page is checked in the archive itself, independent of the window's own search.
    for (const auto& t : pageTexts(*page)) holds = holds || t == "Order 00100";
    EXPECT_TRUE(holds);
    EXPECT_EQ(p->status(), "");

    search->clear();
    QTest::keyClicks(search, "no such text");
    click(*p, "findNext");
    // A search without a match stays on the page it started from and says so in the status.
    EXPECT_EQ(p->currentPage(), found);
    EXPECT_EQ(p->status(), "Not found: no such text");
}

TEST_F(Previewer, PrintButtonPrintsEveryPage) {
    const auto pdf = dir.path() / "printed.pdf";
    ScopedEnv printer("QV7_PRINTER_PDF", pdf.string());
    PreviewOptions options;
    // The window prints through the function it is given. With QV7_PRINTER_PDF set, kAskPrinter
    // brings up no dialog, so this works offscreen.
    options.print = [](const PageSource& pages, QWidget* parent) { return printPages(pages, kAskPrinter, 1, parent); };
    auto p = open(options);
    click(*p, "print");
    EXPECT_EQ(p->status(), "");
    EXPECT_EQ(pdfPages(pdf), pageCount);
    EXPECT_NE(pdfText(pdf).find("Order 00120"), std::string::npos);
}

TEST_F(Previewer, DamagedPageSaysSoAndTheOthersStillShow) {
    // Page 2 of 3 holds a drawing command of a kind no archive has.
    std::string bytes;
    auto add = [&](const std::vector<std::uint8_t>& b) { bytes.append(b.begin(), b.end()); };
    add(encodeArchiveHeader(DocumentInfo{"Doc", "", 100000, 100000, Orientation::poPortrait, 1}));
    for (int n = 1; n <= 3; ++n) {
        Page page;
        page.absoluteNumber = page.pageNo = n;
        page.width = page.height = 100000;
        page.commands.push_back(CheckBoxCommand{Box{1000, 1000, 5000, 5000}, true, 0});
        auto record = encodeArchivePage(page);
        // The sum is index 33 of the record, where the kind of the page's single command is
        // stored. It depends on the layout encodeArchivePage writes and must follow any change to
        // it.
        if (n == 2) record[4 + 4 + 4 + 16 + 1 + 4] = 42;
        add(record);
    }
    add(encodeArchiveEnd(3));
    auto damaged = ArchiveReader::fromBytes(bytes);
    // Opening succeeds despite the bad command: the damage shows up only when its page is read.
    ASSERT_TRUE(damaged.ok()) << damaged.error();
    ReportPreviewer p(**damaged, {});
    p.show();
    EXPECT_EQ(p.status(), "");
    QTest::mouseClick(p.findChild<QPushButton*>("nextPage"), Qt::LeftButton);
    EXPECT_EQ(p.currentPage(), 1);
    // The message counts pages from 1, so index 1 is its page 2. The preview still moves there,
    // and the next page clears the status again.
    EXPECT_NE(p.status().indexOf("an unknown drawing command 42 (page 2)"), -1) << p.status().toStdString();
    QTest::mouseClick(p.findChild<QPushButton*>("nextPage"), Qt::LeftButton);
    EXPECT_EQ(p.currentPage(), 2);
    EXPECT_EQ(p.status(), "");
}

TEST_F(Previewer, WithoutADisplayThePreviewFailsAtOnce) {
    // Offscreen there is no user to close a window: the run must not wait for one.
    auto report = loadDeviceTemplate("order_list.rtm");
    auto rows = orderRows(5);
    OutputRequest r;
    r.destination = Destination::Screen;
    auto shown = reportOutput()->output(r, engineRun(*report, rows.get()));
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), kPreviewNeedsDisplay);
    // This archive was opened successfully in SetUp, so the refusal comes from the lack of a
    // display and not from the file.
    auto archiveShown = reportOutput()->showArchive((dir.path() / "ORDERS.RAF").string(), "Orders");
    ASSERT_FALSE(archiveShown.ok());
    EXPECT_EQ(archiveShown.error(), kPreviewNeedsDisplay);
}

}  // namespace
}  // namespace qv::test
