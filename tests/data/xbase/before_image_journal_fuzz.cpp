// Puts fuzz input beside a table as the before-image journal of a writer that died, and opens
// the table, whose open undoes the journal. The first byte is the mode (bit 0: the table with
// an index; bit 1: seal); the rest is the journal. The name /dev/shm/qvfuzz-bij-XXXXXX in it
// stands for the table's folder; an input whose journal names a file outside it is not run,
// since the recovery completes the commit an intent journal named there holds. Sealing
// stands in for the writer: the inode QQQQQQQQ becomes the table's, and every check is made
// right, so that mutations reach past the checks.
//
// Whatever the journal holds: the open undoes it and removes it, fails with an error, or
// refuses it (the journal set aside with the reason, every record as it was); no file but
// the journal goes; the table ends with no more records than it had, each with a deletion
// flag, and a journal that is not one of this table's leaves every record as it was.
//
// Each table stays open from input to input (its index's environment is opened once) and its
// records are put back through its own writes; only a table those cannot put right is
// written again from its files' bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/keyed/intent_journal.h"
#include "data/keyed/journal_check.h"
#include "data/xbase/before_image_journal.h"
#include "data/xbase/table_library.h"
#include "tests/support/fuzz_files.h"

using namespace qv::data::xbase;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlaceholder = "/dev/shm/qvfuzz-bij-XXXXXX";
constexpr int kRecords = 22;

using qv::test::put;
using qv::test::slurp;

// One table as our library wrote it: its files' bytes and its records, and a handle that
// keeps it (and its index's environment) open from input to input.
struct Table {
    std::string stem;
    std::string dbf, dbt, mdx;
    std::vector<std::string> records;
    CODE4* holderCode = nullptr;
    DATA4* holder = nullptr;
    bool dirty = false;  // left in a state only its files' bytes put right
};

struct Workspace {
    fs::path dir;
    Table tables[2];
    Workspace() {
        // The same length on either file system, so that the placeholder is replaced in place.
        char shm[] = "/dev/shm/qvfuzz-bij-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-bimages-XXXXXX";
        static_assert(sizeof shm == sizeof tmp);
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        tables[0] = build("T", {});
        tables[1] = build("U", {{"NAME", "UPPER(NAME)", ".NOT. DELETED()", 0, 0}, {"DUE", "DTOS(DUE)", "", r4unique, 0}});
        put(dir / "KEEP.TXT", "kept");
        for (Table& t : tables) hold(t);
    }
    ~Workspace() {
        for (Table& t : tables) release(t);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path path(const Table& t, const char* extension) const { return dir / (t.stem + extension); }
    Table build(const std::string& stem, const std::vector<TAG4INFO>& tags) {
        CODE4* c4 = code4init();
        code4safety(c4, 0);
        const std::vector<FIELD4INFO> fields = {{"NAME", 'C', 8, 0}, {"QTY", 'N', 6, 1}, {"DUE", 'D', 8, 0}, {"NOTE", 'M', 10, 0}};
        DATA4* d = d4create(c4, (dir / (stem + ".DBF")).string(), fields, tags);
        Table t;
        t.stem = stem;
        for (int i = 0; i < kRecords && d; ++i) {
            d4appendStart(d, 0);
            d4blank(d);
            f4assign(d4field(d, "NAME"), "n" + std::to_string(i));
            f4assignDouble(d4field(d, "QTY"), i);
            f4assignLong(d4field(d, "DUE"), 2450000 + i);
            f4memoAssign(d4field(d, "NOTE"), std::string(static_cast<std::size_t>(i * 13), 'm'));
            d4append(d);
            t.records.emplace_back(d4recordLow(d), static_cast<std::size_t>(d4recWidthLow(d)));
        }
        code4initUndo(c4);
        t.dbf = slurp(path(t, ".DBF"));
        t.dbt = slurp(path(t, ".DBT"));
        t.mdx = tags.empty() ? std::string() : slurp(path(t, ".MDX"));
        return t;
    }
    void hold(Table& t) {
        t.holderCode = code4init();
        t.holder = d4open(t.holderCode, path(t, ".DBF").string());
        if (!t.holder) std::abort();
    }
    void release(Table& t) {
        if (t.holderCode) code4initUndo(t.holderCode);
        t.holderCode = nullptr;
        t.holder = nullptr;
    }
    // Back as made from its files' bytes: the environment is closed for it and opened again.
    void reset(Table& t) {
        release(t);
        std::error_code ec;
        put(path(t, ".DBF"), t.dbf);
        put(path(t, ".DBT"), t.dbt);
        if (t.mdx.empty()) fs::remove(path(t, ".MDX"), ec);
        else put(path(t, ".MDX"), t.mdx);
        hold(t);
        t.dirty = false;
    }
};

// Puts the records back as made through the table's own writes (the index built again
// after them); false when that does not give them back exactly.
bool restore(DATA4* d, const Table& t) {
    const std::size_t width = t.records.front().size();
    const long count = d4recCountDo(d);
    bool changed = count != kRecords;
    for (long r = 1; r <= count; ++r) {
        const std::string& was = t.records[static_cast<std::size_t>(r - 1)];
        if (d4go(d, r) != r4success) return false;
        if (std::string_view(d4recordLow(d), width) == was) continue;
        std::memcpy(d4recordLow(d), was.data(), width);
        if (d4write(d, r) != r4success) return false;
        changed = true;
    }
    for (long r = count + 1; r <= kRecords; ++r) {
        if (d4appendStart(d, 0) != r4success) return false;
        std::memcpy(d4recordLow(d), t.records[static_cast<std::size_t>(r - 1)].data(), width);
        if (d4append(d) != r4success) return false;
    }
    if (d4recCountDo(d) != kRecords) return false;
    // Written back one by one, records a journal had changed have left an index that the
    // next open took for damaged: it is built again from the records as made.
    if (changed && t.holder && d4tagNext(d, nullptr) && d4reindex(d) != r4success) return false;
    for (long r = 1; r <= kRecords; ++r)
        if (d4go(d, r) != r4success || std::string_view(d4recordLow(d), width) != t.records[static_cast<std::size_t>(r - 1)])
            return false;
    return true;
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
void store32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// What the writer would have put: the table's inode where the input holds the mark, and
// every check right.
void seal(std::string& j, const fs::path& dbf, std::size_t width) {
    if (j.size() < kJournalHeaderSize || j.compare(0, 8, std::string_view("QVTBI2\0\0", 8)) != 0) return;
    struct stat st{};
    if (j.compare(16, 8, "QQQQQQQQ") == 0 && ::stat(dbf.c_str(), &st) == 0) {
        const auto inode = static_cast<std::uint64_t>(st.st_ino);
        store32(j, 16, static_cast<std::uint32_t>(inode));
        store32(j, 20, static_cast<std::uint32_t>(inode >> 32));
    }
    std::uint32_t check = qv::data::keyed::journalCheck(std::string_view(j).substr(0, kJournalHeaderSize - 4));
    store32(j, kJournalHeaderSize - 4, check);
    for (std::size_t pos = kJournalHeaderSize; pos + sizeof(JournalEntryBytes) + 4 <= j.size();) {
        const char kind = j[pos];
        const std::size_t payload = kind == 'B' ? width : kind == 'J' ? le32(j, pos + 1) : 0;
        const std::size_t length = sizeof(JournalEntryBytes) + payload;
        if (payload > j.size() || pos + length + 4 > j.size()) break;
        check = qv::data::keyed::journalCheck(std::string_view(j).substr(pos, length), check);
        store32(j, pos + length, check);
        pos += length + 4;
    }
}

// The journal written as its writer writes it, without a stream's buffer for every input.
void putJournal(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    Table& table = ws.tables[data[0] & 1];
    std::string journal(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0; (at = journal.find(kPlaceholder, at)) != std::string::npos; at += kPlaceholder.size())
        journal.replace(at, kPlaceholder.size(), ws.dir.string());
    std::error_code ec;
    if (table.dirty) ws.reset(table);
    const fs::path dbf = ws.path(table, ".DBF"), tbi = ws.dir / (table.stem + "_1.TBI");
    const fs::path aside = tbi.string() + qv::data::keyed::kRefusedSuffix;
    const std::size_t width = table.records.front().size();
    if (data[0] & 2) seal(journal, dbf, width);
    putJournal(tbi, journal);
    if (const auto intent = intentOf(tbi, width)) {
        const std::string named = intent->lexically_normal().string(), folder = ws.dir.string() + "/";
        if (named.compare(0, folder.size(), folder) != 0) {
            fs::remove(tbi, ec);
            return 0;
        }
    }
    const bool ours = journal.size() >= 16 &&
                      (journal.compare(0, 8, std::string_view("QVTBI1\0\0", 8)) == 0 ||
                       journal.compare(0, 8, std::string_view("QVTBI2\0\0", 8)) == 0) &&
                      std::size_t(std::uint8_t(journal[12]) | std::uint8_t(journal[13]) << 8) == width;

    CODE4* c4 = code4init();
    DATA4* d = d4open(c4, dbf.string());
    if (fs::exists(aside, ec)) {
        // Refused: the open failed with the reason, and the table is as it was.
        if (d || code4errorCode(c4) >= 0 || code4takeErrorCause(c4).empty() || fs::exists(tbi, ec)) std::abort();
        fs::remove(aside, ec);
        code4errorCode(c4, 0);
        d = d4open(c4, dbf.string());
        if (!d) std::abort();
        for (long r = 1; r <= kRecords; ++r)
            if (d4go(d, r) != r4success || std::string_view(d4recordLow(d), width) != table.records[static_cast<std::size_t>(r - 1)])
                std::abort();
        if (d4recCountDo(d) != kRecords) std::abort();
        // The table as made, as a previous input found it: nothing more to look at.
        d4close(d);
        d = nullptr;
    } else if (!d) {
        if (code4errorCode(c4) >= 0) std::abort();
        table.dirty = true;
    } else {
        if (fs::exists(tbi, ec)) std::abort();
        const long count = d4recCountDo(d);
        if (count < 0 || count > kRecords) std::abort();
        for (long r = 1; r <= count; ++r) {
            if (d4go(d, r) != r4success) std::abort();
            const std::string_view now(d4recordLow(d), width);
            if (now[0] != ' ' && now[0] != '*') std::abort();
            // A record as made points at the memo the library wrote for it; one the journal changed may
            // point anywhere in the memo file.
            if (now == table.records[static_cast<std::size_t>(r - 1)]) continue;
            if (!ours) std::abort();
            (void)f4memoLen(d4field(d, "NOTE"));
        }
        if (!ours && count != kRecords) std::abort();
        for (TAG4* tag = d4tagNext(d, nullptr); tag; tag = d4tagNext(d, tag)) {
            d4tagSelectP(d, tag);
            int steps = 0;
            for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1))
                if (++steps > count) std::abort();
        }
        if (!restore(d, table)) table.dirty = true;
        d4close(d);
    }
    code4initUndo(c4);
    if (!fs::exists(ws.dir / "KEEP.TXT", ec) || !fs::exists(ws.path(table, ".DBT"), ec)) std::abort();
    if (!table.mdx.empty() && !fs::exists(ws.path(table, ".MDX"), ec)) std::abort();
    fs::remove(tbi, ec);
    return 0;
}
