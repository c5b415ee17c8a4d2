/*
 * Opens, checks and creates data files held as LMDB environments, and looks after the state of an
 * open one. Opening checks the meta pages before LMDB sees the file, walks the pages of a file
 * within the size limit, then reads the stored layout and opens the databases it calls for; the
 * caller gets a FileState only if all of this succeeds. Creating builds the new file under a
 * temporary name and renames it into place. The reason for a failed open stays in a per-thread
 * string until that thread's next open.
 */
#include "data/keyed/file_state.h"

#include "data/keyed/lock_owners.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <mutex>

#include "data/keyed/byte_order.h"
#include "data/keyed/record_manager.h"
#include "data/filecheck/checked_version.h"
#include "data/pagecheck/lmdb_page_check.h"
#include "data/pagecheck/disk_space.h"
#include "data/pagecheck/snapshot_check.h"

namespace qv::data::keyed {
namespace {

// 16 GiB, the size LMDB may let the file grow to. The cast comes first because the shifted value
// does not fit a 32-bit int.
constexpr std::size_t kMapSize = std::size_t(16) << 30;
// MDB_NOSUBDIR makes the path the data file itself, with its lock file at the path plus "-lock".
// MDB_NOTLS ties a reader slot to the transaction instead of the thread, so one thread can keep
// read transactions open on the same file side by side.
constexpr unsigned kEnvFlags = MDB_NOSUBDIR | MDB_NOTLS | MDB_NORDAHEAD;
constexpr std::uint32_t kMdbMagic = 0xBEEFC0DE;

std::string withSuffix(const std::string& path, const char* suffix) {
    std::string s;
    s.reserve(path.size() + std::strlen(suffix));
    s.append(path).append(suffix);
    return s;
}

// The key leaves out the terminating zero. The result points into s, so s has to outlive it.
MDB_val valOf(const char* s) { return MDB_val{std::strlen(s), const_cast<char*>(s)}; }

// Files up to this size are walked page by page when first opened in a process; larger ones
// are walked on request (checkDataFile), so that opening a big file stays fast.
constexpr std::uint64_t kWalkAtOpenLimit = std::uint64_t(256) << 20;

// A foreign, truncated or damaged file must not reach LMDB: it takes an empty file for a new
// one, maps pages past the end of a short one (SIGBUS) and follows damaged pages blindly.
bool looksLikeEnvironment(const std::string& path, pagecheck::MetaInfo& meta, std::string& why) {
    return pagecheck::checkMeta(path, meta, why);
}

thread_local std::string openDamage;

int createEnv(MDB_env** env) {
    int rc = mdb_env_create(env);
    if (rc != 0) return rc;
    // This limit has to be set before mdb_env_open. Two databases are the meta and the records;
    // every key has at least one segment, so the segment limit covers the key databases.
    mdb_env_set_maxdbs(*env, 2 + kMaxKeySegments);
    mdb_env_set_mapsize(*env, kMapSize);
    return 0;
}

}  // namespace

std::string keyDbName(std::size_t key) {
    std::string name = std::to_string(key);
    name.insert(name.begin(), 'k');
    return name;
}

// rc may be an LMDB code or a plain errno value, as LMDB returns both.
std::int16_t statusFromMdb(int rc) {
    if (rc == 0) return status::Success;
    if (rc == MDB_MAP_FULL || rc == ENOSPC) return status::DiskFull;
    if (rc == EACCES || rc == EPERM) return status::AccessDenied;
    return status::IoError;
}

LockOwners* FileState::lockOwners() {
    // The flag guards the open, not the pointer, so an attempt that gave null is not repeated on
    // each call.
    if (!ownersTried) {
        ownersTried = true;
        owners = LockOwners::open(device, inode);
    }
    return owners.get();
}

void FileState::touch(std::uint32_t id) {
    if (!txnTouched.empty() && txnTouched.back() == id) return;
    txnTouched.push_back(id);
    // Waiting for the list to double keeps the sorting cheap per id: after a pass that left 1000
    // ids, the next comes at 3024. The constant spares short lists.
    if (txnTouched.size() >= 2 * txnTouchedUnique + 1024) touched();
}

// std::unique drops only neighbouring duplicates, hence the sort. The ids come back ascending, not
// in the order written, and the reference is to the live list, which a later touch may change.
const std::vector<std::uint32_t>& FileState::touched() {
    if (!std::is_sorted(txnTouched.begin(), txnTouched.end())) std::sort(txnTouched.begin(), txnTouched.end());
    txnTouched.erase(std::unique(txnTouched.begin(), txnTouched.end()), txnTouched.end());
    txnTouchedUnique = txnTouched.size();
    return txnTouched;
}

void FileState::dropReadSnapshot() {
    if (!readLive) return;
    // A reset gives up the snapshot but keeps the transaction handle, so it can be renewed instead
    // of begun anew.
    mdb_txn_reset(readTxn);
    readLive = false;
    readLiveCursors = 0;
}

// LMDB frees a write transaction's cursors with the transaction, but those of a read transaction
// have to be closed one by one. The environment goes last, once no transaction uses it.
FileState::~FileState() {
    if (txn) mdb_txn_abort(txn);
    for (MDB_cursor* c : readCursors)
        if (c) mdb_cursor_close(c);
    if (readTxn) mdb_txn_abort(readTxn);
    if (env) mdb_env_close(env);
}

std::int16_t openFileState(const std::string& path, dev_t device, ino_t inode, std::shared_ptr<FileState>& out) {
    pagecheck::MetaInfo meta;
    openDamage.clear();
    if (!looksLikeEnvironment(path, meta, openDamage)) return status::IoError;
    auto f = std::make_shared<FileState>();
    f->path = path;
    f->device = device;
    f->inode = inode;
    int rc = createEnv(&f->env);
    if (rc == 0) rc = pagecheck::reserveLockFile(path);
    if (rc == 0) rc = mdb_env_open(f->env, path.c_str(), kEnvFlags, 0664);
    if (rc != 0) {
        openDamage = mdb_strerror(rc);
        return statusFromMdb(rc);
    }
    int dead = 0;
    // Frees reader slots left by processes that died, which would otherwise keep old pages from
    // being reused.
    mdb_reader_check(f->env, &dead);

    MDB_txn* txn = nullptr;
    rc = mdb_txn_begin(f->env, nullptr, MDB_RDONLY, &txn);
    if (rc != 0) {
        openDamage = mdb_strerror(rc);
        return statusFromMdb(rc);
    }
    // Ends the transaction before f goes out of scope and its destructor closes the environment.
    // Without a reason given, openDamage keeps what the page walk wrote.
    auto fail = [&](std::int16_t st, const char* why = nullptr) {
        mdb_txn_abort(txn);
        if (why) openDamage = why;
        return st;
    };
    if (meta.fileSize <= kWalkAtOpenLimit) {
        // Walked once per version of the file, by whichever process opens that version first.
        const auto version = filecheck::versionOf(path, mdb_txn_id(txn));
        // If no version can be had, the pages are walked and nothing is remembered, so the next
        // open walks them again.
        if (!version || !filecheck::checkedBefore(path, *version)) {
            if (!pagecheck::checkSnapshot(txn, path, openDamage)) return fail(status::IoError);
            if (version) filecheck::rememberChecked(path, *version);
        }
    }
    // Sound pages may still hold no file of ours, or a layout that does not read.
    if (mdb_dbi_open(txn, kMetaDb, 0, &f->meta) != 0) return fail(status::IoError, "no file layout");
    MDB_val k = valOf(kSpecKey), v;
    if (mdb_get(txn, f->meta, &k, &v) != 0) return fail(status::IoError, "no file layout");
    if (!deserializeLayout(std::string(static_cast<const char*>(v.mv_data), v.mv_size), f->layout))
        return fail(status::IoError, "the file layout is damaged");
    if (mdb_dbi_open(txn, kRecordsDb, 0, &f->records) != 0) return fail(status::IoError, "no records");
    for (std::size_t i = 0; i < f->layout.keys.size(); ++i) {
        MDB_dbi d;
        if (mdb_dbi_open(txn, keyDbName(i).c_str(), 0, &d) != 0) return fail(status::IoError, "a key is missing");
        f->keyDbs.push_back(d);
    }
    // Committed although it only read: database handles opened in a transaction stay valid after
    // it only if it commits. A failed commit has freed the transaction already, so fail must not
    // be used here.
    if (rc = mdb_txn_commit(txn); rc != 0) {
        openDamage = mdb_strerror(rc);
        return status::IoError;
    }
    // One slot for the records and one per key; null means no cursor is open there yet.
    f->readCursors.assign(1 + f->keyDbs.size(), nullptr);
    out = std::move(f);
    return status::Success;
}

const std::string& lastOpenDamage() { return openDamage; }

bool checkDataFile(const std::string& path, std::string& why) {
    pagecheck::MetaInfo meta;
    if (!pagecheck::checkMeta(path, meta, why)) return false;
    MDB_env* env = nullptr;
    int rc = createEnv(&env);
    if (rc == 0) rc = pagecheck::reserveLockFile(path);
    if (rc == 0) rc = mdb_env_open(env, path.c_str(), kEnvFlags | MDB_RDONLY, 0664);
    MDB_txn* txn = nullptr;
    if (rc == 0) rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    bool ok = rc == 0;
    if (!ok) why = mdb_strerror(rc);
    if (ok) ok = pagecheck::checkSnapshot(txn, path, why);
    // Either handle may still be null if an earlier step failed.
    if (txn) mdb_txn_abort(txn);
    if (env) mdb_env_close(env);
    return ok;
}

std::int16_t createDataFile(const std::string& path, const FileLayout& layout) {
    // Built beside the target and renamed over it, so a crash never leaves half a file.
    const std::string temp = withSuffix(path, ".qvnew");
    ::unlink(temp.c_str());
    ::unlink(withSuffix(temp, "-lock").c_str());
    MDB_env* env = nullptr;
    int rc = createEnv(&env);
    if (rc == 0) rc = pagecheck::reserveLockFile(temp);
    if (rc == 0) rc = mdb_env_open(env, temp.c_str(), kEnvFlags, 0664);
    MDB_txn* txn = nullptr;
    if (rc == 0) rc = mdb_txn_begin(env, nullptr, 0, &txn);
    // The layout, the id counter and the empty databases go in with one transaction, so they are
    // committed together or not at all.
    if (rc == 0) {
        MDB_dbi meta, rec, key;
        rc = mdb_dbi_open(txn, kMetaDb, MDB_CREATE, &meta);
        std::string spec = serializeLayout(layout);
        MDB_val k = valOf(kSpecKey), v{spec.size(), spec.data()};
        if (rc == 0) rc = mdb_put(txn, meta, &k, &v, 0);
        std::uint8_t next[4];
        storeU32(next, 1);
        MDB_val nk = valOf(kNextIdKey), nv{4, next};
        if (rc == 0) rc = mdb_put(txn, meta, &nk, &nv, 0);
        if (rc == 0) rc = mdb_dbi_open(txn, kRecordsDb, MDB_CREATE, &rec);
        for (std::size_t i = 0; rc == 0 && i < layout.keys.size(); ++i)
            rc = mdb_dbi_open(txn, keyDbName(i).c_str(), MDB_CREATE, &key);
        if (rc == 0) {
            // A commit frees the transaction even when it fails, so only the other branch aborts.
            rc = mdb_txn_commit(txn);
        } else {
            mdb_txn_abort(txn);
        }
    }
    if (env) mdb_env_close(env);
    ::unlink(withSuffix(temp, "-lock").c_str());
    if (rc != 0) {
        ::unlink(temp.c_str());
        return rc == EACCES ? status::AccessDenied : status::CreateIoError;
    }
    // Nobody holds the old file (the caller checked), so its lock file goes with it.
    ::unlink(withSuffix(path, "-lock").c_str());
    // The rename replaces an old file in one step; until then the target still has its former
    // contents.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return status::CreateIoError;
    }
    filecheck::removeStamp(path);  // it named the file replaced
    return status::Success;
}

}  // namespace qv::data::keyed
