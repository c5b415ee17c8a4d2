/*
 * Checks how a program name becomes a run file name and where that file is then looked for. The
 * name cases are plain string work; the search cases lay out files in a temporary tree and pass
 * three of its directories to the search. The result carries the path, empty when nothing was
 * found, and the name with its extension.
 */
#include "screens/programstart/run_file_search.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

using test::TempDir;

// Old style drops trailing blanks and appends .RUN unless the file name already contains it, so
// MENU.RUNX stays; New style replaces the extension, so PAY.X gives PAY.RWN.
TEST(RunFileName, StyleDecidesTheExtension) {
    struct Case {
        const char* name;
        RunStyle style;
        const char* expected;
    } cases[] = {
        {"PAY", RunStyle::Old, "PAY.RUN"},
        {"PAY   ", RunStyle::Old, "PAY.RUN"},
        {"PAY.RUN", RunStyle::Old, "PAY.RUN"},
        {"MENU.RUNX", RunStyle::Old, "MENU.RUNX"},     // a plain substring test
        {"pay.run", RunStyle::Old, "pay.run.RUN"},     // and a case-sensitive one
        {"C:\\APPS.RUN\\PAY", RunStyle::Old, "C:\\APPS.RUN\\PAY.RUN"},  // of the file name only
        {"/data/v2.RUN.d/PAY", RunStyle::Old, "/data/v2.RUN.d/PAY.RUN"},
        {"PAY", RunStyle::New, "PAY.RWN"},
        {"PAY.RUN", RunStyle::New, "PAY.RWN"},
        {"C:\\APPS\\PAY.X", RunStyle::New, "C:\\APPS\\PAY.RWN"},
    };
    for (const auto& c : cases) EXPECT_EQ(runFileName(c.name, c.style), c.expected) << c.name;
}

class RunFileSearchTest : public ::testing::Test {
protected:
    TempDir tmp;
    RunFilePlaces places() const {
        return {tmp.path() / "data", tmp.path() / "caller", tmp.path() / "ini"};
    }
    void put(const std::string& rel) { tmp.write(rel, "x"); }
};

TEST_F(RunFileSearchTest, DataDirectoryFirstThenCallerThenSettings) {
    // A lies in all three places, B in two and C in one, so each lookup shows a later place used
    // only when the earlier ones lack the file.
    put("data/A.RWN");
    put("caller/A.RWN");
    put("ini/A.RWN");
    put("caller/B.RWN");
    put("ini/B.RWN");
    put("ini/C.RWN");
    const auto p = places();
    EXPECT_EQ(SearchRunFile("A", RunStyle::New, p).path, tmp.path() / "data/A.RWN");
    EXPECT_EQ(SearchRunFile("B", RunStyle::New, p).path, tmp.path() / "caller/B.RWN");
    EXPECT_EQ(SearchRunFile("C", RunStyle::New, p).path, tmp.path() / "ini/C.RWN");
}

TEST_F(RunFileSearchTest, OnlyTheFilePartMovesToTheOtherPlaces) {
    put("ini/PAY.RUN");
    const auto found = SearchRunFile("SUB\\PAY", RunStyle::Old, places());
    // The remembered name keeps SUB, while the settings directory is tried with PAY.RUN alone.
    EXPECT_EQ(found.remembered, "SUB\\PAY.RUN");
    EXPECT_EQ(found.path, tmp.path() / "ini/PAY.RUN");
}

TEST_F(RunFileSearchTest, NamesMatchFilesOnDiskInAnyCase) {
    put("data/apps/Demo.rwn");
    const auto found = SearchRunFile("APPS\\DEMO", RunStyle::New, places());
    ASSERT_TRUE(found.path);
    EXPECT_EQ(*found.path, tmp.path() / "data/apps/Demo.rwn");
}

TEST_F(RunFileSearchTest, AbsoluteHostNamesAreTakenAsTheyAre) {
    put("elsewhere/X.RUN");
    // The extension is still added to X, and none of the three places holds the file.
    const auto found = SearchRunFile((tmp.path() / "elsewhere/X").string(), RunStyle::Old, places());
    EXPECT_EQ(found.path, tmp.path() / "elsewhere/X.RUN");
}

TEST_F(RunFileSearchTest, MissingEverywhereKeepsTheNameForTheMessage) {
    put("data/OTHER.RWN");
    auto p = places();
    // With no caller directory the search must still end without a match.
    p.callerDir.clear();
    const auto found = SearchRunFile("NOPE", RunStyle::New, p);
    EXPECT_FALSE(found.path);
    EXPECT_EQ(found.remembered, "NOPE.RWN");
    // A directory of the name is no run file.
    put("data/DIR.RWN/inside");
    EXPECT_FALSE(SearchRunFile("DIR", RunStyle::New, p).path);
}

}  // namespace
}  // namespace qv::ui
