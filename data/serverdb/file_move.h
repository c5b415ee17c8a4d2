#pragma once
// Moving keyed files between this machine's disks and the database server: the file is made
// anew on the other side with the same keys, every record copied and then read back and
// compared byte for byte. Both sides are held open exclusively while it runs. The caller
// connects the server first (connectServer) with the process's calls on the local engine.

#include <string>

namespace qv::data::serverdb {

struct MoveOutcome {
    bool ok = false;
    bool missing = false;  // the file is not on the side it would move from
    long records = 0;
    std::string error;
};

// The local file at path becomes a table on the server; the local file is left as it was.
// fields: the file's fields (keyed::fieldBlock), which the table then has as its columns.
MoveOutcome copyFileToServer(const std::string& path, const std::string& fields = {});
// The table of path becomes the local file at path (which must not exist yet); the table stays.
// Neither replaces a file that is there already on the other side.
MoveOutcome copyFileFromServer(const std::string& path);

// The same for an xBase table (its memos and index with it); the local copy keeps its name.
MoveOutcome copyTableToServer(const std::string& path);
MoveOutcome copyTableFromServer(const std::string& path);
bool dropServerTable(const std::string& path, std::string& why);

}  // namespace qv::data::serverdb
