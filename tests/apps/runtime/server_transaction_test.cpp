// One TRANSX over a keyed file and an xBase table on the server: one transaction of the
// server holds both, so a run time killed inside it leaves neither changed, and one that
// committed has both.
#include "tests/apps/runtime/back_end.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

namespace qv::test {
namespace {

// qv7runtime on runFile, started and left running; its pid.
pid_t startRun(const Installation& inst, const std::string& runFile) {
    return inst.spawn({QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:" + runFile});
}

TEST(ServerTransaction, KeyedFileAndTableCommitTogetherAndAKilledOneLeavesNeither) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    std::smatch m;
    const std::string settings = inst.settings();
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("Database=(\\w+)")));
    const std::string db = m[1].str();
    const auto compiled = inst.compile("BOTH", "DEFINE H TYPE R\nDEFINE HT TYPE R\nDEFINE W TYPE R\nDEFINE L TYPE L\n"
                                               "OPENV \"CUSTOMER\" FNUM H\nOPENV \"CLIENTS.DBF\" FNUM HT\n"
                                               "TRANSX B\nCUSTNO = \"C001\"\nCUSTNAME = \"committed\"\nSAVE @H NOCNF\n"
                                               "CLINO = \"T001\"\nCLINAME = \"committed\"\nSAVE @HT NOCNF\nTRANSX C\n"
                                               "TRANSX B\nCUSTNO = \"C002\"\nCUSTNAME = \"killed\"\nSAVE @H NOCNF\n"
                                               "CLINO = \"T002\"\nCLINAME = \"killed\"\nSAVE @HT NOCNF\n"
                                               "TRACE START \"INSIDE.LOG\"\nTRACE WRITE \"inside\"\nTRACE STOP\n"
                                               "W = 1\nFOR(W;1;300;1)\n  L = FILE_EXISTS(\"GO.TXT\", .F.)\n"
                                               "  IF L\n    W = 1000\n  ELSE\n    PAUSE 1\n  ENDIF\nNEXT\n"
                                               "TRANSX C\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    const pid_t pid = startRun(inst, "BOTH.RUN");
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(inst.path("INSIDE.LOG")) || inst.logLines("INSIDE.LOG").empty()) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run ended before it was killed";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Inside the second transaction the server holds one transaction of the run time with
    // changes: the keyed record's and the table's together.
    EXPECT_EQ(serverAdmin("SELECT COUNT(*), SUM(t.trx_rows_modified) >= 2 FROM information_schema.INNODB_TRX t JOIN "
                          "information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id WHERE p.DB = '" +
                          db + "' AND t.trx_rows_modified > 0"),
              "1\t1\n");
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The committed transaction has both its saves; the killed one neither.
    const auto check = inst.compileAndRun("CHECK", "DEFINE H TYPE R\nDEFINE HT TYPE R\nDEFINE K TYPE R\n"
                                                   "TRACE START \"CHECK.LOG\"\nOPENV \"CUSTOMER\" FNUM H\n"
                                                   "OPENV \"CLIENTS.DBF\" FNUM HT\nK = 0\n"
                                                   "FINDV F FNUM H KEY CUSTKEY ERR TABLE\nKEYED:\nTRACE WRITE CUSTNAME\n"
                                                   "FINDV N FNUM H KEY CUSTKEY ERR TABLE\nGOTO KEYED\n"
                                                   "TABLE:\nFINDV F FNUM HT KEY CLIKEY ERR DONE\nROWS:\nTRACE WRITE CLINAME\n"
                                                   "FINDV N FNUM HT KEY CLIKEY ERR DONE\nGOTO ROWS\nDONE:\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(check.exitCode, 0) << check.err << check.out;
    EXPECT_EQ(inst.logLines("CHECK.LOG"), (std::vector<std::string>{"committed", "committed"}));
    EXPECT_EQ(serverAdmin("SELECT COUNT(*) FROM " + db + ".CUSTOMER_B01; SELECT CLINO FROM " + db + ".CLIENTS_DBF"),
              "1\nT001\n");
}

}  // namespace
}  // namespace qv::test
