// A transaction over two keyed files and an xBase table, its writer killed at every step of
// its commit (and between the files): after the next open either every change is there or
// none is. Children are forked and die by SIGKILL, as a killed run time does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "data/keyed/intent_journal.h"
#include "data/xbase/table_library.h"
#include "keyed_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;
namespace xb = qv::data::xbase;

// Null means nobody is killed. The parent sets these three before the fork, and the child works on
// its own copies of them.
const char* gKillStep = nullptr;
// Counted from 1: with 2, the first pass through the step goes on and the second one kills.
int gKillAt = 0;
int gSeen = 0;

// The name is compared before the count goes up, so passes through other steps leave gSeen alone.
// For "keyed-file-commit" with gKillAt 2, the first pass makes gSeen 1 and returns, and the second
// makes it 2 and raises. SIGKILL cannot be caught, so no destructor or exit handler gets to tidy
// up the files on disk.
void killAtStep(const char* step) {
    if (gKillStep && std::strcmp(step, gKillStep) == 0 && ++gSeen == gKillAt) ::raise(SIGKILL);
}

// Gives the child's exit code, or the negated signal number if a signal ended it, so a kill reads
// as -SIGKILL and cannot be mistaken for one of the small positive codes the bodies return for a
// failed call.
int runChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit rather than return or exit: the child is a copy of the test process and must not run
    // its exit handlers, flush its copied output or go on into the remaining tests.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

class MultiFileCommit : public ::testing::Test {
public:
    // Both keyed files start with one record, number 1 with score 0, and both tables with one
    // record whose N is 0. The tests rely on this equal start: an undone transaction has to read
    // as 0 everywhere, with the same record count in A and B.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "sub");
        for (const auto& f : {keyedA(), keyedB()}) {
            ASSERT_EQ(createFile(f, sampleSpec()), st::Success);
            Opened o;
            ASSERT_EQ(o.open(f), st::Success);
            ASSERT_EQ(o.call(op::Insert, sampleRecord(1, "counter", 0)).status, st::Success);
            o.close();
        }
        xb::CODE4* c4 = xb::code4init();
        xb::code4safety(c4, 0);
        const std::vector<xb::FIELD4INFO> fields = {{"N", 'N', 6, 0}};
        for (const auto& t : {tableC(), tableD()}) {
            xb::DATA4* d = xb::d4create(c4, t.string(), fields, {});
            ASSERT_NE(d, nullptr);
            xb::d4appendStart(d, 0);
            xb::d4blank(d);
            xb::f4assignLong(xb::d4field(d, "N"), 0);
            ASSERT_EQ(xb::d4append(d), 0);
        }
        xb::code4initUndo(c4);
    }

    std::filesystem::path keyedA() const { return dir.path() / "A.B01"; }
    std::filesystem::path keyedB() const { return dir.path() / "sub" / "B.B01"; }
    std::filesystem::path tableC() const { return dir.path() / "C.DBF"; }
    std::filesystem::path tableD() const { return dir.path() / "D.DBF"; }

    // Sets the counter record of a keyed file to n inside the client's transaction.
    static bool setKeyed(const std::filesystem::path& f, int n) {
        // Opened without an argument is clientId(1), the client the callers begin the transaction
        // for; the changes belong to that transaction through this id. Opened has no destructor
        // that closes, so the file is still open for the client when this returns.
        Opened o;
        if (o.open(f) != st::Success) return false;
        std::string key(255, '\0');
        // Key 0 is the 4-byte number at the start of the record, so this looks up record number 1;
        // the rest of the 255-byte key buffer stays zero.
        putLe32(key, 0, 1);
        Result r = o.call(op::GetEqual, std::string(kRecLen, '\0'), key, 0);
        if (r.status != st::Success) return false;
        // Offset 14 is the score field, used here as the counter that keyedValue reads back.
        putLe32(r.data, 14, std::uint32_t(n));
        // Update works on the record GetEqual has just positioned on, so no other call may come
        // between them. The added record has number 100 + n, and key 0 is unique: a caller that
        // repeats an n already committed to the file gets a failed insert.
        return o.call(op::Update, r.data).status == st::Success &&
               o.call(op::Insert, sampleRecord(100 + n, "added", n)).status == st::Success;
    }
    // Reads as another client, after the writer has died; the open is what has to settle a journal
    // left behind. Gives -1 if the open or the lookup fails, and leaves records untouched if the
    // open fails, so callers set it beforehand.
    static int keyedValue(const std::filesystem::path& f, int& records) {
        Opened o(clientId(9));
        if (o.open(f) != st::Success) return -1;
        std::string key(255, '\0');
        putLe32(key, 0, 1);
        Result r = o.call(op::GetEqual, std::string(kRecLen, '\0'), key, 0);
        records = 0;
        // Key 0 has no null flag, so walking it counts each record, including those setKeyed
        // inserted. The walk has its own Result, which leaves the counter record in r for the
        // return below.
        for (Result s = o.call(op::GetFirst, std::string(kRecLen, '\0'), std::string(255, '\0'), 0); s.status == st::Success;
             s = o.call(op::GetNext, std::string(kRecLen, '\0'), std::string(255, '\0'), 0))
            ++records;
        o.close();
        return r.status == st::Success ? int(getLe32(r.data, 14)) : -1;
    }
    // Works in the caller's CODE4, so the change falls under the transaction started there. The
    // flush result is part of the answer, because a failed write must end the child with an error
    // code and not go on to the commit.
    static bool setTable(xb::CODE4* c4, const std::filesystem::path& t, int n) {
        xb::DATA4* d = xb::d4open(c4, t.string());
        if (!d || xb::d4go(d, 1) != 0) return false;
        xb::f4assignLong(xb::d4field(d, "N"), n);
        return xb::d4flush(d) == 0;
    }
    // Uses a CODE4 of its own, so the value comes from a new open of the table and not from a
    // handle a test already holds. -1 stands for a failed open or a missing record, a value the
    // tests do not write.
    static int tableValue(const std::filesystem::path& t) {
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = xb::d4open(c4, t.string());
        const int v = d && xb::d4go(d, 1) == 0 ? xb::f4int(xb::d4field(d, "N")) : -1;
        xb::code4initUndo(c4);
        return v;
    }
    // Searches subfolders too, since file B lies in "sub". The extension must match exactly: a
    // journal set aside as "X.TXJ-refused" has the extension ".TXJ-refused" and is not counted.
    bool noJournalsLeft() const {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            const auto ext = e.path().extension().string();
            if (ext == ".TXJ" || ext == ".TXN" || ext == ".TXP" || ext == ".TBI") return false;
        }
        return true;
    }

    TempDir dir;
};

// Both keyed files and table C in one transaction, committed as the run time commits TRANSX.
int keyedAndTableTransaction(const std::filesystem::path& a, const std::filesystem::path& b,
                             const std::filesystem::path& c, const std::filesystem::path& log, int n) {
    // Each failing step returns its own code, 2 to 11, which runChild hands to the parent; an
    // unexpected rc therefore tells which call failed.
    xb::CODE4* c4 = xb::code4init();
    if (xb::code4logCreate(c4, log.string(), "T") != 0) return 2;
    const rm::ClientId client = clientId(1);
    rm::PositionBlock pb{};
    std::uint32_t len = 0;
    if (rm::recordManagerCall(op::BeginTransaction, pb, nullptr, len, nullptr, 0, 0, client) != 0) return 3;
    if (xb::code4tranStart(c4) != 0) return 4;
    if (!MultiFileCommit::setKeyed(a, n) || !MultiFileCommit::setKeyed(b, n)) return 5;
    xb::DATA4* d = xb::d4open(c4, c.string());
    if (!d || xb::d4go(d, 1) != 0) return 6;
    xb::f4assignLong(xb::d4field(d, "N"), n);
    if (xb::d4flush(d) != 0) return 7;
    // The test's own step, ahead of any journal: both keyed files and the table have been changed,
    // but nothing has been decided, so a kill here must leave the old values.
    killAtStep("body-done");
    rm::IntentJournal journal;
    // One journal collects the keyed changes first and then the table side. Both must be in it
    // before write, as it is this single journal that makes the three files change together.
    if (rm::addTransactionToJournal(client, journal) != 0) return 8;
    if (xb::code4tranPrepare(c4, journal) != 0 || xb::code4tranTie(c4, journal) != 0) return 9;
    std::string why;
    // The commit of the journal is the turning point. The cases expect the old values for a kill
    // at "journal-written" and the new ones from "committed" on.
    if (!journal.write(why) || !journal.commit(why)) return 10;
    // The files are brought up to date only after the journal is committed, and finish comes last:
    // until both sides are done, a dead writer's remaining work can be completed only from the
    // journal.
    if (rm::recordManagerCall(op::EndTransaction, pb, nullptr, len, nullptr, 0, 0, client) != 0) return 11;
    xb::code4tranCommitPrepared(c4);
    journal.finish();
    xb::code4initUndo(c4);
    return 0;
}

TEST_F(MultiFileCommit, KilledAtEachStepKeepsAllOrNothing) {
    // step and at choose the kill, and committed says which values must be found afterwards.
    // tableFirst picks the file opened first after the kill, so that recovery is started from the
    // table in some cases and from a keyed file in others.
    struct Case { const char* step; int at; bool committed; bool tableFirst; };
    const Case cases[] = {
        {"body-done", 1, false, false},
        {"journal-written", 1, false, true},
        {"committed", 1, true, false},
        {"keyed-file-commit", 1, true, true},
        {"keyed-file-commit", 2, true, false},  // between the two keyed files
        {"tables-commit", 1, true, true},
        {"table-journal-removed", 1, true, false},
        {"before-journal-removed", 1, true, true},
        {"never", 1, true, false},              // the commit runs to its end
    };
    // Installed in the parent before the forks, so that each child inherits it.
    rm::setCommitStepHook(killAtStep);
    // The files are kept from case to case, so expected carries over. Cases 1 and 2 leave 0, case
    // 3 commits 3, and so on to 9. Seven of the nine commit, so A and B end with 1 + 7 = 8 records
    // each.
    int expected = 0;
    int n = 0;
    for (const auto& c : cases) {
        // A new n for each case makes a leftover of an earlier case visible and keeps the added
        // numbers, 101 to 109, unique.
        ++n;
        gKillStep = c.step;
        gKillAt = c.at;
        gSeen = 0;
        const int rc = runChild([&] { return keyedAndTableTransaction(keyedA(), keyedB(), tableC(), dir.path() / "T.LOG", n); });
        // No step is called "never", so that child runs to its end and returns 0; the others must
        // have died by the signal, which also proves that the step was reached.
        EXPECT_EQ(rc, std::strcmp(c.step, "never") == 0 ? 0 : -SIGKILL) << c.step << " " << c.at;
        if (c.committed) expected = n;
        // -2 is a value tableValue does not return, so it would show a table that was not read.
        int tableV = -2, recsA = 0, recsB = 0;
        if (c.tableFirst) tableV = tableValue(tableC());
        const int a = keyedValue(keyedA(), recsA), b = keyedValue(keyedB(), recsB);
        if (!c.tableFirst) tableV = tableValue(tableC());
        EXPECT_EQ(a, expected) << c.step << " " << c.at;
        EXPECT_EQ(b, expected) << c.step << " " << c.at;
        EXPECT_EQ(tableV, expected) << c.step << " " << c.at;
        // The counter shows the update; equal record counts show that the insert went the same way
        // in both files.
        EXPECT_EQ(recsA, recsB) << c.step << " " << c.at;
        EXPECT_TRUE(noJournalsLeft()) << c.step << " " << c.at;
    }
    // Cleared so that later tests in this process are not killed.
    gKillStep = nullptr;
    rm::setCommitStepHook(nullptr);
}

TEST_F(MultiFileCommit, TwoTablesKilledBetweenTheirJournalsKeepBoth) {
    rm::setCommitStepHook(killAtStep);
    // After the first removal one table's before-image journal is gone and the other's is still
    // there; undoing from that one would leave C and D with different values. After the second,
    // both are gone.
    const std::pair<int, bool> cases[] = {{1, true}, {2, true}};
    int n = 0;
    for (const auto& [at, committed] : cases) {
        ++n;
        gKillStep = "table-journal-removed";
        gKillAt = at;
        gSeen = 0;
        const int rc = runChild([&] {
            xb::CODE4* c4 = xb::code4init();
            if (xb::code4logCreate(c4, (dir.path() / "T.LOG").string(), "T") != 0 || xb::code4tranStart(c4) != 0) return 2;
            if (!setTable(c4, tableC(), n) || !setTable(c4, tableD(), n)) return 3;
            return xb::code4tranCommit(c4) == 0 ? 0 : 4;
        });
        EXPECT_EQ(rc, -SIGKILL);
        // D is opened before C, the reverse of the order they were changed in.
        EXPECT_EQ(tableValue(tableD()), committed ? n : 0) << at;
        EXPECT_EQ(tableValue(tableC()), committed ? n : 0) << at;
        EXPECT_TRUE(noJournalsLeft()) << at;
    }
    gKillStep = nullptr;
    rm::setCommitStepHook(nullptr);
}

// Here the test builds no journal itself: EndTransaction alone has to make the two files change
// together.
TEST_F(MultiFileCommit, TwoKeyedFilesKilledBetweenTheirCommitsKeepBoth) {
    rm::setCommitStepHook(killAtStep);
    gKillStep = "keyed-file-commit";
    gKillAt = 2;
    gSeen = 0;
    const int rc = runChild([&] {
        const rm::ClientId client = clientId(1);
        rm::PositionBlock pb{};
        std::uint32_t len = 0;
        if (rm::recordManagerCall(op::BeginTransaction, pb, nullptr, len, nullptr, 0, 0, client) != 0) return 2;
        if (!setKeyed(keyedA(), 7) || !setKeyed(keyedB(), 7)) return 3;
        return rm::recordManagerCall(op::EndTransaction, pb, nullptr, len, nullptr, 0, 0, client) == 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, -SIGKILL);
    int recsA = 0, recsB = 0;
    // B, in the subfolder, is opened first, so recovery must work when started from there and
    // still bring A along.
    EXPECT_EQ(keyedValue(keyedB(), recsB), 7);
    EXPECT_EQ(keyedValue(keyedA(), recsA), 7);
    // The record from SetUp and the added number 107.
    EXPECT_EQ(recsA, 2);
    EXPECT_EQ(recsB, 2);
    EXPECT_TRUE(noJournalsLeft());
    gKillStep = nullptr;
    rm::setCommitStepHook(nullptr);
}

}  // namespace
}  // namespace qv::test::keyed

namespace qv::test::keyed {
namespace {

// Journals a dead writer left that hold what no commit writes: recovery applies none of it,
// and removes no file but the before-image journals named. A journal refused fails the open
// that finds it, once, with its reason, and is set aside.
TEST(DamagedIntentJournal, RecoveryKeepsTheLayoutAndRemovesOnlyBeforeImageJournals) {
    namespace kd = qv::data::keyed;
    // meta goes into the journal's image of the keyed file, and refused is a part of the reason
    // the open must give.
    struct Case {
        const char* name;
        std::vector<kd::MetaImage> meta;
        bool namesAnotherFile;
        const char* refused;  // null: applied
    };
    const Case cases[] = {
        {"counter and owner", {{"next_id", std::string("\x09\0\0\0", 4)}, {"owner", std::nullopt}}, false, nullptr},
        {"layout", {{"spec", std::string(20, '\xff')}}, false, "its counters do not read"},
        {"counter of two bytes", {{"next_id", std::string("\x09\0", 2)}}, false, "its counters do not read"},
        {"owner record garbage", {{"owner", std::string("xyz")}}, false, "its counters do not read"},
        {"names a file that is no before-image journal", {}, true, "it is not a before-image journal of the writer"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir.path() / "K.B01";
        ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
        {
            Opened o;
            ASSERT_EQ(o.open(file), st::Success);
            ASSERT_EQ(o.call(op::Insert, sampleRecord(1, "one", 1)).status, st::Success);
            o.close();
        }
        const auto other = dir.write("NOTES.TXT", "kept");
        // A before-image journal of table T bearing this process's id. An applied journal has to
        // remove it, and a refused one has to leave it.
        const auto before = dir.write("T_" + std::to_string(getpid()) + ".TBI", "undo");
        std::filesystem::path journal;
        {
            kd::IntentJournal j;
            kd::KeyedFileImage image;
            image.path = file.string();
            kd::FileIdentity id;
            // Taken from the file as it is now, so the journal names this very file and the cases
            // differ only in what they damage.
            ASSERT_TRUE(kd::keyedFileIdentity(file.string(), id));
            image.identity = id;
            image.meta = c.meta;
            // Same record number and score, another name: the name alone later tells whether the
            // journal was applied.
            image.records.push_back({1, std::string("\x02\0\0\0", 4) + sampleRecord(1, "changed", 1)});
            j.addKeyedFile(image);
            j.addTableJournal(dir.path() / "T.DBF", before);
            // Comes after a valid entry, so a refusal here also shows that the entries before the
            // bad one were not acted on.
            if (c.namesAnotherFile) j.addTableJournal(dir.path() / "NOTES.DBF", other);
            std::string why;
            ASSERT_TRUE(j.write(why) && j.commit(why)) << why;
            journal = j.path();
        }  // the writer is gone; its committed journal stays
        Opened o;
        if (c.refused) {
            EXPECT_EQ(o.open(file), st::IoError) << c.name;
            EXPECT_NE(rm::lastJournalRefusal().find(c.refused), std::string::npos) << c.name << ": " << rm::lastJournalRefusal();
            EXPECT_TRUE(std::filesystem::exists(journal.string() + "-refused")) << c.name;
        }
        // In the refused cases this is the second open: the journal has been set aside, so the
        // reason is given once and the file is usable again.
        ASSERT_EQ(o.open(file), st::Success) << c.name;
        Result r = o.call(op::GetFirst, recordBuffer(), std::string(255, '\0'), 0);
        ASSERT_EQ(r.status, st::Success) << c.name;
        // Bytes 4 to 13 are the name, padded with blanks to ten.
        EXPECT_EQ(r.data.substr(4, 10), c.refused ? "one       " : "changed   ") << c.name;
        EXPECT_FALSE(std::filesystem::exists(journal)) << c.name;
        EXPECT_EQ(std::filesystem::exists(before), c.refused != nullptr) << c.name;
        EXPECT_TRUE(std::filesystem::exists(other)) << c.name;
        o.close();
    }
}

// A dead writer's pointer that names a file which is not an intent journal: the file stays.
TEST(DamagedIntentJournal, PointerToAnotherFileRemovesNothing) {
    TempDir dir;
    const auto file = dir.path() / "K.B01";
    ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    const auto other = dir.write("NOTES.TXT", "kept");
    // Has the extension of a pointer, but its content is the path of a plain text file.
    const auto pointer = dir.write("QVTX9_9.TXP", other.string());
    Opened o;
    // Unlike a refused journal, such a pointer does not fail the open, and both files must still
    // be there afterwards.
    ASSERT_EQ(o.open(file), st::Success);
    o.close();
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(pointer));
}

}  // namespace
}  // namespace qv::test::keyed
