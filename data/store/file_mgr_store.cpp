/*
 * Finds, reads and deletes files kept as rows of the file-manager table, and sends loaders either
 * there or to the disk. A lookup reduces the name to upper-case base and extension, then leaves
 * the table positioned on the row it found. Reading and deleting work on that current row, so a
 * lookup has to come first, with no other move of the table in between. FileMgrInUse picks the
 * source for existence checks and loads; while it is set, a file missing from the store is not
 * looked for on disk.
 */
#include "data/store/file_mgr_store.h"

#include "core/program/run_time_globals.h"
#include "core/shared/file_names.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/table_library.h"
#include "platform/files/whole_file.h"

#include <filesystem>

namespace qv::data {

MgrRow FindMgrRow(TCBMgr& cb, std::string_view fileName) {
    TCBInternal& h = cb.FileMgrHandle;
    const TFileMgrRecord& r = cb.FileMgrRecord;
    if (!h.FileOpen || !r.FileName || !r.FileExt) return MgrRow::Absent;
    // Linux paths separate with '/', Windows names with '\\' or after a drive's ':'.
    const std::size_t cut = fileName.find_last_of(":\\/");
    // For C:\FORMS\menu.run this leaves menu.run, which is looked up as MENU and RUN.
    const std::string_view base = cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
    const std::string name = upper(core::ExtractFileNameOnly(base));
    const std::string ext = upper(core::ExtractFileExtOnly(base));
    if (name.empty()) return MgrRow::Absent;
    TCBMgr::assignKey(h, r.FileName, name);
    TCBMgr::assignKey(h, r.FileExt, ext);
    // Deleted rows keep their keys: the live one may follow them.
    long deleted = 0;
    // Both keys must be assigned before the first search. The walk ends at the first row with
    // another name or extension, and the columns are trimmed before they are compared. Stat is not
    // local: it keeps the result of the last search.
    for (Stat = cb.FindCBRecRT(h, 'M', 0);
         Stat == 0 && rtrim(TCBMgr::colStr(h, r.FileName)) == name && rtrim(TCBMgr::colStr(h, r.FileExt)) == ext;
         Stat = cb.FindCBRecRT(h, 'N', 0)) {
        if (!xbase::d4deleted(h.FCBFile)) return MgrRow::Live;
        if (deleted == 0) deleted = xbase::d4recNoLow(h.FCBFile);
    }
    // The walk has gone past the deleted row by now, so the table is moved back to the first one
    // seen.
    if (deleted != 0 && xbase::d4go(h.FCBFile, deleted) == 0) return MgrRow::Deleted;
    return MgrRow::Absent;
}

bool FindMgrFile(TCBMgr& cb, std::string_view fileName) { return FindMgrRow(cb, fileName) == MgrRow::Live; }

// A name may have several live rows. Each pass marks one as deleted, which the next lookup then
// skips, until none is left.
bool DeleteMgrFile(TCBMgr& cb, std::string_view fileName) {
    xbase::DATA4* table = cb.FileMgrHandle.FCBFile;
    while (FindMgrFile(cb, fileName))
        if (xbase::d4delete(table) != 0 || xbase::d4write(table, -1) != 0) return false;
    return true;
}

bool LoadStreamFromCBFld(TCBMgr& cb, std::string& stream) {
    try {
        const TCBInternal& h = cb.FileMgrHandle;
        // Without a current row there is nothing to read; stream is then left as it was.
        if (!h.FileOpen || !cb.FileMgrRecord.FileCurr || xbase::d4recNoLow(h.FCBFile) <= 0) return false;
        stream = xbase::f4memoStr(cb.FileMgrRecord.FileCurr);
        return true;
    } catch (...) {
        return false;
    }
}

namespace {
std::optional<std::filesystem::path> diskPath(std::string_view fileName) {
    auto path = resolveDataPath(fileName);
    if (!path) return std::nullopt;
    return *path;
}
}  // namespace

bool FileExistsFM(TCBMgr& cb, std::string_view fileName) {
    if (core::FileMgrInUse) return FindMgrFile(cb, fileName);
    auto path = diskPath(fileName);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::optional<std::string> LoadFileBytes(TCBMgr& cb, std::string_view fileName) {
    if (core::FileMgrInUse) {
        std::string bytes;
        if (FindMgrFile(cb, fileName) && LoadStreamFromCBFld(cb, bytes)) return bytes;
        return std::nullopt;
    }
    auto path = diskPath(fileName);
    if (!path) return std::nullopt;
    return platform::readWholeFile(*path);
}

}  // namespace qv::data

namespace qv::data {

std::optional<core::ProgramSeams::StoreEntry> StoreRunEntry(TCBMgr& cb, std::string_view name) {
    const std::size_t cut = name.find_last_of(":\\/");
    const std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
    const std::string base = core::ExtractFileNameOnly(file);
    // The extension the name asks for first, then the other kind.
    const bool runFirst = upper(core::ExtractFileExtOnly(file)) == "RUN";
    // For start.run the order is RUN, then RWN; a name with any other extension, or none, tries
    // RWN first.
    for (const char* type : {runFirst ? "RUN" : "RWN", runFirst ? "RWN" : "RUN"}) {
        if (!FindMgrFile(cb, base + "." + type)) continue;
        core::ProgramSeams::StoreEntry entry;
        entry.type = type;
        // An entry whose bytes can't be read is still returned, with loaded false, and the other
        // kind is not tried.
        entry.loaded = LoadStreamFromCBFld(cb, entry.bytes);
        return entry;
    }
    return std::nullopt;
}

}  // namespace qv::data
