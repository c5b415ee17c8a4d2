#pragma once
// The page check of an open LMDB file, in the snapshot of a read transaction.

#include <lmdb.h>

#include <filesystem>
#include <string>

namespace qv::data::pagecheck {

// Walks the snapshot `txn` holds; when writers move on under the walk the transaction is
// renewed and the walk tried again. False with `why` when the pages are damaged, or when
// writers kept moving on through every attempt: a file never checked is not taken as sound.
bool checkSnapshot(MDB_txn* txn, const std::filesystem::path& path, std::string& why);

}  // namespace qv::data::pagecheck
