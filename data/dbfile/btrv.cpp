/*
 * Sets up the CodeBase session and dictionary access behind the database-file object, and answers
 * questions about open files by handle. The accessors reach a file through control(), which yields
 * it only while it is open; CheckHandle adds the run-time error for a bad handle, after which they
 * return a neutral value. FindFileHandle turns program operands into handles and records the
 * result as the program's last file and, on request, its default. Destruction closes files and
 * tables first and ends the CodeBase session last.
 */
#include "data/dbfile/btrv.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/file_program_state.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace qv::data {

using namespace xbase;

TBtrv* Btrv = nullptr;
std::int32_t GloLastFileHndl = 0;

// A failed CodeBase start still yields a constructed object, with CBase_ null and FileMgrActive_
// false, so callers have to test that flag. A passed dictionary manager is only borrowed; without
// one the object makes and owns its own.
TBtrv::TBtrv(TBtrvSettings settings, TCBMgr* cb) : settings_(std::move(settings)) {
    CBase_ = code4init();
    if (!CBase_) {
        platform::MessageBoxRequest box;
        box.caption = "Exception";
        box.text = "A DLL error has occured while trying to initialize CodeBase.  This program will exit.";
        box.icon = platform::MsgIcon::Information;
        box.topmost = true;
        platform::host().showMessage(box);
        FileMgrActive_ = false;
    } else {
        code4errOpen(CBase_, 0);
        code4safety(CBase_, 0);
        code4singleOpen(CBase_, 0);
        code4unlockAutoSetCB(CBase_, 2);
        code4lockDelay(CBase_, 0);
        code4lockAttempts(CBase_, 1);
        code4errDefaultUnique(CBase_, 20);
        code4optimize(CBase_, 0);
        code4readLock(CBase_, 0);
        if (settings_.CBTransProcActive) OpenTransactionLog();
        FileMgrActive_ = true;
    }
    if (cb) {
        cb_ = cb;
    } else {
        ownCB_ = std::make_unique<TCBMgr>(CBase_);
        cb_ = ownCB_.get();
    }
    FNoRelateSearch = false;
}

bool TBtrv::OpenTransactionLog() {
    // Repeated calls are cheap: once the log is open they return here. A failed attempt leaves the
    // flag unset, so a later call tries again.
    if (transLogOpen_) return true;
    if (!CBase_) return false;
    // The log lives with the data, where every process that shares the tables finds it.
    std::string log = rtrim(settings_.DfltPath) + "QELPRO7.LOG";
    auto path = resolveDataPath(log);
    // When the path cannot be resolved, the unresolved name is used as it stands.
    const std::string hostLog = path ? path->string() : log;
    if (code4logOpen(CBase_, hostLog, settings_.ComputerName) != 0) {
        // CodeBase calls refuse to work while a negative error code is pending, so the failed open
        // is cleared before a create is tried. The same reset after a failed create keeps later
        // table calls working.
        code4errorCode(CBase_, 0);
        if (code4logCreate(CBase_, hostLog, settings_.ComputerName) != 0) {
            core::DoWarnErrDirect(
                "Error while creating the log file.  The transaction processing will not work properly");
            code4errorCode(CBase_, 0);
            return false;
        }
    }
    code4log(CBase_, 0);
    transLogOpen_ = true;
    return true;
}

bool TBtrv::AnyTableOpen() {
    for (std::int32_t h = 1; h <= kMaxFiles; ++h)
        if (TFileControl* f = control(h); f && f->xbaseFile()) return true;
    return false;
}

// Order matters: the program files, the memo file and the owned dictionary tables must be closed
// while the CodeBase session they use still exists. A borrowed dictionary manager is left to its
// owner.
TBtrv::~TBtrv() {
    CloseAll();
    if (memo_) memo_->close();
    memo_.reset();
    if (ownCB_) {
        for (TCBInternal* h : {&ownCB_->FilelocHandle, &ownCB_->FiledictHandle, &ownCB_->FilekeyHandle,
                               &ownCB_->FileknumHandle, &ownCB_->FileDBFHandle, &ownCB_->FiledfldHandle,
                               &ownCB_->ErrmsgHandle, &ownCB_->FileMgrHandle})
            TCBMgr::CloseCBFileInt(*h);
        ownCB_.reset();
    }
    if (CBase_) {
        code4close(CBase_);
        code4initUndo(CBase_);
    }
}

keyed::ClientId TBtrv::clientFor(const core::TPrgData* prg) {
    keyed::ClientId id{};
    // A null program, or one whose id bytes are all zero, shares the base client id.
    if (prg && std::any_of(prg->LocalClientID.begin(), prg->LocalClientID.end(), [](auto b) { return b != 0; })) {
        std::copy(prg->LocalClientID.begin(), prg->LocalClientID.end(), id.begin());
    } else {
        std::copy(std::begin(core::BaseClientID), std::end(core::BaseClientID), id.begin());
    }
    return id;
}

// --- FILELOC -----------------------------------------------------------------------------

std::int32_t TBtrv::GetFileloc() { return data::GetFileloc(*cb_); }

std::int32_t TBtrv::GetFilelocVals(std::string_view fileName, std::string_view extension) {
    return data::GetFilelocVals(*cb_, fileName, extension);
}

std::int32_t TBtrv::GetFileLocValsHandle(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return -1;
    std::string ext;
    const std::string& name = f->FFileName;
    const std::size_t slash = name.find_last_of("/\\:");
    // The search starts after the last separator, so a dot in a directory name is not taken for an
    // extension. The first dot then counts: "data.v2/cust.a.dbf" gives "a.dbf". A name without a
    // dot keeps an empty extension.
    const std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot != std::string::npos) ext = name.substr(dot + 1);
    return GetFilelocVals(rtrim(f->FFileNameOnly), ext);
}

// --- handles -----------------------------------------------------------------------------

TFileControl* TBtrv::control(std::int32_t handle) {
    // The range test must come first, because the table indexes its array unchecked. Handle 0 is
    // the scratch element and is refused here.
    if (handle < 1 || handle > kMaxFiles) return nullptr;
    TFileControl* f = FFileInfo.find(static_cast<std::size_t>(handle));
    return f && f->FFileOpen ? f : nullptr;
}

bool TBtrv::CheckHandle(std::int32_t handle) {
    if (control(handle)) return true;
    core::DoRunErrDirect("The handle value passed for this command or function is incorrect.");
    return false;
}

std::int32_t TBtrv::OpenCount() const {
    return static_cast<std::int32_t>(FFileInfo.openCount());
}

void TBtrv::CloseAll() {
    for (std::int32_t h = 1; h <= kMaxFiles; ++h) {
        if (TFileControl* f = control(h)) f->FROpenHldr.clear();
        // Called for all 999 handles, including those control() reports as not open.
        closeOne(h, false);
    }
}

// Selects one yes/no state by number; an unknown number, like a bad handle, gives false. State 4
// tells whether the record differs from the snapshot in FExtraBuffPtr.
bool TBtrv::GetFileStatus(int which, std::int32_t handle) {
    if (!CheckHandle(handle)) return false;
    TFileControl& f = *control(handle);
    switch (which) {
        case 0: return f.FBof;
        case 1: return f.FEof;
        case 2: return f.FActive;
        case 3: return f.FAnyLocked;
        case 4: {
            // Compared exactly: a change of letter case is an edit too.
            if (f.FType == 'C') {
                XbaseBackEnd* x = f.xbaseFile();
                if (!x || !x->table()) return false;
                const char* rec = d4recordLow(x->table());
                const auto width = static_cast<std::size_t>(d4recWidthLow(x->table()));
                // A snapshot of another width counts as changed; testing the size first also keeps
                // memcmp inside the snapshot.
                return f.FExtraBuffPtr.size() != width || std::memcmp(rec, f.FExtraBuffPtr.data(), width) != 0;
            }
            if (!f.FBuffPtr) return false;
            // Here only the bytes common to snapshot and record are compared, so an empty snapshot
            // reads as unchanged, unlike the table case above.
            const auto n = std::min<std::size_t>(f.FExtraBuffPtr.size(), static_cast<std::size_t>(f.FRsze));
            return std::memcmp(core::addressSpace().at(f.FBuffPtr), f.FExtraBuffPtr.data(), n) != 0;
        }
        case 5: return f.FBuffAlloc;
        case 6: return f.FActive && !f.FAnyLocked;
        // States 6 and 7 differ in what they ask of the lock. With an active record and nothing
        // locked, lock type 'O' gives 6 true and 7 false, while another type gives true for both.
        // Once something is locked, 6 is false and 7 true.
        case 7: return f.FActive && !(f.FLockType == 'O' && !f.FAnyLocked);
        default: return false;
    }
}

char TBtrv::GetFileType(std::int32_t handle) { return CheckHandle(handle) ? control(handle)->FType : ' '; }

core::Addr TBtrv::GetFileBuffLoc(std::int32_t handle) { return CheckHandle(handle) ? control(handle)->FBuffPtr : 0; }

std::int32_t TBtrv::GetFileBuffSize(std::int32_t handle) {
    if (!CheckHandle(handle)) return 0;
    TFileControl& f = *control(handle);
    // An open xBase table reports its own record width; other files use the size kept in the
    // control.
    if (XbaseBackEnd* x = f.xbaseFile(); x && x->table()) return d4recWidthLow(x->table());
    return f.FRsze;
}

std::int32_t TBtrv::GetFileBuffNum(std::int32_t handle) { return CheckHandle(handle) ? control(handle)->FBuffNum : 0; }

std::string TBtrv::GetFileName(std::int32_t handle, char what) {
    if (!CheckHandle(handle)) return {};
    TFileControl& f = *control(handle);
    return what == 'N' ? f.FFileNameOnly : f.FFileName;
}

// Raises no run-time error: a handle that is not open, or a file without an open keyed back end,
// simply gives nullptr.
keyed::PositionBlock* TBtrv::GetPosBlock(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return nullptr;
    KeyedBackEnd* k = f->keyedFile();
    return k && k->isOpen() ? &k->positionBlock() : nullptr;
}

std::int32_t TBtrv::GetLastFileError(std::int32_t handle) { return CheckHandle(handle) ? control(handle)->FError : 0; }

void TBtrv::SetLastFileError(std::int32_t handle, std::int32_t value) {
    if (CheckHandle(handle)) control(handle)->FError = value;
}

void TBtrv::SetBOFValue(std::int32_t handle) {
    if (CheckHandle(handle)) control(handle)->FBof = false;
}

std::int32_t TBtrv::FindFileHandle(core::TPrgData& prg, char typ, std::int32_t loc, bool noError, bool updtDflt) {
    std::int32_t result = 0;
    if (typ == 0) {
        // Without an operand the primary file wins over the default one; if neither is set the
        // result stays 0.
        result = prg.FPrimaryHndl != 0 ? prg.FPrimaryHndl : prg.FDfltHndl;
    } else if (typ == 'B') {
        // Buffer entries count from 1, so location 3 reads element 2; a location outside the list
        // leaves the result 0.
        if (loc >= 1 && loc <= static_cast<std::int32_t>(prg.FileBufferList.size()))
            result = prg.FileBufferList[static_cast<std::size_t>(loc - 1)].FileHndl;
    } else if (typ == 'C') {
        std::string name = upper(rtrim(prg.GetString('C', loc)));
        if (name.size() > 32) name.resize(32);
        for (std::int32_t h = 1; h <= kMaxFiles && result == 0; ++h) {
            // Uses find() so that scanning does not create controls for unused handles. Only files
            // opened under this program's counter match, and the lowest such handle wins.
            const TFileControl* f = FFileInfo.find(static_cast<std::size_t>(h));
            if (f && f->FFileOpen && f->FLocalOpen == prg.FPrgCounter && rtrim(f->FFileNameOnly) == name) result = h;
        }
    } else {
        // The integer is taken as the handle without checking that it is open; CheckHandle catches
        // that on use.
        result = prg.GetInt(typ, loc);
    }
    // Stored before the zero test, so a failed look-up with updtDflt also resets the default to 0.
    // The last-file handle below is likewise overwritten, even when noError suppresses the
    // message.
    if (updtDflt) prg.FDfltHndl = result;
    if (result == 0 && !noError)
        core::DoRunErrDirect(
            "You have tried to access a file that has not been previously opened, or the file number value (FNUM) "
            "passed was 0.");
    filePrgState(prg).LastFileHndl = result;
    return result;
}

std::int32_t TBtrv::FindSLFileHandle(core::TPrgData& prg, std::int32_t slOffset, bool updtDflt) {
    // The operand's location follows its type byte.
    const char typ = static_cast<char>(prg.GetSLTyp(slOffset));
    // For slOffset 10 the type is read at 10 and the location at 11. Passing noError as false
    // means an operand that resolves to 0 is reported.
    return FindFileHandle(prg, typ, prg.GetSLLoc(slOffset + 1), false, updtDflt);
}

}  // namespace qv::data
