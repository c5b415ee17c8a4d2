#pragma once
// Disk space for LMDB environments. LMDB keeps its reader table in a lock file beside the data (`<file>-lock`) that it sizes
// with ftruncate and then writes through a shared mapping: on a full disk that write is a
// SIGBUS, not an error. Reserving the file's blocks first turns it into ENOSPC.

#include <string>

namespace qv::data::pagecheck {

// Makes sure every byte LMDB will map of `<dataPath>-lock` has its blocks on the disk,
// creating the file when need be. 0, or the errno that stopped it (ENOSPC on a full disk).
int reserveLockFile(const std::string& dataPath);

// True when the file system of `path` (a file or a directory) has room for no more than a few
// pages: the likely cause of a write that failed without saying why.
bool diskNearlyFull(const std::string& path);

// LMDB reports a write cut short by a full disk as EIO; this gives ENOSPC for it when the file
// system of `path` has (next to) no room left, and `rc` as it is otherwise.
int writeFailureCause(int rc, const std::string& path);

}  // namespace qv::data::pagecheck
