// LOCK_OWNER names the process that holds a record's lock, from a compiled program run by
// qv7runtime while another process holds the lock.
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/back_end.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_client.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace qv::test {
namespace {

std::string loginName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// Asks LOCK_OWNER about C001 (locked elsewhere) and C002 (free, then locked by this run).
std::string ownerProgram(const std::string& file, const std::string& key) {
    const std::string find = "FINDV M FNUM H KEY " + key + " VAL ";
    return "DEFINE H TYPE R\nDEFINE T TYPE A SIZE 80\nTRACE START \"OWNER.LOG\"\n"
           "OPENV \"" + file + "\" LOCK R FNUM H\n" +
           find + "\"C001\" NLOCK\nT = LOCK_OWNER(H, 0)\nTRACE WRITE T\nT = LOCK_OWNER(H, 1)\nTRACE WRITE T\n" +
           find + "\"C002\" NLOCK\nT = LOCK_OWNER(H, 0)\nIF T = \"\"\n  TRACE WRITE \"nobody holds C002\"\nENDIF\n" +
           find + "\"C002\"\nT = LOCK_OWNER(H, 0)\nTRACE WRITE T\nTRACE STOP\nQUIT\n";
}

TEST(LockOwner, NamesTheProcessHoldingTheRecordOrGivesItsAddress) {
    Installation inst({"MultiUser=1"});
    inst.describe(Installation::exampleFiles());
    auto load = inst.compileAndRun("LOAD", R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTNAME = "Locked elsewhere"
SAVE @HC NOCNF
CUSTNO = "C002"
CUSTNAME = "Free"
SAVE @HC NOCNF
QUIT
)");
    ASSERT_EQ(load.exitCode, 0) << load.err;

    KeyedLockHolder holder(inst.path("CUSTOMER.B01"), "C001", 0x57);
    const auto r = inst.compileAndRun("OWNER", ownerProgram("CUSTOMER", "CUSTKEY"));
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto lines = inst.logLines("OWNER.LOG");
    ASSERT_EQ(lines.size(), 4u) << r.err << testing::PrintToString(lines);
    const std::string who = loginName() + "@" + hostName();
    EXPECT_EQ(lines[0], who + " (" + std::to_string(holder.pid()) + ")");
    EXPECT_EQ(lines[1], "127.0.0.1");
    EXPECT_EQ(lines[2], "nobody holds C002");
    // The program's own lock names the run time itself.
    EXPECT_EQ(lines[3].rfind(who + " (", 0), 0u) << lines[3];
    EXPECT_NE(lines[3], lines[0]);

    // Once the holder has let go, the record has no owner to name.
    holder.release();
    const auto after = inst.compileAndRun("AFTER", R"(DEFINE HC TYPE R
DEFINE T TYPE A SIZE 80
TRACE START "AFTER.LOG"
OPENV "CUSTOMER" FNUM HC
FINDV M FNUM HC KEY CUSTKEY VAL "C001" NLOCK
T = LOCK_OWNER(HC, 0)
IF T = ""
  TRACE WRITE "nobody holds C001"
ENDIF
TRACE STOP
QUIT
)");
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(inst.logLines("AFTER.LOG"), std::vector<std::string>{"nobody holds C001"}) << after.err;
}

// A table's record locked by this process: on the server its holder is named as a keyed file's
// is; on this machine LOCK_OWNER is for keyed files only and gives nothing for a table.
TEST(LockOwner, NamesTheHolderOfATablesRecordOnTheServer) {
    namespace xb = data::xbase;
    Installation inst({"MultiUser=1"});
    inst.describe(Installation::exampleFiles());
    auto load = inst.compileAndRun("LOAD", R"(DEFINE H TYPE R
OPENV "CLIENTS.DBF" FNUM H
CLINO = "C001"
CLINAME = "Locked elsewhere"
SAVE @H NOCNF
CLINO = "C002"
CLINAME = "Free"
SAVE @H NOCNF
QUIT
)");
    ASSERT_EQ(load.exitCode, 0) << load.err;
    xb::CODE4* c4 = xb::code4init();
    const std::string table = inst.path("CLIENTS.DBF").string();
    xb::DATA4* d = onServerBackEnd() ? xb::d4openServer(c4, table) : xb::d4open(c4, table);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(xb::d4lock(d, 1), 0);
    const auto r = inst.compileAndRun("OWNER", ownerProgram("CLIENTS.DBF", "CLIKEY"));
    xb::d4close(d);
    xb::code4initUndo(c4);
    const auto lines = inst.logLines("OWNER.LOG");
    if (!onServerBackEnd()) {
        // Empty texts write no line; each call shows its box.
        EXPECT_EQ(lines, std::vector<std::string>{"nobody holds C002"});
        EXPECT_NE(r.err.find("may only be used with Btrieve/Pervasive data files."), std::string::npos) << r.err;
        return;
    }
    ASSERT_EQ(lines.size(), 4u) << r.err << testing::PrintToString(lines);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string who = loginName() + "@" + hostName();
    EXPECT_EQ(lines[0], who + " (" + std::to_string(::getpid()) + ")");
    EXPECT_EQ(lines[1], "127.0.0.1");
    EXPECT_EQ(lines[2], "nobody holds C002");
    // The program's own lock names the run time itself.
    EXPECT_EQ(lines[3].rfind(who + " (", 0), 0u) << lines[3];
    EXPECT_NE(lines[3], lines[0]);
}

}  // namespace
}  // namespace qv::test
