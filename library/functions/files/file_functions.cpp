/*
 * Answers a program's questions about its open data files and works on files on disk. Functions
 * that name an open file turn the operand into a handle with fileOperand and put the question to
 * the shared data::Btrv engine. Functions that take a disk name trim it and resolve it to a host
 * path before they touch the disk; size, date, time and search first complete it with the default
 * directory. Only the directory search keeps state between calls, in the program's own FileSearch,
 * and its 'F' call must come before 'N'.
 */
#include "library/functions/files/file_functions.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/settings/sys_data.h"
#include "core/shared/file_names.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "library/filecmds/do_open.h"
#include "data/dictionary/dict_globals.h"
#include "data/filecheck/checked_version.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/date_time.h"
#include "platform/files/rename_no_replace.h"
#include "platform/host.h"
#include "platform/paths/windows_name.h"

#include <fnmatch.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace qv::lang {

namespace {

namespace fs = std::filesystem;

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

// Drops blanks and NULs alike, so a name made only of padding becomes empty and hostPath turns it
// down.
std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// An empty name and one the resolver does not accept both give nullopt, so callers have a single
// case to test.
std::optional<fs::path> hostPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto r = data::dataPathResolver().resolve(name);
    if (!r) return std::nullopt;
    return *r;
}

// A name without a drive and backslash or a network name is taken in the data directory.
std::string inDataDirectory(const std::string& name) {
    // With the default path /data, the name A.TXT becomes /data/A.TXT, while C:\X.TXT, a network
    // name and a name starting with a slash stay as they are.
    if (name.find(":\\") != std::string::npos || name.find("\\\\") != std::string::npos || name.empty() ||
        name.front() == '/')
        return name;
    const std::string& dflt = core::runTimeSettings().DfltPath;
    if (dflt.empty()) return name;
    return dflt + (dflt.back() == '/' || dflt.back() == '\\' ? "" : "/") + name;
}

// The handle of the file operand k; 0 when it is not open (with the message unless quiet).
std::int32_t fileOperand(const TFuncOps& fo, std::size_t k, bool noError) {
    // A result above 0 also means that the engine exists and has a control block for the handle.
    // Callers rely on this when they use data::Btrv or control(h) without another test.
    if (!data::Btrv) return 0;
    const std::int32_t h = data::Btrv->FindFileHandle(framePrg(), fo.Typ(k), fo.Loc(k), noError, false);
    return h > 0 && data::Btrv->control(h) ? h : 0;
}

// The directory search of FFILE, one per program.
struct FileSearch final : core::ProgramState {
    // Set by the first 'F' and left set when the names run out, so a further 'N' gives an empty
    // text and not the message.
    bool active = false;
    std::vector<std::string> names;
    // Index of the name to hand out next; the search is over when it reaches the number of names.
    std::size_t next = 0;
};

// Normal files of a directory whose names match a pattern, in name order, letter case ignored.
std::vector<std::string> matchingFiles(const std::string& pattern) {
    std::vector<std::string> names;
    const auto parts = platform::splitWindowsName(pattern);
    // A pattern without a directory part searches the current directory.
    const auto dir = hostPath(parts.directory.empty() ? std::string(".") : parts.directory);
    if (!dir) return names;
    const std::string mask = platform::windowsFileName(pattern);
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty list and no exception.
    for (const auto& e : fs::directory_iterator(*dir, ec)) {
        const std::string n = e.path().filename().string();
        // Names that start with a dot are left out, as are directories and other entries that are
        // not regular files.
        if (n.empty() || n[0] == '.' || !e.is_regular_file(ec)) continue;
        if (fnmatch(mask.c_str(), n.c_str(), FNM_CASEFOLD) == 0) names.push_back(n);
    }
    // The iterator's order is unspecified. Sorting makes the first match the same each time, which
    // rf_file_size depends on; the order is by byte value, so B.TXT comes before a.txt.
    std::sort(names.begin(), names.end());
    return names;
}

void rf_diskspace(TFuncOps& fo) {
    struct statvfs s{};
    double mb = 0;
    // Counts the blocks open to ordinary users, in millions of bytes: 1,000,000 blocks of 4096
    // bytes give 4096. A failing statvfs leaves 0.
    if (statvfs(".", &s) == 0) mb = std::round(static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize) / 1e6);
    clearNumFld();
    SaveNum(fo.RecvFld, mb);
}

// The name may be a pattern; the size is that of the first match in sorted order, and 0 when
// nothing matches.
void rf_file_size(TFuncOps& fo) {
    const std::string pattern = inDataDirectory(trimmedRight(opText(fo, 1)));
    const auto names = matchingFiles(pattern);
    std::int32_t size = 0;
    if (!names.empty()) {
        const auto dir = platform::splitWindowsName(pattern).directory;
        // matchingFiles returns bare names, so the pattern's directory goes back in front.
        const auto path = hostPath(dir + names.front());
        std::error_code ec;
        // The result is a signed 32-bit number, so a file of 3 GB reports 2147483647. On an error
        // file_size returns the largest value there is, which the limit would turn into that same
        // number; the test of ec below makes it 0.
        if (path) size = static_cast<std::int32_t>(std::min<std::uintmax_t>(fs::file_size(*path, ec), 0x7FFFFFFF));
        if (ec) size = 0;
    }
    SaveRec(size, fo.RecvFld);
}

// One body for two functions that differ only in the status number they read. The operand here is
// a handle number, not a file operand.
template <int Which>
void endStatus(TFuncOps& fo) {
    const std::int32_t h = opInt(fo, 1);
    SaveByte(data::Btrv && data::Btrv->GetFileStatus(Which, h) ? 1 : 0, fo.RecvFld);
}

// A keyed file's lock is tested by a key-only find that does not clear the buffer, so a
// record being edited keeps its changes.
void rf_locked(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    if (!h) return SaveLogical(false, fo.RecvFld);
    data::TBtrv& b = *data::Btrv;
    if (b.GetFileType(h) == 'C') {
        std::string key = trimmedRight(opText(fo, 2));
        // The key is looked up in capitals and without its padding: "ab1 " is sought as "AB1".
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return SaveLogical(b.ChkDupCB(h, key, true), fo.RecvFld);
    }
    // The find may itself lock the record. Comparing the state before and after lets the test
    // release a lock it took, while one the program already held stays.
    const bool heldBefore = b.GetFileStatus(3, h);
    const std::int32_t status =
        b.FindRec(h, 'M', 0, 0, true, false, true, core::TSpecLinePtr{}, core::TSpecLinePtr{}, core::TSpecLinePtr{}, opInt(fo, 2));
    if (status == 0 && !heldBefore && b.GetFileStatus(3, h)) b.UnlockRecord(h);
    // Only status 84 counts as locked; any other result, a failed find included, gives false.
    SaveLogical(status == 84, fo.RecvFld);
}

void rf_file_err(TFuncOps& fo) {
    if (!data::Btrv) return SaveInt(0, fo.RecvFld);
    // Without an operand this is the engine's latest status, whichever file it came from; with one
    // it is the last error of that file.
    if (!opGiven(fo, 1)) return SaveInt(static_cast<std::uint16_t>(data::Btrv->FStat), fo.RecvFld);
    const std::int32_t h = fileOperand(fo, 1, false);
    SaveInt(static_cast<std::uint16_t>(h > 0 ? data::Btrv->GetLastFileError(h) : 0), fo.RecvFld);
}

void rf_cur_path(TFuncOps& fo) { saveText(core::runTimeSettings().DfltPath, fo.RecvFld); }

void rf_rcn(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    SaveRec(h ? data::Btrv->GetPosition(h) : 0, fo.RecvFld);
}

void rf_trc(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    SaveRec(h ? data::Btrv->TotalNumRecs(h) : 0, fo.RecvFld);
}

// An existing file of the new name is never replaced.
void rf_ren_file(TFuncOps& fo) {
    // Both names go to the resolver as given; inDataDirectory is not applied here, nor in
    // rf_del_file.
    const auto from = hostPath(trimmedRight(opText(fo, 1)));
    const auto to = hostPath(trimmedRight(opText(fo, 2)));
    const bool renamed = from && to && platform::renameNoReplace(*from, *to);
    if (renamed) {
        // Stamps go by path. After the rename the old path has no file and the new path has
        // another one, so neither stamp may stay.
        data::filecheck::removeStamp(from->string());
        data::filecheck::removeStamp(to->string());
    }
    SaveLogical(renamed, fo.RecvFld);
}

void rf_ifna(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    // Not the plain opposite of rf_if_active: for a file that is not open both give false.
    SaveLogical(h && !data::Btrv->GetFileStatus(2, h), fo.RecvFld);
}

void rf_qel_path(TFuncOps& fo) { saveText(core::SysData ? core::SysData->Zed60Path : std::string(), fo.RecvFld); }

void rf_fnum(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(fileOperand(fo, 1, true)), fo.RecvFld); }

void rf_find_file(TFuncOps& fo) {
    FileSearch& s = framePrg().state<FileSearch>();
    // A missing or empty second operand starts a new search.
    const char how = opGiven(fo, 2) && opLetter(fo, 2) ? opLetter(fo, 2) : 'F';
    if (how == 'N' && !s.active) {
        core::DoWarnErr(core::must_do_first_first);
        return SaveNull(fo.RecvFld);
    }
    if (how == 'F') {
        // The whole list is gathered now and replaces any earlier search, so files that come or go
        // later do not change what 'N' returns.
        s = FileSearch{};
        s.names = matchingFiles(inDataDirectory(trimmedRight(opText(fo, 1))));
        s.active = true;
    }
    // An empty text tells the program that there are no more names.
    if (s.next >= s.names.size()) return saveText({}, fo.RecvFld);
    std::string name = s.names[s.next++];
    if (name.size() > 128) name.resize(128);
    saveText(name, fo.RecvFld);
}

// The modification stamp of a file, nullopt when it does not exist.
std::optional<double> fileStamp(const TFuncOps& fo) {
    const auto path = hostPath(inDataDirectory(trimmedRight(opText(fo, 1))));
    if (!path) return std::nullopt;
    const double d = core::getfiledate(path->string());
    // getfiledate reports a missing file by a special value; turning it into nullopt lets the date
    // and time functions return an empty date or 0.
    if (d == core::kNoFileDate) return std::nullopt;
    return d;
}

void rf_file_date(TFuncOps& fo) {
    const auto d = fileStamp(fo);
    SaveDate(d ? GetDate(*d) : TQELDate{}, fo.RecvFld);
}

void rf_file_time(TFuncOps& fo) {
    const auto d = fileStamp(fo);
    // Clears the lowest byte of the time: 0x0C1E2D37 becomes 0x0C1E2D00.
    SaveTime(d ? GetTime(*d) & ~0xFFu : 0, fo.RecvFld);
}

void rf_del_file(TFuncOps& fo) {
    const auto path = hostPath(trimmedRight(opText(fo, 1)));
    std::error_code ec;
    // Only a regular file is removed; a directory or a missing file gives false.
    const bool removed = path && fs::is_regular_file(*path, ec) && fs::remove(*path, ec);
    if (removed) data::filecheck::removeStamp(path->string());
    SaveLogical(removed, fo.RecvFld);
}

// Copies part of the file's record buffer, counted from 1. A file that is not open gives a null
// value, while a start past the end or a count below 1 gives an empty text.
void rf_mid_rec(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, true);
    if (!h) return SaveNull(fo.RecvFld);
    const core::Addr buf = data::Btrv->GetFileBuffLoc(h);
    const std::int32_t size = data::Btrv->GetFileBuffSize(h);
    const std::int32_t start = std::max(opInt(fo, 2), 1);
    std::int32_t count = opInt(fo, 3);
    if (!buf || start > size || count <= 0) return saveText({}, fo.RecvFld);
    // Keeps the copy inside the buffer: of 100 bytes, start 95 and count 10 give the 6 bytes 95 to
    // 100.
    count = std::min(count, size - start + 1);
    const auto b = core::addressSpace().bytes(buf + static_cast<core::Addr>(start - 1), static_cast<std::size_t>(count));
    saveText(std::string(b.begin(), b.end()), fo.RecvFld);
}

void rf_dict_path(TFuncOps& fo) { saveText(data::DataDictPath, fo.RecvFld); }

void rf_RECSIZE(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, true);
    SaveInt(static_cast<std::uint16_t>(h ? data::Btrv->GetFileBuffSize(h) : 0), fo.RecvFld);
}

void rf_open(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(data::OpenResult(framePrg())), fo.RecvFld); }

void rf_rec_ptr(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, true);
    // The layout is the buffer's address in bytes 0 to 3, the letter 'A' in 4, and the buffer size
    // in 6 to 9 and again in 10 to 13, low byte first, so a size of 300 is 44, 1, 0, 0. For a file
    // that is not open all 14 bytes stay 0.
    std::array<std::uint8_t, 14> p{};
    if (h) {
        const core::Addr buf = data::Btrv->GetFileBuffLoc(h);
        const auto size = static_cast<std::uint32_t>(data::Btrv->GetFileBuffSize(h));
        for (int i = 0; i < 4; ++i) {
            p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(buf >> (8 * i));
            p[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
            p[static_cast<std::size_t>(10 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        p[4] = 'A';
    }
    SavePPtr(p, fo.RecvFld);
}

void rf_rec_changed(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, true);
    SaveLogical(h && data::Btrv->GetFileStatus(4, h), fo.RecvFld);
}

void rf_if_active(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    SaveLogical(h && data::Btrv->GetFileStatus(2, h), fo.RecvFld);
}

// Counted in the table beside the opened file, through an engine of its own in shared access.
void rf_cbdeleted(TFuncOps& fo) {
    const std::int32_t h = fileOperand(fo, 1, false);
    if (!h) return SaveRec(0, fo.RecvFld);
    const fs::path opened(data::Btrv->control(h)->FFileName);
    // A table of the database server is counted there.
    data::xbase::DATA4* own = data::Btrv->GetCBFileHandle(h);
    const bool onServer = own && data::xbase::d4onServer(own);
    fs::path table = opened;
    // Host file names are case-sensitive, so a local table is tried as .dbf first and then as
    // .DBF. A table on the server is not looked for on disk.
    table.replace_extension(onServer ? ".DBF" : ".dbf");
    std::error_code ec;
    if (!onServer && !fs::exists(table, ec)) {
        fs::path upper = opened;
        upper.replace_extension(".DBF");
        table = upper;
    }
    if (!onServer && !fs::exists(table, ec)) {
        platform::host().showMessage({"CbDeleted unit8", "File not found: " + table.string(), platform::MsgButtons::Ok,
                                      platform::MsgIcon::Warning, false});
        return;
    }
    // The separate engine lets the count walk through the table without moving the program's own
    // position in it.
    data::xbase::CODE4* c4 = data::xbase::code4init();
    data::xbase::DATA4* d = nullptr;
    if (c4) {
        data::xbase::code4accessMode(c4, 0);
        d = onServer ? data::xbase::d4openServer(c4, table.string()) : data::xbase::d4open(c4, table.string());
    }
    if (!d) {
        // The engine is released on this path too, since no table was opened that could still need
        // it.
        if (c4) data::xbase::code4initUndo(c4);
        platform::host().showMessage({"CbDeleted unit8", "Unable to open file: " + opened.string(), platform::MsgButtons::Ok,
                                      platform::MsgIcon::Warning, false});
        return SaveRec(0, fo.RecvFld);
    }
    std::int32_t deleted = 0;
    // Reads the table from first to last record, so the time grows with its size; an empty table
    // gives 0.
    for (int rc = data::xbase::d4top(d); rc == 0 && !data::xbase::d4eof(d); rc = data::xbase::d4skip(d, 1))
        if (data::xbase::d4deleted(d)) ++deleted;
    // The table was opened through c4, so it is closed before that engine goes.
    data::xbase::d4close(d);
    data::xbase::code4initUndo(c4);
    SaveRec(deleted, fo.RecvFld);
}

}  // namespace

void registerFileFunctions(core::Dispatch& tables) {
    tables.registerFunction(8, rf_diskspace);
    tables.registerFunction(47, rf_file_size);
    tables.registerFunction(48, endStatus<1>);
    tables.registerFunction(49, endStatus<0>);
    tables.registerFunction(51, rf_locked);
    tables.registerFunction(54, rf_file_err);
    tables.registerFunction(61, rf_cur_path);
    tables.registerFunction(63, rf_rcn);
    tables.registerFunction(64, rf_trc);
    tables.registerFunction(71, rf_ren_file);
    tables.registerFunction(73, rf_ifna);
    tables.registerFunction(76, rf_qel_path);
    tables.registerFunction(81, rf_fnum);
    tables.registerFunction(93, rf_find_file);
    tables.registerFunction(98, rf_file_date);
    tables.registerFunction(99, rf_del_file);
    tables.registerFunction(100, rf_mid_rec);
    tables.registerFunction(101, rf_dict_path);
    tables.registerFunction(125, rf_RECSIZE);
    tables.registerFunction(140, rf_file_time);
    tables.registerFunction(149, rf_open);
    tables.registerFunction(164, rf_rec_ptr);
    tables.registerFunction(174, rf_rec_changed);
    tables.registerFunction(176, rf_if_active);
    tables.registerFunction(323, rf_cbdeleted);
}

}  // namespace qv::lang
