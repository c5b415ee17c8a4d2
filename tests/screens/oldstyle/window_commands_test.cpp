// Screen commands from compiled sources: the screen each program leaves, as text through the
// code page 437 table (and its colours where they matter).
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::test {
namespace {

struct ScreenCase {
    const char* name;
    std::string source;
    std::size_t firstRow, lastRow, cols;
    std::vector<std::string> expected;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenCommands : public ::testing::TestWithParam<ScreenCase> {
protected:
    // One installation for the table: each program has a name and a screen of its own.
    static void SetUpTestSuite() { inst_ = new Installation(); }
    static void TearDownTestSuite() {
        delete inst_;
        inst_ = nullptr;
    }
    static Installation* inst_;
};
Installation* ScreenCommands::inst_ = nullptr;

TEST_P(ScreenCommands, LeaveTheExpectedScreen) {
    const ScreenCase& c = GetParam();
    const ScreenRun run = screenOf(*inst_, c.name, c.source);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    ASSERT_EQ(run.text.size(), 30u) << run.describe();
    EXPECT_EQ(rows(run, c.firstRow, c.lastRow, c.cols), c.expected) << run.describe();
}

// Three lines of text on the window that is active when it is mounted.
const std::string kLetters = "MOUNT ABC TYPE S\n";
const std::string kLettersFormat = "\\S ABC\n-\nABCDE\nFGHIJ\nKLMNO\n\\\\\n";

std::string withLetters(const std::string& before, const std::string& after) {
    return before + kLetters + after + "QUIT\n" + kLettersFormat;
}

const std::string kLine77(77, ' ');

INSTANTIATE_TEST_SUITE_P(Windows, ScreenCommands, ::testing::Values(
    ScreenCase{"BOXES", R"(WINDOW AT 2,2 LEN 4 WDT 10 BOX "S"
WINDOW AT 14,2 LEN 4 WDT 10 BOX "D" TTL "Hi" TTLW "C"
WINDOW AT 26,2 LEN 4 WDT 10 BOX "C" TTL "Left" TTLW "L"
WINDOW AT 38,2 LEN 4 WDT 10 TTL "Right" TTLW "R"
QUIT
)", 1, 6, 48, {
        "",
        " ┌────────┐  ╔══Hi ═══╗  ┌Left ───╖       Right",
        " │        │  ║        ║  │        ║",
        " │        │  ║        ║  │        ║",
        " └────────┘  ╚════════╝  ╘════════╝",
        ""}},
    // A shadowed window as big as the screen loses a row and a column to its bevel.
    ScreenCase{"SHADOW", "WINDOW AT 1,1 LEN 30 WDT 80 BOX \"S\" SHD \"R\"\nQUIT\n", 28, 30, 80, {
        "│" + kLine77 + "│",
        "└" + [] { std::string s; for (int i = 0; i < 77; ++i) s += "─"; return s; }() + "┘",
        ""}},
    ScreenCase{"MOUNTED", withLetters("WINDOW AT 1,1 LEN 5 WDT 9 BOX \"S\"\n", ""), 1, 5, 20, {
        "┌───────┐", "│ABCDE  │", "│FGHIJ  │", "│KLMNO  │", "└───────┘"}},
    // CLRSCR blanks the content and leaves the box.
    ScreenCase{"CLRSCR", withLetters("WINDOW AT 1,1 LEN 5 WDT 9 BOX \"S\"\n", "CLRSCR\n"), 1, 5, 20, {
        "┌───────┐", "│       │", "│       │", "│       │", "└───────┘"}},
    // SAVES, two windows, REDSP: both go and the window before is active again.
    ScreenCase{"REDSPMARK", R"(DEFINE CH TYPE A SIZE 1
WINDOW AT 1,1 LEN 3 WDT 5 BOX "S"
SAVES
WINDOW AT 10,1 LEN 3 WDT 5 BOX "S"
WINDOW AT 20,1 LEN 3 WDT 5 BOX "D"
REDSP
CH = "X"
SCRCHR AT 2,2 SET DISP CH
QUIT
)", 1, 3, 30, {"┌───┐", "│ X │", "└───┘"}},
    ScreenCase{"REDSPCOUNT", R"(DEFINE CNT TYPE R
WINDOW AT 1,1 LEN 3 WDT 5 BOX "S"
SAVES CNT
WINDOW AT 10,1 LEN 3 WDT 5 BOX "S"
WINDOW AT 20,1 LEN 3 WDT 5 BOX "D"
REDSP CNT
QUIT
)", 1, 3, 30, {"┌───┐", "│   │", "└───┘"}},
    // With SCO the window stays on the screen but output goes past it.
    ScreenCase{"REDSPSCO", R"(DEFINE CH TYPE A SIZE 1
DEFINE CNT TYPE R
SAVES CNT
WINDOW AT 10,1 LEN 3 WDT 5 BOX "S"
REDSP CNT SCO
CH = "X"
SCRCHR AT 2,2 SET DISP CH
QUIT
)", 1, 3, 30, {"         ┌───┐", " X       │   │", "         └───┘"}},
    ScreenCase{"RSCR", R"(WINDOW AT 1,1 LEN 3 WDT 5 BOX "S"
WINDOW AT 10,1 LEN 3 WDT 5 BOX "S"
RSCR
QUIT
)", 1, 3, 30, {"", "", ""}},
    ScreenCase{"SCROLLUP", withLetters("", "SCROLL AT 2,1 LEN 3 WDT 3 NUM 1 UP\n"), 1, 3, 10, {"AGHIE", "FLMNJ", "K   O"}},
    ScreenCase{"SCROLLDN", withLetters("", "SCROLL AT 2,1 LEN 3 WDT 3 NUM 1 DN\n"), 1, 3, 10, {"A   E", "FBCDJ", "KGHIO"}},
    ScreenCase{"SCROLLLEFT", withLetters("", "SCROLL AT 2,1 LEN 3 WDT 3 NUM 1 LEFT\n"), 1, 3, 10, {"ACD E", "FHI J", "KMN O"}},
    ScreenCase{"SCROLLRIGHT", withLetters("", "SCROLL AT 2,1 LEN 3 WDT 3 NUM 2 RIGHT\n"), 1, 3, 10, {"A  BE", "F  GJ", "K  LO"}},
    ScreenCase{"SCROLLALL", withLetters("", "SCROLL AT 2,2 LEN 9 WDT 9 NUM 0\n"), 1, 3, 10, {"ABCDE", "F", "K"}},
    ScreenCase{"SCROLLFAR", withLetters("", "SCROLL AT 2,1 LEN 3 WDT 3 NUM 3 UP\nSCROLL AT 90,1 LEN 3 WDT 3 NUM 1 UP\n"), 1, 3, 10, {"A   E", "F   J", "K   O"}},
    ScreenCase{"CLRLNE", withLetters("", "CLRLNE AT 2,2 NCHR 2\nCLRLNE AT 3,1 NCHR 0\nCLRLNE AT 1,40 NCHR 3\n"), 1, 3, 10, {"AB", "F  IJ", "KLMNO"}},
    // SCRCHR counts the rows from the window's first line, its box included.
    ScreenCase{"SCRCHR", R"(DEFINE CH TYPE A SIZE 1
WINDOW AT 1,1 LEN 4 WDT 6 BOX "S"
CH = "#"
SCRCHR AT 1,1 SET DISP CH
CH = "Y"
SCRCHR AT 3,3 SET DISP CH
SCRCHR AT 200,1 SET DISP CH
QUIT
)", 1, 4, 10, {"#────┐", "│    │", "│  Y │", "└────┘"}},
    ScreenCase{"DISPF", R"(DEFINE NAMES TYPE A SIZE 6 ARRAY 3
NAMES[1] = "ALPHA1"
NAMES[2] = "BE"
NAMES[3] = "GAMMA3"
DISPF NAMES[1] OFST 2 WDT 4 NUM 3 AT 3,2
QUIT
)", 1, 4, 10, {"", "  LPHA", "  E", "  AMMA"}},
    // WINDEF builds the window hidden; WINACT with the handle kept in the field shows it.
    ScreenCase{"WINDEF", R"(DEFINE H TYPE A SIZE 8
WINDEF AT 5,1 LEN 3 WDT 5 BOX "S" SAVEF H
QUIT
)", 1, 3, 12, {"", "", ""}},
    ScreenCase{"WINACT", R"(DEFINE H TYPE A SIZE 8
DEFINE CH TYPE A SIZE 1
WINDEF AT 5,1 LEN 3 WDT 5 BOX "S" SAVEF H
WINACT H
CH = "A"
SCRCHR AT 2,2 SET DISP CH
QUIT
)", 1, 3, 12, {"    ┌───┐", "    │ A │", "    └───┘"}},
    // PMSG writes at the print position of the active window and ends the line unless NOCR.
    ScreenCase{"PMSG", R"(DEFINE N TYPE N SIZE 6 DEC 2
N = 3.5
? "Hello" AT 3,2
PMSG "A", "B" NOCR
PMSG "C", N
WINDOW AT 20,1 LEN 4 WDT 10 BOX "S"
? "Hi" AT 2,1
QUIT
)", 1, 4, 40, {"                   ┌────────┐", "  Hello            │ Hi     │", "ABC  3.50          │        │",
                "                   └────────┘"}},
    // With FORCE ON positions are screen cells, whichever window holds them.
    ScreenCase{"FORCE", R"(WINDOW AT 1,1 LEN 4 WDT 10 BOX "S"
FORCE ON
? "X" AT 5,3 NOCR
? "Y" AT 15,3 NOCR
FORCE OFF
? "Z" AT 1,1 NOCR
QUIT
)", 1, 4, 20, {"┌────────┐", "│Z       │", "│   X    │    Y", "└────────┘"}},
    // FORMAT's picture bits shape what a number field shows; RECV formats into a text.
    ScreenCase{"FORMAT", R"(DEFINE N TYPE N SIZE 10 DEC 2
DEFINE T TYPE A SIZE 14
N = 1234.5
FORMAT N NOFD NEG P
? "[", N, "]" AT 1,1
N = -1234.5
? "[", N, "]" AT 1,2
FORMAT N NOFD NOZERO NEG P
N = 0
? "[", N, "]" AT 1,3
FORMAT N OFF
N = -1234.5
? "[", N, "]" AT 1,4
N = 9999999.5
FORMAT N RECV T
? "[", T, "]" AT 1,5
N = -12.5
FORMAT N NEG C RECV T
? "[", T, "]" AT 1,6
FORMAT N NEG T NOCMA RECV T
? "[", T, "]" AT 1,7
QUIT
)", 1, 7, 20, {"[ 1,234.50 ]", "[(1,234.50)]", "[          ]", "[  -1234.50]", "[9999999.50    ]",
                "[  $12.50CR    ]", "[   $12.50-    ]"}}
), [](const auto& info) { return std::string(info.param.name); });

// PBOX on the screen draws through cell centres of the active window; CLR wipes them.
TEST(ScreenBoxes, PboxDrawsBetweenCellCentresAndClrWipes) {
    Installation inst;
    const ScreenRun drawn = screenOf(inst, "PBOX", R"(PBOX S AT 2,2 LEN 3 WDT 5 COLOR 255
PBOX S AT 1,6 LEN 1 WDT 10 LINE 2 COLOR 255
WINDOW AT 11,11 LEN 5 WDT 20 BOX "S"
PBOX D AT 2,2 LEN 1 WDT 3 COLOR 65280
QUIT
)");
    ASSERT_EQ(drawn.result.exitCode, 0) << drawn.describe();
    EXPECT_EQ(drawn.drawn, (std::vector<std::string>{"1,1: 12,25-44,59 pen 1 colour 000000FF",
                                                     "1,1: 4,93-76,93 pen 3 colour 000000FF",
                                                     "11,11: 12,25-28,25 pen 2 colour 0000FF00"}))
        << drawn.describe();
    const ScreenRun wiped = screenOf(inst, "PBOXCLR", "PBOX S AT 2,2 LEN 3 WDT 5\nPBOX S CLR\nQUIT\n");
    ASSERT_EQ(wiped.result.exitCode, 0) << wiped.describe();
    EXPECT_TRUE(wiped.drawn.empty()) << wiped.describe();
}

TEST(ScreenCommandLimits, WindowsBeyondTheLimitsAreRefusedWithAWarning) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "LIMITS", R"(DEFINE I TYPE R
DEFINE CH TYPE A SIZE 1
WINDOW AT 1,1 LEN 51 WDT 10 BOX "S"
FOR(I;1;205;1)
  WINDOW AT 1,2 LEN 2 WDT 3
NEXT
CH = "L"
SCRCHR AT 1,1 SET DISP CH
QUIT
)");
    ASSERT_EQ(run.result.exitCode, 3) << run.describe();  // the warnings it shows are part of the test
    EXPECT_NE(run.result.err.find("A window can have no more than 50 lines.  The window was not opened."), std::string::npos)
        << run.describe();
    EXPECT_NE(run.result.err.find("No more than 200 windows can be open in one program."), std::string::npos)
        << run.describe();
    // The 51-line window never opened; the last window that did is where output goes.
    EXPECT_EQ(rows(run, 1, 2, 5), (std::vector<std::string>{"", "L"}));
}

TEST(ScreenCommandHandles, WinactRefusesZeroUnknownAndFreedHandles) {
    struct Case {
        const char* name;
        std::string source;
    };
    const Case cases[] = {
        {"ZERO", "DEFINE H TYPE A SIZE 8\nWINACT H\nTRACE START \"AFTER.LOG\"\nQUIT\n"},
        {"NUMBER", "DEFINE H TYPE A SIZE 8\nDEFINE R TYPE R\nR = 123456\nH = \"ZZZZ\"\nWINACT H\nTRACE START \"AFTER.LOG\"\nQUIT\n"},
        {"FREED", "DEFINE H TYPE A SIZE 8\nSAVES\nWINDEF AT 5,1 LEN 3 WDT 5 SAVEF H\nREDSP\nWINACT H\nTRACE START \"AFTER.LOG\"\nQUIT\n"},
    };
    for (const auto& c : cases) {
        Installation inst;
        const ScreenRun run = screenOf(inst, c.name, c.source);
        EXPECT_NE(run.result.exitCode, 0) << c.name << run.describe();
        EXPECT_FALSE(std::filesystem::exists(inst.path("AFTER.LOG"))) << c.name << ": the program went on";
        EXPECT_NE(run.result.err.find("No window has been defined."), std::string::npos) << c.name << run.describe();
    }
}

TEST(ScreenCommandHandles, WindefNeedsAFieldOfFiveBytes) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "SMALL", "DEFINE H TYPE R\nWINDEF AT 5,1 LEN 3 WDT 5 SAVEF H\nQUIT\n");
    EXPECT_NE(run.result.exitCode, 0) << run.describe();
    EXPECT_NE(run.result.err.find("The field is too small to receive the value"), std::string::npos) << run.describe();
}

TEST(ScreenCommandColours, RowColorColoursWholeLinesAndScrchrReadsTheWindowColours) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "COLOURS", R"(DEFINE C TYPE A SIZE 1
DEFINE B, T TYPE R
WINDOW AT 1,1 LEN 6 WDT 6 BOX "S" WCOLOR 255 WTXT_COLOR 65280 USE_COLORS
ROW_COLOR FROM 2 THRU 3 COLOR 16711680
ROW_COLOR FROM 9 COLOR 1
SCRCHR AT 1,1 GET DISP C ATRB B TEXT_COLOR T
TRACE START "COLOURS.LOG"
TRACE WRITE C
TRACE WRITE B
TRACE WRITE T
TRACE STOP
QUIT
)");
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    ASSERT_GE(run.colours.size(), 4u);
    EXPECT_EQ(run.colours[0].substr(0, 22), "1-6=000000FF/0000FF00 ");
    EXPECT_EQ(run.colours[1].substr(0, 22), "1-6=00FF0000/0000FF00 ");
    EXPECT_EQ(run.colours[2].substr(0, 22), "1-6=00FF0000/0000FF00 ");
    EXPECT_EQ(run.colours[3].substr(0, 22), "1-6=000000FF/0000FF00 ");
    EXPECT_EQ(inst.logLines("COLOURS.LOG"), (std::vector<std::string>{"\xDA", "255", "65280"}));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// MAX_ROWS and MAX_COLS measure the base window in cells, WHICH_SIZE reads the text font size
// of the settings, WINDOW_PTR gives the active window's handle (the one WINACT takes).
TEST(ScreenSizeFunctions, AnswerFromTheBaseWindowTheSettingsAndTheActiveWindow) {
    Installation inst({"[QV5WIN]", "Font Size Text=16"});
    const ScreenRun run = screenOf(inst, "SIZES", R"(DEFINE N TYPE I
DEFINE R1 TYPE R
DEFINE R2 TYPE R
DEFINE R3 TYPE R
DEFINE H TYPE A SIZE 8
DEFINE T TYPE A SIZE 40
TRACE START "SIZES.LOG"
N = MAX_ROWS()
T = "rows " + N
TRACE WRITE T
N = MAX_COLS()
T = "cols " + N
TRACE WRITE T
N = WHICH_SIZE()
T = "size " + N
TRACE WRITE T
WINDOW AT 2,2 LEN 4 WDT 10
R1 = WINDOW_PTR()
WINDEF AT 20,2 LEN 4 WDT 10 SAVEF H
WINACT H
R2 = WINDOW_PTR()
IF R1 <> 0 .AND. R2 <> 0 .AND. R1 <> R2
  TRACE WRITE "windows differ"
ENDIF
WINACT H
R3 = WINDOW_PTR()
IF R3 = R2
  TRACE WRITE "same window"
ENDIF
TRACE STOP
QUIT
)");
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("SIZES.LOG"),
              (std::vector<std::string>{"rows    30", "cols    80", "size     2", "windows differ", "same window"}))
        << run.describe();
}

}  // namespace
}  // namespace qv::test
