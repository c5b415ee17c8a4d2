/*
 * Opens data files for programs and for the system itself, and gives each a numbered control
 * record. openProgramFile settles name, type and directory from the request, fills gaps from the
 * dictionary, and opens a sequential file, an xBase table or a keyed file. finishOpen is the
 * common last step, and CreateHandle fills the first free slot. Two things are passed on the side
 * and must be set before finishOpen: currentBuffName_, and slot 0 of FFileInfo, which carries a
 * keyed file's statistics.
 */
#include "data/dbfile/btrv.h"
#include "data/xbase/server_tables.h"
#include "data/dbfile/status_causes.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/xbase/table_library.h"
#include "platform/host.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qv::data {

using namespace xbase;

namespace {

// Splits a name into directory (with its separator), name and extension; both '\' and '/'
// separate, and a drive's ':' ends the directory.
struct NameParts {
    std::string dir, name, ext;
};
// The extension starts at the first dot after the directory, so "D:CUST.A.B" gives "D:", "CUST"
// and "A.B".
NameParts splitName(std::string_view full) {
    NameParts p;
    const std::size_t cut = full.find_last_of(":\\/");
    std::string_view base = full;
    if (cut != std::string_view::npos) {
        p.dir = std::string(full.substr(0, cut + 1));
        base = full.substr(cut + 1);
    }
    const std::size_t dot = base.find('.');
    p.name = rtrim(base.substr(0, dot));
    if (dot != std::string_view::npos) p.ext = std::string(base.substr(dot + 1));
    return p;
}

// Expects an upper-case name. ERRMSG counts, and so does a name of FILE followed by C, D, K, L or
// R, whatever comes after: FILELOC and FILELIST do, FILES does not.
bool isDictionaryFile(const std::string& fnOnly) {
    if (fnOnly == "ERRMSG") return true;
    return fnOnly.size() >= 5 && fnOnly.compare(0, 4, "FILE") == 0 &&
           std::string_view("CDKLR").find(fnOnly[4]) != std::string_view::npos;
}

// A drive letter counts only with a backslash after its colon. "D:DATA" is relative, and
// openProgramFile puts the default path before it.
bool isAbsoluteDir(std::string_view dir) {
    return dir.find(":\\") != std::string_view::npos || dir.find("\\\\") != std::string_view::npos ||
           (!dir.empty() && dir.front() == '/');
}

// The separator follows the first character: "/data" becomes "/data/", other names get a
// backslash. An empty directory stays empty, so it does not turn into the root.
std::string withSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += dir.front() == '/' ? '/' : '\\';
    return dir;
}

void warn(std::int32_t errLabel, std::uint32_t number, const std::string& insert, std::int32_t status,
          std::string_view cause = {}) {
    core::DoWarnErrMsg(errLabel, number, insert, status, cause);
}

}  // namespace

std::int32_t TBtrv::Open(core::TPrgData* prg, const OpenRequest& request, std::int32_t& handle) {
    const std::int32_t result = openProgramFile(prg, request, handle);
    if (result == kOpenOk) GloLastFileHndl = handle;
    return result;
}

// Opens the file a program asks for. The handle stays 0 unless the open succeeds. kOpenNoDict
// means that the dictionary was needed and did not help, kOpenNoHandle that no slot was free, and
// kOpenFailed covers the rest, mostly with the reason in FStat.
std::int32_t TBtrv::openProgramFile(core::TPrgData* prg, const OpenRequest& req, std::int32_t& handle) {
    handle = 0;
    const NameParts parts = splitName(req.fileName);
    const std::string fnOnly = upper(parts.name);
    const bool dictFile = isDictionaryFile(fnOnly);
    // An extension in the file name comes before the one in the request, and is cut to three
    // characters.
    std::string extension = upper(parts.ext.substr(0, std::min<std::size_t>(parts.ext.size(), 3)));
    if (extension.empty()) extension = upper(rtrim(req.ext));
    const std::string owner = req.owner.substr(0, std::min<std::size_t>(req.owner.size(), 8));
    char lock = req.lock ? static_cast<char>(std::toupper(static_cast<unsigned char>(req.lock))) : 'N';
    char type = req.type ? static_cast<char>(std::toupper(static_cast<unsigned char>(req.type))) : 'T';
    // In single-user mode the lock letters mean nothing and become 'N', except 'X', which asks for
    // a read-only open.
    if (!settings_.MultiUser && lock != 'X') lock = 'N';
    const bool internal = lock == 'X' || dictFile;
    const bool oldStyle = prg && !prg->WinPrg;
    if (extension.empty()) {
        // The default extension is the type letter and the company code, cut to three characters:
        // a keyed file for company 01 gets "B01". Old-style programs find dictionary files under
        // "C".
        if (dictFile && oldStyle) extension = "C";
        else extension = std::string(settings_.UseCodeBase || type == 'C' ? "C" : "B") + settings_.CompanyCode;
        extension = extension.substr(0, 3);
    }
    std::string directory = parts.dir.empty() ? rtrim(req.path) : parts.dir;

    // The dictionary row: record type, length and directory.
    char recType = dictFile ? 'C' : type;
    std::int32_t recSize = req.size.value_or(0);
    std::string compCode = dictFile ? std::string("C") : extension;
    if (compCode == "DBF") compCode = "C  ";
    // The dictionary's own record buffer serves as the search key, so it is blanked first and then
    // given type, name and company code.
    cb_->BlankFileloc();
    cb_->SetFilelocStr(5, std::string(1, recType));
    cb_->SetFilelocStr(2, fnOnly);
    cb_->SetFilelocStr(3, compCode);
    currentBuffName_.clear();
    // A request that names its file definition needs no dictionary row. One without it needs the
    // row unless type, size and buffer are all given.
    if (!rtrim(req.fd).empty()) {
        currentBuffName_ = upper(rtrim(req.fd));
        cb_->SetFilelocStr(1, currentBuffName_);
    } else if (!req.type || !req.size || !req.buff) {
        if (!FilelocRecordOpen() && !dictionaryAbsent_.empty()) {
            core::DoRunErrDirect("Data dictionary file could not be opened: " + dictionaryAbsent_);
            return kOpenNoDict;
        }
        const std::int32_t rc = GetFileloc();
        if (rc != 0) {
            FStat = rc;
            warn(req.errLabel, core::no_fileloc_rec, fnOnly + "." + extension, rc);
            return kOpenNoDict;
        }
        currentBuffName_ = rtrim(cb_->GetFilelocStr(1));
        const std::string rowType = cb_->GetFilelocStr(5);
        // The row's type replaces the requested one. Size and directory work the other way round:
        // what the request gives is kept, and the row fills what is missing.
        recType = rowType.empty() ? ' ' : rowType[0];
        if (dictFile) recType = 'C';
        if (!req.size) recSize = cb_->GetFilelocRecSize();
        if (directory.empty()) directory = rtrim(cb_->GetFilelocStr(6));
    }
    // The search key was written into the dictionary's record buffer. Marking it unchanged keeps
    // the library from writing the key over a real row.
    if (FilelocRecordOpen()) d4changed(cb_->FilelocHandle.FCBFile, 0);
    directory = withSeparator(directory);

    // A type still open at this point, blank or 'T', follows the setting for the default kind of
    // file.
    if (recType == ' ' || recType == 'T') recType = settings_.UseCodeBase ? 'C' : 'B';
    // xBase tables are kept under their library's own extension.
    // A blank company code ("B  ") names the file NAME.B: a file name drops its trailing blanks.
    const std::string fileExt = recType == 'C' ? std::string("DBF") : rtrim(extension);
    std::string fullName = isAbsoluteDir(directory) ? directory + fnOnly + "." + fileExt
                                                    : rtrim(settings_.DfltPath) + directory + fnOnly + "." + fileExt;
    // The limit applies to the full name as built here, before it is resolved to a host path.
    if (fullName.size() > 160) {
        warn(req.errLabel, core::file_nme_too_lng, fullName, 0);
        return kOpenFailed;
    }
    auto hostPath = resolveDataPath(fullName);
    // A name the resolver refuses (an unmapped drive letter, a control character) says why.
    if (!hostPath && req.errLabel == 0) core::DoWarnErrDirect(hostPath.error());
    // A refused name does not return here. The host path stays empty, and the branches below treat
    // that as a file that cannot be opened.
    const std::string host = hostPath ? hostPath->string() : std::string();
    const core::Addr givenBuff = req.buff ? req.buff->loc : 0;

    if (recType != 'B' && recType != 'C') {
        // Every type other than 'B' and 'C' is read as a sequential file. Its record size comes
        // from the request or the dictionary, and finishOpen refuses the file if neither gave one.
        auto seq = std::make_unique<SequentialBackEnd>(recType);
        if (host.empty() || !seq->open(host, req.create, core::DuringStartUpRun)) {
            // The error number must be read before another call can change it.
            FStat = errno;
            warn(req.errLabel, core::non_QEL_file_err, fnOnly + "." + extension, 0);
            return kOpenFailed;
        }
        return finishOpen(prg, &req, handle, std::move(seq), recType, host, fnOnly, lock, recSize, internal, 0,
                          dictFile, givenBuff);
    }

    if (recType == 'C') {
        auto table = std::make_unique<XbaseBackEnd>();
        // With a database server the data files are its tables; the dictionary stays here.
        const bool onServer = !dictFile && xbase::serverTables() != nullptr;
        const int rc = host.empty() ? e4open : table->open(CBase_, host, lock == 'D' || lock == 'F', onServer);
        if (rc != 0) {
            FStat = rc;
            // Never a silent failure: a damaged or unreadable table is named.
            std::string cause = xbase::code4takeErrorCause(CBase_);
            if (!cause.empty()) cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
            if (!cause.empty()) cause += ".";
            else cause = tableCodeCause(rc, host);
            // Windows-style programs get no message here and must look at the result and FStat.
            // Others are told at once.
            if (!prg || !prg->WinPrg) warn(req.errLabel, core::norvex_file_open_err, fnOnly + ".DBF", rc, cause);
            return kOpenFailed;
        }
        // Damage the open put right is said, never passed over in silence.
        if (!xbase::code4openWarning(CBase_).empty()) core::DoWarnErrDirect(xbase::code4openWarning(CBase_));
        // The table knows its own width, which replaces a size from the request or the dictionary.
        recSize = d4recWidthLow(table->table());
        return finishOpen(prg, &req, handle, std::move(table), recType, host, fnOnly, lock, recSize, internal, 0,
                          dictFile, givenBuff);
    }

    std::int8_t mode = keyed::open_mode::Normal;
    // 'A' opens accelerated, 'D' and 'F' exclusive, 'X' read-only, and other letters in normal
    // mode.
    if (lock == 'A') mode = keyed::open_mode::Accelerated;
    else if (lock == 'D' || lock == 'F') mode = keyed::open_mode::Exclusive;
    else if (lock == 'X') mode = keyed::open_mode::ReadOnly;
    auto file = std::make_unique<KeyedBackEnd>(clientFor(prg));
    std::int16_t status = host.empty() ? keyed::status::FileNotFound : file->open(host, owner, mode);
    if (status == keyed::status::FileLocked) {
        // A true result means only that the file is no longer locked. The status it left may still
        // be another failure, which the next test catches.
        if (!retryLockedOpen(prg, *file, host, owner, mode, fnOnly, status)) {
            FStat = keyed::status::FileLocked;
            return kOpenFailed;
        }
    }
    if (status != 0) {
        FStat = status;
        // The status says only that the file could not be opened; a damaged file says why.
        std::string cause;
        // The most exact reason is taken first: a refused journal, then damage found during the
        // open, then the general cause for the status.
        if (status == keyed::status::IoError && !keyed::lastJournalRefusal().empty()) {
            cause = keyed::lastJournalRefusal() + ".";
            cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
        } else if (status == keyed::status::IoError && !keyed::lastOpenDamage().empty())
            cause = "The file is damaged: " + keyed::lastOpenDamage() + ".";
        else
            cause = keyedStatusCause(status, host);
        if (!prg || !prg->WinPrg) warn(req.errLabel, core::norvex_file_open_err, fnOnly + "." + extension, status, cause);
        return kOpenFailed;
    }
    std::array<std::uint8_t, 400> stat{};
    status = file->stat(stat);
    FStat = status;
    if (status == 0) {
        const TFileSpecBuff spec = decodeStat(stat);
        // The record length stored in the file replaces a size up to 4000, while a larger one is
        // kept as given. If the stat failed, the size from the request or the dictionary stands.
        if (recSize <= 4000) recSize = spec.RecordLen;
        FFileInfo[0].FFileStatBuff = spec;  // scratch: copied into the new control record
    }
    return finishOpen(prg, &req, handle, std::move(file), 'B', host, fnOnly, lock, recSize, internal, 0, dictFile,
                      givenBuff);
}

bool TBtrv::FilelocRecordOpen() const { return cb_ && cb_->FilelocHandle.FileOpen; }

// Last step for all kinds of file: takes the back end over, gets a handle and prepares buffers and
// fields. On the early returns the back end is destroyed along with its owner, so callers have
// nothing to close.
std::int32_t TBtrv::finishOpen(core::TPrgData* prg, const OpenRequest* req, std::int32_t& handle,
                               std::unique_ptr<FileBackEnd> backEnd, char recType, const std::string& fullName,
                               const std::string& fnOnly, char lock, std::int32_t recSize, bool internal,
                               std::uint8_t internalKind, bool dictFile, core::Addr givenBuff) {
    (void)dictFile;
    const std::int32_t errLabel = req ? req->errLabel : 0;
    if (recSize <= 0) {
        warn(errLabel, core::no_rec_size, fnOnly, 0);
        return kOpenFailed;
    }
    const std::int32_t h = CreateHandle(prg, internalKind, recType, req ? req->updateTyp : 0, req ? req->updateLoc : 0,
                                        0, std::move(backEnd), givenBuff, fullName, fnOnly, lock, recSize);
    if (h == 0) {
        warn(errLabel, core::too_many_files, fnOnly, 0);
        return kOpenNoHandle;
    }
    TFileControl& f = FFileInfo[static_cast<std::size_t>(h)];
    const keyed::ClientId id = clientFor(prg);
    std::copy(id.begin(), id.end(), f.FClientID.begin());
    f.FInternal = internal;
    // Of the internal opens, names starting with FILE stay writable. ERRMSG, USERS and other files
    // opened with 'X' are read-only.
    f.FReadOnly = internal && fnOnly.compare(0, 4, "FILE") != 0;
    handle = h;
    if (recType == 'C') {
        if (XbaseBackEnd* x = f.xbaseFile(); x && x->table()) {
            // A save before any clear or find appends a blank record, not whatever the
            // buffer held.
            d4appendStart(x->table(), 1);
            d4blank(x->table());
            // The blank record is marked unchanged so that it is not written by itself. The copy
            // in the extra buffer is taken after that, so it starts from the same blank record.
            d4changed(x->table(), 0);
            UpdateExtraBuff(h);
        }
        // An old-style program lists its file buffers by name, and the matching entry is given the
        // handle. The first blank name ends the list.
        if (prg && !prg->WinPrg && !f.FCBBuffName.empty()) {
            for (auto& e : prg->FileBufferList) {
                if (e.Name[0] == '\0') break;
                // The length is given because the name fills a fixed field and need not end in a
                // null character.
                if (rtrim(std::string(e.Name, sizeof e.Name)) == rtrim(f.FCBBuffName)) {
                    e.FileHndl = h;
                    break;
                }
            }
        }
        // Old-style programs get a table's fields without asking, Windows-style ones only on
        // request. For the other file types a request is needed in both cases.
        if (prg && ((req && req->addAllFlds) || !prg->WinPrg)) CallAddAllFlds(*prg, h, true);
        if (prg) bindTableFields(*prg, h, false);
        return kOpenOk;
    }
    if (req && req->addAllFlds && prg) CallAddAllFlds(*prg, h, false);
    return kOpenOk;
}

// Fills the first free control record and returns its number, or 0 when none is left. The back end
// belongs to that record from here on.
std::int32_t TBtrv::CreateHandle(core::TPrgData* prg, std::uint8_t internal, char recType, char updTyp,
                                 std::int32_t updLoc, std::int32_t recStart, std::unique_ptr<FileBackEnd> backEnd,
                                 core::Addr buffLoc, const std::string& fullName, const std::string& fnOnly, char lock,
                                 std::int32_t recSize) {
    // The search starts at 1 because slot 0 is the scratch record and 0 means "no handle" to
    // callers.
    std::int32_t h = 1;
    while (h <= kMaxFiles && control(h)) ++h;
    if (h > kMaxFiles) {
        platform::MessageBoxRequest box;
        box.caption = "TBtrv.CreateHandle unit 4";
        box.text = "More than 999 files are open this session.  Unable to open the requested file. ";
        box.topmost = true;
        platform::host().showMessage(box);
        return 0;
    }
    TFileControl& f = FFileInfo[static_cast<std::size_t>(h)];
    // The slot is reset as a whole, so nothing of a file that used it earlier remains.
    f = TFileControl{};
    f.FFileOpen = true;
    f.FFileNameOnly = padRight(fnOnly, 32);
    f.FType = recType;
    f.FRsze = static_cast<std::uint16_t>(recSize);
    f.FRszeRemain = f.FRsze;
    f.FRecStart = recStart;
    f.FLastRecSize = 0;
    f.FLockType = lock;
    f.FActiveKeyNum = 255;
    f.FLocalOpen = prg ? prg->FPrgCounter : 0;
    f.FInternalKind = internal;
    // The statistics were left in slot 0 by the open just before. Another open in between would
    // put the wrong ones here.
    if (recType == 'B') f.FFileStatBuff = FFileInfo[0].FFileStatBuff;
    f.FFileName = fullName;
    f.FFileNameSize = static_cast<std::int32_t>(fullName.size());
    f.FHandleNum = recType == 'C' ? -1 : 0;
    // The descriptor has to be read before the back end is moved into the record on the next line,
    // which empties the local pointer.
    if (SequentialBackEnd* s = dynamic_cast<SequentialBackEnd*>(backEnd.get())) f.FHandleNum = s->fd();
    f.backEnd = std::move(backEnd);
    f.FCBBuffName = currentBuffName_;

    if (internal != 0) {
        // The system's own opens have no record buffer.
    } else if (buffLoc != 0) {
        f.FBuffPtr = buffLoc;
    } else if (recType == 'C') {
        // The table's record is the library's.
    } else {
        // Without a buffer from the program one is allocated, and the two flags mark it as
        // belonging to this record. If that fails, the flags stay false and the handle is still
        // returned with no buffer.
        f.FBuffPtr = core::addressSpace().allocate(static_cast<std::size_t>(f.FRsze));
        f.FBuffAlloc = f.FBuffPtr != 0;
        f.FBuffRemove = f.FBuffAlloc;
        if (f.FBuffAlloc && prg) SetFileBuff(*prg, h, f.FBuffPtr);
    }
    if (recType == 'C') {
        if (XbaseBackEnd* x = f.xbaseFile(); x && x->table())
            f.FExtraBuffPtr.assign(static_cast<std::size_t>(d4recWidthLow(x->table())), 0);
    } else {
        f.FExtraBuffPtr.assign(static_cast<std::size_t>(f.FRsze), 0);
    }
    // UpdateExtraBuff can run only now, as the buffers above must exist first.
    if (updTyp == 'X') {
        f.FFileUpdtUDFTyp = 'X';
        f.FFileUpdtUDFLoc = updLoc;
        UpdateExtraBuff(h);
    }
    GloLastFileHndl = h;
    return h;
}

// Tries a locked file again until it opens, fails for another reason, or is given up. True means
// that status holds the final answer; false means that a trap took over, the user declined or the
// program is quitting.
bool TBtrv::retryLockedOpen(core::TPrgData* prg, KeyedBackEnd& file, const std::string& hostPath,
                            const std::string& owner, std::int8_t mode, const std::string& fnOnly,
                            std::int16_t& status) {
    if (prg && hooks_.runTrap && hooks_.runTrap(*prg, kTrapRLCK)) return false;
    const int retries = std::max(settings_.NumRetries, 0);
    // The pause is held between 0 and 4 seconds, as it blocks the window thread.
    const auto pause = std::chrono::seconds(std::clamp(settings_.TimeBtwnRetry, 0, 4));
    int counter = retries;
    bool declined = false;
    while (!(prg && prg->QuitPrg)) {
        // With 3 retries the user is asked after three failed opens, and "go on" allows three
        // more. With 0 the question comes before the first retry, and each "go on" buys one
        // attempt.
        if (counter == 0) {
            if (!DisplayLockInfo(prg, fnOnly)) {
                declined = true;
                break;
            }
            counter = retries;
            if (counter == 0) counter = 1;  // "go on" must try at least once more
            continue;
        }
        // Windows-style programs retry at once; old-style ones pause on the window thread.
        if (!prg || !prg->WinPrg) platform::host().sleepFor(pause);
        --counter;
        status = file.open(hostPath, owner, mode);
        // Both lock statuses keep the loop going. Other statuses, success among them, end it and
        // go back to the caller.
        if (status == keyed::status::RecordLocked || status == keyed::status::FileLocked) continue;
        return true;
    }
    if (declined && prg) {
        // Declining ends the program unless its own exit trap deals with it.
        if (!(hooks_.runTrap && hooks_.runTrap(*prg, kTrapLEXIT))) prg->QuitPrg = true;
    }
    return false;
}

// Opens one of the system's own files, numbered 1 to 3 as in the list of names, from the
// dictionary directory. No program is involved, so there are no lock retries, and CreateHandle
// allocates no record buffer for them.
std::int32_t TBtrv::OpenInternal(std::uint8_t internal, std::int32_t& handle) {
    handle = 0;
    const char* names[] = {"", "FILELOC", "ERRMSG", "USERS"};
    if (internal < 1 || internal > 3) return kOpenFailed;
    const std::string name = names[internal];
    const std::string full = rtrim(DataDictPath) + name + ".B";
    auto hostPath = resolveDataPath(full);
    auto file = std::make_unique<KeyedBackEnd>(clientFor(nullptr));
    const std::int16_t status = hostPath ? file->open(hostPath->string(), "", keyed::open_mode::Normal)
                                         : keyed::status::FileNotFound;
    FStat = status;
    // A missing FILELOC or ERRMSG is announced, while a missing USERS file shows only in the
    // result and FStat.
    if (status != 0) {
        if (internal == 1)
            core::DoWarnErrDirect(
                "Cannot find the FILELOC.DBF file.  Please check for the proper files in your current subdirectory.");
        else if (internal == 2)
            core::DoWarnErrDirect(
                "Cannot find ERRMSG.DBF file.  Please check for the proper files in your current subdirectory.");
        return kOpenFailed;
    }
    std::array<std::uint8_t, 400> stat{};
    std::int32_t recSize = 0;
    // If the stat fails, the size stays 0 and finishOpen turns the file away.
    if (file->stat(stat) == 0) recSize = decodeStat(stat).RecordLen;
    FFileInfo[0].FFileStatBuff = decodeStat(stat);
    // Cleared so that this file does not inherit the definition name of the last program open.
    currentBuffName_.clear();
    return finishOpen(nullptr, nullptr, handle, std::move(file), 'B', hostPath->string(), name, 'N', recSize, true,
                      internal, false, 0);
}

}  // namespace qv::data
