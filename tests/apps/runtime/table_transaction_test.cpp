// A program saving to an xBase table inside TRANSX: a second run time started in the middle
// counts the table as it was and changes the key of a record saved before (the index is not
// kept from it), one started after the commit counts every record, and an outside reader of
// the table (dbfread) reads them all.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

constexpr int kSaved = 250;

// Counts the records in record order and finds CLINO "   2" by its key; then runs `then`.
std::string counter(const std::string& logName, const std::string& then = "") {
    return "DEFINE H, CNT TYPE R\nDEFINE C TYPE A SIZE 10\nDEFINE F TYPE A SIZE 3\n"
           "OPENV \"CLIENTS.DBF\" FNUM H\n"
           "FINDV F FNUM H KEY @0 ERR DONE\n"
           "MORE:\nINC CNT\nFINDV N FNUM H KEY @0 ERR DONE\nGOTO MORE\n"
           "DONE:\nF = \"no\"\nCLINO = STR(2, 4, 0)\n"
           "FINDV M FNUM H KEY CLIKEY ERR MISSING\nF = \"yes\"\n"
           "MISSING:\nC = TRIM(STR(CNT, 8, 0), \"L\")\n"
           "TRACE START \"" + logName + "\"\nTRACE WRITE C\nTRACE WRITE F\nTRACE STOP\n" + then + "QUIT\n";
}

std::string countScript(const Installation& inst, const std::string& runFile) {
    const auto script = inst.path(runFile + ".SH");
    std::ofstream(script) << "#!/bin/sh\nexec \"" << QV7RUNTIME_EXE << "\" --batch \"" << inst.dir().string() << "\" /runprg:"
                          << runFile << ".RUN\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

TEST(TableTransaction, OthersCountTheSavesAtTheCommit) {
    Installation inst({"[FileManager]", "CBTransProcActive=1"});
    inst.describe(Installation::exampleFiles());
    const std::string rekey = "CLINO = \"9999\"\nFINDV M FNUM H KEY CLIKEY ERR NOREC\nCLINO = \"9998\"\nSAVE @H NOCNF\nNOREC:\n";
    ASSERT_EQ(inst.compile("DURING", counter("DURING.LOG", rekey)).exitCode, 0);
    ASSERT_EQ(inst.compile("AFTER", counter("AFTER.LOG")).exitCode, 0);
    const std::string during = countScript(inst, "DURING"), after = countScript(inst, "AFTER");
    const std::string saver =
        "DEFINE H, I, N TYPE R\nDEFINE ST TYPE I\n"
        "OPENV \"CLIENTS.DBF\" FNUM H\n"
        "CLINO = \"9999\"\nCLINAME = \"first\"\nSAVE @H NOCNF\n"
        "TRANSX B ERR ST\n"
        "FOR(I;1;" + std::to_string(kSaved) + ";1)\n"
        "  CLINO = STR(I, 4, 0)\n  CLINAME = \"saved \" + TRIM(STR(I, 4, 0), \"L\")\n  SAVE @H NOCNF\n"
        "NEXT\n"
        "N = EXEC_TOP_WAIT(\"" + during + "\", -1, 0)\n"
        "TRANSX C ERR ST\n"
        "N = EXEC_TOP_WAIT(\"" + after + "\", -1, 0)\n"
        "QUIT\n";
    const auto r = inst.compileAndRun("SAVER", saver);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(inst.logLines("DURING.LOG"), (std::vector<std::string>{"1", "no"})) << r.err;
    EXPECT_EQ(inst.logLines("AFTER.LOG"), (std::vector<std::string>{std::to_string(kSaved + 1), "yes"})) << r.err;

    ProcessOptions o;
    const auto read = runProcess({"/usr/bin/python3", READ_DBF_PY, inst.path("CLIENTS.DBF").string()}, o);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::string expected = "CLINO|CLINAME\n'9998'|'first'\n";
    for (int i = 1; i <= kSaved; ++i) {
        const std::string n = std::to_string(i);
        expected += "'" + std::string(4 - n.size(), ' ') + n + "'|'saved " + n + "'\n";
    }
    EXPECT_EQ(read.out, expected);
}

}  // namespace
}  // namespace qv::test
