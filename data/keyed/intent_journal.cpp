/*
 * Makes changes to several files take effect together by recording them in one journal file whose
 * rename marks the commit. A writer collects participants, then calls write, commit and finish in
 * that order; the destructor clears up when the sequence stops before the commit. The descriptors
 * in fds_ carry the locks that mark the writer as alive, so the point at which they close decides
 * when recovery may step in. Recovery scans a directory, takes each file whose lock is free,
 * decodes and checks the journal, and only then applies it. Encoding and decoding mirror each
 * other field by field and must change together.
 */
#include "data/keyed/intent_journal.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "data/keyed/engine.h"
#include "data/keyed/journal_check.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {

namespace fs = std::filesystem;
using platform::LockKind;
using platform::LockResult;

namespace {

constexpr char kMagicV1[8] = {'Q', 'V', 'T', 'X', 'J', '1', 0, 0};
constexpr char kMagic[8] = {'Q', 'V', 'T', 'X', 'J', '2', 0, 0};
// 20 bytes: the 8-byte magic, two 4-byte counts and the 4-byte check. The check covers the first
// 16 of them.
constexpr std::size_t kHeaderSize = sizeof kMagic + 12;
constexpr char kEnd[8] = {'Q', 'V', 'T', 'X', 'E', 'N', 'D', 0};

// Atomic because journals on different threads read the hook and draw sequence numbers without a
// lock between them.
std::atomic<CommitStepHook> gHook{nullptr};
std::atomic<unsigned> gSequence{0};

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putText(std::string& out, std::string_view s) {
    put32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

// A cursor over bytes it does not own; the views it hands out are valid only as long as the source
// buffer. pos_ never passes the end, so the subtraction s_.size() - pos_ cannot wrap. A failed
// read returns false and the caller gives up on the input.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool u32(std::uint32_t& v) {
        if (s_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s_[pos_ + static_cast<std::size_t>(i)]);
        pos_ += 4;
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (pos_ >= s_.size()) return false;
        v = static_cast<std::uint8_t>(s_[pos_++]);
        return true;
    }
    bool text(std::string& out) {
        std::uint32_t n = 0;
        // The length is compared with what is left before anything is copied, so a damaged length
        // cannot cause a huge allocation. On failure the four length bytes are already consumed.
        if (!u32(n) || s_.size() - pos_ < n) return false;
        out.assign(s_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out) {
        if (s_.size() - pos_ < n) return false;
        out = s_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == s_.size(); }
    std::size_t left() const { return s_.size() - pos_; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        // write may take only part of the bytes, so the loop goes on from where it stopped. Any
        // error, an interrupted call included, counts as failure.
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// A new, renamed or removed name is only sure to survive a power loss once its directory has been
// synced; syncing the file itself does not cover its name.
bool syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A file held by its writer for as long as the writer needs it.
int createHeld(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // The lock belongs to this open file, not to its name: it survives the later rename and ends
    // when the descriptor is closed. The caller therefore keeps the descriptor for as long as it
    // wants to be seen as alive.
    if (platform::ofdLock(fd, 0, 1, LockKind::Exclusive, false) != LockResult::Acquired) {
        ::close(fd);
        ::unlink(p.c_str());
        return -1;
    }
    return fd;
}

std::string readWhole(int fd) {
    std::string out;
    char buf[65536];
    // The size read so far is the offset of the next read, so the descriptor's own position plays
    // no part. An error ends the loop as the end of the file does, and the caller gets the bytes
    // read up to then.
    for (ssize_t r; (r = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0;)
        out.append(buf, static_cast<std::size_t>(r));
    return out;
}

// Opens a file left by a writer and takes its lock: only a dead writer's file (still linked)
// answers with a descriptor; -1 otherwise.
int takeDeadWritersFile(const fs::path& p) {
    // Opened for writing although nothing is written: an exclusive lock of this kind needs a
    // writable descriptor.
    const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    // The link count is looked at after the lock is held: another process may have finished with
    // the file and unlinked it between the open and the lock, and then there is nothing left to
    // recover.
    if (platform::ofdLock(fd, 0, 1, LockKind::Exclusive, false) != LockResult::Acquired || fstat(fd, &st) != 0 ||
        st.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string upperExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (auto& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

// Works on the text of the path only and does not resolve symbolic links. When the current
// directory cannot be found the path comes back as it was.
fs::path absoluteOf(const fs::path& p) {
    std::error_code ec;
    auto a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal();
}

}  // namespace

void setCommitStepHook(CommitStepHook hook) { gHook = hook; }
void commitStep(const char* step) {
    if (CommitStepHook h = gHook.load()) h(step);
}

// Files are unlinked before their descriptors close, so no other process finds them unlocked in
// between. For a committed journal closing is all that happens: the lock goes, and the next
// recovery can complete it.
IntentJournal::~IntentJournal() {
    if (!committed_) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        for (const auto& p : pointers_) ::unlink(p.c_str());
    }
    for (int fd : fds_) ::close(fd);
}

void IntentJournal::addKeyedFile(KeyedFileImage image) {
    // Recovery may run in a process with another current directory, and it refuses a journal that
    // names a relative path.
    image.path = absoluteOf(image.path).string();
    keyed_.push_back(std::move(image));
}

// The two lists have different uses: the table file counts as a participant and decides which
// directories take part, while the before-image journal is what gets written into the intent
// journal.
void IntentJournal::addTableJournal(const fs::path& tableFile, const fs::path& beforeImages) {
    tables_.push_back(absoluteOf(tableFile));
    tableJournals_.push_back(absoluteOf(beforeImages));
}

// Each directory once, in the order first met, keyed files before tables. The first one becomes
// the home of the journal.
std::vector<fs::path> IntentJournal::directories() const {
    std::vector<fs::path> dirs;
    auto add = [&](const fs::path& file) {
        const fs::path d = file.parent_path();
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    };
    for (const auto& k : keyed_) add(k.path);
    for (const auto& t : tables_) add(t);
    return dirs;
}

// The name is made at the first call and then kept, so participants added later do not move it.
// Process 4711 gets QVTX4711_1.TXJ for its first journal and QVTX4711_2.TXJ for the next; recovery
// later reads the process id back out of the name.
const fs::path& IntentJournal::path() {
    if (path_.empty()) {
        const auto dirs = directories();
        const fs::path dir = dirs.empty() ? fs::current_path() : dirs.front();
        path_ = dir / ("QVTX" + std::to_string(getpid()) + "_" + std::to_string(++gSequence) + kIntentExtension);
    }
    return path_;
}

namespace {

// An optional value is written as a presence byte and a text, the text being empty when there is
// no value. The byte is what tells a removed record from one stored with no bytes.
void putKeyed(std::string& out, const KeyedFileImage& k, bool identity) {
    putText(out, k.path);
    if (identity) {
        const FileIdentity id = k.identity.value_or(FileIdentity{});
        put32(out, static_cast<std::uint32_t>(id.inode));
        put32(out, static_cast<std::uint32_t>(id.inode >> 32));
        put32(out, id.layoutCheck);
    }
    put32(out, static_cast<std::uint32_t>(k.meta.size()));
    for (const auto& m : k.meta) {
        putText(out, m.key);
        out.push_back(m.value ? 1 : 0);
        putText(out, m.value ? *m.value : std::string());
    }
    put32(out, static_cast<std::uint32_t>(k.records.size()));
    for (const auto& r : k.records) {
        put32(out, r.id);
        out.push_back(r.stored ? 1 : 0);
        putText(out, r.stored ? *r.stored : std::string());
    }
}

// Must read exactly what putKeyed writes, with the same identity flag. The counts are not used to
// reserve memory: each round of either loop consumes at least 9 bytes, so an absurd count fails as
// soon as the input runs out.
bool readKeyed(Reader& r, KeyedFileImage& k, bool identity) {
    std::uint32_t metas = 0, recs = 0;
    if (!r.text(k.path)) return false;
    if (identity) {
        std::uint32_t low = 0, high = 0, layout = 0;
        if (!r.u32(low) || !r.u32(high) || !r.u32(layout)) return false;
        k.identity = FileIdentity{(std::uint64_t{high} << 32) | low, layout};
    }
    if (!r.u32(metas)) return false;
    for (std::uint32_t m = 0; m < metas; ++m) {
        MetaImage mi;
        std::uint8_t present = 0;
        std::string value;
        if (!r.text(mi.key) || !r.u8(present) || !r.text(value)) return false;
        if (present) mi.value = std::move(value);
        k.meta.push_back(std::move(mi));
    }
    if (!r.u32(recs)) return false;
    for (std::uint32_t j = 0; j < recs; ++j) {
        RecordImage ri;
        std::uint8_t present = 0;
        std::string stored;
        if (!r.u32(ri.id) || !r.u8(present) || !r.text(stored)) return false;
        if (present) ri.stored = std::move(stored);
        k.records.push_back(std::move(ri));
    }
    return true;
}

// An entry: its length, its bytes, and the check of both taken on from the check before.
void putEntry(std::string& out, const std::string& entry, std::uint32_t& check) {
    // The check has to cover the length and the bytes but not itself, so the start is remembered
    // and the check is taken before it is appended. As it continues from the caller's running
    // value, an entry moved, dropped or exchanged breaks the chain.
    const std::size_t at = out.size();
    put32(out, static_cast<std::uint32_t>(entry.size()));
    out.append(entry);
    check = journalCheck(std::string_view(out).substr(at), check);
    put32(out, check);
}

// The first format: no checks; read as it always was.
std::optional<IntentJournal::Contents> decodeFirstFormat(Reader& r, std::string* why, std::vector<std::string>* named) {
    auto fail = [&] {
        if (why) *why = "does not read whole";
        return std::nullopt;
    };
    IntentJournal::Contents c;
    std::uint32_t n = 0;
    if (!r.u32(n)) return fail();
    for (std::uint32_t i = 0; i < n; ++i) {
        KeyedFileImage k;
        if (!readKeyed(r, k, false)) return fail();
        if (named) named->push_back(k.path);
        c.keyed.push_back(std::move(k));
    }
    if (!r.u32(n)) return fail();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string t;
        if (!r.text(t)) return fail();
        if (named) named->push_back(t);
        c.tableJournals.emplace_back(t);
    }
    std::string_view end;
    if (!r.bytes(sizeof kEnd, end) || end != std::string_view(kEnd, sizeof kEnd) || !r.atEnd()) return fail();
    return c;
}

}  // namespace

std::string IntentJournal::encode() const {
    std::string out(kMagic, sizeof kMagic);
    put32(out, static_cast<std::uint32_t>(keyed_.size()));
    put32(out, static_cast<std::uint32_t>(tableJournals_.size()));
    // Taken over the magic and both counts, 16 bytes at this point. The same variable then runs
    // through all entries, keyed files first and table journals after them, which is the order
    // decode relies on.
    std::uint32_t check = journalCheck(out);
    put32(out, check);
    std::string entry;
    for (const auto& k : keyed_) {
        entry.clear();
        putKeyed(entry, k, true);
        putEntry(out, entry, check);
    }
    for (const auto& t : tableJournals_) {
        entry.clear();
        putText(entry, t.string());
        putEntry(out, entry, check);
    }
    out.append(kEnd, sizeof kEnd);
    return out;
}

std::optional<IntentJournal::Contents> IntentJournal::read(const fs::path& journal, std::string* why,
                                                           std::vector<std::string>* named) {
    // This second descriptor does not disturb the lock that recoverTransaction holds on the same
    // file: open-file-description locks end with their own open file, whereas classic process
    // locks would be dropped by closing any descriptor of it.
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = "cannot be read";
        return std::nullopt;
    }
    const std::string bytes = readWhole(fd);
    ::close(fd);
    return decode(bytes, why, named);
}

// Goes through the header, the entries and the end mark, and stops at the first thing wrong. Every
// reason completes a sentence that begins with the journal's name.
std::optional<IntentJournal::Contents> IntentJournal::decode(std::string_view bytes, std::string* why,
                                                             std::vector<std::string>* named) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    Reader r(bytes);
    std::string_view magic;
    if (!r.bytes(sizeof kMagic, magic)) return fail(bytes.empty() ? "is empty" : "is cut short");
    if (magic == std::string_view(kMagicV1, sizeof kMagicV1)) return decodeFirstFormat(r, why, named);
    if (magic != std::string_view(kMagic, sizeof kMagic)) return fail("is not a transaction journal");
    std::uint32_t keyed = 0, tables = 0, check = 0;
    if (!r.u32(keyed) || !r.u32(tables) || !r.u32(check)) return fail("is cut short");
    if (check != journalCheck(bytes.substr(0, kHeaderSize - 4))) return fail("is damaged (its header fails its check)");
    Contents c;
    // Added in 64 bits, since two 32-bit counts could overflow a 32-bit sum.
    const std::uint64_t entries = std::uint64_t{keyed} + tables;
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::uint32_t length = 0, stored = 0;
        std::string_view lengthBytes, entry;
        const std::string where = "entry " + std::to_string(i + 1);
        // The length is fetched as raw bytes rather than through u32 because the check runs over
        // those bytes as well.
        if (!r.bytes(4, lengthBytes)) return fail("is cut short");
        length = static_cast<std::uint32_t>(static_cast<unsigned char>(lengthBytes[0])) |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(lengthBytes[1])) << 8 |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(lengthBytes[2])) << 16 |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(lengthBytes[3])) << 24;
        // The 4 is the entry's own check. In a 500-byte journal with 300 bytes left, a length of
        // 400 needs 404 and is reported as cut short; a length of 600 needs 604, more than the
        // whole journal, and is reported as damaged.
        if (r.left() < std::uint64_t{length} + 4) {
            // A length longer than the whole journal was damaged, not cut.
            return fail(std::uint64_t{length} + 4 > bytes.size() ? "is damaged (" + where + " fails its check)"
                                                                  : "is cut short");
        }
        // These two reads cannot fail: the test above made sure that the entry and its check are
        // there.
        r.bytes(length, entry);
        r.u32(stored);
        // Length first, then bytes, each continuing the last value: the same result as the single
        // pass in putEntry.
        check = journalCheck(entry, journalCheck(lengthBytes, check));
        if (stored != check) return fail("is damaged (" + where + " fails its check)");
        Reader e(entry);
        if (i < keyed) {
            KeyedFileImage k;
            // An entry must be used up exactly; bytes left over mean that its fields and its
            // length disagree.
            if (!readKeyed(e, k, true) || !e.atEnd()) return fail("is damaged (" + where + " does not read)");
            if (named) named->push_back(k.path);
            c.keyed.push_back(std::move(k));
        } else {
            std::string t;
            if (!e.text(t) || !e.atEnd()) return fail("is damaged (" + where + " does not read)");
            if (named) named->push_back(t);
            c.tableJournals.emplace_back(t);
        }
    }
    std::string_view end;
    if (!r.bytes(sizeof kEnd, end)) return fail("is cut short");
    // Bytes behind the end mark are refused too, so the journal has to end exactly there.
    if (end != std::string_view(kEnd, sizeof kEnd) || !r.atEnd()) return fail("is damaged (it does not end as a journal)");
    return c;
}

// Leaves everything in place for commit, still under its temporary name. On failure nothing is
// cleaned up here: temp_, pointers_ and fds_ already hold what was made, and the destructor
// removes it.
bool IntentJournal::write(std::string& why) {
    const fs::path final = path();
    temp_ = fs::path(final).replace_extension(kIntentTempExtension);
    const int fd = createHeld(temp_);
    if (fd < 0) { why = "cannot create " + temp_.string(); return false; }
    fds_.push_back(fd);
    // The journal's contents are on the disk before any pointer is written and long before the
    // rename, so the final name can never stand for half-written data.
    if (!writeAll(fd, encode()) || fdatasync(fd) != 0) { why = "cannot write " + temp_.string(); return false; }
    for (const auto& dir : directories()) {
        if (dir == final.parent_path()) continue;
        const fs::path p = dir / fs::path(final.filename()).replace_extension(kIntentPointerExtension);
        const int pfd = createHeld(p);
        if (pfd < 0) { why = "cannot create " + p.string(); return false; }
        fds_.push_back(pfd);
        pointers_.push_back(p);
        // The pointer holds the final name, which does not exist yet. Should the writer die before
        // the rename, recovery follows the pointer, finds no journal and removes the pointer.
        if (!writeAll(pfd, final.string()) || fdatasync(pfd) != 0 || !syncDirectory(dir)) {
            why = "cannot write " + p.string();
            return false;
        }
    }
    return true;
}

// Needs a successful write before it. When the rename itself fails, temp_ keeps its value so that
// the destructor still removes the temporary file.
bool IntentJournal::commit(std::string& why) {
    commitStep("journal-written");
    if (::rename(temp_.c_str(), path_.c_str()) != 0) { why = "cannot commit " + path_.string(); return false; }
    // Only a rename that is on the disk is a commit a power loss keeps: unsynced, it is taken
    // back, so that a commit reported failed is never completed at the next open.
    if (!syncDirectory(path_.parent_path())) {
        why = "cannot sync " + path_.parent_path().string();
        ::unlink(path_.c_str());
        // Synced once more so that the removal has a chance to reach the disk too. temp_ is
        // cleared because the rename has already used up that name; the pointers are left to the
        // destructor.
        syncDirectory(path_.parent_path());
        temp_.clear();
        return false;
    }
    committed_ = true;
    temp_.clear();
    commitStep("committed");
    return true;
}

bool IntentJournal::completeByRecovery() {
    if (!committed_) return false;
    // The locks must go first: recoverTransaction opens the journal anew, and a lock held through
    // another open file conflicts even within one process. If another process completes the
    // journal in that gap, its absence counts as success. On failure committed_ stays true, so the
    // destructor leaves the journal and pointers for a later recovery.
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    if (!recoverTransaction(path_)) return false;
    pointers_.clear();
    committed_ = false;
    path_.clear();
    return true;
}

// To be called once every participant has its changes, because nothing can be completed after the
// journal is gone. The descriptors close last, so the files stay locked until their names are
// removed.
void IntentJournal::finish() {
    commitStep("before-journal-removed");
    for (const auto& p : pointers_) ::unlink(p.c_str());
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!temp_.empty()) ::unlink(temp_.c_str());
    pointers_.clear();
    temp_.clear();
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    committed_ = false;
    path_.clear();
}

namespace {

std::string fileNames(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& p : paths) {
        const std::string name = fs::path(p).filename().string();
        if (out.find(name) != std::string::npos) continue;
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

// QVTX<pid>_<n>.TXJ: the writer's process id.
std::string writerOf(const fs::path& journal) {
    const std::string name = journal.filename().string();
    // The search starts behind the four letters QVTX. In QVTX4711_2.TXJ the underscore is at 8,
    // which gives the four characters 4711. A name without one gives an empty string, and
    // foreignFile then refuses every table journal.
    const std::size_t end = name.find('_', 4);
    return end == std::string::npos ? std::string() : name.substr(4, end - 4);
}

bool sameDirectory(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Comparing the text comes first and needs no access to the disk; equivalent then catches two
    // spellings of one directory, such as a path through a symbolic link.
    if (absoluteOf(a) == absoluteOf(b)) return true;
    return fs::equivalent(a.empty() ? fs::path(".") : a, b.empty() ? fs::path(".") : b, ec) && !ec;
}

// The journal's own directory, or one where its writer left the pointer to it.
bool inTransactionDirectory(const fs::path& file, const fs::path& journal) {
    // Only a full path in its simplest form passes: /data/../other/a.dbf normalizes to something
    // else and is refused before any directory is compared.
    if (!file.is_absolute() || file.filename().empty() || file.lexically_normal() != file) return false;
    if (sameDirectory(file.parent_path(), journal.parent_path())) return true;
    const fs::path pointer = file.parent_path() / fs::path(journal.filename()).replace_extension(kIntentPointerExtension);
    const int fd = ::open(pointer.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string target = readWhole(fd);
    ::close(fd);
    // A pointer of the right name is not enough; its contents must lead back to this very journal.
    return absoluteOf(target) == absoluteOf(journal);
}

// Why a file the journal names must not be written, or empty when every one may.
std::string foreignFile(const fs::path& journal, const IntentJournal::Contents& c) {
    const auto outside = [](const fs::path& p, const std::string& why) {
        return "names " + p.string() + ", which is not a file of its transaction (" + why + ")";
    };
    for (const auto& k : c.keyed) {
        if (!inTransactionDirectory(k.path, journal)) return outside(k.path, "it is not in a directory of the transaction");
        std::string why;
        if (!checkKeyedTarget(k, why)) return outside(k.path, why);
    }
    const std::string writer = writerOf(journal);
    for (const auto& t : c.tableJournals) {
        const std::string stem = t.stem().string();
        // The stem must end in an underscore and the writer's id, with at least one character
        // before them. For writer 4711 the stem ORDERS_4711 has 11 characters, and the comparison
        // starts at 11 - 4 - 1 = 6, at _4711. The length test runs first and keeps that
        // subtraction from wrapping.
        if (upperExtension(t) != ".TBI" || writer.empty() || stem.size() <= writer.size() + 1 ||
            stem.compare(stem.size() - writer.size() - 1, std::string::npos, "_" + writer) != 0)
            return outside(t, "it is not a before-image journal of the writer");
        if (!inTransactionDirectory(t, journal)) return outside(t, "it is not in a directory of the transaction");
    }
    return {};
}

}  // namespace

// The suffix goes behind the extension, so the extension no longer matches and later scans pass
// the file by. A second refusal of the same name gets -refused2. When the rename fails the old
// path is returned, so that the message names where the file really is.
fs::path setJournalAside(const fs::path& journal) {
    std::error_code ec;
    fs::path aside = journal.string() + kRefusedSuffix;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = journal.string() + kRefusedSuffix + std::to_string(n);
    if (::rename(journal.c_str(), aside.c_str()) != 0) return journal;
    syncDirectory(journal.parent_path());
    return aside;
}

bool recoverTransaction(const fs::path& journal, std::string* refused) {
    // A name read from a pointer or a before-image journal may be damaged: a file that is not
    // named as a journal is never read as one, nor removed.
    const std::string name = journal.filename().string();
    // The rfind with position 0 tests whether the name begins with QVTX.
    if (name.rfind("QVTX", 0) != 0 || upperExtension(journal) != kIntentExtension) return false;
    std::error_code ec;
    // A journal that is gone has been completed, which is success for the caller. The same
    // question is asked again when the lock cannot be had, since another process may have finished
    // it meanwhile.
    if (!fs::exists(journal, ec)) return true;
    const int fd = takeDeadWritersFile(journal);
    if (fd < 0) return !fs::exists(journal, ec);
    // A journal is only ever renamed into place whole and synced: one that does not read, or
    // names a file that is not its transaction's, is damaged. Nothing of it is applied.
    std::string why;
    std::vector<std::string> named;
    // why doubles as the verdict: it stays empty when the journal reads well, and foreignFile then
    // fills it if a named file does not belong.
    const auto contents = IntentJournal::read(journal, &why, &named);
    if (contents) why = foreignFile(journal, *contents);
    if (!why.empty()) {
        // Renamed while the lock is still held, so no other process can take up the same journal
        // in between.
        const fs::path aside = setJournalAside(journal);
        ::close(fd);
        const std::string files = fileNames(named);
        if (refused)
            *refused = "the transaction journal " + name + (files.empty() ? "" : " (for " + files + ")") + " " + why +
                       "; nothing of it was applied, and it is kept as " + aside.string();
        return false;
    }
    bool done = true;
    // One file that cannot be written does not stop the others. The journal then stays, and the
    // images are applied again at a later recovery, which does no harm because each one states a
    // final value.
    for (const auto& k : contents->keyed)
        if (!applyKeyedImage(k)) done = false;
    // Only before-image journals go: a damaged name must not take another file with it.
    if (done)
        for (const auto& t : contents->tableJournals)
            if (upperExtension(t) == ".TBI") fs::remove(t, ec);
    // The journal itself goes last: while it exists, a before-image journal naming it is not
    // undone, so those must be gone first or committed table changes could be rolled back.
    if (done) {
        // The list may name a directory twice or include the journal's own, which holds no
        // pointer; removing a file that is not there is no error.
        for (const auto& dir : [&] {
                 std::vector<fs::path> dirs;
                 for (const auto& k : contents->keyed) dirs.push_back(fs::path(k.path).parent_path());
                 for (const auto& t : contents->tableJournals) dirs.push_back(t.parent_path());
                 return dirs;
             }()) {
            fs::remove(dir / fs::path(journal.filename()).replace_extension(kIntentPointerExtension), ec);
        }
        ::unlink(journal.c_str());
    }
    ::close(fd);
    return done;
}

std::vector<fs::path> entriesStartingWith(const fs::path& directory, std::string_view prefix, bool anyCase) {
    std::vector<fs::path> out;
    const fs::path dir = directory.empty() ? fs::path(".") : directory;
    // Through a buffer of our own: a directory stream allocates 32 KiB at every open.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    // Follows the layout of the kernel's directory record: 8 + 8 + 2 + 1 bytes put the name at
    // offset 19. The name runs on past the declared single character up to its terminating zero.
    struct Entry {
        std::uint64_t inode;
        std::int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    // Aligned because the records in it are read in place through Entry, whose first fields are 64
    // bits wide.
    alignas(8) char buffer[8192];
    for (long got; (got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const Entry*>(buffer + at);
            // Moved on before the name is tested, so that skipping an entry still reaches the next
            // one.
            at += e->length;
            const std::string_view name(e->name);
            if (name.size() < prefix.size()) continue;
            bool match = true;
            for (std::size_t i = 0; i < prefix.size() && match; ++i)
                match = anyCase ? std::toupper(static_cast<unsigned char>(name[i])) ==
                                      std::toupper(static_cast<unsigned char>(prefix[i]))
                                : name[i] == prefix[i];
            if (match) out.push_back(dir / name);
        }
    }
    ::close(fd);
    return out;
}

std::string recoverTransactionsIn(const fs::path& directory) {
    std::string refusals;
    auto refusedOne = [&](const std::string& why) {
        if (!why.empty()) refusals += (refusals.empty() ? "" : "; ") + why;
    };
    std::error_code ec;
    // The names are gathered before anything is recovered, since recovery removes and renames
    // files in this same directory.
    std::vector<fs::path> journals, leftovers, pointers;
    for (const auto& e : entriesStartingWith(directory, "QVTX", false)) {
        const std::string ext = upperExtension(e);
        if (ext == kIntentExtension) journals.push_back(e);
        else if (ext == kIntentTempExtension) leftovers.push_back(e);
        else if (ext == kIntentPointerExtension) pointers.push_back(e);
    }
    for (const auto& j : journals) {
        std::string why;
        // The result is not needed: a journal whose writer still lives also gives false, but
        // leaves why empty, and only refusals are reported.
        recoverTransaction(j, &why);
        refusedOne(why);
    }
    for (const auto& p : pointers) {
        const int fd = takeDeadWritersFile(p);
        if (fd < 0) continue;
        const fs::path target = readWhole(fd);
        std::string why;
        // The pointer goes when its journal never got its final name or is now complete. After a
        // refusal it stays for this round; once the journal has been set aside, the next scan
        // finds no target and removes it.
        if (!fs::exists(target, ec) || recoverTransaction(target, &why)) ::unlink(p.c_str());
        refusedOne(why);
        ::close(fd);
    }
    for (const auto& t : leftovers) {
        // A temporary journal whose lock is free was never committed, so it is removed unread. One
        // renamed since the listing no longer opens under this name and is skipped.
        const int fd = takeDeadWritersFile(t);
        if (fd < 0) continue;
        ::unlink(t.c_str());
        ::close(fd);
    }
    return refusals;
}

}  // namespace qv::data::keyed
