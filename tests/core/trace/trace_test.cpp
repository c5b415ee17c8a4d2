/*
 * Exercises the program trace and the two connection logs through real files in a temporary
 * directory, with a recording host that collects message boxes instead of showing them. The trace
 * is driven both directly and through the command letters S, W and X for start, write and stop.
 * Started traces also receive error messages, so some tests raise warnings and look for them in
 * the file. The logs are shared by the whole process, and the fixture has to shut them down after
 * each test.
 */
#include "core/errors/error_report.h"
#include "core/trace/file_logger.h"
#include "core/trace/trace_commands.h"
#include "core/trace/trace_log.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

// Members are destroyed in reverse order, so installHost is gone before the host it refers to.
class Trace : public ::testing::Test {
protected:
    test::RecordingHost host;
    platform::ScopedHost installHost{host};
    test::TempDir dir;

    std::string path(const char* name) { return (dir.path() / name).string(); }
    std::string read(const char* name) { return dir.read(name); }
    // Runs before the members are destroyed, so the logs let go of their files while the directory
    // still exists, and no running log leaks into the next test.
    void TearDown() override {
        traceLog().stop();
        emailLog().deactivate();
        ftpLog().deactivate();
    }
};

// An empty command or operand still leaves its surrounding blanks, which gives two blanks at the
// start of the second line and one at its end. The file is read while the trace is on, so lines
// have to reach it without waiting for a stop.
TEST_F(Trace, CommandAndErrorLinesEndInCrLf) {
    ASSERT_TRUE(traceLog().start(path("T.TXT")));
    traceLog().writeCommand("FIND", 42, "CUST.SRC");
    traceLog().writeCommand("", 7, "");
    traceLog().writeErrorLine("Record not found");
    traceLog().writeTooManyPops();
    traceLog().writeLine("free text");
    EXPECT_EQ(read("T.TXT"),
              " FIND PrgLineNum: 42 CUST.SRC\r\n"
              "  PrgLineNum: 7 \r\n"
              " *** ERROR *** Record not found\r\n"
              "Too Many Pops\r\n"
              "free text\r\n");
}

// A second start needs no stop in between: it leaves the first file complete and moves on. The
// trailing blanks must be dropped from the name, or TWO.TXT would not be found below.
TEST_F(Trace, StartTwiceContinuesInTheSecondFile) {
    r_trace('S', path("ONE.TXT"));
    r_trace('W', "first");
    r_trace('S', path("TWO.TXT") + "   ");  // padded field operand
    r_trace('W', "second");
    r_trace('X', "");
    EXPECT_EQ(read("ONE.TXT"), "first\r\n");
    EXPECT_EQ(read("TWO.TXT"), "second\r\n");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Trace, StartTruncatesAnExistingFile) {
    dir.write("T.TXT", "old contents\r\n");
    r_trace('S', path("T.TXT"));
    r_trace('W', "new");
    EXPECT_EQ(read("T.TXT"), "new\r\n");
}

TEST_F(Trace, WriteAndStopWhileOffDoNothing) {
    r_trace('W', "lost");
    r_trace('X', "");
    traceLog().writeCommand("FIND", 1, "");
    EXPECT_FALSE(traceLog().on());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The first start succeeds, so this shows that a failed start also ends a trace already running.
TEST_F(Trace, StartFailureWarnsAndLeavesTheTraceOff) {
    r_trace('S', path("T.TXT"));
    std::string bad = path("NO_SUCH_DIR") + "/T.TXT";
    r_trace('S', bad);
    EXPECT_FALSE(traceLog().on());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to open file: " + bad);
    EXPECT_EQ(host.boxes[0].caption, "Warning Error");
}

// The mapper turns the program's file name into a host path, and an empty result means there is
// none. The warning shows the name the program used, which is the one its user knows.
TEST_F(Trace, HostPathMapperIsUsedButTheMessageNamesTheProgramsFile) {
    auto mapper = [&](std::string_view name) {
        return name == "C:\\LOGS\\T.TXT" ? path("t.txt") : std::string();
    };
    r_trace('S', "C:\\LOGS\\T.TXT", mapper);
    r_trace('W', "mapped");
    EXPECT_EQ(read("t.txt"), "mapped\r\n");
    r_trace('S', "C:\\NOWHERE\\T.TXT", mapper);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to open file: C:\\NOWHERE\\T.TXT");
}

// A warning raised while tracing lands right after the line of the command that raised it.
TEST_F(Trace, ErrorMessageFollowsItsCommandLine) {
    // Knows message 62 only; the warning code replaces @x with the text passed to it, here CUST.
    struct Table final : MessageTable {
        std::optional<std::string> text(std::uint16_t n) const override {
            if (n == 62) return std::string("File @x not open");
            return std::nullopt;
        }
    } table;
    // Declared after the table so that it is removed first and no dangling pointer stays
    // installed.
    ScopedMessageTable installTable(&table);
    r_trace('S', path("T.TXT"));
    traceLog().writeCommand("SAVE", 10, "");
    DoWarnErrMsg(0, 62, "CUST", 0);
    traceLog().writeCommand("NEXT", 11, "");
    EXPECT_EQ(read("T.TXT"),
              " SAVE PrgLineNum: 10 \r\n"
              " *** ERROR *** File CUST not open\r\n"
              " NEXT PrgLineNum: 11 \r\n");
}

// Starting a log registers it as the receiver of error messages, so its destructor has to withdraw
// it.
TEST_F(Trace, DestroyedTraceLogNoLongerReceivesErrors) {
    {
        TraceLog local;
        ASSERT_TRUE(local.start(path("L.TXT")));
        EXPECT_EQ(errorTraceSink(), &local);
    }
    EXPECT_EQ(errorTraceSink(), nullptr);
    DoWarnErrDirect("after");  // must not touch the destroyed log
    EXPECT_EQ(read("L.TXT"), "");
}

TEST_F(Trace, ConnectionLogsStartAndStop) {
    struct Case {
        // A call through this pointer has to pass the path mapper explicitly; the empty one leaves
        // names as they are.
        void (*command)(char, std::string_view, const HostPathOf&);
        FileLogger& log;
        const char* failure;
    };
    const Case cases[] = {
        {r_EmailTrace, emailLog(), "Unable to create E-mail log file: "},
        {r_FtpTrace, ftpLog(), "Unable to create FTP log file: "},
    };
    for (const auto& c : cases) {
        // Drops the box left by the previous row, so the count below belongs to this one.
        host.boxes.clear();
        c.command('S', path("CONN.LOG"), {});
        EXPECT_TRUE(c.log.active());
        EXPECT_EQ(c.log.fileName(), path("CONN.LOG"));
        c.log.log("220 ready");
        c.command('W', "ignored", {});  // WRITE belongs to TRACE alone
        c.command('X', "", {});
        EXPECT_FALSE(c.log.active());
        // Must be discarded; the file contents checked after the loop would show it.
        c.log.log("after stop");

        std::string bad = path("NO_SUCH_DIR") + "/C.LOG";
        c.command('S', bad, {});
        EXPECT_FALSE(c.log.active());
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, c.failure + bad);
    }
    // Both logs appended to the same file in turn.
    EXPECT_EQ(read("CONN.LOG"), "220 ready\r\n220 ready\r\n");
}

}  // namespace
}  // namespace qv::core
