// Journals left by a run time killed inside a commit, then damaged (a changed byte, a cut, a
// file that is not the transaction's): the next run time refuses each whole, says so at the
// open that found it, applies nothing and keeps the journal aside; a whole one still recovers.
#include "data/keyed/journal_check.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_file_defs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Runs compiled programs that change two keyed files and a table in a transaction, kills them at a
// chosen disk step, edits the journal left in DATA and checks what later runs report and read. The
// fixture compiles the programs and fills the files with "OLD". killBefore finds the number of the
// wanted step from a whole run, refills the files and repeats the run with the kill. The test then
// rewrites the journal and calls openAndRead, whose first run meets it and whose later run gives
// the values. They come in the order customer, order, table, so "OLD", "OLD", "NEW" means that
// only the table kept the change.
const char* kOpen = R"(DEFINE HC, HO, HL TYPE R
OPENV "CUSTOMER" FNUM HC
OPENV "ORDERS" FNUM HO
OPENV "CLIENTS.DBF" FNUM HL
)";

// One record in each file, all three "OLD" (made or put back).
const char* kFill = R"(FINDV F FNUM HC KEY CUSTKEY ERR NOC
GOTO SETC
NOC: CUSTNO = "C1"
SETC: CUSTNAME = "OLD"
SAVE @HC NOCNF
FINDV F FNUM HO KEY ORDKEY ERR NOO
GOTO SETO
NOO: ORDNO = "O1"
SETO: ORDCUST = "OLD"
SAVE @HO NOCNF
FINDV F FNUM HL KEY CLIKEY ERR NOL
GOTO SETL
NOL: CLINO = "K1"
SETL: CLINAME = "OLD"
SAVE @HL NOCNF
QUIT
)";

// The order of the TRACE WRITE commands fixes the order of the values the tests compare.
const char* kRead = R"(TRACE START "READ.LOG"
FINDV F FNUM HC KEY CUSTKEY
TRACE WRITE CUSTNAME
FINDV F FNUM HO KEY ORDKEY
TRACE WRITE ORDCUST
FINDV F FNUM HL KEY CLIKEY
TRACE WRITE CLINAME
TRACE STOP
QUIT
)";

// All three files "NEW" in one transaction; or only the table.
std::string change(bool all) {
    std::string p = "DEFINE ST TYPE I\nTRANSX B ERR ST\n";
    if (all) p += "FINDV F FNUM HC KEY CUSTKEY\nCUSTNAME = \"NEW\"\nSAVE @HC NOCNF\n"
                  "FINDV F FNUM HO KEY ORDKEY\nORDCUST = \"NEW\"\nSAVE @HO NOCNF\n";
    // The table is changed last in both forms, so the whole transaction and the table-only one end
    // with the same commands.
    return p + "FINDV F FNUM HL KEY CLIKEY\nCLINAME = \"NEW\"\nSAVE @HL NOCNF\nTRANSX C ERR ST\nQUIT\n";
}

// A file that cannot be opened gives an empty string.
std::string slurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Truncation matters: a journal shortened in memory must not keep its old tail on disk.
void putFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// Reads a little-endian number, highest byte first: bytes 10 01 00 00 (hex) give 0x110, or 272.
// The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the others.
std::uint32_t load32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
void store32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An intent journal's checks made right again after its bytes were changed on purpose.
void recheckIntentJournal(std::string& j) {
    // The header's check covers its first 16 bytes and is stored right after them, at 16.
    std::uint32_t check = data::keyed::journalCheck(std::string_view(j).substr(0, 16));
    store32(j, 16, check);
    // The number of entries is the sum of two header counts, at 8 and 12.
    const std::size_t entries = std::size_t{load32(j, 8)} + load32(j, 12);
    std::size_t pos = 20;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t len = load32(j, pos);
        // Each check is seeded with the one before it, so changing one entry means redoing the
        // checks of all that follow. An entry is a four-byte length, its bytes and a four-byte
        // check: with length 100 at position 20, the check covers 20 to 123, is stored at 124, and
        // the next entry starts at 128.
        check = data::keyed::journalCheck(std::string_view(j).substr(pos, 4 + len), check);
        store32(j, pos + 4 + len, check);
        pos += 8 + len;
    }
}

class JournalRefusal : public ::testing::Test {
protected:
    JournalRefusal() : inst({"[FileManager]", "CBTransProcActive=1"}) {
        inst.describe(commitTestFiles());
        // Each program gets the same opening commands in front, so the handles HC, HO and HL mean
        // the same files in all of them.
        for (const auto& [name, src] : {std::pair{"FILL", std::string(kOpen) + kFill}, std::pair{"READ", std::string(kOpen) + kRead},
                                        std::pair{"TXALL", std::string(kOpen) + change(true)},
                                        std::pair{"TXTABLE", std::string(kOpen) + change(false)}}) {
            // EXPECT is used because googletest's ASSERT macros cannot return from a constructor.
            const auto r = inst.compile(name, src);
            EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        }
        const auto r = inst.run("FILL.RUN");
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    }

    // With `at` 0 no kill is asked for and the run goes to its end, which is how the steps are
    // logged.
    ProcessResult runKilledAt(const std::string& runFile, int at, const fs::path& log = {}) {
        ProcessOptions o;
        o.env["LD_PRELOAD"] = KILL_AT_CALL_LIB;
        const char* asan = std::getenv("ASAN_OPTIONS");
        // AddressSanitizer stops a program at startup when another preloaded library comes before
        // its own run time, so that test is turned off. Options already set are kept in front,
        // joined by a colon.
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        o.env["QV_KILL_DIR"] = data().string();
        if (at > 0) o.env["QV_KILL_AT"] = std::to_string(at);
        if (!log.empty()) o.env["QV_KILL_LOG"] = log.string();
        return inst.run(runFile, {}, o);
    }

    // Kills the run just before the first step matching `at` that follows one matching
    // `after`; the step names are counted in a whole run first.
    void killBefore(const std::string& runFile, const std::function<bool(const std::string&)>& after,
                    const std::function<bool(const std::string&)>& at) {
        const fs::path log = inst.path("steps.txt");
        const auto whole = runKilledAt(runFile, 0, log);
        ASSERT_EQ(whole.exitCode, 0) << whole.err << whole.out;
        std::vector<std::string> steps;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) steps.push_back(line);
        // Both scans share n, so the second starts from the step the first one found and cannot
        // pick an earlier match.
        std::size_t n = 0;
        while (n < steps.size() && !after(steps[n])) ++n;
        while (n < steps.size() && !at(steps[n])) ++n;
        ASSERT_LT(n, steps.size()) << "no such step";
        // The whole run changed the files: they go back to "OLD" before the killed one.
        ASSERT_EQ(inst.run("FILL.RUN").exitCode, 0);
        // n counts from 0 and the preloaded library from 1: a match at steps[7] gives 8, so seven
        // counted calls are done and the eighth is not. This number fits only if the killed run
        // repeats the steps of the whole one.
        ASSERT_EQ(runKilledAt(runFile, static_cast<int>(n + 1)).signal, SIGKILL);
    }

    fs::path data() const { return inst.path("DATA"); }
    // Matches the end of the name, so ".TXJ" finds live journals and not those kept as
    // ".TXJ-refused", while "-refused" finds every one set aside.
    std::vector<fs::path> filesEndingIn(const std::string& suffix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(data())) {
            const std::string n = e.path().filename().string();
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e.path());
        }
        return out;
    }
    // Finds a keyed file without fixing its extension; tables and names with a dash in the
    // extension are passed over. Gives an empty string when there is none.
    std::string keyedFile(const std::string& stem) const {
        for (const auto& e : fs::directory_iterator(data()))
            if (e.path().stem() == stem && e.path().extension() != ".DBF" && e.path().extension().string().find('-') == std::string::npos)
                return e.path().string();
        return {};
    }

    // The run that meets the damaged journal, then one after it: the values it reads.
    std::pair<ProcessResult, std::vector<std::string>> openAndRead() {
        // The exit code of this run is left to the caller, as it is the one that may report a
        // refusal.
        const auto first = inst.run("READ.RUN");
        ProcessResult again;
        // Up to three more runs are allowed, stopping at the first that ends with 0.
        for (int i = 0; i < 3; ++i) {
            again = inst.run("READ.RUN");
            if (again.exitCode == 0) break;
        }
        EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
        return {first, inst.logLines("READ.LOG")};
    }

    Installation inst;
};

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* said;  // what the refusal says; null: no damage, the journal recovers
};

TEST_F(JournalRefusal, ADamagedIntentJournalIsRefusedWholeAndSetAside) {
    // The changed image byte turns "NEW" into "NeW", since 0x20 flips the case of a letter. The
    // cut of 12 bytes takes the last entry's four-byte check and eight bytes before it. The header
    // change falls within the 16 bytes its check covers.
    const std::vector<Damage> cases = {
        {"whole", [](std::string&) {}, nullptr},
        {"a byte of a record image changed", [](std::string& j) { j[j.find("NEW") + 1] ^= 0x20; }, "is damaged (entry 1 fails its check)"},
        {"cut inside its last entry", [](std::string& j) { j.resize(j.size() - 12); }, "is cut short"},
        {"header count changed", [](std::string& j) { j[8] ^= 1; }, "is damaged (its header fails its check)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Journals set aside by the previous case would spoil the counts below.
        for (const auto& p : filesEndingIn("-refused")) fs::remove(p);
        // Killed when the journal has its final name but no index commit after that has run.
        killBefore("TXALL.RUN", [](const std::string& s) { return s.find("rename") != std::string::npos && s.find(".TXJ") != std::string::npos; },
                   [](const std::string& s) { return s.find("mdb_txn_commit") != std::string::npos; });
        const auto journals = filesEndingIn(".TXJ");
        ASSERT_EQ(journals.size(), 1u);
        std::string j = slurpFile(journals[0]);
        c.apply(j);
        putFile(journals[0], j);
        const auto [first, values] = openAndRead();
        if (!c.said) {
            // The kill came before the commit, so "NEW" in the keyed files can only come from the
            // journal.
            EXPECT_EQ(values, (std::vector<std::string>{"NEW", "NEW", "NEW"}));
            EXPECT_TRUE(filesEndingIn("-refused").empty());
            continue;
        }
        const std::string shown = squeezed(first.err + first.out);
        EXPECT_NE(shown.find("The transaction journal " + journals[0].filename().string()), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_NE(shown.find("nothing of it was applied, and it is kept as " + journals[0].string() + "-refused"), std::string::npos)
            << shown;
        // The keyed files did not take the commit; the table, synced before the commit
        // point, is not undone from its before-images either: it is set aside too.
        EXPECT_EQ(values, (std::vector<std::string>{"OLD", "OLD", "NEW"}));
        EXPECT_TRUE(filesEndingIn(".TXJ").empty());
        EXPECT_TRUE(filesEndingIn(".TBI").empty());
        EXPECT_EQ(filesEndingIn(".TXJ-refused").size(), 1u);
        EXPECT_EQ(filesEndingIn(".TBI-refused").size(), 1u);
        // Puts "OLD" back for the next case, and shows that the files can still be opened and
        // saved after a refusal.
        ASSERT_EQ(inst.run("FILL.RUN").exitCode, 0);
    }
}

TEST_F(JournalRefusal, AJournalNamingAFileThatIsNotTheTransactionsIsRefusedAndTheFileUnchanged) {
    // A copy of the customer file, same layout and records, under a name of the same length.
    const std::string customers = keyedFile("CUSTOMER");
    ASSERT_FALSE(customers.empty());
    // The name keeps its length, so the path can be swapped inside the journal without moving
    // anything or changing an entry's length.
    const std::string other = fs::path(customers).replace_filename("CUSTOMEX" + fs::path(customers).extension().string()).string();
    fs::copy_file(customers, other);
    const std::string before = slurpFile(other);
    killBefore("TXALL.RUN", [](const std::string& s) { return s.find("rename") != std::string::npos && s.find(".TXJ") != std::string::npos; },
               [](const std::string& s) { return s.find("mdb_txn_commit") != std::string::npos; });
    const auto journals = filesEndingIn(".TXJ");
    ASSERT_EQ(journals.size(), 1u);
    std::string j = slurpFile(journals[0]);
    const std::size_t at = j.find(customers);
    ASSERT_NE(at, std::string::npos);
    j.replace(at, other.size(), other);
    // Without valid checks the journal would be refused as damaged before the file it names came
    // into question.
    recheckIntentJournal(j);
    putFile(journals[0], j);

    const auto [first, values] = openAndRead();
    const std::string shown = squeezed(first.err + first.out);
    EXPECT_NE(shown.find("names " + other + ", which is not a file of its transaction (it is another file than the one the "
                         "transaction wrote)"),
              std::string::npos)
        << shown;
    EXPECT_EQ(slurpFile(other), before);
    // The order file's entry was left as it was, yet its value is "OLD" too: one wrong name
    // refuses the whole journal.
    EXPECT_EQ(values, (std::vector<std::string>{"OLD", "OLD", "NEW"}));
    EXPECT_EQ(filesEndingIn(".TXJ-refused").size(), 1u);
}

TEST_F(JournalRefusal, ADamagedBeforeImageJournalIsRefusedAndTheTableLeftAsItIs) {
    const std::vector<Damage> cases = {
        {"whole", [](std::string&) {}, nullptr},
        {"a byte of the image changed", [](std::string& j) { j[j.find("OLD")] ^= 0x20; }, "is damaged (entry 1 fails its check)"},
        {"cut inside its entry", [](std::string& j) { j.resize(j.size() - 3); }, "is cut short"},
        {"header changed", [](std::string& j) { j[9] ^= 1; }, "is damaged (its header fails its check)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& p : filesEndingIn("-refused")) fs::remove(p);
        // Killed at the commit, once the changed record is in the table and its image in the journal.
        killBefore("TXTABLE.RUN", [](const std::string& s) { return s.find("CLIENTS.DBF") != std::string::npos && s.find("pwrite") != std::string::npos; },
                   [](const std::string& s) { return s.find("fdatasync") != std::string::npos && s.find("CLIENTS.DBF") != std::string::npos; });
        const auto journals = filesEndingIn(".TBI");
        ASSERT_EQ(journals.size(), 1u);
        std::string j = slurpFile(journals[0]);
        // The image case looks for this text to choose the byte it changes, so it must be there.
        ASSERT_NE(j.find("OLD"), std::string::npos);
        c.apply(j);
        putFile(journals[0], j);
        const auto [first, values] = openAndRead();
        if (!c.said) {
            // The before-image undoes the table's change; the keyed files were never part of this
            // transaction.
            EXPECT_EQ(values, (std::vector<std::string>{"OLD", "OLD", "OLD"}));
            EXPECT_TRUE(filesEndingIn("-refused").empty());
            continue;
        }
        const std::string shown = squeezed(first.err + first.out);
        EXPECT_NE(shown.find("The transaction journal " + journals[0].filename().string() + " of CLIENTS.DBF " + c.said), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("the table was not undone, and the journal is kept as " + journals[0].string() + "-refused"),
                  std::string::npos)
            << shown;
        // "NEW" in the table shows that no part of the damaged image was written back.
        EXPECT_EQ(values, (std::vector<std::string>{"OLD", "OLD", "NEW"}));
        EXPECT_TRUE(filesEndingIn(".TBI").empty());
        EXPECT_EQ(filesEndingIn(".TBI-refused").size(), 1u);
        ASSERT_EQ(inst.run("FILL.RUN").exitCode, 0);
    }
}

}  // namespace
}  // namespace qv::test
