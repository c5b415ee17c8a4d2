#pragma once
// Whether a data file was already walked page by page in the version it has now. A file's
// version is its device, inode, size, modification and change times and the transaction id
// of its newest snapshot; the last version found sound is remembered in this process and in
// a small stamp beside the file (NAME-checked), so that the next process opening the same,
// unchanged file does not walk it again. Any write changes the change time, which no program
// can set back, and a copied file has another inode: both are walked again.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qv::data::filecheck {

struct FileVersion {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    std::uint64_t txnId = 0;
    bool operator==(const FileVersion&) const = default;
};

// The version of the file at `path` with the snapshot's transaction id; nullopt when it
// cannot be read.
std::optional<FileVersion> versionOf(const std::string& path, std::uint64_t txnId);
// The same from a file's status already read.
FileVersion versionOf(const struct stat& st, std::uint64_t txnId);

// True when exactly this version was found sound before, here or by another process.
bool checkedBefore(const std::string& path, const FileVersion& version);

// Remembers a version found sound. The stamp beside the file is written when the directory
// allows it; where it does not, only this process remembers.
void rememberChecked(const std::string& path, const FileVersion& version);

// The stamp's file name.
std::string stampPath(const std::string& path);

// Removes the stamp of the file at `path`: whatever removes or renames a file removes its
// stamp with it, so that none outlives its file (a renamed file's change time moves, so its
// stamp would not be trusted under the new name either).
void removeStamp(const std::string& path);

// The time (nanoseconds) the file system gives a file changed beside `path` now, read from a
// file made there and dropped. A version whose change times are older than a reading taken
// before it was read cannot survive a later write, even one within the same tick of the
// file system's clock. Where nothing can be made, the clock two seconds ago.
std::int64_t fileSystemNow(const std::string& path);

}  // namespace qv::data::filecheck
