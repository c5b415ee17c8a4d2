#pragma once
// The zip component's worker: the options file it is handed its settings through, and the
// add, extract and list of an archive on libzip. No Qt.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::ui {

inline constexpr const char* kZipOptionsFile = "QELZIP.TMP";

struct ZipOptions {
    int AddCompLevel = 9;
    std::string AddFrom;          // written for the worker, not read by it
    bool ConfirmErase = true;
    std::string ExtAddStoreSuffixes;
    std::string ExtrBaseDir;
    std::vector<std::string> FileList, FileListExcl;
    std::string RootDir;
    std::string TempDir;
    bool Unattended = false;
    std::string ZipFileName;
};

// Replaces `file` with the options; false when it cannot be written.
bool writeZipOptions(const std::filesystem::path& file, const ZipOptions& o);
// The options as the worker reads them; a missing or unreadable file gives the defaults,
// ConfirmErase keeping `confirmErase`.
ZipOptions readZipOptions(const std::filesystem::path& file, bool confirmErase);

struct ZipOutcome {
    int SuccessCnt = 0;           // files added or extracted
    int ErrCode = 0;              // 0, or the libzip error of the failure
    std::string message;          // what failed, empty when nothing did
    std::vector<std::string> names;  // List: the archive's entries in order
};

// Paths are host paths already resolved by the caller: the archive, the directory file
// patterns are relative to, and the directory extracted names go under.
struct ZipPlaces {
    std::filesystem::path archive, root, base;
};

// recurse: the patterns name files in the directories below theirs as well.
ZipOutcome zipAdd(const ZipOptions& o, const ZipPlaces& at, const std::string& password, bool recurse);
// Entries whose names would leave the base directory (absolute, "..") are refused; without
// dirNames the files are written under their file names alone, straight into the base.
ZipOutcome zipExtract(const ZipOptions& o, const ZipPlaces& at, const std::string& password, bool overwrite, bool dirNames);
ZipOutcome zipList(const ZipPlaces& at);

}  // namespace qv::ui
