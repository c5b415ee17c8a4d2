// PRINT_ARCHIVE and GET_PAGECOUNT from a compiled program run by qv7runtime --batch: an
// archive is shown (without a user the previewer closes at once), a damaged one says so, and
// names that are no archive are answered False.
#include "screens/printing/report_archive.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/fixed_gui_app.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

TEST(ReportArchives, ProgramsShowThemAndCountNoPagesWithoutAReport) {
    fixedGuiApp();   // recording pages needs an application

    Installation inst;
    inst.describe({});
    ui::ReportArchive archive;
    archive.pagePoints = QSizeF(595, 842);
    QPicture page;
    QPainter painter(&page);
    painter.drawText(72, 72, "SALES");
    painter.end();
    archive.pages.push_back(page);
    ASSERT_TRUE(ui::writeReportArchive(inst.path("SALES.raf"), archive));
    std::ofstream(inst.path("BROKEN.RAF"), std::ios::binary) << "QV7RAF1\nnot really";
    std::ofstream(inst.path("NOTES.TXT"), std::ios::binary) << "text";

    const auto c = inst.compile("ARCH",
                                "DEFINE OK TYPE L\nDEFINE N TYPE I\nTRACE START \"ARCH.LOG\"\n"
                                "OK = PRINT_ARCHIVE(\"SALES.raf\")\nIF OK\n  TRACE WRITE \"sales shown\"\nENDIF\n"
                                "OK = PRINT_ARCHIVE(\"BROKEN.RAF\")\nIF OK\n  TRACE WRITE \"broken is an archive\"\nENDIF\n"
                                "OK = PRINT_ARCHIVE(\"NOTES.TXT\")\nIF OK\nELSE\n  TRACE WRITE \"text is none\"\nENDIF\n"
                                "OK = PRINT_ARCHIVE(\"GONE.RAF\")\nIF OK\nELSE\n  TRACE WRITE \"gone is none\"\nENDIF\n"
                                "N = 7\nN = GET_PAGECOUNT()\nIF N = 0\n  TRACE WRITE \"no pages\"\nENDIF\n"
                                "TRACE STOP\nQUIT\n");
    ASSERT_EQ(c.exitCode, 0) << c.err << c.out;
    const auto r = inst.run("ARCH.RUN");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(inst.logLines("ARCH.LOG"), (std::vector<std::string>{"sales shown", "broken is an archive",
                                                                  "text is none", "gone is none", "no pages"}));
    // The damaged archive's box, once; the good one showed none.
    const auto at = r.err.find("Unable to view RAF file");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to view RAF file", at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rbldprt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test
