// Damaged data files met by a running program: a clear error naming the file, never a signal
// or a hang, and the data that was there stays there.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kPage = 4096;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

class DamagedFiles : public ::testing::Test {
protected:
    DamagedFiles() {
        auto files = Installation::exampleFiles();
        data::DictFileDef notes;
        notes.buffName = "NOTE";
        notes.fileName = "NOTES";
        notes.compCode = "C  ";
        notes.recType = 'C';
        notes.fields = {{.name = "NOTENO", .type = 'A', .size = 4},
                        {.name = "NOTETEXT", .type = 'M', .size = 10, .hType = ' '}};
        notes.segments = {{.keyName = "NOTEKEY", .keyNum = 1, .field = "NOTENO", .unique = true}};
        files.files.push_back(notes);
        inst.describe(files);
    }

    // Runs a program that must end well.
    void runWell(const std::string& name, const std::string& source) {
        const auto r = inst.compileAndRun(name, source);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
    }

    std::vector<std::string> squeezedLog(const std::string& name) const {
        std::vector<std::string> lines;
        for (const auto& l : inst.logLines(name)) lines.push_back(squeezed(l));
        return lines;
    }

    Installation inst;
};

const char* kFillCustomers = R"(DEFINE HC TYPE R
DEFINE I TYPE I
OPENV "CUSTOMER" FNUM HC
FOR(I;1;600;1)
  CLR @HC
  CUSTNO = I
  CUSTNAME = "Customer number " + CUSTNO
  SAVE @HC NOCNF
NEXT
CLOSE @HC
QUIT
)";

const char* kReadCustomers = R"(DEFINE HC, N TYPE R
TRACE START "READ.LOG"
OPENV "CUSTOMER" FNUM HC ERR NOT_OPEN
N = 0
FINDV F FNUM HC KEY CUSTKEY ERR DONE
LOOP:
N = N + 1
FINDV N FNUM HC ERR DONE
GOTO LOOP
DONE:
TRACE WRITE "read " + N
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)";

// Without an ERR label the open's failure is the run time's message.
const char* kOpenCustomers = R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
QUIT
)";

// Truncated, and with its tree pages overwritten: both refused at open with the file's name.
TEST_F(DamagedFiles, KeyedFileCutShortOrWithDamagedPagesIsRefusedByName) {
    runWell("FILL", kFillCustomers);
    const fs::path file = inst.path("CUSTOMER.B01");
    const std::string whole = readFile(file);
    ASSERT_GT(whole.size(), 4 * kPage);
    {
        const auto r = inst.compileAndRun("READ", kReadCustomers);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(squeezedLog("READ.LOG"), std::vector<std::string>{"read 600"});
    }
    std::string damagedPages = whole;
    for (std::size_t i = 2 * kPage; i < damagedPages.size(); ++i) damagedPages[i] = char(0xA5);
    for (const std::string& hurt : {whole.substr(0, 3 * kPage), damagedPages}) {
        SCOPED_TRACE(hurt.size() == whole.size() ? "damaged pages" : "cut short");
        fs::remove(inst.path("CUSTOMER.B01-lock"));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << hurt;
        const auto r = inst.run("READ.RUN");
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(inst.logLines("READ.LOG"), std::vector<std::string>{"not opened"});
        const auto bare = inst.compileAndRun("OPEN", kOpenCustomers);
        EXPECT_EQ(bare.signal, 0) << describe(bare);
        EXPECT_NE(bare.err.find("CUSTOMER.B01"), std::string::npos) << describe(bare);
        // The system's message stands as it is; what the check found follows on its own line.
        EXPECT_NE(bare.err.find("The file CUSTOMER.B01 - 2 could not be opened.\nThe file is damaged: "), std::string::npos)
            << describe(bare);
        EXPECT_EQ(readFile(file), hurt);
    }
    // Put back, the file reads whole again.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
    fs::remove(inst.path("CUSTOMER.B01-lock"));
    const auto r = inst.run("READ.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(squeezedLog("READ.LOG"), std::vector<std::string>{"read 600"});
}

// A memo file whose next-free word points back at its first memo: a new memo goes past
// every live one and all of them read back as written.
TEST_F(DamagedFiles, MemoFileWithADamagedNextFreeWordKeepsItsMemos) {
    runWell("NOTEW", R"(DEFINE HN, I TYPE R
OPENV "NOTES.DBF" FNUM HN
FOR(I;1;5;1)
  CLR @HN
  NOTENO = I
  NOTETEXT = "Memo number " + NOTENO + " written first"
  SAVE @HN NOCNF
NEXT
CLOSE @HN
QUIT
)");
    const fs::path dbt = inst.path("NOTES.DBT");
    std::string bytes = readFile(dbt);
    ASSERT_GT(bytes.size(), 512u);
    bytes.replace(0, 4, std::string("\x01\x00\x00\x00", 4));
    std::ofstream(dbt, std::ios::binary | std::ios::trunc) << bytes;
    runWell("NOTEA", R"(DEFINE HN TYPE R
OPENV "NOTES.DBF" FNUM HN
CLR @HN
NOTENO = 6
NOTETEXT = "The memo added after the damage"
SAVE @HN NOCNF
CLOSE @HN
QUIT
)");
    runWell("NOTER", R"(DEFINE HN TYPE R
TRACE START "NOTER.LOG"
OPENV "NOTES.DBF" FNUM HN
FINDV F FNUM HN KEY NOTEKEY ERR DONE
LOOP:
TRACE WRITE NOTETEXT
FINDV N FNUM HN ERR DONE
GOTO LOOP
DONE:
TRACE STOP
QUIT
)");
    std::vector<std::string> expected;
    for (int i = 1; i <= 5; ++i) expected.push_back("Memo number " + std::to_string(i) + " written first");
    expected.push_back("The memo added after the damage");
    EXPECT_EQ(squeezedLog("NOTER.LOG"), expected);
}

// An index with a few bytes of its pages overwritten: a descending walk along its tag ends,
// by the last record or by an error naming the table; the table's rows are left as they were.
TEST_F(DamagedFiles, DamagedIndexPagesNeverMakeAWalkLoop) {
    runWell("CLIW", R"(DEFINE HL, I TYPE R
OPENV "CLIENTS.DBF" FNUM HL
FOR(I;1;400;1)
  CLR @HL
  CLINO = I
  CLINAME = "Client " + CLINO
  SAVE @HL NOCNF
NEXT
CLOSE @HL
QUIT
)");
    // The walk counts its steps and gives up far beyond the table's 400 rows.
    const auto c = inst.compile("CLIR", R"(DEFINE HL, N TYPE R
TRACE START "CLIR.LOG"
OPENV "CLIENTS.DBF" FNUM HL ERR NOT_OPEN
N = 0
FINDV L FNUM HL KEY CLIKEY ERR DONE
LOOP:
N = N + 1
IF N > 5000
  GOTO DONE
ENDIF
FINDV P FNUM HL ERR DONE
GOTO LOOP
DONE:
TRACE WRITE "walked " + N
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)");
    ASSERT_EQ(c.exitCode, 0) << describe(c);
    auto r = inst.run("CLIR.RUN");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_EQ(squeezedLog("CLIR.LOG"), std::vector<std::string>{"walked 400"});

    // The open without an ERR label, for the run time's own message.
    ASSERT_EQ(inst.compile("CLIO", "DEFINE HL TYPE R\nOPENV \"CLIENTS.DBF\" FNUM HL\nQUIT\n").exitCode, 0);
    const fs::path mdx = inst.path("CLIENTS.MDX");
    const std::string index = readFile(mdx);
    const std::string table = readFile(inst.path("CLIENTS.DBF"));
    ASSERT_GT(index.size(), 2048u);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string hurt = index;
        // 27 bytes anywhere past the file's header block.
        for (int i = 0; i < 27; ++i)
            hurt[std::uniform_int_distribution<std::size_t>(1024, hurt.size() - 1)(random)] =
                static_cast<char>(random() & 0xFF);
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << hurt;
        r = inst.run("CLIR.RUN");
        EXPECT_EQ(r.signal, 0) << describe(r);
        const auto log = squeezedLog("CLIR.LOG");
        ASSERT_FALSE(log.empty()) << describe(r);
        // Never more steps than rows: a step that does not move on is an error, not a loop.
        ASSERT_EQ(log.size(), 1u) << describe(r);
        if (log.back().rfind("walked ", 0) == 0) {
            EXPECT_LE(std::stoi(log.back().substr(7)), 400) << describe(r);
        } else {
            // Refused at open: without an ERR label the run time's message names the table.
            EXPECT_EQ(log.back(), "not opened");
            const auto bare = inst.run("CLIO.RUN");
            EXPECT_EQ(bare.signal, 0) << describe(bare);
            EXPECT_NE(bare.err.find("The file CLIENTS.DBF"), std::string::npos) << describe(bare);
            EXPECT_NE(bare.err.find("could not be opened"), std::string::npos) << describe(bare);
        }
        EXPECT_EQ(readFile(inst.path("CLIENTS.DBF")), table);
    }
    // With its index put back, the table walks whole again.
    std::ofstream(mdx, std::ios::binary | std::ios::trunc) << index;
    r = inst.run("CLIR.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(squeezedLog("CLIR.LOG"), std::vector<std::string>{"walked 400"});
}

// A meta page's transaction id changed so that it passes for another commit: the file is
// refused by name with what was found, never read at an older snapshot or left to crash LMDB,
// and both files stay as they were.
constexpr std::size_t kMetaTxnAt = 16 + 24 + 2 * 48 + 8;

std::uint64_t metaTxnOf(const std::string& file, int page) {
    std::uint64_t t;
    std::memcpy(&t, file.data() + page * kPage + kMetaTxnAt, 8);
    return t;
}

// The variants: the older meta page raised above the newer (to the next id and far beyond),
// the newer lowered under the older, the newer moved to the other page's parity.
std::vector<std::pair<std::string, std::string>> metaVariants(const std::string& whole) {
    const int newer = metaTxnOf(whole, 0) > metaTxnOf(whole, 1) ? 0 : 1;
    const std::uint64_t top = metaTxnOf(whole, newer);
    auto with = [&](int page, std::uint64_t txn) {
        std::string hurt = whole;
        std::memcpy(hurt.data() + page * kPage + kMetaTxnAt, &txn, 8);
        return hurt;
    };
    return {{"older raised to the next commit", with(1 - newer, top + 1)},
            {"older raised far above", with(1 - newer, top + 1001)},
            {"newer lowered under the older", with(newer, top - 3)},
            // The commit before the older one: LMDB would read the older snapshot and lose the last commit.
            {"newer lowered to the commit before the older", with(newer, top - 2)},
            {"newer given the other parity", with(newer, top + 1)}};
}

TEST_F(DamagedFiles, AMetaPagePassedOffAsAnotherCommitIsRefused) {
    runWell("CLIW", R"(DEFINE HL, I TYPE R
OPENV "CLIENTS.DBF" FNUM HL
FOR(I;1;300;1)
  CLR @HL
  CLINO = I
  CLINAME = "Client " + CLINO
  SAVE @HL NOCNF
NEXT
CLOSE @HL
QUIT
)");
    runWell("FILL", kFillCustomers);
    ASSERT_EQ(inst.compile("CLIO", "DEFINE HL TYPE R\nOPENV \"CLIENTS.DBF\" FNUM HL\nCLR @HL\nCLINO = 301\nSAVE @HL NOCNF\nQUIT\n").exitCode, 0);
    ASSERT_EQ(inst.compile("OPEN", kOpenCustomers).exitCode, 0);
    struct File {
        fs::path path;
        std::string program, message;
    };
    const File files[] = {
        {inst.path("CLIENTS.MDX"), "CLIO.RUN", "The index CLIENTS.MDX is damaged (it can be rebuilt from the table)."},
        {inst.path("CUSTOMER.B01"), "OPEN.RUN", "The file is damaged: "},
    };
    const std::string table = readFile(inst.path("CLIENTS.DBF"));
    for (const File& f : files) {
        const std::string whole = readFile(f.path);
        for (const auto& [what, hurt] : metaVariants(whole)) {
            SCOPED_TRACE(f.path.filename().string() + ": " + what);
            fs::remove(f.path.string() + "-lock");
            std::ofstream(f.path, std::ios::binary | std::ios::trunc) << hurt;
            const auto r = inst.run(f.program);
            EXPECT_EQ(r.signal, 0) << describe(r);
            EXPECT_NE(r.err.find(f.message), std::string::npos) << describe(r);
            EXPECT_EQ(readFile(f.path), hurt);
            EXPECT_EQ(readFile(inst.path("CLIENTS.DBF")), table);
        }
        std::ofstream(f.path, std::ios::binary | std::ios::trunc) << whole;
        fs::remove(f.path.string() + "-lock");
    }
    // Put back, both open and read whole.
    const auto r = inst.compileAndRun("READ", kReadCustomers);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(squeezedLog("READ.LOG"), std::vector<std::string>{"read 600"});
    runWell("CLIO2", "DEFINE HL TYPE R\nOPENV \"CLIENTS.DBF\" FNUM HL\nQUIT\n");
}

// Finds the client K2 along the index and logs what it found.
constexpr const char* kSaveK1ToK3 = R"(DEFINE HL TYPE R
OPENV "CLIENTS.DBF" FNUM HL
CLR @HL
CLINO = "K1"
SAVE @HL NOCNF
CLR @HL
CLINO = "K2"
SAVE @HL NOCNF
CLR @HL
CLINO = "K3"
SAVE @HL NOCNF
QUIT
)";

constexpr const char* kFindK2 = R"(DEFINE HL TYPE R
OPENV "CLIENTS.DBF" FNUM HL
TRACE START "CLIF.LOG"
FINDV M FNUM HL KEY CLIKEY VAL "K2" ERR NONE
TRACE WRITE "found " + CLINO
QUIT
NONE: TRACE WRITE "none"
QUIT
)";

// Index entries changed in place so that LMDB's own order still holds pass the page check;
// compared with the table at open they are damage: a key's bytes changed (a find would miss
// its record) and an entry's record number changed (a find would return another record).
TEST_F(DamagedFiles, IndexKeysThatDisagreeWithTheTableAreRefused) {
    runWell("CLIW", kSaveK1ToK3);
    ASSERT_EQ(inst.compile("CLIF", kFindK2).exitCode, 0);
    const fs::path mdx = inst.path("CLIENTS.MDX");
    const std::string whole = readFile(mdx);
    const std::string table = readFile(inst.path("CLIENTS.DBF"));
    // Every copy of the entry (older snapshots keep theirs) is changed alike.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string hurt = whole;
        int n = 0;
        for (auto at = hurt.find(from); at != std::string::npos; at = hurt.find(from, at + 1), ++n) hurt.replace(at, to.size(), to);
        EXPECT_GT(n, 0) << "no entry " << from;
        return hurt;
    };
    struct Case {
        const char* what;
        std::string hurt;
    };
    // An entry is the key's bytes and the record number, big-endian.
    const Case cases[] = {
        {"a key's bytes", replaced(std::string("K2  ") + std::string("\0\0\0\2", 4), std::string("K2X ") + std::string("\0\0\0\2", 4))},
        {"an entry's record", replaced(std::string("K2  ") + std::string("\0\0\0\2", 4), std::string("K2  ") + std::string("\0\0\0\3", 4))},
    };
    // The versions of the two files found to agree are stamped beside the table, so the next
    // program does not compare them again; a pair that disagrees is never stamped.
    const fs::path stamp = inst.path("CLIENTS.DBF-checked");
    const std::string stampBefore = readFile(stamp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << c.hurt;
        fs::remove(mdx.string() + "-lock");
        const auto r = inst.run("CLIF.RUN");
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_NE(r.err.find("The index CLIENTS.MDX is damaged (it can be rebuilt from the table)."), std::string::npos)
            << describe(r);
        EXPECT_EQ(readFile(mdx), c.hurt);
        EXPECT_EQ(readFile(inst.path("CLIENTS.DBF")), table);
        EXPECT_EQ(readFile(stamp), stampBefore);
    }
    std::ofstream(mdx, std::ios::binary | std::ios::trunc) << whole;
    fs::remove(mdx.string() + "-lock");
    const auto r = inst.run("CLIF.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(squeezedLog("CLIF.LOG"), std::vector<std::string>{"found K2"});
    const std::string stamped = readFile(stamp);
    EXPECT_NE(stamped.rfind("qv-checked ", 0), std::string::npos) << stamped;
    EXPECT_NE(stamped, stampBefore);
    EXPECT_EQ(inst.run("CLIF.RUN").exitCode, 0);
    EXPECT_EQ(readFile(stamp), stamped);
}

// Bytes changed in place, every copy alike, with the file's size, inode and modification
// time kept: only its change time tells of the write.
void changeInPlace(const fs::path& p, const std::string& from, const std::string& to) {
    struct stat before{};
    ASSERT_EQ(::stat(p.c_str(), &before), 0);
    const std::string bytes = readFile(p);
    const int fd = ::open(p.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    int n = 0;
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1), ++n)
        EXPECT_EQ(::pwrite(fd, to.data(), to.size(), static_cast<off_t>(at)), static_cast<ssize_t>(to.size()));
    ::close(fd);
    EXPECT_GT(n, 0) << "no " << from << " in " << p;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    struct stat after{};
    ::stat(p.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
}

// The stamp as a program that compared the two files leaves it: its text, inode and time.
struct StampSeen {
    std::string text;
    ino_t inode = 0;
    std::int64_t modified = 0;
    bool operator==(const StampSeen&) const = default;
};
StampSeen stampSeen(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {readFile(p), st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The first program to open a version of the table and its index compares them and stamps it;
// the next program finds the stamp and compares nothing. A change to either file after the
// stamp, even one that keeps its size, inode and modification time, is compared again and
// found; put back, the pair is compared and stamped anew.
TEST_F(DamagedFiles, TableAndIndexAreComparedOncePerVersionAndEveryLaterChangeIsFound) {
    runWell("CLIW", R"(DEFINE HL TYPE R
OPENV "CLIENTS.DBF" FNUM HL
CLR @HL
CLINO = "K1"
SAVE @HL NOCNF
CLR @HL
CLINO = "K2"
SAVE @HL NOCNF
QUIT
)");
    ASSERT_EQ(inst.compile("CLIF", kFindK2).exitCode, 0);
    const fs::path stamp = inst.path("CLIENTS.DBF-checked");
    auto findsK2 = [&] {
        const auto r = inst.run("CLIF.RUN");
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(squeezedLog("CLIF.LOG"), std::vector<std::string>{"found K2"});
    };
    findsK2();
    const StampSeen first = stampSeen(stamp);
    EXPECT_EQ(first.text.rfind("qv-checked ", 0), 0u) << first.text;
    // A comparison writes its stamp anew (a new file renamed over the old): this one did not.
    findsK2();
    EXPECT_EQ(stampSeen(stamp), first);

    struct Case {
        const char* what;
        fs::path file;
        std::string from, to;
    };
    const Case cases[] = {
        {"the table's key column", inst.path("CLIENTS.DBF"), "K2", "K9"},
        {"the index's key", inst.path("CLIENTS.MDX"), std::string("K2  ") + std::string("\0\0\0\2", 4),
         std::string("K2X ") + std::string("\0\0\0\2", 4)},
    };
    StampSeen sound = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        changeInPlace(c.file, c.from, c.to);
        const auto r = inst.run("CLIF.RUN");
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_NE(r.err.find("The index CLIENTS.MDX is damaged (it can be rebuilt from the table)."), std::string::npos)
            << describe(r);
        EXPECT_EQ(stampSeen(stamp), sound) << "a pair that disagrees is never stamped";
        changeInPlace(c.file, c.to, c.from);
        findsK2();
        const StampSeen again = stampSeen(stamp);
        EXPECT_EQ(again.text.rfind("qv-checked ", 0), 0u) << again.text;
        EXPECT_NE(again.text, sound.text);
        sound = again;
    }
}

// A memo whose length word says 0x7fffffff reads as empty with a message naming the record,
// and a SAVE of the record does not write that emptiness over it: mended, it reads whole.
TEST_F(DamagedFiles, AnImpossibleMemoLengthIsNamedAndNotSavedOver) {
    runWell("NOTEW", R"(DEFINE HN TYPE R
OPENV "NOTES.DBF" FNUM HN
CLR @HN
NOTENO = 1
NOTETEXT = "The first memo, written whole"
SAVE @HN NOCNF
CLOSE @HN
QUIT
)");
    const fs::path dbt = inst.path("NOTES.DBT");
    const std::string whole = readFile(dbt);
    const std::size_t at = whole.find(std::string("\xFF\xFF\x08\x00", 4), 512);
    ASSERT_NE(at, std::string::npos);
    std::string hurt = whole;
    hurt.replace(at + 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    std::ofstream(dbt, std::ios::binary | std::ios::trunc) << hurt;
    const auto r = inst.compileAndRun("NOTEU", R"(DEFINE HN TYPE R
TRACE START "NOTEU.LOG"
OPENV "NOTES.DBF" FNUM HN
FINDV F FNUM HN KEY NOTEKEY ERR DONE
TRACE WRITE "read [" + NOTETEXT + "]"
NOTETEXT = NOTETEXT
SAVE @HN NOCNF
DONE:
TRACE STOP
QUIT
)");
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_NE(r.err.find("The memo NOTETEXT of record 1 in NOTES.DBF is damaged"), std::string::npos) << describe(r);
    // The trace has the message too, before the line the program wrote.
    const auto log = squeezedLog("NOTEU.LOG");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "read []");
    // The record still names its memo: with the length word mended it reads as written.
    std::string after = readFile(dbt);
    ASSERT_GE(after.size(), at + 8);
    after.replace(at + 4, 4, whole.substr(at + 4, 4));
    std::ofstream(dbt, std::ios::binary | std::ios::trunc) << after;
    runWell("NOTER", R"(DEFINE HN TYPE R
TRACE START "NOTER.LOG"
OPENV "NOTES.DBF" FNUM HN
FINDV F FNUM HN KEY NOTEKEY ERR DONE
TRACE WRITE NOTETEXT
DONE:
TRACE STOP
QUIT
)");
    EXPECT_EQ(squeezedLog("NOTER.LOG"), std::vector<std::string>{"The first memo, written whole"});
}

// A header count one short: the open names the damage and counts the record again, so the
// next append goes after it instead of over it, and every record is found by its key.
// A unique tag holds a repeated key once, for its first record: such a table (written by
// another tool, its index rebuilt) is sound, and a later record with a key no entry holds is
// damage all the same.
TEST_F(DamagedFiles, AUniqueTagOverARepeatedKeyIsComparedWithEveryRecord) {
    runWell("CLIW", kSaveK1ToK3);
    ASSERT_EQ(inst.compile("CLIF", kFindK2).exitCode, 0);
    // Record 3 takes record 2's key, and the count is left one short, so the next open puts
    // the count right and rebuilds the index from the records.
    const fs::path dbf = inst.path("CLIENTS.DBF");
    std::string bytes = readFile(dbf);
    const auto k3 = bytes.find("K3  ");
    ASSERT_NE(k3, std::string::npos);
    bytes[k3 + 1] = '2';
    std::uint32_t count = 2;
    std::memcpy(bytes.data() + 4, &count, 4);
    std::ofstream(dbf, std::ios::binary | std::ios::trunc) << bytes;
    auto r = inst.run("CLIF.RUN");
    EXPECT_EQ(r.exitCode, 3) << describe(r);  // the count's warning, nothing else
    EXPECT_NE(r.err.find("said 2 where the file holds 3 records"), std::string::npos) << describe(r);
    EXPECT_EQ(r.err.find("is damaged"), std::string::npos) << describe(r);
    EXPECT_EQ(squeezedLog("CLIF.LOG"), std::vector<std::string>{"found K2"});
    const std::string stamp = readFile(inst.path("CLIENTS.DBF-checked"));
    EXPECT_NE(stamp.rfind("qv-checked ", 0), std::string::npos) << stamp;
    // The record without an entry gets a key that no entry holds.
    const std::string now = readFile(dbf);
    const auto second = now.find("K2  ", now.find("K2  ") + 1);
    ASSERT_NE(second, std::string::npos);
    {
        std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(second));
        f.write("K4", 2);
    }
    r = inst.run("CLIF.RUN");
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_NE(r.err.find("The index CLIENTS.MDX is damaged (it can be rebuilt from the table)."), std::string::npos)
        << describe(r);
}

TEST_F(DamagedFiles, AHeaderCountShortOfTheIndexedRecordsIsPutRight) {
    runWell("CLIW", R"(DEFINE HL, I TYPE R
OPENV "CLIENTS.DBF" FNUM HL
FOR(I;1;20;1)
  CLR @HL
  CLINO = I
  CLINAME = "Client " + CLINO
  SAVE @HL NOCNF
NEXT
CLOSE @HL
QUIT
)");
    const fs::path dbf = inst.path("CLIENTS.DBF");
    std::string bytes = readFile(dbf);
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 4, 4);
    ASSERT_EQ(count, 20u);
    count = 19;
    std::memcpy(bytes.data() + 4, &count, 4);
    std::ofstream(dbf, std::ios::binary | std::ios::trunc) << bytes;
    const auto r = inst.compileAndRun("CLIA", R"(DEFINE HL, N TYPE R
TRACE START "CLIA.LOG"
OPENV "CLIENTS.DBF" FNUM HL
CLR @HL
CLINO = 21
CLINAME = "Client 21"
SAVE @HL NOCNF
N = 0
FINDV F FNUM HL KEY CLIKEY ERR DONE
LOOP:
N = N + 1
IF N > 18
  TRACE WRITE CLINAME
ENDIF
FINDV N FNUM HL ERR DONE
GOTO LOOP
DONE:
TRACE WRITE "walked " + N
QUIT
)");
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_NE(r.err.find("The record count of CLIENTS.DBF said 19 where the file holds 20 records"), std::string::npos)
        << describe(r);
    // The record the count had lost and the one appended after it are both there, in key order.
    const std::vector<std::string> tail = {"Client 19", "Client 20", "Client 21", "walked 21"};
    const auto log = squeezedLog("CLIA.LOG");
    ASSERT_GE(log.size(), tail.size()) << describe(r);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()), tail) << describe(r);
}

}  // namespace
}  // namespace qv::test
