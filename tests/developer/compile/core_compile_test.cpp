// Real sources through the shared compiler into the developer's stores, written to disk and
// loaded back by the run time's loader.
#include <gtest/gtest.h>

#include "core/cipher/decrypt_routines.h"
#include "core/program/prg_data.h"
#include "developer/compile/compile_driver.h"
#include "developer/compile/core_program_compiler.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

namespace qv::ui {
namespace {

class CoreCompile : public ::testing::Test {
protected:
    // Compiles one file from the temp dir with default settings, given alike to compiler and
    // driver, and the run file lands beside it. No dictionary is set, so a program's fields must
    // all be DEFINEd.
    CompileRunResult run(const std::string& name) {
        lang::CompilerSettings s;
        CoreProgramCompiler compiler(s);
        compiler.setPathResolver(platform::PathResolver(platform::PathSettings{{}, dir.path(), dir.path()}));
        DriverOptions o;
        o.settings = s;
        CompileDriver driver(compiler, listener, o);
        auto r = driver.compile((dir.path() / name).string());
        lines = driver.pageLines();
        return r;
    }
    std::string page() const {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    test::TempDir dir;
    CompileListener listener;
    std::vector<std::string> lines;
};

TEST_F(CoreCompile, OldStyleProgramLoadsWithQuitMarkedLastBeforeIncludeCode) {
    dir.write("MAIN.SRC",
              "#INC COMMON\r\n"
              "DEFINE CUST TYPE A SIZE 10\r\n"
              "DEFINE N TYPE N SIZE 5\r\n"
              "START: N = 5\r\n"
              "IF N > 3\r\n"
              "  CUST = \"BIG\"\r\n"
              "ELSE\r\n"
              "  GOSUB SUB1\r\n"
              "ENDIF\r\n");
    dir.write("COMMON.SRC", "SUB1: CUST = \"SMALL\"\r\nRET\r\n");
    const auto r = run("MAIN.SRC");
    ASSERT_EQ(r.errorsCaption, CaptionNoErrors) << page();
    EXPECT_TRUE(r.runAllowed);
    ASSERT_EQ(r.runFileName.filename(), "MAIN.RUN");
    const std::string bytes = test::readFile(r.runFileName);
    ASSERT_FALSE(bytes.empty());
    // The signature stands in plain text 53 bytes into a .RUN file; the Windows style test below
    // expects not to find it until the file is deciphered.
    EXPECT_EQ(bytes.substr(53, 5), "QWINB");
    // No partly written file may stay behind under the .part name.
    EXPECT_FALSE(std::filesystem::exists(r.runFileName.string() + ".part"));

    core::TPrgData prg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "MAIN.RUN",
                       false, nullptr);
    ASSERT_TRUE(prg.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
    EXPECT_GE(prg.FindFldByName("CUST"), 0);
    EXPECT_GE(prg.FindFldByName("N"), 0);
    // The appended QUIT comes after the main source's commands and before the include's.
    int quitAt = -1;
    // Looks for the exit mark 254 on the added QUIT. If none is found quitAt stays -1, and the
    // check after the loop fails for that as well as for a QUIT in first place.
    for (std::size_t i = 0; i < prg.CodeRTBuffer.size(); ++i)
        if (prg.CodeRTBuffer[i].Exit == 254) quitAt = static_cast<int>(i);
    ASSERT_GT(quitAt, 0);
    const auto& code = prg.CodeRTBuffer;
    // Adding 2 leaves room for the closing zero record: with the QUIT at 8, the code needs at
    // least 11 records, one from the include at 9 and the zero record at 10.
    EXPECT_LT(static_cast<std::size_t>(quitAt) + 2, code.size());   // include code follows
    EXPECT_EQ(code.back().CmdNum, 0);                                  // the zero record
}

TEST_F(CoreCompile, WindowsStyleProgramIsEncipheredAndDeciphersForTheLoader) {
    dir.write("WIN.SRC", "#FORCERWN\r\nDEFINE X TYPE N SIZE 5\r\nX = 1\r\n");
    const auto r = run("WIN.SRC");
    ASSERT_EQ(r.errorsCaption, CaptionNoErrors) << page();
    ASSERT_EQ(r.runFileName.filename(), "WIN.RWN");
    EXPECT_TRUE(r.runAllowed);   // #FORCERWN counts as having a main form
    const std::string disk = test::readFile(r.runFileName);
    ASSERT_GT(disk.size(), 128u);
    EXPECT_EQ(disk.find("QWINB"), std::string::npos);
    std::string plain;
    // DecryptRWN is tried on its own first, to show that the plain bytes carry the signature. The
    // loader afterwards gets the enciphered disk bytes and has to decipher them itself.
    ASSERT_TRUE(core::DecryptRWN(disk, plain));
    EXPECT_EQ(plain.substr(53, 5), "QWINB");
    core::TPrgData prg(std::span(reinterpret_cast<const std::uint8_t*>(disk.data()), disk.size()), "WIN.RWN", true,
                       nullptr, true);
    EXPECT_TRUE(prg.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
}

TEST_F(CoreCompile, HardErrorRemovesTheOldRunFileAndWritesNone) {
    dir.write("BAD.RUN", "old program");
    // Two separate errors: L1 stands on two lines, and B is never defined. Both must be on the
    // page, so the first must not end the compile.
    dir.write("BAD.SRC", "DEFINE A TYPE N SIZE 5\r\nL1: A = 1\r\nL1: A = 2\r\nB = 3\r\n");
    const auto r = run("BAD.SRC");
    EXPECT_EQ(r.errorsCaption, CaptionErrors);
    EXPECT_EQ(r.label, ResultLabel::Errors);
    EXPECT_FALSE(r.runAllowed);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "BAD.RUN"));
    const std::string p = page();
    EXPECT_NE(p.find("Duplicate Label: L1"), std::string::npos) << p;
    EXPECT_NE(p.find("It must be either DEFINEd or in the Data Dictionary: B"), std::string::npos) << p;
}

// Unlike a compile with errors, a skipped one keeps the old run file. The run is refused all the
// same.
TEST_F(CoreCompile, DontCompileLeavesTheRunFileAlone) {
    dir.write("SKIP.RUN", "old program");
    dir.write("SKIP.SRC", "#DONTCOMPILE\r\nQUIT\r\n");
    const auto r = run("SKIP.SRC");
    EXPECT_FALSE(r.runAllowed);
    EXPECT_EQ(test::readFile(dir.path() / "SKIP.RUN"), "old program");
    EXPECT_NE(page().find("#DontCompile - Not Compiled"), std::string::npos);
}

}  // namespace
}  // namespace qv::ui
