/*
 * Checks the logic behind the developer's tools: key trap text, the grid sorter, short dates,
 * requests that start other programs, help pages, settings and the recent list. No program is
 * started here; the start functions return a request whose program, arguments and environment are
 * compared, with the runtime's parameter string decrypted first. context() supplies the paths and
 * login for the program starts, while column() and keysOf() build and read back the grids of the
 * sorting table.
 */
#include "core/cipher/param_cipher.h"
#include "core/startup/param_string.h"
#include "developer/logic/dev_settings.h"
#include "developer/logic/help_pages.h"
#include "developer/logic/key_traps_codec.h"
#include "developer/logic/program_starts.h"
#include "developer/logic/recent_list.h"
#include "developer/logic/sort_grid.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::dev;

TEST(KeyTrapsCodec, TextToRowsAndBack) {
    // back is the text after decoding and encoding again, which need not equal the input: encoding
    // upper-cases labels and leaves off empty rows at the end, while an empty row between others
    // stays.
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> rows;
        const char* back;
    };
    // Parts alternate between trap and label. "F2|a|||F3|b" splits into F2, a, two empty parts, F3
    // and b, which gives three rows with an empty one in the middle.
    const std::vector<Case> cases = {
        {"F1|LBL_ONE|ESC|LBL_TWO", {{"F1", "LBL_ONE"}, {"ESC", "LBL_TWO"}}, "F1|LBL_ONE|ESC|LBL_TWO"},
        {"F1|LBL|ESC", {{"F1", "LBL"}}, "F1|LBL"},              // a lone trap name is dropped
        {"", {{"", ""}}, ""},                                      // one empty row
        {"F2|a|||F3|b", {{"F2", "a"}, {"", ""}, {"F3", "b"}}, "F2|A|||F3|B"},   // labels upper-cased
        {"F4|x||", {{"F4", "x"}, {"", ""}}, "F4|X"},              // empty rows at the end vanish
        {"ctl_q|lab", {{"ctl_q", "lab"}}, "ctl_q|LAB"},           // trap names stay as typed
    };
    for (const auto& c : cases) {
        const auto rows = decodeKeyTraps(c.text);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& r : rows) got.emplace_back(r.trap, r.label);
        EXPECT_EQ(got, c.rows) << c.text;
        EXPECT_EQ(encodeKeyTraps(rows), c.back) << c.text;
    }
    EXPECT_EQ(keyTrapNames().size(), 112u);
    EXPECT_EQ(keyTrapNames()[26], "CTL_A");
    EXPECT_EQ(keyTrapNames()[52], "ALT_Q");
    EXPECT_EQ(keyTrapNames().back(), "CTL_END");
}

// Column 1 records where each row started, counted without the header: {"10", "9"} becomes the
// rows {"header", "h2"}, {"10", "0"} and {"9", "1"}.
StringGrid column(const std::vector<std::string>& keys) {
    StringGrid g;
    g.push_back({"header", "h2"});
    for (std::size_t i = 0; i < keys.size(); ++i) g.push_back({keys[i], std::to_string(i)});
    return g;
}

std::vector<std::string> keysOf(const StringGrid& g) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < g.size(); ++i) out.push_back(g[i][0]);
    return out;
}

TEST(SortGrid, RowsByKeyTable) {
    // An empty sorted list selects the check without regard to case. Code 0 is plain success; a
    // negative code is a warning, after which the grid is sorted all the same.
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        ToSortType type;
        bool caseSensitive;
        SortDirType direction;
        std::vector<std::string> sorted;
        int code;
    };
    // -1 and -2 report a key that is no number or no date and make the whole column sort as
    // characters, so "10" comes before "9". -3 reports a case flag on a numeric sort, which still
    // goes by value. Only one code is kept: "x" with the flag set gives -1, not -3.
    const std::vector<Case> cases = {
        {"characters", {"pear", "Apple", "fig", "apple", "Banana", "cherry", "date"}, ToSortType::Character, false,
         SortDirType::Ascending, {}, 0},
        {"integers", {"10", "9", "-3", "100", "0", "7"}, ToSortType::Numeric, false, SortDirType::Ascending,
         {"-3", "0", "7", "9", "10", "100"}, 0},
        {"descending", {"10", "9", "-3", "100", "0", "7"}, ToSortType::Numeric, false, SortDirType::Descending,
         {"100", "10", "9", "7", "0", "-3"}, 0},
        {"mixed sorts as characters", {"10", "9", "x"}, ToSortType::Numeric, false, SortDirType::Ascending,
         {"10", "9", "X"}, -1},
        {"first warning stands", {"x", "9", "10"}, ToSortType::Numeric, true, SortDirType::Ascending, {"10", "9", "x"}, -1},
        {"integers with case flag", {"2", "1"}, ToSortType::Numeric, true, SortDirType::Ascending, {"1", "2"}, -3},
        {"dates", {"15/03/2024", "01/01/2023", "31/12/2023"}, ToSortType::Date, false, SortDirType::Ascending,
         {"01/01/2023", "31/12/2023", "15/03/2024"}, 0},
        {"bad date", {"15/03/2024", "soon"}, ToSortType::Date, false, SortDirType::Ascending, {"15/03/2024", "SOON"}, -2},
    };
    for (const auto& c : cases) {
        StringGrid g = column(c.keys);
        TSortAStringGrid s;
        s.GridToSort = &g;
        s.StartIndex = 1;
        // The end index is inclusive and row 0 is the header, so seven keys fill rows 1 to 7.
        // HowToSort and SortIndex stay at their defaults, which sort rows by column 0.
        s.EndIndex = static_cast<int>(c.keys.size());
        s.SortType = c.type;
        s.CaseSensitiv = c.caseSensitive;
        s.SortDirection = c.direction;
        ASSERT_TRUE(s.Sort()) << c.name;
        EXPECT_EQ(s.resultCode(), c.code) << c.name;
        EXPECT_EQ(s.resultMessage(), TSortAStringGrid::messageFor(c.code)) << c.name;
        EXPECT_EQ(g[0][0], "header") << c.name;   // outside the range
        auto got = keysOf(g);
        if (c.sorted.empty()) {
            // Without regard to case: equal keys side by side, each cell keeping its own case.
            std::vector<std::string> upper;
            // k is a copy, so got keeps its spelling. "Apple" and "apple" are equal keys whose
            // order the table does not fix, which is why only the upper-cased list is compared.
            for (auto k : got) {
                for (auto& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                upper.push_back(k);
            }
            EXPECT_EQ(upper, (std::vector<std::string>{"APPLE", "APPLE", "BANANA", "CHERRY", "DATE", "FIG", "PEAR"}));
        } else {
            // After a fallback to characters both lists are raised to capitals: the table has "X"
            // and "SOON", while the grid keeps its cells as they were given.
            for (auto& k : got)
                for (auto& ch : k)
                    if (c.code == -1 || c.code == -2) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            auto expected = c.sorted;
            for (auto& k : expected)
                for (auto& ch : k)
                    if (c.code == -1 || c.code == -2) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(got, expected) << c.name;
        }
        // Each row moved whole.
        for (std::size_t i = 1; i < g.size(); ++i) EXPECT_EQ(c.keys[std::stoul(g[i][1])], g[i][0]) << c.name;
    }
}

TEST(SortGrid, RangesAreCheckedInTheirOwnDimension) {
    StringGrid wide = {{"c", "a", "b", "d", "e"}, {"3", "1", "2", "4", "5"}};   // 2 rows, 5 columns
    // Positive codes refuse the sort: 2 for a start not below the end, 3 and 4 for a start before
    // or beyond the grid, 5 for an end beyond it, 6 and 7 for an index before or beyond it.
    struct Case {
        SortType how;
        int start, end, index, code;
    };
    // The index is checked against the other dimension. Sorting rows by column 5 gives 7 because
    // columns stop at 4; sorting columns by row 2 gives 7 because there are only two rows.
    const std::vector<Case> cases = {
        {SortType::Row, 0, 0, 0, 2},   {SortType::Row, -1, 1, 0, 3},  {SortType::Row, 2, 3, 0, 4},
        {SortType::Row, 0, 2, 0, 5},   {SortType::Row, 0, 1, -1, 6},  {SortType::Row, 0, 1, 5, 7},
        {SortType::Column, 0, 4, 0, 0},   // columns 0..4 exist although there are only two rows
        {SortType::Column, 0, 5, 0, 5},   {SortType::Column, 0, 4, 2, 7},
    };
    for (const auto& c : cases) {
        StringGrid g = wide;
        TSortAStringGrid s;
        s.GridToSort = &g;
        s.HowToSort = c.how;
        s.StartIndex = c.start;
        s.EndIndex = c.end;
        s.SortIndex = c.index;
        EXPECT_EQ(s.Sort(), c.code <= 0) << c.start << "-" << c.end << "/" << c.index;
        EXPECT_EQ(s.resultCode(), c.code) << c.start << "-" << c.end << "/" << c.index;
    }
    StringGrid g = wide;
    TSortAStringGrid s;
    s.GridToSort = &g;
    s.HowToSort = SortType::Column;
    // StartIndex and SortIndex keep their defaults, so row 0 supplies the keys and row 1 travels
    // along: the column "c" over "3" moves from first to third place.
    s.EndIndex = 4;
    ASSERT_TRUE(s.Sort());
    EXPECT_EQ(g, (StringGrid{{"a", "b", "c", "d", "e"}, {"1", "2", "3", "4", "5"}}));
    TSortAStringGrid none;
    EXPECT_FALSE(none.Sort());
    EXPECT_EQ(none.resultMessage(), "No StringGrid given");
}

TEST(SortGrid, ErrorBoxOnlyWhenAsked) {
    RecordingHost host;
    platform::ScopedHost scoped(host);
    StringGrid g = {{"a"}};
    TSortAStringGrid s;
    s.GridToSort = &g;
    EXPECT_FALSE(s.Sort());
    EXPECT_TRUE(host.boxes.empty());
    // The same failure is repeated with only this switch changed, so the one box must come from
    // it.
    s.ShowMessageOnError = true;
    EXPECT_FALSE(s.Sort());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "StartIndex is greater or equal to EndIndex");
}

TEST(SortGrid, ShortDateKeysCountDaysFromMarchOfYearZero) {
    struct Case {
        const char* text;
        bool date;
        long days;
    };
    // Texts are day/month/year, and day 0 is 1 March of year 0. From there to 01/03/2000 are 5 *
    // 146097 = 730485 days; less the 60 days of January and February 2000 this gives 730425 for
    // 01/01/2000. Years below 50 have 2000 added even when negative, which is how -1999 stands for
    // year 1.
    const Case cases[] = {
        {"01/01/2000", true, 730425},
        {"15/03/24", true, 739265},     // two-digit years below 50 are of the 2000s
        {"1/1/49", true, 748323},
        {"1/1/50", true, 712163},       // the others of the 1900s
        {"1/1/-1999", true, 306},       // year 1
        {"01/03/-2000", true, 0},       // year 0
        // Before year 0's March the keys run one day late, as they always did: the year's
        // last day ties with the next one's first.
        {"28/02/-2000", true, -1},
        {"29/02/-2000", true, 0},
        {"29/02/2000", true, 730484},
        {"29/02/1900", false, 0},
        {"31/04/2024", false, 0},
        {"1/13/2024", false, 0},
        {"0/1/2024", false, 0},
        {"01-01-2000", false, 0},
        {"1/1/2000 ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        long days = 0;
        EXPECT_EQ(parseShortDate(c.text, days), c.date) << c.text;
        if (c.date) {
            EXPECT_EQ(days, c.days) << c.text;
        }
    }
}

StartContext context() {
    StartContext c;
    c.ExePath = "/opt/qv7/";
    c.DfltPath = "/data/my apps/";
    c.IniPath = "/data/ini/";
    c.DataDictPath = "/data/dict/";
    c.workingDir = "/work/";
    c.sServer = "srv";
    c.sUser = "ann";
    c.sPassword = "s3cret";
    c.FileMgrInUse = true;
    return c;
}

std::string paramsOf(const platform::ProcessRequest& r) {
    for (const auto& [k, v] : r.environment)
        if (k == "QV7RT_PARAMSTR") return core::DecryptParamStr(v);
    return "<none>";
}

bool mentionsPassword(const platform::ProcessRequest& r) {
    // Looks at the program and its arguments only. The environment is left out because the
    // password is passed there: as QV7RF_PASSWORD to the designer and within the encrypted
    // parameters to the runtime.
    for (const auto& a : r.arguments)
        if (a.find("s3cret") != std::string::npos) return true;
    return r.program.find("s3cret") != std::string::npos;
}

TEST(ProgramStarts, EveryProgramTheDeveloperStarts) {
    const StartContext c = context();
    auto rt = runtimeStart(c, "/data/my apps/ORDERS.RWN");
    ASSERT_TRUE(rt.ok()) << rt.error();
    EXPECT_EQ(rt->program, "/opt/qv7/qv7runtime");
    EXPECT_EQ(rt->arguments, (std::vector<std::string>{"@env", "extra_param", "QELPRO7"}));
    // The fields are joined by commas, with the program path in single quotes. Server, user and
    // password follow one another, and the ini directory closes the list.
    EXPECT_EQ(paramsOf(*rt), "\"0,0,0NN,/data/my apps/,'/data/my apps/ORDERS.RWN',Y,srv,ann,s3cret,0,Y,/data/ini/\"");

    auto util = utilityStart(c, "WQELDMGR.RWN");
    ASSERT_TRUE(util.ok());
    // A utility is given by its bare name and gets ExePath in front; unlike with runtimeStart(),
    // the field before the ini directory is empty.
    EXPECT_EQ(paramsOf(*util), "\"0,0,0NN,/data/my apps/,'/opt/qv7/WQELDMGR.RWN',Y,srv,ann,s3cret,0,,/data/ini/\"");
    EXPECT_EQ(utilityPrograms().size(), 15u);

    const auto rf = reportDesignerStart(c);
    EXPECT_EQ(rf.program, "/opt/qv7/rptforge");
    // The designer splits its line at blanks: the directory with one is quoted to stay whole.
    EXPECT_EQ(rf.arguments, (std::vector<std::string>{"/data/dict/", "0", "N", "/data/ini/", "\"/data/my apps/\"", "srv",
                                                      "ann", "[@env]", "01696"}));
    ASSERT_EQ(rf.environment.size(), 1u);
    EXPECT_EQ(rf.environment[0], (std::pair<std::string, std::string>{"QV7RF_PASSWORD", "s3cret"}));

    const std::vector<std::pair<ToolProgram, std::string>> tools = {
        {ToolProgram::Setup, "/opt/qv7/qv7setup"},        {ToolProgram::ReindexBtrieve, "/opt/qv7/qv7rndxbtrv"},
        {ToolProgram::ReindexCodeBase, "/opt/qv7/qv7rndxCB"}, {ToolProgram::XlsIntake, "/opt/qv7/XlsIntake"},
        {ToolProgram::GridPour, "/opt/qv7/GridPour"}};
    for (const auto& [tool, program] : tools) {
        const auto r = toolStart(c, tool);
        EXPECT_EQ(r.program, program);
        EXPECT_TRUE(r.arguments.empty());
    }
    for (const auto& r : {*rt, *util, rf}) EXPECT_FALSE(mentionsPassword(r));

    // Empty directories fall back to workingDir, so /work/ appears in both the default and the ini
    // field, while the program name is passed as given.
    StartContext empty = c;
    empty.DfltPath.clear();
    empty.IniPath.clear();
    EXPECT_EQ(paramsOf(*runtimeStart(empty, "A.RUN")), "\"0,0,0NN,/work/,'A.RUN',Y,srv,ann,s3cret,0,Y,/work/\"");
}

TEST(ProgramStarts, CommaInAFieldIsRefused) {
    StartContext c = context();
    // Commas separate the parameter fields, so "ann,smith" would push "smith" into the password's
    // place and shift all that follows.
    c.sUser = "ann,smith";
    EXPECT_FALSE(runtimeStart(c, "A.RUN").ok());
    c = context();
    EXPECT_FALSE(runtimeStart(c, "A,B.RUN").ok());
}

TEST(ProgramStarts, HelpWord) {
    // The word ends at a blank or "(" and a leading "#" is dropped, so "#WINFORM name" gives
    // WINFORM.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OPENV", "OPENV"}, {"#WINFORM name", "WINFORM"}, {"SQRT(X)", "SQRT"}, {"GOTO LBL", "GOTO"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(helpWord(in), out) << in;
}

// The entry a help lookup opens, and its anchor as the reference's generator writes it.
TEST(HelpPages, EntryOfTheWord) {
    // A "(" after the word asks for the function; without it a command wins and a function is the
    // fallback. Signs appear in the anchor as "x" and their hex code, so "->" becomes x2Dx3E.
    // Unknown words open the index.
    const std::pair<const char*, const char*> cases[] = {
        {"OPENV", "reference/commands.html#cmd-OPENV"},
        {"openv \"X\"", "reference/commands.html#cmd-OPENV"},
        {"UP(T)", "reference/functions.html#fn-UP"},       // a call: the function
        {"UP", "reference/commands.html#cmd-UP"},          // both: the command
        {"DATE()", "reference/functions.html#fn-DATE"},
        {"TRIM", "reference/commands.html#cmd-TRIM"},
        {"EOF", "reference/functions.html#fn-EOF"},        // a function only
        {"?", "reference/commands.html#cmd-x3F"},
        {"->", "reference/commands.html#cmd-x2Dx3E"},
        {"NOSUCHWORD", "index.html"},
        {"", "index.html"},
    };
    for (const auto& [text, page] : cases) EXPECT_EQ(helpPageFor(text), page) << text;
}

// Installed pages beside bin/ come first, then a build tree's docs/html two levels up.
TEST(HelpPages, FoundInstalledOrInTheBuildTree) {
    TempDir dir;
    const std::string bin = (dir.path() / "prefix" / "bin").string() + "/";
    const std::string built = (dir.path() / "build" / "apps" / "qelpro7").string() + "/";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(built);
    EXPECT_EQ(helpPagesDir(bin), "");
    dir.write("prefix/share/doc/qv7/index.html", "x");
    dir.write("build/docs/html/index.html", "x");
    // The expected directories are resolved paths, so the temporary root is resolved too;
    // otherwise a temp directory reached through a link would not compare equal.
    const std::string root = std::filesystem::weakly_canonical(dir.path()).string();
    EXPECT_EQ(helpPagesDir(bin), root + "/prefix/share/doc/qv7/");
    EXPECT_EQ(helpPagesDir(built), root + "/build/docs/html/");

    // A page that is not there opens the index; a name with a blank is written as a URL.
    StartContext c;
    c.ExePath = bin;
    const auto start = helpPageStart(c, "guide/developer.html");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->arguments, std::vector<std::string>{"file://" + root + "/prefix/share/doc/qv7/index.html"});
    dir.write("my docs/bin/.keep", "");
    dir.write("my docs/share/doc/qv7/index.html", "x");
    c.ExePath = (dir.path() / "my docs" / "bin").string() + "/";
    EXPECT_EQ(helpPageStart(c, "index.html")->arguments,
              std::vector<std::string>{"file://" + root + "/my%20docs/share/doc/qv7/index.html"});
}

TEST(DeveloperSettings, DefaultsAndValues) {
    const auto d = readDeveloperSettings(platform::IniFile::parse(""), "/work/", "/opt/qv7/");
    EXPECT_EQ(d.DfltPath, "/work/");
    EXPECT_EQ(d.DataDictPath, "/opt/qv7/");
    EXPECT_FALSE(d.UseFileMgr);
    EXPECT_EQ(d.sUser, "Public");
    EXPECT_EQ(d.sServer, "");
    EXPECT_EQ(d.AMString, "AM");
    EXPECT_EQ(d.PMString, "PM");
    EXPECT_TRUE(d.displayErrorsOnly);
    EXPECT_TRUE(d.displayFinalSpecs);
    EXPECT_FALSE(d.saveErrorFiles);
    EXPECT_FALSE(d.lookInIniPath);
    EXPECT_TRUE(d.sourceEditor.marginLine);
    EXPECT_EQ(d.sourceEditor.keyMap, "Default");
    EXPECT_EQ(d.sourceEditor.option.color, 255u);
    EXPECT_EQ(d.sourceEditor.function.color, 32768u);
    EXPECT_EQ(d.sourceEditor.comment.color, 16711680u);
    EXPECT_TRUE(d.sourceEditor.reserved.bold);
    EXPECT_FALSE(d.sourceEditor.string.italic);
    EXPECT_EQ(d.screenEditor.newFormFontName, "Arial");
    EXPECT_EQ(d.screenEditor.newFormFontSize, 10);
    EXPECT_EQ(d.screenEditor.screenGridX, 8);
    EXPECT_TRUE(d.screenEditor.screenGridSnapOn);

    // User name and password are stored encrypted, so the text is built with EncryptParamStr();
    // AMString is plain.
    const std::string ini = "[setup]\ndefaultpath=/d\ndatadictpath=DICT\n[User Options]\nCS User Name=" +
                            core::EncryptParamStr("bob") + "\nCS Password=" + core::EncryptParamStr("pw") +
                            "\nAMString=vorm\n[compiler settings]\nDisplay Errors Only=0\nlook in ini path=1\n"
                            "[Source Editor Settings]\nCommentFontItalics=1\nOptionFontColor=16711680\n";
    const auto s = readDeveloperSettings(platform::IniFile::parse(ini), "/work/", "/opt/qv7/");
    // A closing "/" is added to /d. The relative DICT is placed under the working directory, not
    // under the third argument that served as its default.
    EXPECT_EQ(s.DfltPath, "/d/");
    EXPECT_EQ(s.DataDictPath, "/work/DICT/");
    EXPECT_EQ(s.sUser, "bob");
    EXPECT_EQ(s.sPassword, "pw");
    EXPECT_EQ(s.AMString, "vorm");
    EXPECT_FALSE(s.displayErrorsOnly);
    EXPECT_TRUE(s.lookInIniPath);
    EXPECT_TRUE(s.sourceEditor.comment.italic);
    EXPECT_EQ(s.sourceEditor.option.color, 16711680u);
}

TEST(RecentListTest, TwentyNewestFirstInTheRunTimesForm) {
    RecentList list(kSourceFileHistory);
    // P0 to P21 are 22 names for 20 places, so P0 and P1 drop out. P5 is still there when its
    // other spelling arrives and takes its place at the top, leaving P21 second.
    for (int i = 0; i < 22; ++i) list.add("/src/P" + std::to_string(i) + ".SRC");
    list.add("/SRC/p5.src");   // the same name in another case moves to the top
    ASSERT_EQ(list.names().size(), 20u);
    EXPECT_EQ(list.names()[0], "/SRC/p5.src");
    EXPECT_EQ(list.names()[1], "/src/P21.SRC");
    auto ini = platform::IniFile::parse("[Other]\nx=1\n");
    list.store(ini);
    // Entries are numbered from 1 with the newest first, so the order survives being stored and
    // loaded.
    EXPECT_EQ(ini.value("Source File History", "File1"), "/SRC/p5.src");
    RecentList again(kSourceFileHistory);
    again.load(ini);
    EXPECT_EQ(again.names(), list.names());
    EXPECT_EQ(ini.value("Other", "x"), "1");
}

}  // namespace
}  // namespace qv::test
