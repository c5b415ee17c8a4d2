/*
 * Repeats the page walk while its snapshot goes stale, moving the caller's own read transaction to
 * a newer snapshot before each retry.
 */
#include "data/pagecheck/snapshot_check.h"

#include <chrono>
#include <thread>

#include "data/pagecheck/lmdb_page_check.h"

namespace qv::data::pagecheck {

bool checkSnapshot(MDB_txn* txn, const std::filesystem::path& path, std::string& why) {
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool stale = false;
        if (checkPages(path, mdb_txn_id(txn), why, &stale)) {
            why.clear();
            return true;
        }
        if (!stale) return false;
        // A writer committed twice while the walk ran; back off a little more each time.
        if (attempt > 2) std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
        // Reset and renew keep the same handle but take the newest snapshot, so mdb_txn_id gives
        // the next walk a newer id.
        mdb_txn_reset(txn);
        if (mdb_txn_renew(txn) != 0) {
            why = "cannot read the file";
            return false;
        }
    }
    why = "the file kept changing while it was checked";
    return false;
}

}  // namespace qv::data::pagecheck
