// Include and library files of a compile: nesting, routines pulled in by label, missing and
// enciphered files, and compiles one after the other.
#include <gmock/gmock.h>

#include <fstream>

#include "compile_fixture.h"
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/encrypt_file.h"
#include "platform/paths/path_resolver.h"
#include "tests/support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

// Writes include and library files into a temporary folder, compiles sources that name them, and
// checks the outcome by running the program or by reading its messages. SetUp points the
// compiler's path resolver at that folder, so a test must write its files before it compiles.
// Problems surface in two places: messages() holds what the compiler reported, and boxTexts()
// holds what the host was asked to show.
class CompiledSources : public CompiledProgram {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        // Both the base and the default root are the test's own folder, so a bare name such as
        // OUTER resolves there and nowhere in the working directory.
        platform::PathSettings ps;
        ps.base = dir_.path();
        ps.defaultRoot = dir_.path();
        compiler_.setPathResolver(platform::PathResolver(ps));
    }
    // Binary mode keeps the CR LF ends exactly as written on any platform. An empty list of lines
    // still creates the file, with length zero.
    void write(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(dir_.path() / name, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : host_.boxes) t.push_back(b.text);
        return t;
    }
    TempDir dir_;
};

// The main source never names INNER, so ROUTB exists only if the include inside OUTER is followed.
// The digits record the call order: ROUTB makes N 2, then ROUTA makes it 2 * 10 + 1 = 21.
TEST_F(CompiledSources, IncludeNamedInsideAnIncludeIsCompiledInTheNextPass) {
    write("OUTER.SRC", {"#INC INNER", "ROUTA: N = N * 10 + 1", "RET"});
    write("INNER.SRC", {"ROUTB: N = N * 10 + 2", "RET"});
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "#INC OUTER", "START: GOSUB ROUTB", "GOSUB ROUTA", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 21);
}

// START calls just FIRST, and SECOND is needed by FIRST alone, so pulling in has to repeat for
// code that was itself pulled in. N goes from 0 to 3 and then to 34. UNUSED calls a label that no
// source defines, so pulling it in would also leave an unresolved GOSUB.
TEST_F(CompiledSources, LibraryRoutinePullsInTheRoutineItUses) {
    write("UTIL.LIB", {":FIRST", "FIRST: N = N * 10 + 3", "GOSUB SECOND", "RET", ":SECOND", "SECOND: N = N * 10 + 4",
                       "RET", ":UNUSED", "UNUSED: GOSUB NOWHERE", "RET"});
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "#LIB UTIL", "START: GOSUB FIRST", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 34);
    EXPECT_LT(prg_->GetLabelNumByName("UNUSED"), 1) << "a routine nobody calls stays out";
}

// The line :ROUT marks where the library routine starts but does not define the label; that takes
// a line beginning ROUT: in the body.
TEST_F(CompiledSources, LibraryRoutineWithoutItsOwnLabelIsReportedOnce) {
    write("UTIL.LIB", {":ROUT", "N = 1", "RET"});
    EXPECT_FALSE(compile({"DEFINE N TYPE R", "#LIB UTIL", "GOSUB ROUT"}));
    EXPECT_THAT(messages(), ElementsAre("Label not found within code: ROUT"));
}

// The default policy does not treat a missing source as an error, so compile succeeds and the
// notice goes to a host box. The name in it carries the .SRC added to NOFILE.
TEST_F(CompiledSources, MissingIncludeIsAWarningBoxAndTheRestCompiles) {
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "#INC NOFILE", "START: N = 5", "QUIT"}));
    EXPECT_THAT(boxTexts(), ElementsAre("The file: NOFILE.SRC could not be found in either the Source Path or in "
                                        "the Library Path."));
    runFrom("START");
    EXPECT_EQ(number("N"), 5);
}

TEST_F(CompiledSources, EncipheredIncludeIsDecipheredFirst) {
    write("SECRET.SRC", {"HIDDEN: N = 77", "RET"});
    ASSERT_TRUE(core::DoEncryptFile(host_, dir_.path() / "SECRET.SRC", core::cipherPhrases().sourcePhrase));
    // With the plain file gone, #INCX can be satisfied only by the enciphered SECRET.SCY.
    std::filesystem::remove(dir_.path() / "SECRET.SRC");
    ASSERT_TRUE(std::filesystem::exists(dir_.path() / "SECRET.SCY"));
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "#INCX SECRET", "START: GOSUB HIDDEN", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 77);
}

TEST_F(CompiledSources, EmptyIncludeWarnsWithItsName) {
    write("EMPTY.SRC", {});
    // The return value is left unchecked; the test fixes just the one message.
    compile({"DEFINE N TYPE R", "#INC EMPTY"});
    EXPECT_THAT(messages(), ElementsAre("The source file did not have any lines:EMPTY.SRC"));
}

TEST_F(CompiledSources, SecondCompileStartsWithoutTheFirstsIncludesAndStructures) {
    write("PART.SRC", {"PART: N = N + 1", "RET"});
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "#INC PART"}));
    // An open structure of a failed compile does not carry over either.
    EXPECT_FALSE(compile({"WHILE 1 = 1"}));
    // The failed compile left its messages in the collector, and the check for an empty list below
    // would otherwise see them.
    diag_.all.clear();
    // This source does not include PART.SRC, so PART must come from the code already in the
    // program. Two calls take N from 0 to 2.
    ASSERT_TRUE(compile({"START: GOSUB PART", "GOSUB PART", "QUIT"})) << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty());
    runFrom("START");
    EXPECT_EQ(number("N"), 2);
    // PART was compiled once: one label of that name.
    const std::int32_t n = prg_->GetLabelNumByName("PART");
    // The unary plus passes a copy of the value, because EXPECT_EQ would otherwise bind a
    // reference to the member itself.
    EXPECT_EQ(+prg_->GetLabelDirect(n).FirstUsed, 0);
}

// The names run from F0 to F30, so F30 is the thirty-first. None of the files exist, which shows
// that missing includes count toward the limit as well.
TEST_F(CompiledSources, ThirtyFirstIncludeEndsTheCompile) {
    std::vector<std::string> src;
    for (int i = 0; i < 31; ++i) src.push_back("#INC F" + std::to_string(i));
    EXPECT_FALSE(compile(src));
    EXPECT_THAT(messages(), ::testing::Contains("Too many library/Include files: F30"));
    EXPECT_THAT(messages(), ::testing::Contains("Fatal error during compilation process."));
}

}  // namespace
}  // namespace qv::test
