// The developer compiler's own messages, through qvcompile: each source of the table either
// shows its message with the offending text, or compiles without it.
#include "tests/apps/runtime/installation.h"

#include "language/compiler/rt_compile_messages.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::string sourceLines(const std::vector<std::string>& body) {
    std::string out;
    for (const auto& l : body) out += l + "\r\n";
    return out;
}

std::string repeatedLines(const std::string& prefix, int count, const std::string& suffix = "") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + suffix + "\r\n";
    return out;
}

struct MessageCase {
    const char* name;
    std::string source;
    std::string expected;   // message and detail as the errors page shows them; empty: none of `absent`
    std::string absent;     // a message that must not show
    bool hardError;
};

TEST(CompilerMessages, EachSourceShowsItsMessageOrNone) {
    Installation inst;
    const std::string ifRet = lang::rtcomp_msg::IfRetValue;
    const std::string files = lang::rtcomp_msg::TooManyFiles;
    const std::string numeric = lang::rtcomp_msg::NumericFieldNotConverted;
    const std::string markers = lang::rtcomp_msg::MoreNamesThanMarkers;
    const std::vector<MessageCase> cases = {
        {"IFRET", sourceLines({"DEFINE X TYPE N SIZE 5", "IF X = 0 RET 5", "QUIT"}), ifRet + "5", "", false},
        {"IFRETREM", sourceLines({"DEFINE X TYPE N SIZE 5", "IF X = 0 RET // back", "IF X = 0 RET (* back *)", "QUIT"}), "", ifRet, false},
        {"IFTHEN", sourceLines({"DEFINE X TYPE N SIZE 5", "IF X = 0 THEN RET 5", "IF X = 0 RET", "QUIT"}), "", ifRet, false},
        // The 101st buffer: the message names the table's last entry, blank-padded.
        {"FILES", repeatedLines("SETACT F", 101) + "QUIT\r\n", files + "F100    ", "", true},
        {"FILES100", repeatedLines("SETACT F", 100) + repeatedLines("SETACT F", 100) + "QUIT\r\n", "", files, false},
        {"DIGITS", sourceLines({"INC 12AB", "QUIT"}), numeric + "12AB", "", true},
        {"DIGITBIG", sourceLines({"INC 99999999999", "QUIT"}), numeric + "99999999999", "", true},
        {"DIGITOK", sourceLines({"INC 2147483647", "QUIT"}), "", numeric, false},
        // Marker formats: a name for every "&", in order; a name too many is named.
        {"MARKMORE", sourceLines({"#FMT", "DEFINE A, B, C, D TYPE A SIZE 4", "MOUNT MK TYPE S", "QUIT", "\\S MK", "-",
                                  "&  &", "&", "\\FIELDS", "A B", "c d", "\\\\"}),
         markers + "MK Field: D", "", true},
        {"MARKFIT", sourceLines({"#FMT", "DEFINE A, B, C TYPE A SIZE 4", "MOUNT MK TYPE S", "QUIT", "\\S MK", "-",
                                 "&  &", "&", "\\FIELDS", "A B", "C", "\\\\"}),
         "", markers, false},
    };
    for (const auto& c : cases) {
        const auto r = inst.compile(c.name, c.source);
        const std::string shown = r.err + r.out;
        if (!c.expected.empty()) {
            EXPECT_NE(shown.find(c.expected), std::string::npos) << c.name << "\n" << shown.substr(0, 600);
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(shown.find(c.absent), std::string::npos) << c.name << "\n" << shown.substr(0, 600);
        }
        EXPECT_EQ(r.exitCode, c.hardError ? 1 : 0) << c.name << "\n" << shown.substr(0, 600);
    }
}

// A main source without lines fails the compile as a whole, under no line; an include that is
// missing is an error at the line of the #INC that names it.
TEST(CompilerMessages, NoMainSourceHasNoLineAndAMissingIncludeHasItsInc) {
    Installation inst;
    const auto empty = inst.compile("EMPTY", "", {"--gnu-errors"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find(":0: error: " + std::string(lang::rtcomp_msg::NoSourceForm)), std::string::npos) << empty.err;
    EXPECT_FALSE(std::filesystem::exists(inst.path("EMPTY.RUN")));
    const auto missing = inst.compile("MISSING", sourceLines({"DEFINE N TYPE N SIZE 5", "#INC NOFILE", "QUIT"}), {"--gnu-errors"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("MISSING.SRC:2: error: The file: NOFILE.SRC could not be found"), std::string::npos)
        << missing.err;
}

// A warning alone leaves a program that runs, and the run file beside it.
TEST(CompilerMessages, IfRetWarningStillWritesARunnableProgram) {
    Installation inst;
    const auto r = inst.compileAndRun("WARNED", sourceLines({"DEFINE X TYPE N SIZE 5", "X = 1", "IF X = 0 RET 5", "? X", "QUIT"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(squeezed(r.out), "1\n") << r.err;
}

TEST(CompilerMessages, FullFieldListSaysWhatToChange) {
    Installation inst;
    const auto r = inst.compile("FIELDS", repeatedLines("DEFINE FLD", 700, " TYPE A SIZE 1") + "QUIT\r\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE((r.err + r.out).find(std::string(lang::rtcomp_msg::TooManyFields) + "FLD"), std::string::npos)
        << (r.err + r.out).substr(0, 600);
}

}  // namespace
}  // namespace qv::test
