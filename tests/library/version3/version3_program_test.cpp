// The version-3 commands as compiled programs run them in qv7runtime.
#include "platform/ipc/shared_memory.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qv::core {
namespace {

namespace fs = std::filesystem;

// The memory size goes into the INI as text. 1 gives each extra memory area 1024 bytes, the size
// the tests open areas with, and 0 leaves the program with no areas at all.
std::string iniFor(const std::string& program, int memKb) {
    return "[Setup]\nDataDictPath=DICT\nDfltRunPrg=" + program + "\nMainMenu=N\n[QEL50]\nExtra Mem Area Size=" +
           std::to_string(memKb) + "\n";
}

class Version3Program : public ::testing::Test {
protected:
    // Compiles the sources into a fresh application and runs `program` in it.
    test::ProcessRun run(const std::map<std::string, std::string>& sources, const std::string& program, int memKb = 1) {
        // An EXPECT is used because gtest's ASSERT macros need a void function. A failed compile
        // is therefore reported with its error text and the run still follows.
        std::string error;
        EXPECT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, iniFor(program, memKb), sources, QVCOMPILE_EXE, error)) << error;
        return runAgain(program, memKb);
    }
    // Rewrites the INI and starts the runtime without compiling, so a second program of an
    // application that run() built can be started with the data directory and its shared areas as
    // the first one left them.
    test::ProcessRun runAgain(const std::string& program, int memKb = 1) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the runtime starts and reads it.
        std::ofstream(app / "QELPRO7.INI", std::ios::binary) << iniFor(program, memKb);
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path());
    }
    test::TempDir tmp;
    // Initialised from tmp, so it must stay declared after it: members are initialised in
    // declaration order.
    fs::path app = tmp.path() / "app";
};

TEST_F(Version3Program, RecordFilesAreCopiedByteForByte) {
    // The data files are written before run() builds the application, so the directory has to
    // exist already.
    fs::create_directories(app);
    // 7 + 6 + 7 = 20 bytes, which is not a multiple of the record size 12. An output padded to
    // whole records would fail the comparison below.
    const std::string text = "alpha\r\nbeta\r\ngamma\r\n";
    std::ofstream(app / "IN.TXT", std::ios::binary) << text;
    std::ofstream(app / "OUT.TXT", std::ios::binary) << "";
    std::ofstream(app / "TMP.TXT", std::ios::binary) << "scratch\r\n";
    std::ofstream(tmp.path() / "OUTSIDE.TXT", std::ios::binary) << "keep\r\n";
    // The loop selects SSPCF 1 to read and SSPCF 2 to write on each pass, and RDREC jumps to DONE
    // when the input is used up. The two CLSO Y cases come first, under SSPCF 3, so the copy also
    // shows that the refused open left the other two files usable.
    const auto r = run({{"COPY.SRC", R"(DEFINE REC1, REC2 TYPE A SIZE 12
TRACE START "V3.LOG"
OPNO "IN.TXT" TYPE X SIZE 12 BUFF REC1
SSPCF 2
OPNO "OUT.TXT" TYPE X SIZE 12 BUFF REC2
SSPCF 3
OPNO "TMP.TXT" TYPE X SIZE 12 BUFF REC2
CLSO Y
OPNO "../OUTSIDE.TXT" TYPE X SIZE 12 BUFF REC2
CLSO Y
NEXT_REC:
SSPCF 1
RDREC DONE
REC2 = REC1
SSPCF 2
WTREC
GOTO NEXT_REC
DONE:
SSPCF 1
CLSO
SSPCF 2
CLSO
SSPCF 4
TRACE WRITE "copied"
TRACE STOP
QUIT
)"}},
                       "COPY.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    EXPECT_EQ(test::traceLines(app / "V3.LOG"), std::vector<std::string>{"copied"});
    EXPECT_EQ(test::readFile(app / "OUT.TXT"), text);
    EXPECT_EQ(test::readFile(app / "IN.TXT"), text);
    EXPECT_FALSE(fs::exists(app / "TMP.TXT")) << "CLSO Y deletes the file";
    // A name outside the data directory is refused, and the file there is left alone.
    EXPECT_EQ(test::readFile(tmp.path() / "OUTSIDE.TXT"), "keep\r\n");
    // The warning has to name the refused file, not just raise the exit status.
    EXPECT_NE(r.err.find("OUTSIDE"), std::string::npos) << r.err;
}

// Each area holds 1024 bytes. In area 1 the keys arrive as DDDD, BBBB, CCCC and must lie sorted
// and packed, so twelve bytes from position 1 read BBBBCCCCDDDD. In area 2 two 400-byte keys take
// 800 bytes and a third would need 1200, so "A" is refused: position 1 still holds M, and Z starts
// at 401.
TEST_F(Version3Program, MemoryAreaCommands) {
    const auto r = run({{"MEM.SRC", R"(DEFINE KEY TYPE A SIZE 4
DEFINE BIG TYPE A SIZE 400
DEFINE OUT TYPE A SIZE 12
DEFINE OUT5 TYPE A SIZE 5
DEFINE SRC8 TYPE A SIZE 8
DEFINE SRC3 TYPE A SIZE 3
TRACE START "MEM.LOG"
SORT3 1 FLD KEY SIZE 4
KEY = "DDDD"
SORT3 1 DO 1
KEY = "BBBB"
SORT3 1 DO 1
KEY = "CCCC"
SORT3 1 DO 1
EQU_MID OUT MEM_AREA 1 START 1 NCHR 12
TRACE WRITE OUT
SORT3 2 FLD BIG SIZE 400
BIG = "Z"
SORT3 2 DO 1
BIG = "M"
SORT3 2 DO 1
BIG = "A"
SORT3 2 DO 1
EQU_MID OUT5 MEM_AREA 2 START 1 NCHR 1
TRACE WRITE OUT5
EQU_MID OUT5 MEM_AREA 2 START 401 NCHR 1
TRACE WRITE OUT5
FILLMEM 3 START 1 NCHR 1024 CHR "."
FILLMEM 3 START 1020 NCHR 5 CHR "Q"
FILLMEM 3 START 1021 NCHR 5 CHR "X"
FILLMEM 3 START -1 NCHR 2 CHR "X"
EQU_MID OUT MEM_AREA 3 START 1017 NCHR 8
TRACE WRITE OUT
SRC8 = "ABCDEFGH"
SRC3 = "ABC"
EQU_MID OUT5 FLD SRC8 START 2 NCHR 50
TRACE WRITE OUT5
EQU_MID OUT5 FLD SRC3 START 9 NCHR 2
TRACE WRITE OUT5
TRACE STOP
QUIT
)"}},
                       "MEM.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    // Positions count from 1. The Q fill covers 1020 to 1024 and just fits, while the same length
    // from 1021 would end at 1025 and is refused whole. Reading 1017 to 1024 thus gives three dots
    // and five Qs. The 50 characters asked of SRC8 are cut to the five OUT5 can hold, and a start
    // of 9 in a three-byte field leaves OUT5 as it was.
    const std::vector<std::string> expected = {"BBBBCCCCDDDD", "M", "Z", "...QQQQQ", "BCDEF", "BCDEF"};
    EXPECT_EQ(test::traceLines(app / "MEM.LOG"), expected) << r.err;
    // The third 400-byte key and the fills that reach outside were refused with warnings.
    std::size_t warnings = 0;
    // Restarting one character past each hit counts every occurrence of the repeated message.
    for (auto at = r.err.find("The value exceeds the size of the extra memory area."); at != std::string::npos;
         at = r.err.find("The value exceeds the size of the extra memory area.", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 4u) << r.err;
}

TEST_F(Version3Program, SortWithoutItsSetUpWritesNothing) {
    fs::create_directories(app);
    // The test holds the area open itself, so the segment outlives the runtime and can be
    // inspected afterwards. Name and size must match what the program opens: an existing segment
    // refuses another size.
    auto held = platform::SharedMemory::open(app.string() + "/QV7RT_EMA1", 1024);
    ASSERT_TRUE(held) << held.error();
    const auto r = run({{"NOSET.SRC", R"(DEFINE KEY TYPE A SIZE 4
TRACE START "NOSET.LOG"
KEY = "KKKK"
TRACE WRITE "before"
SORT3 1 DO 1
TRACE STOP
QUIT
)"}},
                       "NOSET.RUN");
    const auto lines = test::traceLines(app / "NOSET.LOG");
    // Stops the test here when the log is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.front(), "before");
    EXPECT_NE(r.err.find("The extra memory area is not valid"), std::string::npos) << r.err;
    const std::uint8_t* d = (*held)->data();
    // A new segment starts as zeros, so one nonzero byte would prove that SORT3 wrote despite the
    // missing set-up.
    EXPECT_TRUE(std::all_of(d, d + 1024, [](std::uint8_t b) { return b == 0; })) << "nothing written into the area";
}

TEST_F(Version3Program, WindowCountsGoThroughSharedAreasToAnotherProcess) {
    // This test holds area 2 open, so it outlives each run and both runs see one area.
    fs::create_directories(app);
    const std::string base = app.string() + "/";
    auto held = platform::SharedMemory::open(base + "QV7RT_EMA2", 1024);
    ASSERT_TRUE(held) << held.error();
    // FILLMEM puts X in bytes 1 to 8, then SAVES3 22 stores its count over the first four. Bytes 5
    // to 8 keep their X, which is what READER picks up with START 5.
    const auto first = run({{"WRITER.SRC", R"(SAVES3 5
FILLMEM 2 START 1 NCHR 8 CHR "X"
SAVES3 22
QUIT
)"},
                            {"READER.SRC", R"(DEFINE OUT TYPE A SIZE 4
TRACE START "READ.LOG"
EQU_MID OUT MEM_AREA 2 START 5 NCHR 4
TRACE WRITE OUT
REDSP3 22
SAVES3 30
TRACE WRITE "not reached"
TRACE STOP
QUIT
)"}},
                           "WRITER.RUN");
    EXPECT_EQ(first.status, 0) << first.err;
    const std::uint8_t* d = (*held)->data();
    EXPECT_EQ(d[0], 2) << "the window count (the base window only: the next free entry, 2)";
    // The OR is zero only if all three bytes are, so together with d[0] the count reads as a
    // four-byte little-endian 2.
    EXPECT_EQ(d[1] | d[2] | d[3], 0);
    EXPECT_EQ(d[4], 'X');
    const auto second = runAgain("READER.RUN");
    // The single line also shows that the program ended at SAVES3 30, because "not reached" is
    // missing.
    EXPECT_EQ(test::traceLines(app / "READ.LOG"), std::vector<std::string>{"XXXX"});
    EXPECT_NE(second.err.find("The extra memory area is not valid"), std::string::npos) << "SAVES3 30 is the fatal error: " << second.err;
    EXPECT_EQ((*held)->shareCount(), 1u) << "both runs closed their areas";
}

// With no areas the first access ends the program: "before" is logged and "after" is not.
TEST_F(Version3Program, NoAreasWithSizeZero) {
    const auto r = run({{"NOMEM.SRC", R"(DEFINE OUT TYPE A SIZE 4
TRACE START "NOMEM.LOG"
TRACE WRITE "before"
EQU_MID OUT MEM_AREA 1 START 1 NCHR 2
TRACE WRITE "after"
TRACE STOP
QUIT
)"}},
                       "NOMEM.RUN", 0);
    EXPECT_EQ(test::traceLines(app / "NOMEM.LOG"), std::vector<std::string>{"before"});
    EXPECT_NE(r.err.find("No memory area is allocated."), std::string::npos) << r.err;
}

// A RUN of a missing program warns and goes on with the next statement, hence "still first". The
// second RUN hands over to SECOND, which opens its own log, so FIRST stops its trace beforehand.
TEST_F(Version3Program, RunReplacesTheFirstProgram) {
    const auto r = run({{"FIRST.SRC", R"(TRACE START "FIRST.LOG"
TRACE WRITE "first"
RUN "NOSUCH"
TRACE WRITE "still first"
TRACE STOP
RUN "SECOND"
QUIT
)"},
                        {"SECOND.SRC", R"(TRACE START "SECOND.LOG"
TRACE WRITE "second"
TRACE STOP
QUIT
)"}},
                       "FIRST.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    EXPECT_EQ(test::traceLines(app / "FIRST.LOG"), (std::vector<std::string>{"first", "still first"}));
    EXPECT_EQ(test::traceLines(app / "SECOND.LOG"), std::vector<std::string>{"second"});
    // The message is checked in two pieces, which leaves the program name between them open.
    EXPECT_NE(r.err.find("The program: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("does not exist and cannot be run"), std::string::npos) << r.err;
}

// The same command gives a name or a number depending on the type of its target. 12/16/2026 is a
// Wednesday, day 4 when Sunday is 1. Numbers go through OUT and lose their leading blanks, so the
// log holds plain "4" and "12".
TEST_F(Version3Program, DayAndMonthAssignments) {
    const auto r = run({{"DAYS.SRC", R"(DEFINE D TYPE D SIZE 10
DEFINE NAME TYPE A SIZE 12
DEFINE NUM TYPE R
DEFINE OUT TYPE A SIZE 12
TRACE START "DAYS.LOG"
D = "12/16/2026"
EQU_DAY NAME FLD D
TRACE WRITE NAME
EQU_DAY NUM FLD D
OUT = NUM
TRIM OUT LEAD
TRACE WRITE OUT
EQU_XMT NAME FLD D
TRACE WRITE NAME
EQU_XMT NUM FLD D
OUT = NUM
TRIM OUT LEAD
TRACE WRITE OUT
TRACE STOP
QUIT
)"}},
                       "DAYS.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app / "DAYS.LOG"), (std::vector<std::string>{"Wednesday", "4", "December", "12"}));
}

}  // namespace
}  // namespace qv::core
