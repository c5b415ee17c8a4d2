/*
 * Keeps the tags of a table as sorted key sets in one LMDB file, each entry being the key bytes
 * followed by the record number, with an empty value. An index comes from open or create, which
 * share one environment per file within the process. Reads use one reusable read transaction with
 * a kept cursor per tag, unless a write transaction is held; then they go through that one and see
 * its changes. Changes are either committed at once or gathered in the held transaction until
 * release, flushWrites or sync ends it. Bad entries met while reading set a damaged flag.
 */
#include "data/xbase/mdx_index.h"

#include "data/keyrank/key_rank.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "data/xbase/le_codec.h"
#include "data/pagecheck/lmdb_page_check.h"
#include "data/pagecheck/disk_space.h"
#include "data/pagecheck/snapshot_check.h"
#include "data/xbase/mdx_page_check.h"
#include "data/filecheck/checked_version.h"
#include "data/xbase/xbase_codes.h"

namespace qv::data::xbase {

namespace {

constexpr const char* kFormatKey = "format";
// Version 2 stores keys in their order-preserving form; a version 1 index (keys as texts) is
// read only to be rebuilt.
constexpr const char* kFormatValue = "QV-MDX 2";
constexpr const char* kFormatValueV1 = "QV-MDX 1";
constexpr const char* kWritersKey = "writers";
constexpr std::size_t kMapSize = std::size_t{1} << 34;  // address space only; the file grows as needed
// MDB_NOSUBDIR makes the path the data file itself, with its lock file beside it. MDB_NOTLS ties a
// reader slot to its transaction instead of the thread, which a kept read transaction needs.
// MDB_NOMETASYNC spares a sync per commit; a system crash may undo the last commit but leaves the
// file consistent.
constexpr unsigned kEnvFlags = MDB_NOSUBDIR | MDB_NOTLS | MDB_NOMETASYNC;

// Indexes open in this process, by device and inode, so that two paths to one file find the same
// environment: LMDB must not have a file open twice in one process. The pointers are weak, so the
// registry keeps no index open.
struct Registry {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<MdxIndex>> open;
    pid_t pid = 0;
};
Registry& registry() {
    static Registry r;
    return r;
}

// A tag's database is found by the tag's place in the directory, not by its name, so the order of
// the directory must match these numbers.
std::string tagDbName(int i) { return "tag" + std::to_string(i); }

// LMDB trusts its meta pages; check them before it maps the file, so that a damaged or
// foreign file is refused instead of being followed.
bool checkMetaPages(const std::filesystem::path& path, std::string& why) {
    pagecheck::MetaInfo meta;
    if (pagecheck::checkMeta(path, meta, why)) return true;
    why = "index damaged: " + path.string() + ": " + why;
    return false;
}

// Layout: a unique byte, a descending byte, the key length in 16 bits, then name, expression and
// filter, each after its own 16-bit length, low byte first. Name and expression of four characters
// each with no filter take 4 + 6 + 6 + 2 = 18 bytes.
std::string encodeTag(const StoredTag& t) {
    std::string out;
    auto put16 = [&](std::size_t v) { out.push_back(static_cast<char>(v & 0xFF)); out.push_back(static_cast<char>(v >> 8)); };
    out.push_back(t.unique ? 1 : 0);
    out.push_back(t.descending ? 1 : 0);
    put16(static_cast<std::size_t>(t.keyLength));
    for (const std::string* s : {&t.name, &t.expression, &t.filter}) {
        put16(s->size());
        out += *s;
    }
    return out;
}

// Reads what encodeTag wrote, checking each length against the bytes left before using it. The key
// length must lie in 1 to kMaxKeyLength, because later reads cut every entry at that offset. Bytes
// after the filter are ignored.
std::optional<StoredTag> decodeTag(std::string_view in) {
    StoredTag t;
    std::size_t pos = 0;
    auto get16 = [&](std::size_t& v) {
        if (pos + 2 > in.size()) return false;
        v = static_cast<unsigned char>(in[pos]) | (static_cast<unsigned char>(in[pos + 1]) << 8);
        pos += 2;
        return true;
    };
    if (in.size() < 4) return std::nullopt;
    t.unique = in[0] != 0;
    t.descending = in[1] != 0;
    pos = 2;
    std::size_t keyLength = 0;
    if (!get16(keyLength) || keyLength < 1 || keyLength > static_cast<std::size_t>(kMaxKeyLength)) return std::nullopt;
    t.keyLength = static_cast<int>(keyLength);
    for (std::string* s : {&t.name, &t.expression, &t.filter}) {
        std::size_t n = 0;
        if (!get16(n) || pos + n > in.size()) return std::nullopt;
        s->assign(in.substr(pos, n));
        pos += n;
    }
    return t;
}

// Borrows the text, which must outlive the LMDB call. The cast is needed because MDB_val has no
// const form; LMDB does not write through a key or value it is given here.
MDB_val val(std::string_view s) { return MDB_val{s.size(), const_cast<char*>(s.data())}; }

// Whether the cursor stands on this entry (an unpositioned or exhausted one does not).
bool standsOn(MDB_cursor* c, std::string_view entry, MDB_val& k, MDB_val& v) {
    return mdb_cursor_get(c, &k, &v, MDB_GET_CURRENT) == 0 &&
           std::string_view(static_cast<char*>(k.mv_data), k.mv_size) == entry;
}

// The number goes in big-endian so that byte order is number order among equal keys: 255 is 00 00
// 00 FF and sorts before 256, 00 00 01 00. Low byte first would turn the two round.
std::string entryKey(const IndexEntry& e) {
    std::string k = e.key;
    std::uint8_t rn[4];
    storeBe32(rn, e.recNo);
    k.append(reinterpret_cast<const char*>(rn), 4);
    return k;
}

}  // namespace

// Held changes are committed first. The read cursors are closed by hand because ending a read-only
// transaction does not free them, and the environment goes last, once nothing uses it.
MdxIndex::~MdxIndex() {
    release();
    for (MDB_cursor* c : readCursors_)
        if (c) mdb_cursor_close(c);
    if (reader_) mdb_txn_abort(reader_);
    if (env_) mdb_env_close(env_);
}

// The lock file and the check stamp go with the index, as they describe the file being removed.
// Errors are ignored, so a file that does not exist is no failure.
void MdxIndex::removeFiles(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path.string() + "-lock", ec);
    std::filesystem::remove(filecheck::stampPath(path.string()), ec);
}

bool MdxIndex::openEnv(const std::filesystem::path& path, bool create, std::string& why) {
    if (!create && !checkMetaPages(path, why)) return false;
    if (mdb_env_create(&env_) != 0) { why = "cannot start the index engine"; return false; }
    // Limits must be set before the environment is opened. The directory and meta databases take
    // two of these 64 names, the tags the rest.
    mdb_env_set_maxdbs(env_, 64);
    mdb_env_set_mapsize(env_, kMapSize);
    int rc = pagecheck::reserveLockFile(path.string());
    if (rc == 0) rc = mdb_env_open(env_, path.c_str(), kEnvFlags, 0644);
    // A failed open still has to be closed with mdb_env_close; the destructor does so when the
    // caller drops the object.
    if (rc != 0) {
        why = "cannot open index " + path.string() + ": " + mdb_strerror(rc);
        return false;
    }
    if (create) return true;
    // The pages are walked in the snapshot of a read transaction, so that another process
    // appending meanwhile cannot change them under the walk.
    MDB_txn* txn = nullptr;
    if (mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn) != 0) { why = "cannot read index " + path.string(); return false; }
    // Once per version of the index: a big table's index is not walked at every open.
    const auto version = filecheck::versionOf(path.string(), mdb_txn_id(txn));
    // The snapshot's transaction id goes into the version, so a commit by any process makes the
    // next open walk the pages again. Only a walk that found no damage is remembered.
    if (version && filecheck::checkedBefore(path.string(), *version)) {
        mdb_txn_abort(txn);
        return true;
    }
    const bool ok = pagecheck::checkSnapshot(txn, path, why);
    mdb_txn_abort(txn);
    if (!ok) why = "index damaged: " + path.string() + ": " + why;
    else if (version) filecheck::rememberChecked(path.string(), *version);
    return ok;
}

bool MdxIndex::loadDirectory(std::string& why) {
    MDB_txn* txn = nullptr;
    if (mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn) != 0) { why = "cannot read the index"; return false; }
    bool ok = mdb_dbi_open(txn, "meta", 0, &metaDbi_) == 0 && mdb_dbi_open(txn, "directory", 0, &dirDbi_) == 0;
    if (ok) {
        MDB_val k = val(kFormatKey), v;
        ok = mdb_get(txn, metaDbi_, &k, &v) == 0;
        const std::string_view format = ok ? std::string_view(static_cast<char*>(v.mv_data), v.mv_size) : "";
        formatVersion_ = format == kFormatValue ? 2 : format == kFormatValueV1 ? 1 : 0;
        ok = formatVersion_ != 0;
    }
    if (!ok) { mdb_txn_abort(txn); why = "not an index of this library"; return false; }
    MDB_cursor* cur = nullptr;
    mdb_cursor_open(txn, dirDbi_, &cur);
    MDB_val k, v;
    // The directory keys are big-endian positions, so the cursor meets the tags in the order they
    // were created, and the number loaded so far is also the number of the next tag's database.
    for (int rc = mdb_cursor_get(cur, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT)) {
        auto t = decodeTag(std::string_view(static_cast<char*>(v.mv_data), v.mv_size));
        if (!t || tags_.size() >= static_cast<std::size_t>(kMaxTags)) { ok = false; break; }
        MDB_dbi dbi;
        if (mdb_dbi_open(txn, tagDbName(static_cast<int>(tags_.size())).c_str(), 0, &dbi) != 0) { ok = false; break; }
        tags_.push_back(*t);
        tagDbis_.push_back(dbi);
    }
    mdb_cursor_close(cur);
    mdb_txn_commit(txn);  // keeps the handles
    if (!ok) why = "index tag directory damaged";
    return ok;
}

std::shared_ptr<MdxIndex> MdxIndex::open(const std::filesystem::path& path, std::string& why) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) { why = "index missing: " + path.string(); return nullptr; }
    auto& reg = registry();
    // Held until the index is fully opened and registered; otherwise two threads could both miss
    // the entry and open the file twice.
    std::lock_guard lock(reg.mutex);
    if (reg.pid != getpid()) {  // a forked child must not use its parent's environments
        reg.open.clear();
        reg.pid = getpid();
    }
    const auto id = std::make_pair(st.st_dev, st.st_ino);
    // An entry can outlive its index; its pointer then gives null, and the entry is replaced
    // below.
    if (auto it = reg.open.find(id); it != reg.open.end())
        if (auto live = it->second.lock()) return live;
    std::shared_ptr<MdxIndex> idx(new MdxIndex);
    if (!idx->openEnv(path, false, why) || !idx->loadDirectory(why)) return nullptr;
    reg.open[id] = idx;
    return idx;
}

std::shared_ptr<MdxIndex> MdxIndex::create(const std::filesystem::path& path, const std::vector<StoredTag>& tags,
                                           std::string& why) {
    removeFiles(path);
    std::shared_ptr<MdxIndex> idx(new MdxIndex);
    if (!idx->openEnv(path, true, why)) return nullptr;
    MDB_txn* txn = nullptr;
    int rc = mdb_txn_begin(idx->env_, nullptr, 0, &txn);
    if (rc != 0) { why = std::string("cannot write the index: ") + mdb_strerror(rc); return nullptr; }
    bool ok = mdb_dbi_open(txn, "meta", MDB_CREATE, &idx->metaDbi_) == 0 &&
              mdb_dbi_open(txn, "directory", MDB_CREATE, &idx->dirDbi_) == 0;
    MDB_val k = val(kFormatKey), v = val(kFormatValue);
    ok = ok && mdb_put(txn, idx->metaDbi_, &k, &v, 0) == 0;
    for (std::size_t i = 0; ok && i < tags.size(); ++i) {
        // Big-endian for the same reason as record numbers in entries: loadDirectory relies on tag
        // 9 coming before tag 10 in byte order.
        std::uint8_t pos[4];
        storeBe32(pos, static_cast<std::uint32_t>(i));
        const std::string enc = encodeTag(tags[i]);
        MDB_val dk{4, pos}, dv = val(enc);
        MDB_dbi dbi;
        ok = mdb_put(txn, idx->dirDbi_, &dk, &dv, 0) == 0 &&
             mdb_dbi_open(txn, tagDbName(static_cast<int>(i)).c_str(), MDB_CREATE, &dbi) == 0;
        idx->tagDbis_.push_back(dbi);
    }
    if (!ok || (rc = mdb_txn_commit(txn)) != 0) {
        // A commit frees the transaction even when it fails, so only the path that never reached
        // the commit may abort it.
        if (!ok) mdb_txn_abort(txn);
        why = "cannot write the index";
        if (rc != 0) why += std::string(": ") + mdb_strerror(pagecheck::writeFailureCause(rc, path.string()));
        return nullptr;
    }
    idx->tags_ = tags;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        if (reg.pid != getpid()) { reg.open.clear(); reg.pid = getpid(); }
        // Registered under the new file's inode, so that a later open in this process shares this
        // environment.
        reg.open[std::make_pair(st.st_dev, st.st_ino)] = idx;
    }
    return idx;
}

// Cuts the text to the tag's key length; a shorter one is not padded here. Descending tags store
// each byte inverted, so that a forward walk runs from high to low: 'A' (0x41) becomes 0xBE and
// 'B' (0x42) becomes 0xBD, which puts B first.
std::string MdxIndex::encode(const StoredTag& tag, std::string_view keyText) {
    std::string k(keyText.substr(0, static_cast<std::size_t>(tag.keyLength)));
    if (tag.descending)
        for (auto& c : k) c = static_cast<char>(~static_cast<unsigned char>(c));
    return k;
}

// Chooses the transaction a read runs in: the held write, the reader if its snapshot is still
// current, or the reader renewed. A renewal ends the earlier snapshot, so nothing that points into
// its pages may be used after another read call. Null means no snapshot could be had, and damaged_
// is then set.
MDB_txn* MdxIndex::beginRead() {
    if (held_) return held_;  // reads see the held changes
    if (readerActive_) {
        // A look at the meta pages in the map, no system call: the snapshot is current while
        // no one, this process included, has committed since it was taken.
        MDB_envinfo info{};
        if (mdb_env_info(env_, &info) == 0 && info.me_last_txnid == readerTxnId_) return reader_;
        dropRead();
    }
    int rc = reader_ ? mdb_txn_renew(reader_) : mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_);
    if (rc != 0) {
        if (reader_) {
            // These cursors belong to the reader about to be freed, so they are closed first and
            // opened again on demand.
            for (MDB_cursor*& c : readCursors_)
                if (c) mdb_cursor_close(c), c = nullptr;
            mdb_txn_abort(reader_);
            reader_ = nullptr;
        }
        damaged_ = true;
        return nullptr;
    }
    readerActive_ = true;
    readerTxnId_ = mdb_txn_id(reader_);
    return reader_;
}

// The reset gives up the snapshot but keeps the transaction object for mdb_txn_renew. The cursors
// stay allocated too, but each must be renewed before its next use, which the cleared flags make
// withCursor do.
void MdxIndex::dropRead() {
    if (readerActive_) mdb_txn_reset(reader_);
    readerActive_ = false;
    std::fill(readCursorsLive_.begin(), readCursorsLive_.end(), 0);
}

// Runs f on a cursor in the transaction beginRead chose; the caller has checked the tag number. A
// failure gives a default result, an empty optional for the callers here. In the held transaction
// the cursor lives for this call only. The reader's cursors are kept with their positions, which
// lets after and before take a single step.
template <typename F>
auto MdxIndex::withCursor(int tag, F&& f) -> decltype(f(static_cast<MDB_cursor*>(nullptr))) {
    MDB_txn* txn = beginRead();
    if (!txn) return {};
    const auto i = static_cast<std::size_t>(tag);
    MDB_cursor* cur = nullptr;
    if (txn == held_) {
        if (mdb_cursor_open(txn, tagDbis_[i], &cur) != 0) return {};
        auto r = f(cur);
        mdb_cursor_close(cur);
        return r;
    }
    if (readCursors_.size() < tagDbis_.size()) {
        readCursors_.resize(tagDbis_.size(), nullptr);
        readCursorsLive_.resize(tagDbis_.size(), 0);
    }
    cur = readCursors_[i];
    if (!cur) {
        if (mdb_cursor_open(txn, tagDbis_[i], &cur) != 0) return {};
        readCursors_[i] = cur;
    } else if (!readCursorsLive_[i] && mdb_cursor_renew(txn, cur) != 0) {
        return {};
    }
    readCursorsLive_[i] = 1;
    return f(cur);
}

// With a key length of 10 an entry must have exactly 14 bytes, the record number starting at
// offset 10; another size sets damaged_. The key is copied, so the result stays valid after the
// snapshot is dropped.
std::optional<IndexEntry> MdxIndex::decode(int tag, const MDB_val& key) {
    const std::size_t kl = static_cast<std::size_t>(tags_[static_cast<std::size_t>(tag)].keyLength);
    if (key.mv_size != kl + 4) { damaged_ = true; return std::nullopt; }
    const auto* p = static_cast<const std::uint8_t*>(key.mv_data);
    return IndexEntry{std::string(reinterpret_cast<const char*>(p), kl), loadBe32(p + kl)};
}

// Finds the first entry at or after the prefix. It need not start with the prefix, so a caller
// looking for a match must compare. An empty prefix means the first entry and has its own branch,
// because LMDB takes no key of zero length.
std::optional<IndexEntry> MdxIndex::seek(int tag, std::string_view prefix) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return std::nullopt;
    auto r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        MDB_val k = val(prefix), v;
        if (prefix.empty()) {
            if (mdb_cursor_get(c, &k, &v, MDB_FIRST) != 0) return std::nullopt;
        } else if (mdb_cursor_get(c, &k, &v, MDB_SET_RANGE) != 0) {
            return std::nullopt;
        }
        return decode(tag, k);
    });
    return r;
}

std::optional<IndexEntry> MdxIndex::first(int tag) { return seek(tag, {}); }

// Visits entries in stored order until the limit, the end, or a false from visit, all of which
// count as success. The key view points into the mapped pages, so visit must copy what it keeps
// and must not write to this index, which would drop the snapshot under the walk.
bool MdxIndex::walk(int tag, std::uint64_t limit,
                    const std::function<bool(std::string_view, std::uint32_t)>& visit) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return false;
    const std::size_t kl = static_cast<std::size_t>(tags_[static_cast<std::size_t>(tag)].keyLength);
    const std::optional<bool> r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<bool> {
        MDB_val k, v;
        std::string_view previous;
        std::uint64_t n = 0;
        for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0 && n < limit;
             rc = mdb_cursor_get(c, &k, &v, MDB_NEXT), ++n) {
            const std::string_view at(static_cast<const char*>(k.mv_data), k.mv_size);
            // Damaged key order can step back: an index error, not a loop.
            if (at.size() != kl + 4 || (n > 0 && !(at > previous))) return false;
            previous = at;  // the snapshot's pages stay mapped while the walk holds it
            if (!visit(at.substr(0, kl), loadBe32(reinterpret_cast<const std::uint8_t*>(at.data()) + kl)))
                return true;
        }
        return true;
    });
    // An empty result only means that no cursor could be had; false means an entry of wrong size
    // or out of order, and just that is marked as damage here.
    if (r && !*r) damaged_ = true;
    return r && *r;
}

std::optional<IndexEntry> MdxIndex::last(int tag) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return std::nullopt;
    auto r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        MDB_val k, v;
        if (mdb_cursor_get(c, &k, &v, MDB_LAST) != 0) return std::nullopt;
        return decode(tag, k);
    });
    return r;
}

std::optional<IndexEntry> MdxIndex::after(int tag, const IndexEntry& at) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return std::nullopt;
    const std::string want = entryKey(at);
    auto r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        MDB_val k, v;
        // A walk finds the cursor where its last step left it: one step, no search.
        if (standsOn(c, want, k, v)) {
            if (mdb_cursor_get(c, &k, &v, MDB_NEXT) != 0) return std::nullopt;
        } else {
            // The entry may have been deleted since. If it is still there, one step passes it; if
            // not, the range search already stands on its successor. With records 3 and 9 left
            // under a key, asking after 5 lands on 9 directly.
            k = val(want);
            if (mdb_cursor_get(c, &k, &v, MDB_SET_RANGE) != 0) return std::nullopt;
            if (std::string_view(static_cast<char*>(k.mv_data), k.mv_size) == want &&
                mdb_cursor_get(c, &k, &v, MDB_NEXT) != 0)
                return std::nullopt;
        }
        // Damaged key order can land a step behind where it started: an index error, not a loop.
        if (!(std::string_view(static_cast<char*>(k.mv_data), k.mv_size) > std::string_view(want))) {
            damaged_ = true;
            return std::nullopt;
        }
        return decode(tag, k);
    });
    return r;
}

std::optional<IndexEntry> MdxIndex::before(int tag, const IndexEntry& at) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return std::nullopt;
    const std::string want = entryKey(at);
    auto r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        MDB_val k, v;
        if (standsOn(c, want, k, v)) {
            if (mdb_cursor_get(c, &k, &v, MDB_PREV) != 0) return std::nullopt;
        } else {
            // The range search stops at the entry or, if it is gone, at the next one; the wanted
            // entry is one step back in both cases. With records 3 and 9 under the last key,
            // asking before 5 lands on 9 and steps to 3, while before 12 nothing follows and the
            // last entry, 9, is the answer.
            k = val(want);
            const int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
            if (rc == 0) {
                if (mdb_cursor_get(c, &k, &v, MDB_PREV) != 0) return std::nullopt;
            } else if (mdb_cursor_get(c, &k, &v, MDB_LAST) != 0) {
                return std::nullopt;
            }
        }
        if (!(std::string_view(static_cast<char*>(k.mv_data), k.mv_size) < std::string_view(want))) {
            damaged_ = true;
            return std::nullopt;
        }
        return decode(tag, k);
    });
    return r;
}

// LMDB keeps this total itself, so nothing is walked. A failed read also gives 0.
std::uint64_t MdxIndex::count(int tag) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return 0;
    MDB_txn* txn = beginRead();
    MDB_stat st{};
    const bool ok = txn && mdb_stat(txn, tagDbis_[static_cast<std::size_t>(tag)], &st) == 0;
    return ok ? st.ms_entries : 0;
}

std::uint64_t MdxIndex::rank(int tag, const IndexEntry& at) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return 0;
    const std::string want = entryKey(at);
    const std::uint64_t entries = count(tag);
    std::uint64_t n = 0;
    // Counted in small tags, estimated from the key above that: the cost does not grow with the table.
    withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        keyrank::rankOf(c, entries, want, n);
        // The rank leaves through n; the empty optional is there only because withCursor needs a
        // result type it can default. Without a cursor n stays 0.
        return std::nullopt;
    });
    return n;
}

// Positions count from 0, so a tag of 5 entries answers for 0 to 4 and gives nothing for 5.
std::optional<IndexEntry> MdxIndex::nth(int tag, std::uint64_t n) {
    if (tag < 0 || tag >= static_cast<int>(tags_.size())) return std::nullopt;
    const std::uint64_t entries = count(tag);
    if (n >= entries) return std::nullopt;
    auto r = withCursor(tag, [&](MDB_cursor* c) -> std::optional<IndexEntry> {
        MDB_val k;
        if (keyrank::seekRank(c, entries, n, k) != 0) return std::nullopt;
        return decode(tag, k);
    });
    return r;
}

int MdxIndex::apply(const std::vector<KeyChange>& changes, bool durable) {
    if (changes.empty()) return r4success;
    // A durable batch first commits what was held, then gets a transaction of its own. One that is
    // not durable joins the held transaction, opening it if need be, and stays uncommitted when
    // this returns.
    if (durable ? !release() : !hold()) return e4index;
    MDB_txn* txn = beginWrite();
    if (!txn) return e4index;
    int result = r4success;
    // The held transaction's cursors, else ones of this transaction (its end frees them).
    std::vector<MDB_cursor*> own;
    std::vector<MDB_cursor*>& cursors = txn == held_ ? heldCursors_ : own;
    cursors.resize(tagDbis_.size(), nullptr);
    auto cursorOf = [&](int tag) {
        MDB_cursor*& c = cursors[static_cast<std::size_t>(tag)];
        if (!c && mdb_cursor_open(txn, tagDbis_[static_cast<std::size_t>(tag)], &c) != 0) c = nullptr;
        return c;
    };
    // Unique checks first, against the index as it stands less this record's old keys.
    for (const auto& ch : changes) {
        const auto& tag = tags_[static_cast<std::size_t>(ch.tag)];
        if (!tag.unique || !ch.addKey || (ch.removeKey && *ch.removeKey == *ch.addKey)) continue;
        MDB_cursor* cur = cursorOf(ch.tag);
        if (!cur) { result = e4index; break; }
        MDB_val k = val(*ch.addKey), v;
        // Entries with equal keys lie side by side, so the scan starts at the first and ends at
        // the first different key. If record 4 is to get a key, an entry of record 4 is passed
        // over, while one of record 9 refuses the batch.
        for (int rc = mdb_cursor_get(cur, &k, &v, MDB_SET_RANGE); rc == 0; rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT)) {
            if (k.mv_size != ch.addKey->size() + 4 || std::memcmp(k.mv_data, ch.addKey->data(), ch.addKey->size()) != 0) break;
            if (loadBe32(static_cast<const std::uint8_t*>(k.mv_data) + ch.addKey->size()) != ch.recNo) { result = r4unique; break; }
        }
        if (result != r4success) break;
    }
    for (std::size_t i = 0; result == r4success && i < changes.size(); ++i) {
        const auto& ch = changes[i];
        MDB_cursor* cur = cursorOf(ch.tag);
        if (!cur) { result = e4index; break; }
        if (ch.removeKey) {
            const std::string k = entryKey(IndexEntry{*ch.removeKey, ch.recNo});
            MDB_val kv = val(k), vv;
            int rc = mdb_cursor_get(cur, &kv, &vv, MDB_SET);
            if (rc == 0) rc = mdb_cursor_del(cur, 0);
            // An old entry that is not there is no error, since its absence is what the removal
            // was to bring about.
            if (rc != 0 && rc != MDB_NOTFOUND) result = e4index;
        }
        if (result == r4success && ch.addKey) {
            const std::string k = entryKey(IndexEntry{*ch.addKey, ch.recNo});
            MDB_val kv = val(k), vv{0, nullptr};
            if (mdb_cursor_put(cur, &kv, &vv, 0) != 0) result = e4index;
        }
    }
    // The unique checks run before the first change, so a held transaction keeps its earlier
    // changes and stays open; only a transaction begun for this batch is aborted.
    if (result == r4unique) {  // refused before any write
        if (txn != held_) mdb_txn_abort(txn);
        return result;
    }
    return endWrite(txn, result == r4success, durable) ? r4success : e4index;
}

namespace {
// The one index of this process holding a write transaction open.
MdxIndex* holding = nullptr;
}  // namespace

// While a transaction is held, every writer of this index joins it, because LMDB allows one write
// transaction at a time and a second begin would wait for the first.
MDB_txn* MdxIndex::beginWrite() {
    if (held_) return held_;
    dropRead();  // so that the snapshot holds no pages the write could reuse
    // Never wait for an index while holding another: two processes could wait for each other.
    if (holding && !holding->release()) return nullptr;
    MDB_txn* txn = nullptr;
    return mdb_txn_begin(env_, nullptr, 0, &txn) == 0 ? txn : nullptr;
}

// Ends what beginWrite returned. Success in the held transaction commits nothing, even for a
// durable write: the changes wait for release. A failure there loses all the changes held so far,
// not just the last ones, and heldLost_ keeps that for the next sync to report.
bool MdxIndex::endWrite(MDB_txn* txn, bool ok, bool durable) {
    if (txn == held_) {
        if (ok) return true;
        // A failed write spoils the held transaction: the changes it held are dropped, and the
        // table's transaction cannot commit.
        mdb_txn_abort(held_);
        held_ = nullptr;
        heldCursors_.clear();
        heldLost_ = true;
        if (holding == this) holding = nullptr;
        platform::releaseWrites(*this);
        return false;
    }
    if (!ok) {
        mdb_txn_abort(txn);
        return false;
    }
    // The library takes no sync flag per transaction: the environment's is set for this commit.
    if (!durable) mdb_env_set_flags(env_, MDB_NOSYNC, 1);
    // Without the sync, other processes see the commit at once, but it is sure to be on disk only
    // after a later sync or durable commit.
    const int rc = mdb_txn_commit(txn);
    if (!durable) mdb_env_set_flags(env_, MDB_NOSYNC, 0);
    return rc == 0;
}

// Keeps one write transaction open across apply calls. Until it is released, no other process can
// write to this index. The state is set only after the transaction was obtained, so a failure
// leaves nothing to undo.
bool MdxIndex::hold() {
    if (held_) return true;
    MDB_txn* txn = beginWrite();
    if (!txn) return false;
    held_ = txn;
    holding = this;
    platform::holdWrites(*this);
    return true;
}

bool MdxIndex::release() {
    if (!held_) return true;
    MDB_txn* txn = held_;
    // Cleared before endWrite, which would otherwise take the transaction for one still held and
    // return without committing it.
    held_ = nullptr;
    heldCursors_.clear();  // freed with the transaction
    if (holding == this) holding = nullptr;
    platform::releaseWrites(*this);
    return endWrite(txn, true, false);
}

void MdxIndex::flushWrites() {
    // There is no result to return here, so a failed commit is noted for the next sync.
    if (!release()) heldLost_ = true;
}

// Replaces the entries of each tag that has a list, all in one transaction, so readers see either
// the old set or the new one. The caller's lists are sorted and thinned in place.
int MdxIndex::rebuild(std::vector<std::vector<IndexEntry>>& entries) {
    MDB_txn* txn = beginWrite();
    if (!txn) return e4index;
    bool ok = true;
    for (std::size_t t = 0; ok && t < tags_.size() && t < entries.size(); ++t) {
        auto& list = entries[t];
        // This must be LMDB's own order. std::string compares bytes as unsigned, and the record
        // number decides between equal keys just as its big-endian bytes do in the entry.
        std::sort(list.begin(), list.end(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.key != b.key ? a.key < b.key : a.recNo < b.recNo;
        });
        // After the sort, the lowest record number stands first among equal keys and is the one
        // kept: of records 2 and 7 with the same key, 2 stays.
        if (tags_[t].unique)
            list.erase(std::unique(list.begin(), list.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }),
                       list.end());
        // The argument 0 empties the database but keeps it and its handle, which tagDbis_ goes on
        // using.
        ok = mdb_drop(txn, tagDbis_[t], 0) == 0;
        for (std::size_t i = 0; ok && i < list.size(); ++i) {
            const std::string k = entryKey(list[i]);
            MDB_val kv = val(k), vv{0, nullptr};
            // MDB_APPEND adds at the end without a search and refuses a key that is not above the
            // last one, so an unsorted or repeated entry fails the rebuild.
            ok = mdb_put(txn, tagDbis_[t], &kv, &vv, MDB_APPEND) == 0;
        }
    }
    return endWrite(txn, ok, true) ? r4success : e4index;
}

// The count is stored as eight raw bytes in the machine's own order. A missing value, one of
// another size or a failed read gives 0.
std::int64_t MdxIndex::writers() {
    MDB_txn* txn = beginRead();
    std::int64_t n = 0;
    if (txn) {
        MDB_val k = val(kWritersKey), v;
        if (mdb_get(txn, metaDbi_, &k, &v) == 0 && v.mv_size == 8) std::memcpy(&n, v.mv_data, 8);
    }
    return n;
}

bool MdxIndex::setWriters(std::int64_t value) {
    MDB_txn* txn = beginWrite();
    if (!txn) return false;
    MDB_val k = val(kWritersKey), v{8, &value};
    return endWrite(txn, mdb_put(txn, metaDbi_, &k, &v, 0) == 0, true);
}

// Reading and writing happen in one write transaction, and LMDB lets in one writer at a time, so
// two processes adding together are both counted. The result does not go below zero: 1 with a
// delta of -2 gives 0.
bool MdxIndex::addWriters(int delta) {
    MDB_txn* txn = beginWrite();
    if (!txn) return false;
    std::int64_t n = 0;
    MDB_val k = val(kWritersKey), v;
    if (mdb_get(txn, metaDbi_, &k, &v) == 0 && v.mv_size == 8) std::memcpy(&n, v.mv_data, 8);
    n = std::max<std::int64_t>(0, n + delta);
    MDB_val nv{8, &n};
    return endWrite(txn, mdb_put(txn, metaDbi_, &k, &nv, 0) == 0, true);
}

bool MdxIndex::sync() {
    // The release comes before the forced sync so that its commit is covered by it. The loss flag
    // is read and then cleared, so lost changes are reported by one sync and not by those after
    // it.
    const bool whole = release() && !heldLost_;
    heldLost_ = false;
    return mdb_env_sync(env_, 1) == 0 && whole;
}

}  // namespace qv::data::xbase
