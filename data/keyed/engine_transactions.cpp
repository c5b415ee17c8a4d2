// Transactions: begin, end, and the commit over several files through the intent journal.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/engine.h"
#include "data/keyed/journal_check.h"
#include "data/keyed/key_codec.h"
#include "data/keyed/lmdb_view.h"
#include "data/keyed/lock_ranges.h"
#include "data/keyed/owner_hash.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {

using platform::LockKind;
using platform::LockResult;

namespace {

// Big-endian, so that LMDB's default byte-by-byte key order is also number order: id 1 is 00 00 00
// 01 and id 256 is 00 00 01 00. With the low byte first, 256 would sort before 1.
std::string idKey(std::uint32_t id) {
    std::string k(4, '\0');
    storeBe32(reinterpret_cast<std::uint8_t*>(k.data()), id);
    return k;
}

// Tells three outcomes apart: a value, a missing key (nullopt with rc 0) and a failure (nullopt
// with rc set), so a caller has to look at rc before it takes nullopt for absence. The value is
// copied out because LMDB's pointer is good only until the next write or the end of the
// transaction.
std::optional<std::string> getValue(MDB_txn* txn, MDB_dbi dbi, const std::string& key, int& rc) {
    MDB_val k = mdbVal(key), v;
    rc = mdb_get(txn, dbi, &k, &v);
    if (rc == MDB_NOTFOUND) {
        rc = 0;
        return std::nullopt;
    }
    if (rc) return std::nullopt;
    return std::string(static_cast<const char*>(v.mv_data), v.mv_size);
}

// Puts one record's committed state, its key entries following: idempotent.
int applyRecord(MDB_txn* txn, const FileState& f, const RecordImage& r) {
    int rc = 0;
    const std::string rk = idKey(r.id);
    const auto current = getValue(txn, f.records, rk, rc);
    if (rc) return rc;
    std::string encoded;
    // A stored value is a 4-byte change counter followed by the record, so the key fields start at
    // offset 4. With a recordLen of 100, fewer than 104 bytes cannot be keyed and the removal of
    // old entries is skipped.
    if (current && current->size() >= 4 + std::size_t(f.layout.recordLen)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(current->data()) + 4;
        for (std::size_t k = 0; k < f.layout.keys.size(); ++k) {
            if (!encodeKeyFromRecord(f.layout.keys[k], bytes, encoded)) continue;
            std::string entry = entryKey(encoded, r.id);
            MDB_val ek = mdbVal(entry);
            // The entries to remove are worked out from the record as the file holds it now, not
            // from the image. If the image changes a key from A to B, A's entry goes here and B's
            // is put below; on a second run B's entry is removed and put back.
            rc = mdb_del(txn, f.keyDbs[k], &ek, nullptr);
            if (rc && rc != MDB_NOTFOUND) return rc;
        }
    }
    MDB_val k = mdbVal(rk);
    // An image without a value stands for a deleted record. Finding it gone already counts as
    // success, which lets the same image be applied twice.
    if (!r.stored) {
        rc = mdb_del(txn, f.records, &k, nullptr);
        return rc == MDB_NOTFOUND ? 0 : rc;
    }
    if (r.stored->size() < 4 + std::size_t(f.layout.recordLen)) return MDB_CORRUPTED;
    MDB_val v = mdbVal(*r.stored);
    if ((rc = mdb_put(txn, f.records, &k, &v, 0))) return rc;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.stored->data()) + 4;
    for (std::size_t i = 0; i < f.layout.keys.size(); ++i) {
        if (!encodeKeyFromRecord(f.layout.keys[i], bytes, encoded)) continue;
        std::string entry = entryKey(encoded, r.id);
        MDB_val ek = mdbVal(entry), ev = mdbVal("", 0);
        if ((rc = mdb_put(txn, f.keyDbs[i], &ek, &ev, 0))) return rc;
    }
    return 0;
}

// A commit's images hold the id counter and the owner record and nothing else of the file's
// own: any other meta image is a damaged journal's, and would rewrite the layout.
bool metaImageSound(const MetaImage& m) {
    // An owner record may be absent, and replay then deletes it. The id counter may not:
    // insertRecord cannot give out an id without it.
    if (!m.value) return m.key == kOwnerKey;
    std::uint8_t mode = 0;
    if (m.key == kNextIdKey) return m.value->size() == 4;
    return m.key == kOwnerKey && ownerRecordMode(*m.value, mode);
}

// Picks the files whose open transaction belongs to this client. Another client can hold the
// transaction of a file that is also on this client's list, and that one must not be committed or
// aborted here.
std::vector<ClientFile*> writtenFiles(const ClientState& client) {
    std::vector<ClientFile*> out;
    for (const auto& cf : client.transactionFiles)
        if (cf->file->txn && cf->file->txnOwner == &client) out.push_back(cf.get());
    return out;
}

// Call it after mdb_txn_commit or mdb_txn_abort, since it drops the only handle kept in the
// FileState. The Transaction lock goes last, when nothing of the transaction is left in the shared
// state.
void endFile(ClientFile& cf) {
    FileState& f = *cf.file;
    f.txn = nullptr;
    f.txnOwner = nullptr;
    f.txnTouched.clear();
    f.txnTouchedUnique = 0;
    f.txnCursors.clear();  // freed with the transaction
    platform::ofdUnlock(cf.fd, lock_range::Transaction, 1);
}

}  // namespace

std::int16_t beginTransaction(ClientState& client) {
    if (client.inTransaction) return status::TransactionActive;
    client.inTransaction = true;
    client.journaled = false;
    return status::Success;
}

// Reads through the still open transactions, so the images show what each file will hold once
// committed. It has to run after the client's last write and before the first commit, because
// endFile clears the transaction and the touched ids.
void collectImages(const ClientState& client, IntentJournal& journal) {
    for (ClientFile* cf : writtenFiles(client)) {
        FileState& f = *cf->file;
        KeyedFileImage image;
        image.path = f.path;
        int rc = 0;
        // The inode and a check over the layout spec let replayTarget recognise the file later,
        // even if another file has since taken its path.
        image.identity = FileIdentity{static_cast<std::uint64_t>(f.inode),
                                      journalCheck(getValue(f.txn, f.meta, kSpecKey, rc).value_or(std::string()))};
        for (const char* key : {kNextIdKey, kOwnerKey}) image.meta.push_back(MetaImage{key, getValue(f.txn, f.meta, key, rc)});
        // A record deleted in the transaction is among the touched ids but has no value any more;
        // its empty image is what makes applyRecord delete it.
        for (std::uint32_t id : f.touched()) image.records.push_back(RecordImage{id, getValue(f.txn, f.records, idKey(id), rc)});
        journal.addKeyedFile(std::move(image));
    }
}

std::int16_t endTransaction(ClientState& client, bool commit) {
    if (!client.inTransaction) return status::TransactionError;
    std::int16_t result = status::Success;
    const auto files = writtenFiles(client);
    // Two files or more commit through a journal of their own, unless a caller's journal
    // (with other stores in it) already holds their images.
    IntentJournal journal;
    // A single file needs no journal, as LMDB's own commit is atomic. With two, a crash between
    // the two commits would leave one file changed and the other not.
    if (commit && files.size() >= 2 && !client.journaled) {
        collectImages(client, journal);
        std::string why;
        // Up to this point no file has been committed, so when the journal cannot be written or
        // committed, aborting them all leaves each as it was before the transaction.
        if (!journal.write(why) || !journal.commit(why)) {
            for (ClientFile* cf : files) {
                mdb_txn_abort(cf->file->txn);
                endFile(*cf);
            }
            client.transactionFiles.clear();
            client.inTransaction = false;
            return status::TransactionError;
        }
    }
    bool allCommitted = true;
    for (ClientFile* cf : files) {
        FileState& f = *cf->file;
        if (commit) {
            commitStep("keyed-file-commit");
            int rc = mdb_txn_commit(f.txn);
            // A failure does not stop the loop: the remaining files still have to be committed and
            // their locks released. LMDB frees the transaction even when its commit fails, so no
            // abort follows. The first error is the one kept.
            if (rc) {
                allCommitted = false;
                if (result == status::Success) result = statusFromMdb(rc);
            }
        } else {
            mdb_txn_abort(f.txn);
        }
        endFile(*cf);
    }
    // Past the commit point a file that did not commit is completed from the journal, now or
    // at the next open: the commit is done and says so.
    if (journal.committed()) {
        if (allCommitted) journal.finish();
        else journal.completeByRecovery();
        result = status::Success;
    }
    client.transactionFiles.clear();
    client.inTransaction = false;
    client.journaled = false;
    return result;
}

// Call it once the client's writes are done, because later ones would not be in the images. Others
// counts what the journal covers besides these files: one written file and others 1 make two and
// are imaged, one file and others 0 are not. The journaled flag then keeps endTransaction from
// writing a second journal.
std::int16_t Engine::addToJournal(const ClientId& id, IntentJournal& journal, int others) {
    auto it = clients_.find(id);
    if (it == clients_.end() || !it->second->inTransaction) return status::TransactionError;
    // A load into one file would copy every record it wrote for a journal never written.
    if (writtenFiles(*it->second).size() + std::size_t(std::max(others, 0)) >= 2) collectImages(*it->second, journal);
    it->second->journaled = true;
    return status::Success;
}

bool Engine::identity(const std::string& path, FileIdentity& out) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // States are kept by device and inode, so two paths to one file share one state and one LMDB
    // environment, which a process must not open twice. The map does not own them: a state opened
    // here lasts as long as some shared_ptr to it.
    std::shared_ptr<FileState> f = files_[{st.st_dev, st.st_ino}].lock();
    if (!f) {
        if (openFileState(path, st.st_dev, st.st_ino, f) != status::Success) return false;
        files_[{st.st_dev, st.st_ino}] = f;
    }
    MDB_txn* txn = nullptr;
    int rc = mdb_txn_begin(f->env, nullptr, MDB_RDONLY, &txn);
    const auto spec = rc ? std::nullopt : getValue(txn, f->meta, kSpecKey, rc);
    // A read-only transaction has nothing to commit, and aborting it frees its reader slot. The
    // spec was copied by getValue and outlives it.
    if (txn) mdb_txn_abort(txn);
    if (!spec) return false;
    out = FileIdentity{static_cast<std::uint64_t>(st.st_ino), journalCheck(*spec)};
    return true;
}

// Decides whether replay may run on this file, and writes nothing to its records, keys or meta
// entries. The checks go from cheap to costly: path, inode and meta images come before the file is
// opened, layout and record lengths after. On false, why holds the reason.
bool Engine::replayTarget(const KeyedFileImage& image, std::string& why) {
    struct stat st{};
    if (::stat(image.path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // a file removed since takes nothing
        why = "it cannot be reached";
        return false;
    }
    // Looked at before the file is opened: a file that is not the transaction's is not touched.
    if (!S_ISREG(st.st_mode)) { why = "it is not a data file"; return false; }
    if (image.identity && image.identity->inode != static_cast<std::uint64_t>(st.st_ino)) {
        why = "it is another file than the one the transaction wrote";
        return false;
    }
    for (const auto& m : image.meta)
        if (!metaImageSound(m)) { why = "its counters do not read"; return false; }
    std::shared_ptr<FileState> f = files_[{st.st_dev, st.st_ino}].lock();
    if (!f) {
        if (openFileState(image.path, st.st_dev, st.st_ino, f) != status::Success) { why = "it is not a data file"; return false; }
        files_[{st.st_dev, st.st_ino}] = f;
    }
    FileIdentity now;
    if (image.identity) {
        // The inode alone is not enough, since a file system may reuse its number for a new file.
        if (!identity(image.path, now) || now.layoutCheck != image.identity->layoutCheck) {
            why = "its layout is not the one the transaction wrote";
            return false;
        }
    }
    for (const auto& r : image.records)
        if (r.stored && r.stored->size() < 4 + std::size_t(f->layout.recordLen)) {
            why = "a record image is shorter than its records";
            return false;
        }
    return true;
}

// Applies one file's images in a single LMDB transaction, so they all arrive or none does. False
// means the file is still to be completed; a repeat is harmless because puts overwrite and deletes
// accept a missing key.
bool Engine::replay(const KeyedFileImage& image) {
    struct stat st{};
    if (::stat(image.path.c_str(), &st) != 0) return errno == ENOENT;  // a file removed since takes nothing
    for (const auto& m : image.meta)
        if (!metaImageSound(m)) return false;
    std::shared_ptr<FileState> f = files_[{st.st_dev, st.st_ino}].lock();
    if (!f) {
        if (openFileState(image.path, st.st_dev, st.st_ino, f) != status::Success) return false;
        files_[{st.st_dev, st.st_ino}] = f;
    }
    if (f->txn) return false;  // a transaction of this process holds the file: later
    // Open file description locks belong to the open file, so a descriptor of its own makes replay
    // conflict even with locks taken by clients in this process.
    const int fd = ::open(image.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    if (platform::ofdLock(fd, lock_range::WriteGate, 1, LockKind::Exclusive, true) == LockResult::Acquired) {
        // A Transaction lock held elsewhere means a client has yet to end its transaction on the
        // file. Replay does not wait for it but returns false.
        if (!platform::ofdIsLockedByOther(fd, lock_range::Transaction, 1, LockKind::Exclusive)) {
            MDB_txn* txn = nullptr;
            int rc = mdb_txn_begin(f->env, nullptr, 0, &txn);
            for (const auto& m : image.meta) {
                if (rc) break;
                MDB_val k = mdbVal(m.key);
                if (m.value) {
                    MDB_val v = mdbVal(*m.value);
                    rc = mdb_put(txn, f->meta, &k, &v, 0);
                } else if ((rc = mdb_del(txn, f->meta, &k, nullptr)) == MDB_NOTFOUND) {
                    rc = 0;
                }
            }
            for (const auto& r : image.records) {
                // The first error stops all further work and is kept in rc. A failed begin ends up
                // here too, with txn still null, which is why the end of the transaction tests txn
                // first.
                if (rc) break;
                rc = applyRecord(txn, *f, r);
            }
            if (txn) {
                if (rc) mdb_txn_abort(txn);
                else rc = mdb_txn_commit(txn);
            }
            ok = rc == 0;
        }
        platform::ofdUnlock(fd, lock_range::WriteGate, 1);
    }
    ::close(fd);
    return ok;
}

}  // namespace qv::data::keyed
