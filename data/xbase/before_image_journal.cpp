#include "data/xbase/before_image_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>

#include "data/xbase/le_codec.h"
#include "data/keyed/intent_journal.h"
#include "data/xbase/table_internals.h"

namespace qv::data::xbase {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'T', 'B', 'I', '1', 0, 0};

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

}  // namespace

std::vector<std::filesystem::path> journalsOf(const SharedTable& table) {
    std::vector<std::filesystem::path> out;
    const auto dir = table.dbfPath.parent_path().empty() ? std::filesystem::path(".") : table.dbfPath.parent_path();
    const std::string prefix = upper(table.dbfPath.stem().string()) + "_";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = upper(e.path().filename().string());
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, ".TBI") == 0)
            out.push_back(e.path());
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
    JournalHeaderBytes h{};
    std::memcpy(h.magic, kMagic, 8);
    storeU32(h.startCount, t.startCount);
    storeU16(h.recordLength, table->header.recordLength);
    if (!writeAll(t.fd, &h, sizeof h) || fdatasync(t.fd) != 0) {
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
    if (!writeAll(t.fd, t.pending.data(), t.pending.size())) return e4trans;
    t.pending.clear();
    return r4success;
}

int journalBefore(TransactionTable& t, std::uint32_t recNo, const char* oldBytes, std::size_t width) {
    if (t.saved.count(recNo) || recNo > t.startCount) return r4success;  // appended ones need no image
    JournalEntryBytes e{'B', {}};
    storeU32(e.recNo, recNo);
    t.pending.append(reinterpret_cast<const char*>(&e), sizeof e).append(oldBytes, width);
    // No sync: the page cache keeps the entry for a recovery after the process dies, and the
    // commit syncs the table before the journal goes.
    if (flushJournal(t) != r4success) return e4trans;
    t.saved.insert(recNo);
    return r4success;
}

int journalAppend(TransactionTable& t, std::uint32_t recNo) {
    JournalEntryBytes e{'A', {}};
    storeU32(e.recNo, recNo);
    t.pending.append(reinterpret_cast<const char*>(&e), sizeof e);
    if (t.pending.size() >= (std::size_t{1} << 16) && flushJournal(t) != r4success) return e4trans;
    t.appended.push_back(recNo);
    return r4success;
}

int journalIntent(TransactionTable& t, const std::filesystem::path& intent) {
    const std::string p = intent.string();
    JournalEntryBytes e{'J', {}};
    storeU32(e.recNo, static_cast<std::uint32_t>(p.size()));
    t.pending.append(reinterpret_cast<const char*>(&e), sizeof e).append(p);
    if (flushJournal(t) != r4success || fdatasync(t.fd) != 0) return e4trans;
    return r4success;
}

std::optional<std::filesystem::path> intentOf(const std::filesystem::path& journal, std::size_t width) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(r));
    ::close(fd);
    if (bytes.size() < sizeof(JournalHeaderBytes) || std::memcmp(bytes.data(), kMagic, 8) != 0) return std::nullopt;
    for (std::size_t pos = sizeof(JournalHeaderBytes); pos + sizeof(JournalEntryBytes) <= bytes.size();) {
        const char kind = bytes[pos];
        const std::uint32_t n = loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos + 1);
        pos += sizeof(JournalEntryBytes);
        if (kind == 'B') pos += width;
        else if (kind == 'J') {
            if (pos + n > bytes.size()) return std::nullopt;
            // Only an intent journal's name: recovery takes a file that does not read as one
            // for a commit that never happened, and removes it.
            std::filesystem::path intent(bytes.substr(pos, n));
            const std::string name = upper(intent.filename().string());
            if (name.rfind("QVTX", 0) != 0 || upper(intent.extension().string()) != keyed::kIntentExtension) return std::nullopt;
            return intent;
        } else if (kind != 'A') break;
    }
    return std::nullopt;
}

int restoreFromJournal(SharedTable& table, const std::filesystem::path& journal, bool liveIndex) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return e4trans;
    std::string bytes;
    char buf[65536];
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(r));
    ::close(fd);
    const std::size_t width = table.header.recordLength;
    if (bytes.size() < sizeof(JournalHeaderBytes) || std::memcmp(bytes.data(), kMagic, 8) != 0 ||
        loadU16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 12) != width)
        return r4success;  // not one of ours, or cut before its header was whole: nothing reached the table
    const std::uint32_t startCount = loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 8);
    std::map<std::uint32_t, std::string> images;
    std::set<std::uint32_t> appended;
    for (std::size_t pos = sizeof(JournalHeaderBytes); pos + sizeof(JournalEntryBytes) <= bytes.size();) {
        const char kind = bytes[pos];
        const std::uint32_t recNo = loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos + 1);
        pos += sizeof(JournalEntryBytes);
        if (kind == 'B') {
            if (pos + width > bytes.size()) break;  // torn last entry: its change never started
            // An image is a record copied from the table: without a deletion flag the journal
            // is damaged from here on.
            if (width == 0 || (bytes[pos] != ' ' && bytes[pos] != '*')) break;
            images.emplace(recNo, bytes.substr(pos, width));
            pos += width;
        } else if (kind == 'A') {
            appended.insert(recNo);
        } else if (kind == 'J') {
            pos += recNo;  // the intent journal's name, for the recovery
        } else {
            break;
        }
    }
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

int recoverJournals(SharedTable& table) {
    int applied = 0;
    for (const auto& j : journalsOf(table)) {
        // Tied to a commit over several files: when that commit happened (its journal is
        // there), the table keeps the changes and the commit is completed instead.
        if (const auto intent = intentOf(j, table.header.recordLength)) {
            std::error_code ec;
            if (std::filesystem::exists(*intent, ec)) {
                keyed::recoverTransaction(*intent);
                continue;
            }
        }
        const int rc = restoreFromJournal(table, j, false);
        if (rc < 0) return setError(table.code, rc);
        std::error_code ec;
        std::filesystem::remove(j, ec);
        ++applied;
    }
    return applied;
}

}  // namespace qv::data::xbase
