// Every export kind that cannot write (no rights, no such directory) says so naming the
// file, leaves nothing under the name nor beside it, and keeps an earlier file as it was.

#include "tests/reports/exports/export_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// One row of the parameter list: the kind to write and the name to write it under.
struct ExportKind {
    FileKind kind;
    const char* file;
};

// Joins the export fixture to a parameter, so each test below runs once for every ExportKind in
// the list at the end.
class ExportFailure : public ExportTest, public ::testing::WithParamInterface<ExportKind> {};

TEST_P(ExportFailure, UnwritableTargetsFailNamingTheFileAndLeaveNothing) {
    const ExportKind k = GetParam();
    ::chmod(dir.path().c_str(), 0755);
    // Made while `dir` is still writable and closed by mode 0555 afterwards, so that nothing can
    // be added to it; "no such folder" is never created at all.
    std::filesystem::create_directory(dir.path() / "locked");
    ::chmod((dir.path() / "locked").c_str(), 0555);
    for (const auto& target : {dir.path() / "locked" / k.file, dir.path() / "no such folder" / k.file}) {
        SCOPED_TRACE(target.string());
        // Starts as a success, so the check for failure below can pass only when output() has
        // returned an error.
        platform::Result<int> pages = 0;
        {
            // Root passes over permission bits, so the write runs inside this guard's block; the
            // block ends before the checks, which look at the disk outside it.
            AsUnprivilegedFiles asNobody;
            pages = reportOutput()->output(fileRequest(k.kind, target), [](PageSink& sink) -> platform::Result<int> {
                Page page;
                page.absoluteNumber = page.pageNo = 1;
                page.width = page.height = 100000;
                TextCommand text;
                text.box = text.clip = {1000, 1000, 50000, 5000};
                text.lines = {"1001"};
                text.lineHeight = 5000;
                page.commands.push_back(text);
                sink.begin(DocumentInfo{"x", "", 100000, 100000, Orientation::poPortrait, 1});
                sink.page(page);
                sink.end(1);
                return 1;
            });
        }
        ASSERT_FALSE(pages.ok());
        // rfind from position 0 tries that one place only, so the message has to begin with these
        // words and the target's full path.
        EXPECT_EQ(pages.error().rfind("cannot write " + target.string() + ": ", 0), 0u) << pages.error();
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_EQ(filesIn(dir.path() / "locked"), std::vector<std::string>{});
}

TEST_P(ExportFailure, AFailedRunKeepsTheEarlierFileAndAddsNothingBesideIt) {
    const ExportKind k = GetParam();
    const auto file = dir.write(k.file, "the earlier report");
    ReportRun failing = [](PageSink& sink) -> platform::Result<int> {
        sink.begin(DocumentInfo{"x", "", 100000, 100000, Orientation::poPortrait, 1});
        Page page;
        page.absoluteNumber = page.pageNo = 1;
        page.width = page.height = 100000;
        sink.page(page);
        // Fails after a page has gone to the sink but before end(), so output() has to drop work
        // already begun; the error must come back in the run's own words, without "cannot write".
        return platform::fail("the page has no size");
    };
    auto pages = reportOutput()->output(fileRequest(k.kind, file), failing);
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.error(), "the page has no size");
    EXPECT_EQ(readFile(file), "the earlier report");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{k.file});
}

// Test names may hold only letters, digits and underscores and must differ, so OUT.TXT becomes
// OUT_TXT; the stem alone would give OUT five times.
INSTANTIATE_TEST_SUITE_P(Kinds, ExportFailure,
                         ::testing::Values(ExportKind{FileKind::ReportText, "OUT.TXT"}, ExportKind{FileKind::LayeredHtml, "LAYERED.HTM"},
                                           ExportKind{FileKind::Html, "FLOWING.HTM"}, ExportKind{FileKind::Jpeg, "PAGE.JPG"},
                                           ExportKind{FileKind::Bitmap, "PAGE.BMP"}, ExportKind{FileKind::Tiff, "PAGE.TIF"},
                                           ExportKind{FileKind::Rtf, "OUT.RTF"}, ExportKind{FileKind::Excel, "OUT.XLS"},
                                           ExportKind{FileKind::Lotus, "OUT.WK1"}, ExportKind{FileKind::Quattro, "OUT.WQ1"}),
                         [](const auto& info) { return std::filesystem::path(info.param.file).stem().string() + "_" + std::filesystem::path(info.param.file).extension().string().substr(1); });

}  // namespace
}  // namespace qv::test
