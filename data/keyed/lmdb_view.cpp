#include "data/keyed/lmdb_view.h"

#include "data/keyed/byte_order.h"
#include "data/keyed/lock_ranges.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {

using platform::LockKind;
using platform::LockResult;

ReadView::ReadView(FileState& file, ClientState* client) : file_(file) {
    if (file.txn && client && file.txnOwner == client) {
        txn_ = file.txn;  // the client sees its own uncommitted changes
        own_.assign(file.readCursors.size(), nullptr);
        return;
    }
    cached_ = true;
    if (file.readLive) {
        // Reading the meta pages is a look at the map, no system call: the snapshot stays
        // while no one (this process included) has committed since it was taken.
        MDB_envinfo info{};
        if (mdb_env_info(file.env, &info) == 0 && info.me_last_txnid == file.readTxnId) {
            txn_ = file.readTxn;
            renewed_ = file.readLiveCursors;
            return;
        }
        file.dropReadSnapshot();
    }
    rc_ = file.readTxn ? mdb_txn_renew(file.readTxn) : mdb_txn_begin(file.env, nullptr, MDB_RDONLY, &file.readTxn);
    if (rc_ == 0) {
        txn_ = file.readTxn;
        file.readTxnId = mdb_txn_id(txn_);
    }
}

ReadView::~ReadView() {
    if (cached_) {
        if (rc_ == 0) {
            file_.readLive = true;
            file_.readLiveCursors = renewed_;
        }
    } else {
        for (MDB_cursor* c : own_)
            if (c) mdb_cursor_close(c);
    }
}

MDB_cursor* ReadView::cursor(std::size_t which) {
    if (rc_ != 0 || which >= file_.readCursors.size()) return nullptr;
    if (!cached_) {
        if (!own_[which] && mdb_cursor_open(txn_, file_.dbi(which), &own_[which]) != 0) return nullptr;
        return own_[which];
    }
    MDB_cursor*& c = file_.readCursors[which];
    if (!c) {
        if (mdb_cursor_open(txn_, file_.dbi(which), &c) != 0) {
            c = nullptr;
            return nullptr;
        }
        renewed_ |= std::uint64_t(1) << which;
    } else if (!(renewed_ & (std::uint64_t(1) << which))) {
        if (mdb_cursor_renew(txn_, c) != 0) return nullptr;
        renewed_ |= std::uint64_t(1) << which;
    }
    return c;
}

WriteScope::WriteScope(ClientFile& cf) : cf_(cf) {}

WriteScope::~WriteScope() {
    if (txn_ && !direct_) mdb_txn_abort(txn_);
    releaseGate();
}

void WriteScope::releaseGate() {
    if (gate_) platform::ofdUnlock(cf_.fd, lock_range::WriteGate, 1);
    gate_ = false;
}

std::int16_t WriteScope::begin(bool direct) {
    FileState& f = *cf_.file;
    ClientState& client = *cf_.client;
    f.dropReadSnapshot();
    MDB_txn* parent = nullptr;
    if (client.inTransaction) {
        if (f.txnOwner && f.txnOwner != &client) return status::FileLocked;
        if (!f.txn) {
            // First write of the transaction to this file: take it for the client until the end.
            if (platform::ofdLock(cf_.fd, lock_range::WriteGate, 1, LockKind::Exclusive, true) != LockResult::Acquired)
                return status::IoError;
            gate_ = true;
            LockResult r = platform::ofdLock(cf_.fd, lock_range::Transaction, 1, LockKind::Exclusive, false);
            if (r != LockResult::Acquired) {
                releaseGate();
                return r == LockResult::Busy ? status::FileLocked : status::IoError;
            }
            int rc = mdb_txn_begin(f.env, nullptr, 0, &f.txn);
            releaseGate();
            if (rc != 0) {
                f.txn = nullptr;
                platform::ofdUnlock(cf_.fd, lock_range::Transaction, 1);
                return statusFromMdb(rc);
            }
            f.txnOwner = &client;
            // The transaction keeps the open description (and so its lock) until it ends.
            if (auto held = client.files[&f].lock()) client.transactionFiles.push_back(std::move(held));
        }
        parent = f.txn;
        if (direct) {
            // A child costs a copy of every page it touches and a merge at its commit: a load
            // of many records in one transaction paid for that at every save.
            txn_ = parent;
            direct_ = true;
            return status::Success;
        }
    } else {
        // Wait only for another client's single write, never for a transaction: the gate is
        // held for one call at most, and a transaction's lock answers 85.
        if (platform::ofdLock(cf_.fd, lock_range::WriteGate, 1, LockKind::Exclusive, true) != LockResult::Acquired)
            return status::IoError;
        gate_ = true;
        if (platform::ofdIsLockedByOther(cf_.fd, lock_range::Transaction, 1, LockKind::Exclusive)) {
            releaseGate();
            return status::FileLocked;
        }
    }
    int rc = mdb_txn_begin(f.env, parent, 0, &txn_);
    if (rc != 0) {
        txn_ = nullptr;
        releaseGate();
        return statusFromMdb(rc);
    }
    return status::Success;
}

MDB_cursor* WriteScope::cursor(std::size_t which) {
    FileState& f = *cf_.file;
    const std::size_t slots = f.keyDbs.size() + 2;
    const std::size_t at = which == kMetaCursor ? slots - 1 : which;
    if (!txn_ || at >= slots) return nullptr;
    std::vector<MDB_cursor*>& kept = direct_ ? f.txnCursors : own_;
    if (kept.size() < slots) kept.resize(slots, nullptr);
    if (!kept[at] && mdb_cursor_open(txn_, which == kMetaCursor ? f.meta : f.dbi(which), &kept[at]) != 0) kept[at] = nullptr;
    return kept[at];
}

std::int16_t WriteScope::commit() {
    if (direct_) {
        txn_ = nullptr;  // the client's transaction commits at its end
        return status::Success;
    }
    int rc = mdb_txn_commit(txn_);
    txn_ = nullptr;
    releaseGate();
    return statusFromMdb(rc);
}

namespace {

int storedRecord(const MDB_val& val, StoredRecord& out) {
    if (val.mv_size < 4) return MDB_CORRUPTED;
    const auto* p = static_cast<const std::uint8_t*>(val.mv_data);
    out.counter = loadU32(p);
    out.bytes = p + 4;
    out.length = val.mv_size - 4;
    return 0;
}

}  // namespace

int getRecord(MDB_txn* txn, const FileState& f, std::uint32_t id, StoredRecord& out) {
    std::uint8_t k[4];
    storeBe32(k, id);
    MDB_val key = mdbVal(k, 4), val;
    int rc = mdb_get(txn, f.records, &key, &val);
    return rc != 0 ? rc : storedRecord(val, out);
}

int getRecord(MDB_cursor* records, std::uint32_t id, StoredRecord& out) {
    std::uint8_t k[4];
    storeBe32(k, id);
    MDB_val key = mdbVal(k, 4), val;
    int rc = mdb_cursor_get(records, &key, &val, MDB_SET_KEY);
    return rc != 0 ? rc : storedRecord(val, out);
}

std::string entryKey(const std::string& encoded, std::uint32_t id) {
    std::string k = encoded;
    k.resize(encoded.size() + 4);
    storeBe32(reinterpret_cast<std::uint8_t*>(k.data()) + encoded.size(), id);
    return k;
}

}  // namespace qv::data::keyed
