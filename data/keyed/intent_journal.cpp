#include "data/keyed/intent_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "data/keyed/engine.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {

namespace fs = std::filesystem;
using platform::LockKind;
using platform::LockResult;

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'T', 'X', 'J', '1', 0, 0};
constexpr char kEnd[8] = {'Q', 'V', 'T', 'X', 'E', 'N', 'D', 0};

std::atomic<CommitStepHook> gHook{nullptr};
std::atomic<unsigned> gSequence{0};

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putText(std::string& out, std::string_view s) {
    put32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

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

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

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
    for (ssize_t r; (r = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0;)
        out.append(buf, static_cast<std::size_t>(r));
    return out;
}

// Opens a file left by a writer and takes its lock: only a dead writer's file (still linked)
// answers with a descriptor; -1 otherwise.
int takeDeadWritersFile(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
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

IntentJournal::~IntentJournal() {
    if (!committed_) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        for (const auto& p : pointers_) ::unlink(p.c_str());
    }
    for (int fd : fds_) ::close(fd);
}

void IntentJournal::addKeyedFile(KeyedFileImage image) {
    image.path = absoluteOf(image.path).string();
    keyed_.push_back(std::move(image));
}

void IntentJournal::addTableJournal(const fs::path& tableFile, const fs::path& beforeImages) {
    tables_.push_back(absoluteOf(tableFile));
    tableJournals_.push_back(absoluteOf(beforeImages));
}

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

const fs::path& IntentJournal::path() {
    if (path_.empty()) {
        const auto dirs = directories();
        const fs::path dir = dirs.empty() ? fs::current_path() : dirs.front();
        path_ = dir / ("QVTX" + std::to_string(getpid()) + "_" + std::to_string(++gSequence) + kIntentExtension);
    }
    return path_;
}

std::string IntentJournal::encode() const {
    std::string out(kMagic, sizeof kMagic);
    put32(out, static_cast<std::uint32_t>(keyed_.size()));
    for (const auto& k : keyed_) {
        putText(out, k.path);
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
    put32(out, static_cast<std::uint32_t>(tableJournals_.size()));
    for (const auto& t : tableJournals_) putText(out, t.string());
    out.append(kEnd, sizeof kEnd);
    return out;
}

std::optional<IntentJournal::Contents> IntentJournal::read(const fs::path& journal) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const std::string bytes = readWhole(fd);
    ::close(fd);
    Reader r(bytes);
    std::string_view magic, end;
    if (!r.bytes(sizeof kMagic, magic) || magic != std::string_view(kMagic, sizeof kMagic)) return std::nullopt;
    Contents c;
    std::uint32_t n = 0;
    if (!r.u32(n)) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) {
        KeyedFileImage k;
        std::uint32_t metas = 0, recs = 0;
        if (!r.text(k.path) || !r.u32(metas)) return std::nullopt;
        for (std::uint32_t m = 0; m < metas; ++m) {
            MetaImage mi;
            std::uint8_t present = 0;
            std::string value;
            if (!r.text(mi.key) || !r.u8(present) || !r.text(value)) return std::nullopt;
            if (present) mi.value = std::move(value);
            k.meta.push_back(std::move(mi));
        }
        if (!r.u32(recs)) return std::nullopt;
        for (std::uint32_t j = 0; j < recs; ++j) {
            RecordImage ri;
            std::uint8_t present = 0;
            std::string stored;
            if (!r.u32(ri.id) || !r.u8(present) || !r.text(stored)) return std::nullopt;
            if (present) ri.stored = std::move(stored);
            k.records.push_back(std::move(ri));
        }
        c.keyed.push_back(std::move(k));
    }
    if (!r.u32(n)) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string t;
        if (!r.text(t)) return std::nullopt;
        c.tableJournals.emplace_back(t);
    }
    if (!r.bytes(sizeof kEnd, end) || end != std::string_view(kEnd, sizeof kEnd) || !r.atEnd()) return std::nullopt;
    return c;
}

bool IntentJournal::write(std::string& why) {
    const fs::path final = path();
    temp_ = fs::path(final).replace_extension(kIntentTempExtension);
    const int fd = createHeld(temp_);
    if (fd < 0) { why = "cannot create " + temp_.string(); return false; }
    fds_.push_back(fd);
    if (!writeAll(fd, encode()) || fdatasync(fd) != 0) { why = "cannot write " + temp_.string(); return false; }
    for (const auto& dir : directories()) {
        if (dir == final.parent_path()) continue;
        const fs::path p = dir / fs::path(final.filename()).replace_extension(kIntentPointerExtension);
        const int pfd = createHeld(p);
        if (pfd < 0) { why = "cannot create " + p.string(); return false; }
        fds_.push_back(pfd);
        pointers_.push_back(p);
        if (!writeAll(pfd, final.string()) || fdatasync(pfd) != 0 || !syncDirectory(dir)) {
            why = "cannot write " + p.string();
            return false;
        }
    }
    return true;
}

bool IntentJournal::commit(std::string& why) {
    commitStep("journal-written");
    if (::rename(temp_.c_str(), path_.c_str()) != 0) { why = "cannot commit " + path_.string(); return false; }
    // Only a rename that is on the disk is a commit a power loss keeps: unsynced, it is taken
    // back, so that a commit reported failed is never completed at the next open.
    if (!syncDirectory(path_.parent_path())) {
        why = "cannot sync " + path_.parent_path().string();
        ::unlink(path_.c_str());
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
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    if (!recoverTransaction(path_)) return false;
    pointers_.clear();
    committed_ = false;
    path_.clear();
    return true;
}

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

bool recoverTransaction(const fs::path& journal) {
    // A name read from a pointer or a before-image journal may be damaged: a file that is not
    // named as a journal is never read as one, nor removed.
    const std::string name = journal.filename().string();
    if (name.rfind("QVTX", 0) != 0 || upperExtension(journal) != kIntentExtension) return false;
    std::error_code ec;
    if (!fs::exists(journal, ec)) return true;
    const int fd = takeDeadWritersFile(journal);
    if (fd < 0) return !fs::exists(journal, ec);
    const auto contents = IntentJournal::read(journal);
    bool done = true;
    if (contents) {
        for (const auto& k : contents->keyed)
            if (!applyKeyedImage(k)) done = false;
        // Only before-image journals go: a damaged name must not take another file with it.
        if (done)
            for (const auto& t : contents->tableJournals)
                if (upperExtension(t) == ".TBI") fs::remove(t, ec);
    }
    // A journal that does not read whole was never renamed into place by us: nothing in it
    // was committed.
    if (done) {
        for (const auto& dir : [&] {
                 std::vector<fs::path> dirs;
                 if (contents) {
                     for (const auto& k : contents->keyed) dirs.push_back(fs::path(k.path).parent_path());
                     for (const auto& t : contents->tableJournals) dirs.push_back(t.parent_path());
                 }
                 return dirs;
             }()) {
            fs::remove(dir / fs::path(journal.filename()).replace_extension(kIntentPointerExtension), ec);
        }
        ::unlink(journal.c_str());
    }
    ::close(fd);
    return done;
}

void recoverTransactionsIn(const fs::path& directory) {
    std::error_code ec;
    std::vector<fs::path> journals, leftovers, pointers;
    for (const auto& e : fs::directory_iterator(directory.empty() ? fs::path(".") : directory, ec)) {
        const std::string ext = upperExtension(e.path());
        const std::string name = e.path().filename().string();
        if (name.rfind("QVTX", 0) != 0) continue;
        if (ext == kIntentExtension) journals.push_back(e.path());
        else if (ext == kIntentTempExtension) leftovers.push_back(e.path());
        else if (ext == kIntentPointerExtension) pointers.push_back(e.path());
    }
    for (const auto& j : journals) recoverTransaction(j);
    for (const auto& p : pointers) {
        const int fd = takeDeadWritersFile(p);
        if (fd < 0) continue;
        const fs::path target = readWhole(fd);
        if (!fs::exists(target, ec) || recoverTransaction(target)) ::unlink(p.c_str());
        ::close(fd);
    }
    for (const auto& t : leftovers) {
        const int fd = takeDeadWritersFile(t);
        if (fd < 0) continue;
        ::unlink(t.c_str());
        ::close(fd);
    }
}

}  // namespace qv::data::keyed
