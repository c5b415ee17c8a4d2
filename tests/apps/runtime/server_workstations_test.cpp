// Keyed files on a MariaDB server, through the real programs: the logon's failure texts, many
// run times updating one record under its lock, and a connection lost in the middle of a run.
#include "core/cipher/param_cipher.h"
#include "tests/apps/runtime/back_end.h"
#include "tests/apps/runtime/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/support/keyed_client.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace qv::test {
namespace {

std::string describeRun(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The settings file with one of its lines changed (or, with an empty replacement, dropped).
void editSettings(const Installation& inst, const std::string& key, const std::string& line) {
    std::string out;
    std::istringstream lines(inst.settings());
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind(key + "=", 0) == 0) {
            if (!line.empty()) out += line + "\r\n";
            continue;
        }
        out += l + "\n";
    }
    inst.setSettings(out);
}

struct LogonCase {
    const char* name;
    const char* key;       // the settings line changed
    const char* value;     // its new value, enciphered as the settings keep it (empty: dropped)
    const char* expected;  // in the run's error output
};

class ServerLogonFailure : public ::testing::TestWithParam<LogonCase> {};

TEST_P(ServerLogonFailure, EndsTheStartWithTheLogonsText) {
    const LogonCase& c = GetParam();
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto compiled = inst.compile("HELLO", "TRACE START \"HELLO.LOG\"\nTRACE WRITE \"ran\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << describeRun(compiled);
    const std::string value = c.value;
    editSettings(inst, c.key, value.empty() ? value : std::string(c.key) + "=" + core::EncryptParamStr(value));
    const auto r = inst.run("HELLO.RUN");
    EXPECT_NE(r.exitCode, 0) << describeRun(r);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << describeRun(r);
    EXPECT_FALSE(std::filesystem::exists(inst.path("HELLO.LOG"))) << "the program ran without its server";
    // The password is in no output, whatever went wrong.
    EXPECT_EQ((r.err + r.out).find(MariaDbServer::password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Logon, ServerLogonFailure,
    ::testing::Values(LogonCase{"WrongPassword", "CS Password", "not-the-password", "did not connect."},
                      LogonCase{"NobodyListens", "CS Server Name", "127.0.0.1:1", "The server: 127.0.0.1:1 did not connect."},
                      LogonCase{"NoSilentLogonWithoutWindows", "CS Silent", "", "a run without windows cannot show"}),
    [](const auto& info) { return std::string(info.param.name); });

// Several run times at once, each adding one to a counter in one record many times over, each
// time under the record's lock: every addition is there at the end, in a keyed file and in a table.
// One record of a keyed file and of an xBase table: its file, its number and name fields, its key.
struct LockedFile {
    const char* name;
    const char* file;
    const char* no;
    const char* text;
    const char* key;
};

class ServerLocks : public ::testing::TestWithParam<LockedFile> {};

TEST_P(ServerLocks, ContendedLockedUpdatesLoseNothing) {
    constexpr int kProcesses = 4, kRounds = 40;
    const LockedFile& f = GetParam();
    const std::string open = std::string("OPENV \"") + f.file + "\"";
    const std::string find = std::string("FINDV M FNUM H KEY ") + f.key + " VAL \"C001\"\n";
    Installation inst({"MultiUser=1", "[FileManager]", "MU Num Retries=0"});
    inst.describe(Installation::exampleFiles());
    auto load = inst.compileAndRun("LOAD", "DEFINE H TYPE R\n" + open + " FNUM H\n" + f.no + " = \"C001\"\n" + f.text +
                                               " = \"0\"\nSAVE @H NOCNF\nQUIT\n");
    ASSERT_EQ(load.exitCode, 0) << describeRun(load);
    const auto compiled = inst.compile("ADD", "DEFINE H TYPE R\nDEFINE I TYPE R\nDEFINE N TYPE R\n"
                                              "TRAP RLCK GOTO AGAIN\n" +
                                                  open + " LOCK R FNUM H\n"
                                              "FOR(I;1;" + std::to_string(kRounds) + ";1)\n"
                                              "AGAIN:\n  " + find +
                                                  "  N = VAL(" + f.text + ") + 1\n"
                                              "  " + f.text + " = STR(N,10,0)\n"
                                              "  SAVE @H NOCNF\n"
                                              "NEXT\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << describeRun(compiled);
    std::vector<std::thread> runs;
    std::vector<ProcessResult> results(kProcesses);
    for (int p = 0; p < kProcesses; ++p) runs.emplace_back([&, p] { results[std::size_t(p)] = inst.run("ADD.RUN"); });
    for (auto& t : runs) t.join();
    for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    const auto check = inst.compileAndRun("CHECK", "DEFINE H TYPE R\nTRACE START \"CHECK.LOG\"\n" + open + " FNUM H\n" +
                                                       find + "TRACE WRITE " + f.text + "\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(check.exitCode, 0) << describeRun(check);
    EXPECT_EQ(squeezed(inst.logLines("CHECK.LOG").at(0)), std::to_string(kProcesses * kRounds));
}

INSTANTIATE_TEST_SUITE_P(Files, ServerLocks,
                         ::testing::Values(LockedFile{"Keyed", "CUSTOMER", "CUSTNO", "CUSTNAME", "CUSTKEY"},
                                           LockedFile{"Xbase", "CLIENTS.DBF", "CLINO", "CLINAME", "CLIKEY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server ends the run time's connection between two saves: the second save is the file
// error with the server's reason, and it is not made behind the program's back afterwards.
class ServerConnectionLost : public ::testing::TestWithParam<LockedFile> {};

TEST_P(ServerConnectionLost, SaveGivesTheFileErrorWithTheServersReason) {
    const LockedFile& f = GetParam();
    const std::string no = f.no, text = f.text, key = f.key;
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto compiled = inst.compile("LOST", "DEFINE H TYPE R\nDEFINE W TYPE R\nDEFINE L TYPE L\n"
                                               "TRACE START \"LOST.LOG\"\nOPENV \"" + std::string(f.file) + "\" FNUM H\n" +
                                               no + " = \"C001\"\n" + text + " = \"before\"\nSAVE @H NOCNF\n"
                                               "TRACE WRITE \"saved\"\nTRACE STOP\n"
                                               "W = 1\nFOR(W;1;300;1)\n  L = FILE_EXISTS(\"GO.TXT\", .F.)\n"
                                               "  IF L\n    W = 1000\n  ELSE\n    PAUSE 1\n  ENDIF\nNEXT\n" +
                                               no + " = \"C002\"\n" + text + " = \"after\"\nSAVE @H NOCNF\n"
                                               "TRACE START \"LOST2.LOG\"\nTRACE WRITE \"went on\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << describeRun(compiled);
    ProcessResult r;
    std::thread run([&] { r = inst.run("LOST.RUN"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(inst.path("LOST.LOG")) || inst.logLines("LOST.LOG").empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Every session of the installation's database but the test's own.
    const std::string ini = inst.settings();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ini, m, std::regex("Database=(\\w+)")));
    const std::string ids = serverAdmin("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + m[1].str() + "'");
    std::istringstream list(ids);
    for (std::string id; list >> id;) serverAdmin("KILL CONNECTION " + id);
    std::ofstream(inst.path("GO.TXT")) << "go";
    run.join();
    EXPECT_NE(r.err.find("The connection to the server was lost"), std::string::npos) << describeRun(r);
    const auto check = inst.compileAndRun("CHECK", "DEFINE H TYPE R\nTRACE START \"CHECK.LOG\"\nOPENV \"" +
                                                       std::string(f.file) + "\" FNUM H\n"
                                                   "FINDV F FNUM H KEY " + key + "\nTRACE WRITE " + text + "\n"
                                                   "FINDV L FNUM H KEY " + key + "\nTRACE WRITE " + text + "\n"
                                                   "TRACE STOP\nQUIT\n");
    EXPECT_EQ(inst.logLines("CHECK.LOG"), (std::vector<std::string>{"before", "before"})) << describeRun(check);
}

INSTANTIATE_TEST_SUITE_P(Files, ServerConnectionLost,
                         ::testing::Values(LockedFile{"Keyed", "CUSTOMER", "CUSTNO", "CUSTNAME", "CUSTKEY"},
                                           LockedFile{"Xbase", "CLIENTS.DBF", "CLINO", "CLINAME", "CLIKEY"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test

#include "data/serverdb/server_back_end.h"
#include "tests/support/process_run.h"

#include <unistd.h>

namespace qv::test {
namespace {

// Two "workstations": network namespaces of their own, each joined by a veth pair to a bridge
// in this one, where the server listens. Taken down again at the end.
class Workstations {
public:
    Workstations() {
        if (::geteuid() != 0) {
            why_ = "needs root for network namespaces";
            return;
        }
        const int id = ::getpid();
        tag_ = "qv" + std::to_string(id % 100000);
        net_ = "10." + std::to_string(100 + id % 100) + "." + std::to_string((id / 100) % 250);
        const auto r = shell("set -e\nip link add " + tag_ + "b type bridge\nip addr add " + net_ + ".1/24 dev " + tag_ +
                             "b\nip link set " + tag_ + "b up\nfor i in 1 2; do\n  ip netns add " + tag_ +
                             "w$i\n  ip link add " + tag_ + "v$i type veth peer name eth0 netns " + tag_ +
                             "w$i\n  ip link set " + tag_ + "v$i master " + tag_ + "b up\n  ip -n " + tag_ + "w$i addr add " +
                             net_ + ".$((i+1))/24 dev eth0\n  ip -n " + tag_ + "w$i link set eth0 up\n  ip -n " + tag_ +
                             "w$i link set lo up\ndone\n");
        if (r.exitCode != 0) why_ = "the namespaces could not be made: " + r.err;
    }
    ~Workstations() {
        shell("ip netns del " + tag_ + "w1; ip netns del " + tag_ + "w2; ip link del " + tag_ + "b");
    }
    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    std::string serverAddress() const { return net_ + ".1"; }
    // The command line that runs argv on workstation n (1 or 2).
    std::vector<std::string> on(int n, std::vector<std::string> argv) const {
        argv.insert(argv.begin(), {"/usr/bin/env", "ip", "netns", "exec", tag_ + "w" + std::to_string(n)});
        return argv;
    }

private:
    static ProcessResult shell(const std::string& script) {
        ProcessOptions o;
        o.workDir = "/";
        return runProcess({"/bin/sh", "-c", script}, o);
    }
    std::string tag_, net_, why_;
};

// The counted record's file and the file of the bookings, with their fields and keys.
struct SharedFiles {
    const char* name;
    const char* counter;
    const char* no;
    const char* text;
    const char* key;
    const char* book;
    const char* bookNo;
    const char* bookRef;
    const char* bookKey;
    int updates;  // in all, unless QV_WS_ROUNDS gives each process's
};

// The example's files, and a table of bookings beside its CLIENTS table.
data::DictionaryContent sharedFiles() {
    data::DictionaryContent c = Installation::exampleFiles();
    data::DictFileDef book = c.files.at(2);  // CLIENTS, made over
    book.buffName = "BOOK";
    book.fileName = "CLIBOOK";
    book.fields.at(0).name = "BKNO";
    book.fields.at(0).size = 6;
    book.fields.at(1).name = "BKCLI";
    book.fields.at(1).size = 4;
    book.segments.at(0).keyName = "BKKEY";
    book.segments.at(0).field = "BKNO";
    c.files.push_back(book);
    return c;
}

class ServerWorkstations : public ::testing::TestWithParam<SharedFiles> {};

// Each workstation runs several run times adding one to the same record's counter under its
// lock; then one workstation, inside a transaction that books an order and counts it, is
// killed: the counter and the orders agree afterwards, and no addition was lost.
TEST_P(ServerWorkstations, TwoMachinesShareOneRecordAndAKilledOneLeavesNothingHalfDone) {
    const SharedFiles& f = GetParam();
    const int processes = std::getenv("QV_WS_PROCESSES") ? std::atoi(std::getenv("QV_WS_PROCESSES")) : 8;
    const int rounds = std::getenv("QV_WS_ROUNDS") ? std::atoi(std::getenv("QV_WS_ROUNDS"))
                                                   : (f.updates + 2 * processes - 1) / (2 * processes);
    Workstations ws;
    if (!ws.ready()) GTEST_SKIP() << ws.why();
    MariaDbServer server(ws.serverAddress());
    ASSERT_TRUE(server.running()) << server.error();

    Installation inst({"MultiUser=1", "[FileManager]", "MU Num Retries=0"});
    const std::string serverName = server.address() + ":" + std::to_string(server.port());
    editSettings(inst, "CS Server Name", "CS Server Name=" + core::EncryptParamStr(serverName));
    editSettings(inst, "Database", "Database=ORDERBOOK");
    // This process makes the files where the workstations will find them.
    leaveServerBackEnd();
    data::serverdb::ServerLogon logon;
    logon.host = server.address();
    logon.port = unsigned(server.port());
    logon.user = MariaDbServer::user;
    logon.password = MariaDbServer::password;
    logon.database = "ORDERBOOK";
    std::string why;
    ASSERT_TRUE(data::serverdb::useServer(logon, inst.dir().string(), why)) << why;
    inst.describe(sharedFiles());

    auto runOn = [&](int n, const std::string& runFile) {
        ProcessOptions o = inst.processOptions();
        o.timeout = std::chrono::seconds(600);
        return runProcess(ws.on(n, {QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:" + runFile}), o);
    };
    const std::string counter = f.counter, no = f.no, text = f.text, key = f.key, book = f.book;
    const std::string counterRound = "AGAIN:\n  FINDV M FNUM H KEY " + key + " VAL \"C001\"\n  N = VAL(" + text +
                                     ") + 1\n  " + text + " = STR(N,10,0)\n  SAVE @H NOCNF\n";
    for (const auto& [name, source] :
         {std::pair{"LOAD", "DEFINE H TYPE R\nOPENV \"" + counter + "\" FNUM H\n" + no + " = \"C001\"\n" + text +
                                " = \"0\"\nSAVE @H NOCNF\nQUIT\n"},
          std::pair{"ADD", "DEFINE H TYPE R\nDEFINE I TYPE R\nDEFINE N TYPE R\nTRAP RLCK GOTO AGAIN\n"
                           "OPENV \"" + counter + "\" LOCK R FNUM H\nFOR(I;1;" + std::to_string(rounds) + ";1)\n" +
                               counterRound + "NEXT\nQUIT\n"},
          std::pair{"BOOK", "DEFINE H TYPE R\nDEFINE HO TYPE R\nDEFINE I TYPE R\nDEFINE N TYPE R\n"
                            "TRAP RLCK GOTO AGAIN\nOPENV \"" + counter + "\" LOCK R FNUM H\nOPENV \"" + book +
                                "\" FNUM HO\nFOR(I;1;100000;1)\n  TRANSX B\n" + counterRound + "  " + f.bookNo +
                                " = STR(N,6,0)\n  " + f.bookRef + " = \"C001\"\n  SAVE @HO NOCNF\n  TRANSX C\n"
                                "  TRACE START \"BOOK.LOG\"\n  TRACE WRITE N\n  TRACE STOP\nNEXT\nQUIT\n"},
          std::pair{"COUNT", "DEFINE H TYPE R\nDEFINE HO TYPE R\nDEFINE K TYPE R\nTRACE START \"COUNT.LOG\"\n"
                             "OPENV \"" + counter + "\" FNUM H\nFINDV M FNUM H KEY " + key + " VAL \"C001\"\n"
                             "TRACE WRITE " + text + "\nOPENV \"" + book + "\" FNUM HO\nK = 0\n"
                             "FINDV F FNUM HO KEY " + f.bookKey + " ERR DONE\nMORE:\nK = K + 1\n"
                             "FINDV N FNUM HO KEY " + f.bookKey + " ERR DONE\nGOTO MORE\nDONE:\nTRACE WRITE K\n"
                             "TRACE STOP\nQUIT\n"}}) {
        const auto compiled = inst.compile(name, source);
        ASSERT_EQ(compiled.exitCode, 0) << name << describeRun(compiled);
    }
    const auto loaded = runOn(1, "LOAD.RUN");
    ASSERT_EQ(loaded.exitCode, 0) << describeRun(loaded);

    std::vector<std::thread> runs;
    std::vector<ProcessResult> results(std::size_t(2 * processes));
    for (int p = 0; p < 2 * processes; ++p)
        runs.emplace_back([&, p] { results[std::size_t(p)] = runOn(1 + p % 2, "ADD.RUN"); });
    for (auto& t : runs) t.join();
    for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    auto counted = runOn(2, "COUNT.RUN");
    ASSERT_EQ(counted.exitCode, 0) << describeRun(counted);
    const int added = 2 * processes * rounds;
    EXPECT_EQ(inst.logLines("COUNT.LOG"), (std::vector<std::string>{std::to_string(added), "0"}));

    // Workstation 2 books orders until it is killed, part way through one.
    const pid_t pid = inst.spawn(ws.on(2, {QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:BOOK.RUN"}));
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The log is written afresh after each booking: read it once per look.
    auto booked = [&] {
        if (!std::filesystem::exists(inst.path("BOOK.LOG"))) return 0;
        const auto l = inst.logLines("BOOK.LOG");
        return l.empty() ? 0 : std::atoi(l.back().c_str());
    };
    while (booked() < added + 5) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the booking run ended before it was killed";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    counted = runOn(1, "COUNT.RUN");
    ASSERT_EQ(counted.exitCode, 0) << describeRun(counted);
    const auto lines = inst.logLines("COUNT.LOG");
    ASSERT_EQ(lines.size(), 2u);
    // Every booked order counted once, nothing else: the transaction cut by the kill is not there in part.
    EXPECT_EQ(std::stoi(lines[0]) - added, std::stoi(lines[1]));
    EXPECT_GE(std::stoi(lines[1]), 5);
}

// On tables each update is a few more statements than on a keyed file: the default run makes
// fewer of them (QV_WS_ROUNDS=1000 gives each of the 16 processes a thousand).
INSTANTIATE_TEST_SUITE_P(Files, ServerWorkstations,
                         ::testing::Values(SharedFiles{"Keyed", "CUSTOMER", "CUSTNO", "CUSTNAME", "CUSTKEY", "ORDERS",
                                                       "ORDNO", "ORDCUST", "ORDKEY", 1000},
                                           SharedFiles{"Xbase", "CLIENTS.DBF", "CLINO", "CLINAME", "CLIKEY",
                                                       "CLIBOOK.DBF", "BKNO", "BKCLI", "BKKEY", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// qvdictbuild reads the installation's settings and makes the described keyed files as tables
// on its server; a program then keeps records there, and a second build refuses to replace them.
TEST(ServerDictionary, DictbuildMakesTheDescribedFilesOnTheServer) {
    Installation inst;
    std::ofstream(inst.path("FILES.TXT")) << "FILE STOCK KEYED COMPANY 01\n  FIELD ITEM A 6 UPPER\n"
                                             "  FIELD QTY N 8 0\n  KEY ITEMKEY 1 ITEM UNIQUE\nEND\n";
    ProcessOptions o = inst.processOptions();
    const auto built = runProcess({QVDICTBUILD_EXE, "--settings", "QELPRO7.INI", "--files", "FILES.TXT", "DICT"}, o);
    ASSERT_EQ(built.exitCode, 0) << describeRun(built);
    // On the server, not on this machine's disk.
    EXPECT_FALSE(std::filesystem::exists(inst.path("STOCK.B01")));
    const auto r = inst.compileAndRun("STOCK", "DEFINE H TYPE R\nTRACE START \"STOCK.LOG\"\nOPENV \"STOCK\" FNUM H\n"
                                               "ITEM = \"bolt\"\nQTY = 12\nSAVE @H NOCNF\n"
                                               "ITEM = \"NUT\"\nQTY = 7\nSAVE @H NOCNF\n"
                                               "FINDV F FNUM H KEY ITEMKEY\nTRACE WRITE ITEM\n"
                                               "FINDV N FNUM H KEY ITEMKEY\nTRACE WRITE ITEM\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(inst.logLines("STOCK.LOG"), (std::vector<std::string>{"BOLT", "NUT"}));
    const auto again = runProcess({QVDICTBUILD_EXE, "--settings", "QELPRO7.INI", "--files", "FILES.TXT", "--force", "DICT"}, o);
    EXPECT_NE(again.exitCode, 0) << describeRun(again);
    EXPECT_NE(again.err.find("is on the database server"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The settings text, and with the keyed files on this machine instead of the server.
struct SettingsPair {
    std::string server, local;
};

SettingsPair settingsOf(const Installation& inst) {
    SettingsPair p;
    p.server = inst.settings();
    p.local = p.server;
    const std::string line = "Data Server=MariaDB\r\n";
    p.local.erase(p.local.find(line), line.size());
    return p;
}

// An installation's keyed files, memos with them, move to the server and back with qvdictbuild;
// programs find every record on each side; a file already on the other side is never replaced.
TEST(ServerDictionary, KeyedFilesMoveToTheServerAndBack) {
    Installation inst({"[FileManager]", "UseBtrvMemos=1"});
    const SettingsPair settings = settingsOf(inst);
    auto useSettings = [&](const std::string& text) { inst.setSettings(text); };
    leaveServerBackEnd();
    useSettings(settings.local);
    inst.describe(Installation::exampleFiles());
    const auto wrote = inst.compileAndRun("WRITE", "DEFINE H TYPE R\nDEFINE HO TYPE R\nOPENV \"CUSTOMER\" FNUM H\n"
                                                   "CUSTNO = \"C001\"\nCUSTNAME = \"First\"\nCUSTMEMO = \"A memo\"\nSAVE @H NOCNF\n"
                                                   "CUSTNO = \"C002\"\nCUSTNAME = \"Second\"\nCUSTMEMO = \"\"\nSAVE @H NOCNF\n"
                                                   "OPENV \"ORDERS\" FNUM HO\nORDNO = \"O1\"\nORDCUST = \"C002\"\n"
                                                   "SAVE @HO NOCNF\nQUIT\n");
    ASSERT_EQ(wrote.exitCode, 0) << describeRun(wrote);
    for (const auto& [name, source] :
         {std::pair{"READ", "DEFINE H TYPE R\nDEFINE HO TYPE R\nTRACE START \"READ.LOG\"\nOPENV \"CUSTOMER\" FNUM H\n"
                            "FINDV F FNUM H KEY CUSTKEY\nTRACE WRITE CUSTNAME\nTRACE WRITE CUSTMEMO\n"
                            "FINDV N FNUM H KEY CUSTKEY\nTRACE WRITE CUSTNAME\nOPENV \"ORDERS\" FNUM HO\n"
                            "FINDV F FNUM HO KEY ORDKEY\nTRACE WRITE ORDCUST\nTRACE STOP\nQUIT\n"},
          std::pair{"EDIT", "DEFINE H TYPE R\nOPENV \"CUSTOMER\" FNUM H\nFINDV M FNUM H KEY CUSTKEY VAL \"C002\"\n"
                            "CUSTNAME = \"Edited there\"\nSAVE @H NOCNF\nQUIT\n"}}) {
        const auto compiled = inst.compile(name, source);
        ASSERT_EQ(compiled.exitCode, 0) << name << describeRun(compiled);
    }
    ProcessOptions o = inst.processOptions();
    auto dictbuild = [&](const char* direction) {
        return runProcess({QVDICTBUILD_EXE, "--settings", "QELPRO7.INI", direction, "DICT"}, o);
    };

    useSettings(settings.server);
    const auto there = dictbuild("--to-server");
    ASSERT_EQ(there.exitCode, 0) << describeRun(there);
    EXPECT_NE(there.out.find("CUSTOMER.B01 to the server: 2 records checked"), std::string::npos) << there.out;
    EXPECT_NE(there.out.find("WBTRVMEMO.B to the server"), std::string::npos) << there.out;
    EXPECT_FALSE(std::filesystem::exists(inst.path("CUSTOMER.B01")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B01.old")));
    auto read = inst.run("READ.RUN");
    ASSERT_EQ(read.exitCode, 0) << describeRun(read);
    EXPECT_EQ(inst.logLines("READ.LOG"), (std::vector<std::string>{"First", "A memo", "Second", "C002"}));
    const auto edited = inst.run("EDIT.RUN");
    ASSERT_EQ(edited.exitCode, 0) << describeRun(edited);

    // A local file in the way: the move back refuses it and leaves the server's table alone.
    std::filesystem::copy_file(inst.path("CUSTOMER.B01.old"), inst.path("CUSTOMER.B01"));
    const auto blocked = dictbuild("--from-server");
    EXPECT_NE(blocked.exitCode, 0) << describeRun(blocked);
    EXPECT_NE(blocked.err.find("CUSTOMER.B01 is on this machine already"), std::string::npos) << blocked.err;
    std::filesystem::remove(inst.path("CUSTOMER.B01"));
    read = inst.run("READ.RUN");
    EXPECT_EQ(inst.logLines("READ.LOG"), (std::vector<std::string>{"First", "A memo", "Edited there", "C002"}))
        << describeRun(read);

    const auto back = dictbuild("--from-server");
    ASSERT_EQ(back.exitCode, 0) << describeRun(back);
    EXPECT_NE(back.out.find("CUSTOMER.B01 from the server: 2 records checked"), std::string::npos) << back.out;
    // Nothing is left on the server to move a second time.
    const auto again = dictbuild("--from-server");
    EXPECT_EQ(again.exitCode, 0) << describeRun(again);
    EXPECT_NE(again.out.find("Not on the server"), std::string::npos) << again.out;
    useSettings(settings.local);
    read = inst.run("READ.RUN");
    ASSERT_EQ(read.exitCode, 0) << describeRun(read);
    EXPECT_EQ(inst.logLines("READ.LOG"), (std::vector<std::string>{"First", "A memo", "Edited there", "C002"}));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A program that hands on to a new run time: the child logs on with the values its parent
// hands it, keeps a record on the server, and the password is on neither's command line nor
// plain in the child's environment.
TEST(ServerChildLogon, ANewRunTimeConnectsWithItsParentsLogon) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    for (const auto& [name, source] :
         {std::pair{"HELLO", "TRACE START \"HELLO.LOG\"\nTRACE WRITE \"ran\"\nTRACE STOP\nCHAIN \"CHILD.RUN\" NEWRUNTIME\n"},
          std::pair{"CHILD", "DEFINE H TYPE R\nDEFINE W TYPE R\nTRACE START \"CHILD1.LOG\"\nTRACE WRITE \"child\"\nTRACE STOP\n"
                             "FOR(W;1;3;1)\n  PAUSE 1\nNEXT\nOPENV \"CUSTOMER\" FNUM H\nCUSTNO = \"C009\"\n"
                             "CUSTNAME = \"From the child\"\nSAVE @H NOCNF\nCUSTNAME = \"\"\n"
                             "FINDV M FNUM H KEY CUSTKEY VAL \"C009\"\nTRACE START \"CHILD2.LOG\"\nTRACE WRITE CUSTNAME\n"
                             "TRACE STOP\nQUIT\n"}}) {
        const auto compiled = inst.compile(name, source);
        ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    }
    ProcessResult run;
    // A batch run, whose child is one too; the output of both ends when the child does.
    std::thread parent([&] {
        ProcessOptions o = inst.processOptions();
        o.timeout = std::chrono::seconds(120);
        run = runProcess({QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:HELLO.RUN"}, o);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!std::filesystem::exists(inst.path("CHILD1.LOG")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(inst.path("CHILD1.LOG"))) << "the child run time did not start";
    int runTimes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        auto read = [&](const char* part) {
            std::ifstream f(entry.path() / part, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(f)), {});
        };
        const std::string cmdline = read("cmdline");
        if (cmdline.rfind(QV7RUNTIME_EXE, 0) != 0) continue;  // only this build's run times
        ++runTimes;
        EXPECT_EQ(cmdline.find(MariaDbServer::password), std::string::npos) << cmdline;
        EXPECT_EQ(read("environ").find(MariaDbServer::password), std::string::npos);
    }
    EXPECT_GT(runTimes, 0) << "the child run time was not found while it ran";
    parent.join();
    EXPECT_EQ(run.exitCode, 0) << describeRun(run);
    ASSERT_TRUE(std::filesystem::exists(inst.path("CHILD2.LOG"))) << describeRun(run);
    EXPECT_EQ(inst.logLines("CHILD2.LOG"), std::vector<std::string>{"From the child"});
    // The record is on the server, not in a file beside the installation.
    EXPECT_FALSE(std::filesystem::exists(inst.path("CUSTOMER.B01")));
}

}  // namespace
}  // namespace qv::test
