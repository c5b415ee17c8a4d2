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

}  // namespace
}  // namespace qv::test
