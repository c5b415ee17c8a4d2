// PRINT_ARCHIVE and GET_PAGECOUNT from a compiled program run by qv7runtime --batch: an
// archive of the report devices is True and goes to the previewer, which a run without a
// display does not have, a damaged one is True and refused with its reason, and names that
// are no archive are answered False.
#include "reports/devices/archive_writer.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

TEST(ReportArchives, ProgramsShowThemAndCountNoPagesWithoutAReport) {
    Installation inst;
    inst.describe({});
    {
        reports::ArchiveSink archive(inst.path("SALES.raf"));
        reports::Page page;
        page.absoluteNumber = page.pageNo = 1;
        page.width = 210000, page.height = 297000;
        reports::TextCommand text;
        text.box = text.clip = {25400, 25400, 50000, 5000};
        text.lines = {"SALES"};
        page.commands.push_back(text);
        archive.begin({});
        archive.page(page);
        archive.end(1);
        ASSERT_TRUE(archive.finish());
    }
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
    // Both are refused in a box, each with its reason on the error output.
    const auto at = r.err.find("Unable to view RAF file");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to view RAF file", at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rbldprt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SALES.raf: The report preview needs a display; this run has none"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("BROKEN.RAF: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test
