// The windowed part: a batch run that needs no window maps no Qt library (the dynamic
// loader's own record of what it loaded), one that shows a form loads the part and runs as
// before, and the entries a batch run starts with stand for exactly the part's handlers.
#include "core/interpreter/dispatch.h"
#include "screens/programstart/windowed_entries.h"
#include "screens/programstart/windowed_part.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

TEST(WindowedEntries, StandForEveryHandlerOfThePart) {
    core::Dispatch part;
    qv7_windowed_part()->fillTables(part);
    std::vector<std::uint16_t> commands, functions;
    for (std::size_t n = 0; n < core::kProcArraySize; ++n)
        if (part.ProcArray[n]) commands.push_back(static_cast<std::uint16_t>(n));
    for (std::size_t n = 0; n < core::kFuncArraySize; ++n)
        if (part.FuncArray[n]) functions.push_back(static_cast<std::uint16_t>(n));
    const auto c = windowedCommandNumbers();
    const auto f = windowedFunctionNumbers();
    EXPECT_EQ(commands, std::vector<std::uint16_t>(c.begin(), c.end()));
    EXPECT_EQ(functions, std::vector<std::uint16_t>(f.begin(), f.end()));
    // Decoders would be taken at decode time, before any entry runs: the part has none.
    for (std::size_t n = 0; n < core::kProcArraySize; ++n) EXPECT_EQ(part.DecodeArray[n], nullptr) << n;
}

#if defined(QV7RUNTIME_EXE) && defined(QVCOMPILE_EXE) && defined(QVFORMCONV_EXE)

class BatchLibraries : public ::testing::Test {
protected:
    fs::path app() const { return dir.path(); }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    void makeApp(const std::map<std::string, std::string>& sources) {
        std::string error;
        ASSERT_TRUE(test::makeApp(app(), QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n", sources, QVCOMPILE_EXE, error))
            << error;
    }
    // Runs the program with the dynamic loader writing what it loads to files of its own.
    test::ProcessRun run(const std::string& program, const std::map<std::string, std::string>& env = {}) {
        auto all = env;
        all["LD_DEBUG"] = "libs";
        all["LD_DEBUG_OUTPUT"] = (app() / "loader").string();
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app(), all);
    }
    // Every library the loader opened in the run (the run time and any process it started).
    std::string loaded() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(app()))
            if (e.path().filename().string().rfind("loader.", 0) == 0) {
                std::ifstream in(e.path());
                std::stringstream s;
                s << in.rdbuf();
                all += s.str();
            }
        return all;
    }
    test::TempDir dir;
};

TEST_F(BatchLibraries, ATwoLineProgramMapsNoQtLibrary) {
    makeApp({{"TWO.SRC", "DEFINE N TYPE N SIZE 8 DEC 2\nN = 2 * 21\n? N\n"}});
    const auto r = run("TWO.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("42"), std::string::npos) << r.out;
    const std::string libs = loaded();
    ASSERT_NE(libs.find("calling init"), std::string::npos) << "the loader wrote nothing";
    EXPECT_EQ(libs.find("libQt6"), std::string::npos);
    EXPECT_EQ(libs.find("qv7windows"), std::string::npos);
}

// A function of the forms' family in a program without a form: its entry takes the part in
// and the part's own handler answers, as it always did.
TEST_F(BatchLibraries, AFormFunctionWithoutAFormLoadsThePartAndAnswers) {
    makeApp({{"REPL.SRC", "DEFINE T TYPE A SIZE 20\nDEFINE CS TYPE L\nCS = .F.\n"
                          "T = REPLACE(\"a-b-c\", \"-\", \"+\", CS)\n? T\nT = REPLACE(\"x-y\", \"-\", \"=\", CS)\n? T\n"}});
    const auto r = run("REPL.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("a+b+c"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("x=y"), std::string::npos) << r.out << r.err;
    const std::string libs = loaded();
    EXPECT_NE(libs.find("qv7windows.so"), std::string::npos);
}

TEST_F(BatchLibraries, AProgramWithAFormLoadsTheWindowedPart) {
    write("SHOW.txt", R"(object ShowForm: TQELForm
  Caption = 'Show'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'One'
  end
end
)");
    ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", "SHOW.txt", "SHOW.DFM"}, app()).status, 0);
    makeApp({{"SHOW.SRC", "#WINFORM SHOW\nDEFINE T TYPE A SIZE 20\nDEFINE R TYPE R\nSTART:\nTRACE START \"SHOW.LOG\"\n"
                          "T = \"shown\"\nREFRESHFORM\nR = SET_OBJ_PROP(\"B1\", \"CAPTION\", \"Two\")\nTRACE WRITE T\n"
                          "QUIT\nRET\n"}});
    const auto r = run("SHOW.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "SHOW.LOG"), std::vector<std::string>{"shown"}) << r.err;
    const std::string libs = loaded();
    EXPECT_NE(libs.find("qv7windows.so"), std::string::npos);
    EXPECT_NE(libs.find("libQt6Widgets"), std::string::npos);
}

#endif

}  // namespace
}  // namespace qv::ui
