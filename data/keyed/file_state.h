#pragma once
// One open LMDB environment per data file per process, with its named databases: "meta" (the
// file and key layout, the id counter, the owner record), "rec" (records by big-endian
// id, each with a change counter) and "k0".."k23" (encoded key followed by the id).

#include <lmdb.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/keyed/file_layout.h"

namespace qv::data::keyed {

struct ClientState;
struct ClientFile;
class LockOwners;

inline constexpr char kMetaDb[] = "meta";
inline constexpr char kRecordsDb[] = "rec";
inline constexpr char kSpecKey[] = "spec";
inline constexpr char kNextIdKey[] = "next_id";
inline constexpr char kOwnerKey[] = "owner";
std::string keyDbName(std::size_t key);

struct FileState {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    MDB_env* env = nullptr;
    MDB_dbi meta = 0;
    MDB_dbi records = 0;
    std::vector<MDB_dbi> keyDbs;
    FileLayout layout;

    // Read transaction reused call after call, with its cursors: index 0 is the records
    // database, 1 + k key k. It stays open between calls (readLive) while the file's last
    // transaction id is the one it was opened at: a loop of finds then costs no renewal.
    MDB_txn* readTxn = nullptr;
    std::vector<MDB_cursor*> readCursors;
    bool readLive = false;
    std::size_t readTxnId = 0;
    std::uint64_t readLiveCursors = 0;  // bit i: readCursors[i] belongs to the open transaction
    // Ends the kept read transaction, so that it holds no pages a write could reuse.
    void dropReadSnapshot();

    // The write transaction of the client whose transaction has touched this file.
    MDB_txn* txn = nullptr;
    ClientState* txnOwner = nullptr;
    // Records that transaction wrote: their after-images go into the intent journal. A list
    // in the order written, made unique when it has doubled (and before it is read): a
    // load's ids come one after the other, and a tree node per id cost more than its save.
    std::vector<std::uint32_t> txnTouched;
    std::size_t txnTouchedUnique = 0;
    void touch(std::uint32_t id);
    const std::vector<std::uint32_t>& touched();
    // Cursors of that transaction kept from save to save (0 the records, 1 + k key k, then
    // the meta database): a cursor already on the last page finds the next key of a load
    // there without a search from the root. The transaction's end frees them.
    std::vector<MDB_cursor*> txnCursors;

    // Record locks taken by clients of this process: a wait lock on one of them answers 84.
    std::unordered_map<std::uint32_t, const ClientFile*> lockHolders;
    // Names the holders of record locks across processes; opened at the first need.
    std::unique_ptr<LockOwners> owners;
    bool ownersTried = false;
    LockOwners* lockOwners();

    FileState() = default;
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;
    ~FileState();

    MDB_dbi dbi(std::size_t which) const { return which == 0 ? records : keyDbs[which - 1]; }
};

// Opens the environment of an existing data file; returns a status.
std::int16_t openFileState(const std::string& path, dev_t device, ino_t inode, std::shared_ptr<FileState>& out);
// Walks every page of a data file (however large); false with the reason when it is damaged.
bool checkDataFile(const std::string& path, std::string& why);
// Creates a new data file at path (replacing one that is there); returns a status.
std::int16_t createDataFile(const std::string& path, const FileLayout& layout);

// LMDB error to status.
std::int16_t statusFromMdb(int rc);

}  // namespace qv::data::keyed
