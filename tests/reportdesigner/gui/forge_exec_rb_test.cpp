// EXEC_RB from a compiled program run by qv7runtime --batch: the designer found in the
// dictionary directory is started with its nine parameters, and the designer started with
// exactly those opens the template.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "reportdesigner/logic/forge_texts.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class ExecRb : public ForgeTest {
protected:
    // A stand-in designer that writes the parameters it was given, one to a line.
    void installRecorder() {
        const fs::path p = inst.path("DICT") / "rptforge";
        std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << inst.path("ARGS.TMP").string() << "\"\nmv \""
                         << inst.path("ARGS.TMP").string() << "\" \"" << inst.path("ARGS.TXT").string() << "\"\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    std::vector<std::string> recorded() {
        for (int i = 0; i < 500 && !fs::exists(inst.path("ARGS.TXT")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return linesOf(inst.path("ARGS.TXT"));
    }
    std::vector<std::string> run(const std::string& operand) {
        const auto c = inst.compile("DESIGN", "DEFINE OK TYPE L\nSTART:\nTRACE START \"T.LOG\"\nOK = EXEC_RB(" + operand +
                                                  ")\nTRACE WRITE OK\nTRACE STOP\nQUIT\n");
        EXPECT_EQ(c.exitCode, 0) << c.err << c.out;
        const auto r = inst.run("DESIGN.RUN");
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        return inst.logLines("T.LOG");
    }
};

TEST_F(ExecRb, StartsTheDesignerThatOpensTheTemplate) {
    installRecorder();
    std::ofstream(inst.path("SALES.RTM")) << "object ppReport1: TppReport\n  object ppDetailBand1: TppDetailBand\n  end\nend\n";
    EXPECT_EQ(run("\"SALES.RTM\""), (std::vector<std::string>{".T."}));
    const auto args = recorded();
    ASSERT_EQ(args.size(), 9u) << ::testing::PrintToString(args);
    EXPECT_EQ(args[5], "SALES.RTM");
    EXPECT_EQ(args[6], "~~");
    EXPECT_EQ(args[7], "[~~]");
    app = start(args);
    ASSERT_NE(form, nullptr) << ::testing::PrintToString(boxTexts(host));
    EXPECT_TRUE(form->templateOpen()) << ::testing::PrintToString(boxTexts(host));
    EXPECT_EQ(form->templateFileName(), "SALES.RTM");
}

// (Without a designer in the dictionary directory the one beside the run time is started: in a
// build every program is in bin/, so the "none found" answer cannot be reached from here.)
TEST_F(ExecRb, AnEmptyTemplateIsTwoTildes) {
    installRecorder();
    EXPECT_EQ(run("\"\""), (std::vector<std::string>{".T."}));
    const auto args = recorded();
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[5], "~~");
}

}  // namespace
}  // namespace qv::test
