// A transaction over several files committed with the disk nearly full, at every amount of
// free space from none up to enough: the status TRANSX reports and what the next run time
// finds never disagree (status 0: every change is there; a failure: none is), so that a
// program retrying on a failed commit cannot apply its work twice.
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_file_defs.h"
#include "tests/support/small_filesystem.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

struct Participant {
    const char* handle;
    const char* file;
    const char* key;
    const char* keyField;
    const char* value;
    bool keyed;  // gets new records; a table has one record changed
};

const Participant kCustomer{"HC", "CUSTOMER", "CUSTKEY", "CUSTNO", "CUSTNAME", true};
const Participant kOrders{"HO", "ORDERS", "ORDKEY", "ORDNO", "ORDCUST", true};
const Participant kClients{"HL", "CLIENTS.DBF", "CLIKEY", "CLINO", "CLINAME", false};

// Enough new records that the keyed files must grow at the commit, not only reuse pages.
constexpr int kRecords = 200;

std::string opens(const std::vector<Participant>& files) {
    std::string s = "DEFINE ST, I, C TYPE I\nDEFINE V TYPE A SIZE 12\n";
    for (const auto& p : files) s += std::string("DEFINE ") + p.handle + " TYPE R\nOPENV \"" + p.file + "\" FNUM " + p.handle + "\n";
    return s;
}

// Writes to CHECK.LOG how many records each keyed file holds (and deletes them) and the
// table's one value (set to "OLD" afterwards).
std::string checkProgram(const std::vector<Participant>& files) {
    std::string s = opens(files) + "TRACE START \"CHECK.LOG\"\n";
    int label = 0;
    for (const auto& p : files) {
        const std::string n = std::to_string(++label);
        const std::string find = std::string("FINDV F FNUM ") + p.handle + " KEY " + p.key + " ERR E" + n + "\n";
        if (p.keyed) {
            s += "C = 0\n" + find + "L" + n + ": C = C + 1\nDEL @" + p.handle + " NOCNF\n" + find + "GOTO L" + n + "\nE" + n +
                 ": TRACE WRITE C\n";
        } else {
            s += find + "TRACE WRITE " + p.value + "\nGOTO R" + n + "\nE" + n + ": TRACE WRITE \"OLD\"\n" + p.keyField +
                 " = \"K1\"\nR" + n + ": " + p.value + " = \"OLD\"\nSAVE @" + p.handle + " NOCNF\n";
        }
    }
    return s + "TRACE STOP\nQUIT\n";
}

// In one transaction: the records added to each keyed file, the table's value made "NEW".
// The commit's status goes to TX.LOG; without ERR it is left to the run time's own message.
std::string transactionProgram(const std::vector<Participant>& files, bool withErr) {
    std::string s = opens(files) + "ST = 0\nV = \"NEW\"\nI = 0\nTRANSX B ERR ST\n";
    for (const auto& p : files)
        if (!p.keyed)
            s += std::string("FINDV F FNUM ") + p.handle + " KEY " + p.key + "\n" + p.value + " = V\nSAVE @" + p.handle +
                 " NOCNF\n";
    s += "AGAIN: I = I + 1\n";
    for (const auto& p : files)
        if (p.keyed)
            s += std::string("CLR @") + p.handle + "\n" + p.keyField + " = \"A\" + STR(I, 3, 0)\n" + p.value + " = V\nSAVE @" +
                 p.handle + " NOCNF\n";
    s += "IF I < " + std::to_string(kRecords) + "\n  GOTO AGAIN\nENDIF\n";
    s += withErr ? "TRANSX C ERR ST\n" : "TRANSX C\n";
    return s + "TRACE START \"TX.LOG\"\nTRACE WRITE ST\nTRACE STOP\nQUIT\n";
}

// What CHECK.LOG holds with the transaction's changes (done) or without them.
std::vector<std::string> expected(const std::vector<Participant>& files, bool done) {
    std::vector<std::string> out;
    for (const auto& p : files) out.push_back(p.keyed ? (done ? std::to_string(kRecords) : "0") : (done ? "NEW" : "OLD"));
    return out;
}

TEST(DiskFullCommit, StatusAndOutcomeAgreeAtEveryAmountOfFreeSpace) {
    struct Case {
        const char* name;
        std::vector<Participant> files;
    };
    const Case cases[] = {
        {"two keyed files", {kCustomer, kOrders}},
        {"two keyed files and a table", {kCustomer, kOrders, kClients}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst({"[FileManager]", "CBTransProcActive=1"});
        SmallFilesystem disk(inst.path("DATA"), 1 << 20);
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        inst.describe(commitTestFiles());
        ASSERT_EQ(inst.compile("CHECK", checkProgram(c.files)).exitCode, 0);
        ASSERT_EQ(inst.compile("TX", transactionProgram(c.files, true)).exitCode, 0);

        auto check = [&] {
            const auto r = inst.run("CHECK.RUN");
            EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
            return inst.logLines("CHECK.LOG");
        };
        ASSERT_EQ(check(), expected(c.files, false));
        int failed = 0, done = 0;
        // From no room at all upwards, a block at a time, until commits keep succeeding.
        for (std::uint64_t room = 0; room <= 256 * 1024 && done < 2; room += 4096) {
            disk.leaveFree(room);
            const auto r = inst.run("TX.RUN");
            disk.empty();
            const auto status = inst.logLines("TX.LOG");
            const auto found = check();
            ASSERT_EQ(status.size(), 1u) << room << " bytes free\n" << r.err << r.out;
            if (status[0] == "0") {
                ++done;
                EXPECT_EQ(found, expected(c.files, true)) << room << " bytes free: reported done\n" << r.err;
            } else {
                ++failed;
                done = 0;
                EXPECT_EQ(found, expected(c.files, false)) << room << " bytes free: reported failed with " << status[0] << "\n" << r.err;
            }
        }
        EXPECT_GT(failed, 0);
        EXPECT_EQ(done, 2);
    }
}

TEST(DiskFullCommit, AFailedCommitWithoutAnErrFieldSaysSo) {
    Installation inst({"[FileManager]", "CBTransProcActive=1"});
    SmallFilesystem disk(inst.path("DATA"), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    inst.describe(commitTestFiles());
    ASSERT_EQ(inst.compile("CHECK", checkProgram({kCustomer, kOrders})).exitCode, 0);
    ASSERT_EQ(inst.compile("TX", transactionProgram({kCustomer, kOrders}, false)).exitCode, 0);
    inst.run("CHECK.RUN");
    disk.leaveFree(0);
    const auto r = inst.run("TX.RUN");
    disk.empty();
    EXPECT_NE(r.err.find("An error occurred while trying to commit the active transaction: "), std::string::npos)
        << r.err << r.out;
    EXPECT_EQ(r.exitCode, 3) << r.signal << r.err << r.out;
}

}  // namespace
}  // namespace qv::test
