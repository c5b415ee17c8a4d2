#pragma once
// Transactions for one call: a read view (the client's own transaction when it has one on the
// file, else the file's reused read transaction) and a write scope (a transaction of its own,
// or a child of the client's transaction so that a failed operation leaves the rest intact).

#include <lmdb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/keyed/engine.h"

namespace qv::data::keyed {

class ReadView {
public:
    ReadView(FileState& file, ClientState* client);
    ~ReadView();
    ReadView(const ReadView&) = delete;
    ReadView& operator=(const ReadView&) = delete;

    int error() const { return rc_; }
    MDB_txn* txn() const { return txn_; }
    // 0 the records database, 1 + k key k; null when LMDB refused.
    MDB_cursor* cursor(std::size_t which);

private:
    FileState& file_;
    MDB_txn* txn_ = nullptr;
    bool cached_ = false;
    int rc_ = 0;
    std::vector<MDB_cursor*> own_;
    std::uint64_t renewed_ = 0;
};

class WriteScope {
public:
    WriteScope(ClientFile& cf);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    // Takes the gate and opens the transaction; a status. Inside the client's transaction,
    // `direct` writes straight into it instead of a child: for a caller that has checked
    // everything that could refuse the operation before its first write, since a write
    // that fails then can no longer be taken back alone.
    std::int16_t begin(bool direct = false);
    MDB_txn* txn() const { return txn_; }
    // A cursor in the transaction (0 the records, 1 + k key k, kMetaCursor the meta
    // database); null when LMDB refused. Writing straight into the client's transaction it
    // is the one kept there, else one of this scope's, freed with its transaction.
    static constexpr std::size_t kMetaCursor = static_cast<std::size_t>(-1);
    MDB_cursor* cursor(std::size_t which);
    std::int16_t commit();

private:
    void releaseGate();
    ClientFile& cf_;
    MDB_txn* txn_ = nullptr;
    std::vector<MDB_cursor*> own_;
    bool gate_ = false;
    bool direct_ = false;  // txn_ is the client's transaction, not ours to end
};

// Small helpers over MDB_val.
inline MDB_val mdbVal(const void* p, std::size_t n) { return MDB_val{n, const_cast<void*>(p)}; }
inline MDB_val mdbVal(const std::string& s) { return mdbVal(s.data(), s.size()); }

// The record stored under an id: change counter, then the bytes. False when missing.
struct StoredRecord {
    std::uint32_t counter = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};
int getRecord(MDB_txn* txn, const FileState& f, std::uint32_t id, StoredRecord& out);
// The same through a cursor on the records: a cursor kept from the last get searches only its
// page when the id is on it, as ids near the last one mostly are.
int getRecord(MDB_cursor* records, std::uint32_t id, StoredRecord& out);

std::string entryKey(const std::string& encoded, std::uint32_t id);

}  // namespace qv::data::keyed
