// The preview as a user on a display meets it, through the installed devices: it opens
// maximised and in front, at the remembered zoom, and stores the zoom it closes with; a
// saved archive opens in the same previewer at the whole page. Runs under xvfb-run.

#include "reports/devices/install_report_devices.h"
#include "reports/devices/report_previewer.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/scoped_env.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

using namespace qv::reports;

QApplication& displayApp() {
    static int argc = 1;
    static char name[] = "qv-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// What the user does once the preview is up, then closes it with its Close button. The
// preview is looked for until it is there: it comes up when the report has been laid out.
void whenShown(std::function<void(ReportPreviewer&)> act) {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto* previewer = dynamic_cast<ReportPreviewer*>(QApplication::activeModalWidget());
        if (!previewer || !previewer->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(*previewer);
        QTest::mouseClick(previewer->findChild<QPushButton*>("close"), Qt::LeftButton);
    });
    poll->start();
}

TEST(PreviewWindow, OpensAtTheRememberedZoomAndStoresTheZoomItClosesWith) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    displayApp();
    installReportDevices();
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    auto report = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(report);
    auto rows = orderRows(90);
    OutputRequest request;
    request.destination = Destination::Screen;
    request.caption = "ORDERS";

    int shownPages = 0;
    whenShown([&](ReportPreviewer& p) {
        shownPages = p.pageCount();
        EXPECT_EQ(p.windowTitle(), "ORDERS");
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(p.zoom().kind, ZoomKind::WholePage);
        auto* percent = p.findChild<QSpinBox*>("zoomPercent");
        percent->setFocus();
        percent->selectAll();
        QTest::keyClicks(percent, "150");
    });
    auto pages = reportOutput()->output(request, engineRun(*report, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    EXPECT_EQ(shownPages, *pages);
    EXPECT_EQ(loadZoomSetting().kind, ZoomKind::Percent);
    EXPECT_EQ(loadZoomSetting().percent, 150);

    whenShown([](ReportPreviewer& p) {
        EXPECT_EQ(p.zoom().kind, ZoomKind::Percent);
        EXPECT_EQ(p.zoom().percent, 150);
    });
    ASSERT_TRUE(reportOutput()->output(request, engineRun(*report, rows.get())).ok());

    // A saved archive: the whole page, whatever is remembered.
    ASSERT_TRUE(reportOutput()->output(fileRequest(FileKind::Archive, dir.path() / "ORDERS.RAF"),
                                       engineRun(*report, rows.get())).ok());
    int archivePages = 0;
    whenShown([&](ReportPreviewer& p) {
        archivePages = p.pageCount();
        EXPECT_EQ(p.zoom().kind, ZoomKind::WholePage);
        QTest::mouseClick(p.findChild<QPushButton*>("lastPage"), Qt::LeftButton);
        EXPECT_EQ(p.currentPage(), p.pageCount() - 1);
    });
    ASSERT_TRUE(reportOutput()->showArchive((dir.path() / "ORDERS.RAF").string(), "ORDERS").ok());
    EXPECT_EQ(archivePages, *pages);

    auto damaged = reportOutput()->showArchive(dir.write("BAD.RAF", std::string("QVRAF\x01\x00\x09", 8)).string(), "BAD");
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.error().find("BAD.RAF is a damaged report archive"), std::string::npos) << damaged.error();
}

}  // namespace
}  // namespace qv::test
