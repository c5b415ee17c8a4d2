#include "data/xbase/before_image_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>

#include "data/xbase/le_codec.h"
#include "data/keyed/intent_journal.h"
#include "data/keyed/journal_check.h"
#include "data/xbase/table_internals.h"

namespace qv::data::xbase {

namespace {

constexpr char kMagicV1[8] = {'Q', 'V', 'T', 'B', 'I', '1', 0, 0};
constexpr char kMagic[8] = {'Q', 'V', 'T', 'B', 'I', '2', 0, 0};

bool writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One entry at the end of the pending bytes, with its check.
void addEntry(TransactionTable& t, char kind, std::uint32_t number, std::string_view payload) {
    const std::size_t at = t.pending.size();
    JournalEntryBytes e{kind, {}};
    storeU32(e.recNo, number);
    t.pending.append(reinterpret_cast<const char*>(&e), sizeof e).append(payload);
    t.check = keyed::journalCheck(std::string_view(t.pending).substr(at), t.check);
    std::uint8_t check[4];
    storeU32(check, t.check);
    t.pending.append(reinterpret_cast<const char*>(check), sizeof check);
}

// What a journal holds, read whole before anything of it is undone.
struct Parsed {
    std::uint32_t startCount = 0;
    std::map<std::uint32_t, std::string> images;
    std::set<std::uint32_t> appended;
    std::optional<std::filesystem::path> intent;
    bool ours = false;   // a journal of this library for records of this width
    std::string why;     // set when it is ours and refused
};

std::optional<std::filesystem::path> intentName(std::string name) {
    // Only an intent journal's name: recovery takes a file that does not read as one for a
    // commit that never happened, and removes it.
    std::filesystem::path intent(std::move(name));
    const std::string stem = upper(intent.filename().string());
    if (stem.rfind("QVTX", 0) != 0 || upper(intent.extension().string()) != keyed::kIntentExtension) return std::nullopt;
    return intent;
}

// The first format, read as it always was: a torn last entry or one that does not read ends it.
void parseFirstFormat(const std::string& bytes, std::size_t width, Parsed& out) {
    if (loadU16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 12) != width) return;
    out.ours = true;
    out.startCount = loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 8);
    for (std::size_t pos = sizeof(JournalHeaderBytes); pos + sizeof(JournalEntryBytes) <= bytes.size();) {
        const char kind = bytes[pos];
        const std::uint32_t recNo = loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos + 1);
        pos += sizeof(JournalEntryBytes);
        if (kind == 'B') {
            if (pos + width > bytes.size()) break;  // torn last entry: its change never started
            // An image is a record copied from the table: without a deletion flag the journal
            // is damaged from here on.
            if (width == 0 || (bytes[pos] != ' ' && bytes[pos] != '*')) break;
            out.images.emplace(recNo, bytes.substr(pos, width));
            pos += width;
        } else if (kind == 'A') {
            out.appended.insert(recNo);
        } else if (kind == 'J') {
            if (pos + recNo > bytes.size()) break;
            if (!out.intent) out.intent = intentName(bytes.substr(pos, recNo));
            pos += recNo;
        } else {
            break;
        }
    }
}

// The second format: every byte is checked, so nothing damaged is taken for a record. The
// writer adds each entry whole (a failed write is cut back), so a cut entry is damage too.
void parseChecked(const std::string& bytes, std::size_t width, const struct stat* table, Parsed& out) {
    out.ours = true;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < kJournalHeaderSize) { out.why = "is cut short"; return; }
    std::uint32_t check = keyed::journalCheck(std::string_view(bytes).substr(0, kJournalHeaderSize - kJournalCheckSize));
    if (loadU32(b + kJournalHeaderSize - kJournalCheckSize) != check) { out.why = "is damaged (its header fails its check)"; return; }
    // Read with its own record length; only a journal that reads whole is held against the table.
    const std::size_t recordLength = loadU16(b + 12);
    out.startCount = loadU32(b + 8);
    int n = 0;
    for (std::size_t pos = kJournalHeaderSize; pos < bytes.size();) {
        const std::string where = "entry " + std::to_string(++n);
        if (bytes.size() - pos < sizeof(JournalEntryBytes)) { out.why = "is cut short"; return; }
        const char kind = bytes[pos];
        const std::uint32_t number = loadU32(b + pos + 1);
        std::size_t payload = 0;
        if (kind == 'B') payload = recordLength;
        else if (kind == 'J') payload = number;
        else if (kind != 'A') { out.why = "is damaged (" + where + " fails its check)"; return; }
        const std::size_t left = bytes.size() - pos - sizeof(JournalEntryBytes);
        if (payload > left || left - payload < kJournalCheckSize) {
            out.why = payload > bytes.size() ? "is damaged (" + where + " fails its check)" : "is cut short";
            return;
        }
        const std::size_t length = sizeof(JournalEntryBytes) + payload;
        check = keyed::journalCheck(std::string_view(bytes).substr(pos, length), check);
        if (loadU32(b + pos + length) != check) { out.why = "is damaged (" + where + " fails its check)"; return; }
        const std::string body = bytes.substr(pos + sizeof(JournalEntryBytes), payload);
        if (kind == 'B') {
            if (recordLength == 0 || (body[0] != ' ' && body[0] != '*')) { out.why = "is damaged (" + where + " is not a record)"; return; }
            out.images.emplace(number, body);
        } else if (kind == 'A') {
            out.appended.insert(number);
        } else if (!out.intent) {
            out.intent = intentName(body);
            if (!out.intent) { out.why = "is damaged (" + where + " does not name a transaction journal)"; return; }
        }
        pos += length + kJournalCheckSize;
    }
    if (recordLength != width) {
        out.why = "was written for records of " + std::to_string(recordLength) + " bytes, not of this table";
        return;
    }
    const std::uint64_t inode = loadU32(b + 16) | std::uint64_t{loadU32(b + 20)} << 32;
    if (table && inode != static_cast<std::uint64_t>(table->st_ino)) out.why = "was written for another table";
}

std::string readAll(const std::filesystem::path& journal, bool& opened) {
    std::string bytes;
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    opened = fd >= 0;
    if (fd < 0) return bytes;
    // Read at the size it has, in one piece; a journal still growing is read to its end.
    struct stat st{};
    std::size_t got = 0;
    bytes.resize(fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    for (ssize_t r; (r = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got))) > 0;) {
        got += static_cast<std::size_t>(r);
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    }
    bytes.resize(got);
    ::close(fd);
    return bytes;
}

// Journals that are not of this library, or cut before the first format's header was whole,
// are no one's: nothing of theirs reached the table.
Parsed parseJournal(const std::string& bytes, std::size_t width, const struct stat* table) {
    Parsed p;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0) parseChecked(bytes, width, table, p);
    else if (bytes.size() >= sizeof(JournalHeaderBytes) && std::memcmp(bytes.data(), kMagicV1, 8) == 0)
        parseFirstFormat(bytes, width, p);
    return p;
}

}  // namespace

std::vector<std::filesystem::path> journalsOf(const SharedTable& table) {
    std::vector<std::filesystem::path> out;
    const std::string prefix = upper(table.dbfPath.stem().string()) + "_";
    for (auto& e : keyed::entriesStartingWith(table.dbfPath.parent_path(), prefix, true)) {
        const std::string name = upper(e.filename().string());
        if (name.size() > prefix.size() + 4 && name.compare(name.size() - 4, 4, ".TBI") == 0) out.push_back(std::move(e));
    }
    return out;
}

TransactionTable* transactionFor(CODE4* c4, const std::shared_ptr<SharedTable>& table, int& rc) {
    rc = r4success;
    if (TransactionTable* t = transactionOf(c4, table.get())) return t;
    TransactionTable t;
    t.table = table;
    auto dir = table->dbfPath.parent_path();
    t.journal = dir / (table->dbfPath.stem().string() + "_" + std::to_string(getpid()) + ".TBI");
    t.fd = ::open(t.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t.fd < 0) { rc = setError(c4, e4trans); return nullptr; }
    t.startCount = table->recordCount();
    struct stat st{};
    JournalHeaderBytes h{};
    std::memcpy(h.magic, kMagic, 8);
    storeU32(h.startCount, t.startCount);
    storeU16(h.recordLength, table->header.recordLength);
    std::string header(reinterpret_cast<const char*>(&h), sizeof h);
    std::uint8_t word[4];
    const std::uint64_t inode = fstat(table->fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
    for (std::uint32_t half : {static_cast<std::uint32_t>(inode), static_cast<std::uint32_t>(inode >> 32)}) {
        storeU32(word, half);
        header.append(reinterpret_cast<const char*>(word), 4);
    }
    t.check = keyed::journalCheck(header);
    storeU32(word, t.check);
    header.append(reinterpret_cast<const char*>(word), 4);
    t.written = static_cast<off_t>(header.size());
    if (!writeAll(t.fd, header.data(), header.size()) || fdatasync(t.fd) != 0) {
        ::close(t.fd);
        std::filesystem::remove(t.journal);
        rc = setError(c4, e4trans);
        return nullptr;
    }
    c4->transaction.push_back(std::move(t));
    return &c4->transaction.back();
}

TransactionTable* transactionOf(CODE4* c4, const SharedTable* table) {
    if (c4)
        for (auto& t : c4->transaction)
            if (t.table.get() == table) return &t;
    return nullptr;
}

int flushJournal(TransactionTable& t) {
    if (t.pending.empty()) return r4success;
    // Whole entries or none: a write cut short (a full disk) is taken back, so that the
    // journal on the disk never ends inside an entry.
    const char* p = t.pending.data();
    std::size_t n = t.pending.size();
    off_t at = t.written;
    while (n > 0) {
        const ssize_t w = ::pwrite(t.fd, p, n, at);
        if (w <= 0) {
            if (ftruncate(t.fd, t.written) != 0) {}
            return e4trans;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    t.written = at;
    t.pending.clear();
    return r4success;
}

int journalBefore(TransactionTable& t, std::uint32_t recNo, const char* oldBytes, std::size_t width) {
    if (t.saved.count(recNo) || recNo > t.startCount) return r4success;  // appended ones need no image
    addEntry(t, 'B', recNo, std::string_view(oldBytes, width));
    // No sync: the page cache keeps the entry for a recovery after the process dies, and the
    // commit syncs the table before the journal goes.
    if (flushJournal(t) != r4success) return e4trans;
    t.saved.insert(recNo);
    return r4success;
}

int journalAppend(TransactionTable& t, std::uint32_t recNo) {
    addEntry(t, 'A', recNo, {});
    if (t.pending.size() >= (std::size_t{1} << 16) && flushJournal(t) != r4success) return e4trans;
    t.appended.push_back(recNo);
    return r4success;
}

int journalIntent(TransactionTable& t, const std::filesystem::path& intent) {
    const std::string p = intent.string();
    addEntry(t, 'J', static_cast<std::uint32_t>(p.size()), p);
    if (flushJournal(t) != r4success || fdatasync(t.fd) != 0) return e4trans;
    return r4success;
}

std::optional<std::filesystem::path> intentOf(const std::filesystem::path& journal, std::size_t width) {
    bool opened = false;
    const std::string bytes = readAll(journal, opened);
    const Parsed p = parseJournal(bytes, width, nullptr);
    if (!p.why.empty()) return std::nullopt;
    return p.intent;
}

int restoreFromJournal(SharedTable& table, const std::filesystem::path& journal, bool liveIndex, std::string* refused) {
    bool opened = false;
    const std::string bytes = readAll(journal, opened);
    if (!opened) return e4trans;
    const std::size_t width = table.header.recordLength;
    struct stat st{};
    const Parsed parsed = parseJournal(bytes, width, fstat(table.fd, &st) == 0 ? &st : nullptr);
    if (!parsed.why.empty()) {
        if (refused) *refused = parsed.why;
        return e4data;
    }
    if (!parsed.ours) return r4success;  // not one of ours, or cut before its header was whole: nothing reached the table
    const std::uint32_t startCount = parsed.startCount;
    const auto& images = parsed.images;
    const auto& appended = parsed.appended;
    std::vector<char> current(width);
    std::vector<KeyChange> changes;
    auto trackKeys = [&](std::uint32_t r, const char* before, const char* after) {
        if (!liveIndex || !table.index) return;
        auto oldKeys = before ? table.keysOf(before) : std::vector<std::optional<std::string>>(table.tags.size());
        auto newKeys = after ? table.keysOf(after) : std::vector<std::optional<std::string>>(table.tags.size());
        for (std::size_t t = 0; t < table.tags.size(); ++t)
            if (oldKeys[t] != newKeys[t]) changes.push_back(KeyChange{static_cast<int>(t), oldKeys[t], newKeys[t], r});
    };
    for (const auto& [r, old] : images) {
        if (!table.readRecord(r, current.data())) continue;
        trackKeys(r, current.data(), old.data());
        if (!table.writeRecord(r, old.data())) return e4write;
    }
    if (!appended.empty()) {
        const std::uint32_t count = table.recordCount();
        bool allOurs = count >= startCount;
        for (std::uint32_t r = startCount + 1; allOurs && r <= count; ++r) allOurs = appended.count(r) > 0;
        if (allOurs) {
            for (std::uint32_t r = startCount + 1; r <= count; ++r)
                if (table.readRecord(r, current.data())) trackKeys(r, current.data(), nullptr);
            if (!table.writeCount(startCount)) return e4write;
        } else {
            // Others appended after us: our records stay, blanked and marked deleted.
            for (std::uint32_t r : appended) {
                // Records the table had when the transaction began were never appended by it.
                if (r <= startCount || !table.readRecord(r, current.data())) continue;
                std::vector<char> gone(width, ' ');
                gone[0] = '*';
                for (const auto& f : table.header.fields)
                    if (f.type == 'N' || f.type == 'F') std::memset(gone.data() + f.offset, ' ', static_cast<std::size_t>(f.length));
                trackKeys(r, current.data(), gone.data());
                if (!table.writeRecord(r, gone.data())) return e4write;
            }
        }
    }
    if (liveIndex && table.index && !changes.empty() && table.index->apply(changes) != r4success)
        if (table.rebuildIndex() < 0) return e4index;
    return r4success;
}

int recoverJournals(SharedTable& table, const std::vector<std::filesystem::path>* journals) {
    int applied = 0;
    const std::string tableName = table.dbfPath.filename().string();
    // Refused: the table stays as it is, the journal is set aside, and the open says why.
    auto refuse = [&](const std::filesystem::path& j, const std::string& why) {
        const auto aside = keyed::setJournalAside(j);
        if (table.code)
            table.code->errorCause = "the transaction journal " + j.filename().string() + " of " + tableName + " " + why +
                                     "; the table was not undone, and the journal is kept as " + aside.string();
        return setError(table.code, e4data);
    };
    for (const auto& j : journals ? *journals : journalsOf(table)) {
        // Tied to a commit over several files: when that commit happened (its journal is
        // there), the table keeps the changes and the commit is completed instead.
        if (const auto intent = intentOf(j, table.header.recordLength)) {
            std::error_code ec;
            if (std::filesystem::exists(*intent, ec)) {
                std::string refused;
                keyed::recoverTransaction(*intent, &refused);
                if (!refused.empty()) {
                    if (table.code) table.code->errorCause = refused;
                    return setError(table.code, e4data);
                }
                continue;
            }
            // Its commit's journal was refused: undone, the table would lose a commit that
            // may have reached the other files.
            if (std::filesystem::exists(intent->string() + keyed::kRefusedSuffix, ec))
                return refuse(j, "belongs to the refused transaction journal " + intent->filename().string());
        }
        std::string refused;
        const int rc = restoreFromJournal(table, j, false, &refused);
        if (!refused.empty()) return refuse(j, refused);
        if (rc < 0) return setError(table.code, rc);
        std::error_code ec;
        std::filesystem::remove(j, ec);
        ++applied;
    }
    return applied;
}

}  // namespace qv::data::xbase
