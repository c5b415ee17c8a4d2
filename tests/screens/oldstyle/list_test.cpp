// The record list from compiled sources, driven by a keys file: LISTM over arrays and LISTF
// over a keyed file, with paging, type-ahead, choosing, escaping and the ENTER routine's
// changes, additions and deletions.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::test {
namespace {

const std::string kFruit = R"(DEFINE NM TYPE A SIZE 8 ARRAY 12
DEFINE C, A, I, X TYPE I
TRACE START "LIST.LOG"
NM[1] = "apple"
NM[2] = "banana"
NM[3] = "cherry"
NM[4] = "date"
NM[5] = "elder"
NM[6] = "fig"
A = 6
WINDOW AT 1,1 LEN 4 WDT 20
)";

struct ListCase {
    const char* name;
    std::vector<std::string> keys;
    std::string counter;                 // the element chosen; 0 after Esc
    std::vector<std::string> shown;      // the window's rows when the list ended
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class MemoryList : public ::testing::TestWithParam<ListCase> {};

TEST_P(MemoryList, KeysMoveChooseAndSearch) {
    const ListCase& c = GetParam();
    Installation inst;
    const ScreenRun run = screenOf(inst, c.name, kFruit + "LISTM NM CNTR C ACTV A\nTRACE WRITE C\nTRACE STOP\nQUIT\n",
                                   c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("LIST.LOG"), std::vector<std::string>{c.counter}) << run.describe();
    EXPECT_EQ(rows(run, 1, 4), c.shown) << run.describe();
}

const std::vector<std::string> kFirstPage = {"apple", "banana", "cherry", "date"};
INSTANTIATE_TEST_SUITE_P(Lists, MemoryList, ::testing::Values(
    ListCase{"DOWNS", {"key DOWN", "key DOWN", "key ENTER"}, "3", kFirstPage},
    // Page Down: the last line comes to the top and the last entry is selected.
    ListCase{"PGDN", {"key PGDN", "key ENTER"}, "6", {"date", "elder", "fig", ""}},
    ListCase{"ENDUP", {"key END", "key UP", "key ENTER"}, "5", {"cherry", "date", "elder", "fig"}},
    ListCase{"PGUP", {"key PGDN", "key PGUP", "key ENTER"}, "1", kFirstPage},
    // Typed letters find the first element they begin; one that finds nothing is not taken.
    ListCase{"TYPED", {"type e", "type x", "key ENTER"}, "5", {"elder", "fig", "", ""}},
    ListCase{"ESCAPE", {"key DOWN", "key ESC"}, "0", kFirstPage}
), [](const auto& info) { return std::string(info.param.name); });

// The ENTER routine changes the selected element, adds one on the empty line below the
// last and confirms a deletion; ETYP tells it which.
TEST(MemoryListEntry, ChangeAddAndDeleteThroughTheEnterRoutine) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "LISTEDIT", kFruit + R"(LISTM NM CNTR C ACTV A ENTER CHG(1)
TRACE WRITE A
FOR (I; 1; A; 1)
TRACE WRITE NM[I]
NEXT
TRACE STOP
QUIT
FUNC CHG(X)
IF ETYP() = "A"
NM[C] = "added"
ENDIF
IF ETYP() = "C"
NM[C] = "changed"
ENDIF
RET (1 = 1)
)", {"key DOWN", "key ENTER", "key END", "key DOWN", "key ENTER", "key HOME", "key DELETE", "key ESC"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("LIST.LOG"),
              (std::vector<std::string>{"6", "changed", "cherry", "date", "elder", "fig", "added"}))
        << run.describe();
}

// Blank lines, then a title line of text, then the entries.
TEST(ListTitles, BlankAndTitleLinesStandAboveTheEntries) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "LISTTITLE", kFruit + "LISTM NM CNTR C ACTV A BLNES 1 FLINE \"Names\"\nQUIT\n",
                                   {"key ESC"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(rows(run, 1, 4), (std::vector<std::string>{"", "Names", "apple", "banana"})) << run.describe();
}

// A change keeps a copy of the element one above the active ones and an insertion works two
// above: an array without those elements refuses with the full-list warning, whatever MAXA
// claims, and leaves every element as it was.
TEST(MemoryListEntry, ScratchElementsMustLieInsideTheArrays) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "LISTFULL", R"(DEFINE NM TYPE A SIZE 8 ARRAY 6
DEFINE SEEN TYPE A SIZE 8 ARRAY 8
DEFINE C, A, I, X TYPE I
TRACE START "LIST.LOG"
FOR (I; 1; 6; 1)
NM[I] = "n" + I
NEXT
SEEN[6] = "s6"
SEEN[7] = "s7"
SEEN[8] = "s8"
A = 6
WINDOW AT 1,1 LEN 4 WDT 20
LISTM NM CNTR C ACTV A MAXA 20 ENTER CHG(1)
A = 5
LISTM NM, SEEN CNTR C ACTV A MAXA 20 ENTER CHG(1)
TRACE WRITE A
FOR (I; 6; 8; 1)
TRACE WRITE SEEN[I]
NEXT
TRACE STOP
QUIT
FUNC CHG(X)
TRACE WRITE "routine ran"
RET (1 = 1)
)", {"key ENTER", "key ESC", "key INSERT", "key ESC"});
    ASSERT_EQ(run.result.exitCode, 3) << run.describe();  // the warnings it shows are part of the test
    const std::string full = "*** ERROR *** There are no extra elements available.";
    // The routine never ran, the active count stayed and no element beyond the active ones changed.
    EXPECT_EQ(inst.logLines("LIST.LOG"), (std::vector<std::string>{full, full, "5", "s6", "s7", "s8"})) << run.describe();
}

// Five customers saved out of key order, none left current, and a three-line window for the list.
const std::string kCustomers = R"(DEFINE H TYPE R
TRACE START "LIST.LOG"
OPENV "CUSTOMER" FNUM H
CUSTNO = "C003"
CUSTNAME = "CHARLIE"
SAVE @H NOCNF
CUSTNO = "C001"
CUSTNAME = "ALICE"
SAVE @H NOCNF
CUSTNO = "C005"
CUSTNAME = "EVE"
SAVE @H NOCNF
CUSTNO = "C002"
CUSTNAME = "BOB"
SAVE @H NOCNF
CUSTNO = "C004"
CUSTNAME = "DORA"
SAVE @H NOCNF
CLR @H
WINDOW AT 1,1 LEN 3 WDT 40
)";

// A file list pages through the records in key order, finds by what is typed, leaves the
// chosen record current, and Esc leaves none.
TEST(FileList, PagesSearchesAndChoosesRecords) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string chosen;
    };
    const Case cases[] = {
        {"FLDOWN", {"key DOWN", "key ENTER"}, "BOB"},
        {"FLPGDN", {"key PGDN", "key UP", "key ENTER"}, "DORA"},
        {"FLTYPED", {"type C004", "key ENTER"}, "DORA"},
        {"FLEND", {"key END", "key ENTER"}, "EVE"},
        {"FLESC", {"key ESC"}, ""},
    };
    for (const Case& c : cases) {
        Installation inst;
        inst.describe(Installation::exampleFiles());
        const ScreenRun run = screenOf(inst, c.name, kCustomers + R"(LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF " "
TRACE WRITE CUSTNAME
TRACE STOP
QUIT
)", c.keys);
        ASSERT_EQ(run.result.exitCode, 0) << c.name << run.describe();
        std::vector<std::string> log = inst.logLines("LIST.LOG");
        // A cleared record buffer holds zero bytes.
        for (std::string& l : log) std::erase(l, '\0');
        EXPECT_EQ(log, std::vector<std::string>{c.chosen}) << c.name << run.describe();
        if (std::string(c.name) == "FLDOWN") {
            EXPECT_EQ(rows(run, 1, 3), (std::vector<std::string>{"C001     ALICE", "C002     BOB", "C003     CHARLIE"}))
                << run.describe();
        }
    }
}

// Without START a file list starts at the file's current record and pages on along its key;
// with START at the value it names.
TEST(FileList, StartsAtTheCurrentRecordOrTheStartValue) {
    struct Case {
        const char* name;
        const char* list;
        std::vector<std::string> keys;
        std::string chosen;
    };
    const Case cases[] = {
        {"CURRENT", "", {"key ENTER"}, "CHARLIE"},
        {"CURDOWN", "", {"key DOWN", "key DOWN", "key ENTER"}, "EVE"},
        {"CURHOME", "", {"key HOME", "key ENTER"}, "ALICE"},
        {"STARTED", " START \"C002\"", {"key ENTER"}, "BOB"},
    };
    for (const Case& c : cases) {
        Installation inst;
        inst.describe(Installation::exampleFiles());
        const ScreenRun run = screenOf(inst, c.name, kCustomers + "FINDV M FNUM H KEY CUSTKEY VAL \"C003\"\n" +
                                                         "LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF \" \"" + c.list +
                                                         "\nTRACE WRITE CUSTNAME\nTRACE STOP\nQUIT\n",
                                       c.keys);
        ASSERT_EQ(run.result.exitCode, 0) << c.name << run.describe();
        EXPECT_EQ(inst.logLines("LIST.LOG"), std::vector<std::string>{c.chosen}) << c.name << run.describe();
    }
}

// On a full last page Down opens an empty line, where Enter adds the record the ENTER routine
// fills; Delete removes the selected record when the routine confirms it.
TEST(FileListEntry, AddAndDeleteThroughTheEnterRoutine) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const ScreenRun run = screenOf(inst, "FLEDIT", kCustomers + R"(DEFINE T TYPE A SIZE 1
DEFINE X TYPE I
LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF " " ENTER ROUTINE(1)
FINDV M FNUM H KEY CUSTKEY VAL "C009" ERR NO_NEW
TRACE WRITE CUSTNAME
NO_NEW:
FINDV M FNUM H KEY CUSTKEY VAL "C001" ERR GONE
TRACE WRITE "C001 kept"
GONE:
TRACE STOP
QUIT
FUNC ROUTINE(X)
T = ETYP()
TRACE WRITE T
IF T = "A"
CUSTNO = "C009"
CUSTNAME = "ZED"
ENDIF
RET (1 = 1)
)", {"key END", "key DOWN", "key ENTER", "key HOME", "key DELETE", "key ESC"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("LIST.LOG"), (std::vector<std::string>{"A", "D", "ZED"})) << run.describe();
}


// Scroll bars on the list's window, as the screen shows them while the list runs (the keys'
// dump steps): the vertical one over the last column while entries lie beyond the page, its
// thumb at the selected entry; the horizontal one on the last row when lines are wider than
// the window. Clicks on their arrows and tracks move and shift the list.
const std::string kWide = kCustomers + "WINDOW AT 1,1 LEN 5 WDT 12\n";

TEST(ListScrollBars, FileListShiftsAndPagesByItsBars) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const ScreenRun run = screenOf(inst, "LISTBARS", kWide + R"(LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF " "
TRACE WRITE CUSTNAME
TRACE STOP
QUIT
)", {"dump", "click 6,5", "dump", "click 2,5", "click 11,5", "dump", "click 12,3", "dump", "key ENTER"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    ASSERT_EQ(run.shots.size(), 4u) << run.describe();
    // The first page: four list lines, the vertical bar's thumb at the top (the first record),
    // the horizontal one at column 1 of 140 (the 40 columns of a line and 100 more).
    EXPECT_EQ(rows(run.shots[0], 1, 5), (std::vector<std::string>{"C001     AL▲", "C002     BO█", "C003     CH░",
                                                                   "C004     DO▼", "◄█░░░░░░░░►"}))
        << run.describe();
    // The track right of the thumb: to the next field's start.
    EXPECT_EQ(rows(run.shots[1], 1, 5), (std::vector<std::string>{"ALICE      ▲", "BOB        █", "CHARLIE    ░",
                                                                   "DORA       ▼", "◄░█░░░░░░░►"}))
        << run.describe();
    // Left of the thumb back to the first field, then the right arrow by one column.
    EXPECT_EQ(rows(run.shots[2], 1, 2), (std::vector<std::string>{"001     ALI▲", "002     BOB█"})) << run.describe();
    // The vertical track below the thumb pages down; the thumb goes to the last record.
    EXPECT_EQ(rows(run.shots[3], 1, 4), (std::vector<std::string>{"004     DOR▲", "005     EVE░", "           █",
                                                                   "           ▼"}))
        << run.describe();
    EXPECT_EQ(inst.logLines("LIST.LOG"), std::vector<std::string>{"EVE"}) << run.describe();
}

// The vertical thumb with the fourth of five records selected: by per cent of the file, or,
// with FOR, only at the top while the page starts the list.
TEST(ListScrollBars, ThumbByPerCentOrTopMiddleEnd) {
    struct Case {
        const char* name;
        const char* options;
        std::vector<std::string> bar;   // column 12 of rows 1 to 4
    };
    const Case cases[] = {
        {"BARPERC", "", {"▲", "░", "█", "▼"}},
        {"BARFOR", " FOR (CUSTNO <> \"\")", {"▲", "█", "░", "▼"}},
    };
    for (const Case& c : cases) {
        Installation inst;
        inst.describe(Installation::exampleFiles());
        const ScreenRun run = screenOf(inst, c.name,
                                       kWide + "LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF \" \"" + c.options + "\nQUIT\n",
                                       {"key DOWN", "key DOWN", "key DOWN", "dump", "key ESC"});
        ASSERT_EQ(run.result.exitCode, 0) << c.name << run.describe();
        ASSERT_EQ(run.shots.size(), 1u) << c.name << run.describe();
        std::vector<std::string> bar;
        for (const std::string& r : rows(run.shots[0], 1, 4)) bar.push_back(r.substr(11));   // after the 11 cells of text
        EXPECT_EQ(bar, c.bar) << c.name << run.describe();
    }
}

// NOSHIFT: no horizontal bar, the last row is a list line and a line's end is never shown;
// all five records fit, so there is no vertical bar either.
TEST(ListScrollBars, NoShiftKeepsTheLinesCut) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const ScreenRun run = screenOf(inst, "LISTNOSH", kWide + R"(LISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF " " NOSHIFT
QUIT
)", {"dump", "click 11,5", "dump", "key ESC"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    ASSERT_EQ(run.shots.size(), 2u) << run.describe();
    const std::vector<std::string> cut = {"C001     ALI", "C002     BOB", "C003     CHA", "C004     DOR", "C005     EVE"};
    EXPECT_EQ(rows(run.shots[0], 1, 5), cut) << run.describe();
    EXPECT_EQ(rows(run.shots[1], 1, 5), cut) << run.describe();
}

// A memory list's bar runs over the active elements: its thumb follows the selected element
// whether keys or the bar move it; the track pages; the bars go with the list.
TEST(ListScrollBars, MemoryListBarFollowsTheSelectedElement) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "LISTMBAR", kFruit + "LISTM NM CNTR C ACTV A\nTRACE WRITE C\nTRACE STOP\nQUIT\n",
                                   {"dump", "key DOWN", "click 20,4", "click 20,4", "dump", "click 20,1", "click 20,1",
                                    "click 20,1", "click 20,3", "dump", "key ENTER"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    ASSERT_EQ(run.shots.size(), 3u) << run.describe();
    // A line's text, then the bar's cell in the window's last column.
    const auto line = [](std::string text, const char* bar) {
        text.resize(19, ' ');
        return text + bar;
    };
    EXPECT_EQ(rows(run.shots[0], 1, 4), (std::vector<std::string>{line("apple", "▲"), line("banana", "█"),
                                                                   line("cherry", "░"), line("date", "▼")}))
        << run.describe();
    // Element 4 of 6 selected: the thumb in the lower half of the track.
    EXPECT_EQ(rows(run.shots[1], 2, 3), (std::vector<std::string>{line("banana", "░"), line("cherry", "█")}))
        << run.describe();
    // Up three times back to the first, then the track below the thumb: the next page.
    EXPECT_EQ(rows(run.shots[2], 1, 4), (std::vector<std::string>{line("date", "▲"), line("elder", "░"),
                                                                   line("fig", "█"), line("", "▼")}))
        << run.describe();
    EXPECT_EQ(inst.logLines("LIST.LOG"), std::vector<std::string>{"6"}) << run.describe();
    // Once the list has ended no bar is left on the window.
    EXPECT_EQ(rows(run, 1, 4), (std::vector<std::string>{"date", "elder", "fig", ""})) << run.describe();
}

}  // namespace
}  // namespace qv::test
