// A compiled program saving in batches of ten, each batch one TRANSX B ... C, killed by
// SIGKILL part way: every batch it reported committed is in the file after the next open,
// and no batch is there in part (saves inside a transaction are not synced one by one, so
// this is what the commit's one sync and the recovery must keep).
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_client.h"
#include "tests/support/keyed_file_defs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace qv::test {
namespace {

constexpr int kBatch = 10;

data::DictionaryContent files() {
    data::DictionaryContent c;
    c.files = {twoColumnFile({"CUST", "CUSTOMER", "CUSTNO", 8, "CUSTNAME", 20, "CUSTKEY", false, ""}),
               twoColumnFile({"CLI", "CLIENTS", "CLINO", 8, "CLINAME", 20, "CLIKEY", true, ""})};
    return c;
}

std::string program(const std::string& file, const std::string& keyField, const std::string& nameField) {
    return "DEFINE H TYPE R\nDEFINE B TYPE R\nDEFINE J TYPE R\nDEFINE K TYPE R\nDEFINE ST TYPE I\n"
           "TRACE START \"KILL.LOG\"\nOPENV \"" + file + "\" FNUM H\n"
           "FOR(B;0;99999;1)\n"
           "  TRANSX B ERR ST\n"
           "  FOR(J;1;" + std::to_string(kBatch) + ";1)\n"
           "    K = B * " + std::to_string(kBatch) + " + J\n"
           "    " + keyField + " = STR(K,8,0)\n"
           "    " + nameField + " = \"BATCH\"\n"
           "    SAVE @H NOCNF\n"
           "  NEXT\n"
           "  TRANSX C ERR ST\n"
           "  TRACE WRITE B\n"
           "NEXT\nQUIT\n";
}

// The keys stored, in key order.
std::vector<long> keyedKeys(const std::filesystem::path& file) {
    KeyedClient reader(file, 0x41);
    EXPECT_EQ(reader.openStatus(), 0);
    std::vector<long> keys;
    for (const auto& rec : reader.records(64)) keys.push_back(std::stol(rec.substr(0, 8)));
    return keys;
}

// The keys of the table's records in record order (the open recovers a dead writer's journal).
std::vector<long> tableKeys(const std::filesystem::path& file) {
    namespace xb = data::xbase;
    xb::CODE4* c4 = xb::code4init();
    xb::DATA4* d = xb::d4open(c4, file.string());
    EXPECT_NE(d, nullptr);
    std::vector<long> keys;
    if (d) {
        for (long r = 1; r <= xb::d4recCountDo(d); ++r) {
            EXPECT_EQ(xb::d4go(d, r), xb::r4success);
            if (!xb::d4deleted(d)) keys.push_back(std::stol(xb::f4str(xb::d4field(d, "CLINO"))));
        }
        xb::d4close(d);
    }
    xb::code4initUndo(c4);
    return keys;
}

struct KillCase {
    const char* file;
    const char* keyField;
    const char* nameField;
};

class TransactionKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(TransactionKill, KilledRunKeepsEveryCommittedBatchWhole) {
    const KillCase& c = GetParam();
    for (const int killAfter : {1, 4, 9}) {
        Installation inst({"[FileManager]", "CBTransProcActive=1"});
        inst.describe(files());
        const auto compiled = inst.compile("KILL", program(c.file, c.keyField, c.nameField));
        ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;

        std::vector<std::string> args{QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:KILL.RUN"};
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
        for (const auto& [k, v] : inst.environment()) envStrings.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(inst.dir());
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        std::filesystem::current_path(cwd);

        // Killed as soon as it has reported killAfter commits (bounded: a stuck run fails).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::filesystem::exists(inst.path("KILL.LOG")) ? inst.logLines("KILL.LOG").size() < std::size_t(killAfter)
                                                              : true) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run ended before it was killed";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // On the table the kill lands inside a batch: its file holds records past the count
        // in the header (bytes 4-7), appends past the last commit, which the next open must undo.
        if (std::string(c.file) != "CUSTOMER") {
            for (;;) {
                std::ifstream dbf(inst.path("CLIENTS.DBF"), std::ios::binary);
                unsigned char h[12] = {};
                dbf.read(reinterpret_cast<char*>(h), 12);
                const unsigned count = h[4] | h[5] << 8 | h[6] << 16 | unsigned(h[7]) << 24;
                const unsigned headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
                std::error_code ec;
                const auto size = std::filesystem::file_size(inst.path("CLIENTS.DBF"), ec);
                if (!ec && size > headerLength + std::uintmax_t(count) * recordLength + 1) break;
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run ended before it was killed";
                ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            }
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::size_t reported = inst.logLines("KILL.LOG").size();

        const std::string file = c.file;
        const auto keys = file == "CUSTOMER" ? keyedKeys(inst.path("CUSTOMER.B01")) : tableKeys(inst.path("CLIENTS.DBF"));
        ASSERT_EQ(keys.size() % kBatch, 0u) << file << ": a batch is there in part (" << keys.size() << " records)";
        const std::size_t batches = keys.size() / kBatch;
        EXPECT_GE(batches, reported) << file << ": a reported commit is missing";
        EXPECT_LE(batches, reported + 1) << file << ": at most the commit being reported when killed";
        for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], long(i) + 1) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TransactionKill,
                         ::testing::Values(KillCase{"CUSTOMER", "CUSTNO", "CUSTNAME"},
                                           KillCase{"CLIENTS.DBF", "CLINO", "CLINAME"}),
                         [](const auto& info) { return info.index == 0 ? std::string("Keyed") : std::string("Table"); });

}  // namespace
}  // namespace qv::test
