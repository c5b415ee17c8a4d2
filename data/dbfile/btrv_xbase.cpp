/*
 * Gives xBase tables, handled through CodeBase, the find, key and utility calls that programs use
 * on database files. A find selects the tag, builds the key text in FKeyBufferCB, positions the
 * table, steps on until the conditions hold, and locks the record last. Key texts come either from
 * given values, laid out by the FILEKEY dictionary row, or from the current record through the
 * tag's own expression. Results are left in FStat and in the file's FActive, FRnum, FBof and FEof,
 * which the next find and save rely on.
 */
#include "data/dbfile/btrv.h"

#include "core/errors/error_report.h"
#include "core/services/screen_services.h"
#include "core/traps/trap_operations.h"
#include "data/dbfile/btrv_support.h"
#include "data/dbfile/file_program_state.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/server_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace qv::data {

using namespace xbase;
using detail::currentPrg;

namespace {

// Returned when the handle has no table, and also when a key number has no tag.
constexpr std::int32_t kNoTable = -99;
constexpr std::int32_t kNotFound = 4;

std::uint32_t columnOf(std::uint32_t, std::int32_t fieldNum) { return static_cast<std::uint32_t>(fieldNum); }

// Yields null for a closed handle as well as for a file of another kind, so callers test one
// pointer for both.
DATA4* tableOf(TFileControl* f) {
    XbaseBackEnd* x = f ? f->xbaseFile() : nullptr;
    return x ? x->table() : nullptr;
}

// Makes the FILEKEY row of a buffer name current.
bool findFilekeyRow(TCBMgr& cb, const std::string& buffName) {
    if (!cb.FilekeyHandle.FileOpen) return false;
    cb.SetFilekeyBuffName(padRight(buffName, 8));
    const int rc = cb.FindCBRecRT(cb.FilekeyHandle, 'M', 0);
    return rc == 0 && rtrim(cb.GetFilekeyBuffName()) == rtrim(buffName);
}

void warnNoFilekey(const std::string& buffName) {
    core::DoWarnErrDirect("The FILEKEY record for FD name: " + buffName + " was not found.  " +
                          "The index fields will not be moved into the buffer.");
}

}  // namespace

void TBtrv::bindTableFields(core::TPrgData& prg, std::int32_t handle, bool force) {
    TFileControl* f = control(handle);
    if (!f || !tableOf(f)) return;
    prg.CBUpdateFields(padRight(f->FCBBuffName, 8), static_cast<std::uint32_t>(handle), force, handle, columnOf);
}

void TBtrv::ResetCBFields(std::int32_t handle) {
    core::TPrgData* prg = currentPrg();
    if (prg && control(handle) && control(handle)->FType == 'C') bindTableFields(*prg, handle, true);
}

// Key numbers follow the order of the table's tags: key 3 is reached by three d4tagNext steps, the
// first of them from null. Null comes back for numbers outside 1 to 24 and for those beyond the
// last tag.
TAG4* TBtrv::tagOf(std::int32_t handle, std::int32_t keyNum) {
    DATA4* t = tableOf(control(handle));
    if (!t || keyNum < 1 || keyNum > 24) return nullptr;
    TAG4* tag = nullptr;
    for (std::int32_t i = 0; i < keyNum; ++i) {
        tag = d4tagNext(t, tag);
        if (!tag) return nullptr;
    }
    return tag;
}

// Both 0 and 255 select no tag, which puts the table in record number order.
std::int32_t TBtrv::SetIndex(std::int32_t handle, std::int32_t indexNum) {
    DATA4* t = tableOf(control(handle));
    if (!t) return kNoTable;
    TAG4* tag = indexNum == 0 || indexNum == 255 ? nullptr : tagOf(handle, indexNum);
    if (indexNum != 0 && indexNum != 255 && !tag) return kNoTable;
    return d4tagSelectP(t, tag) == 0 ? 0 : kNoTable;
}

// Presets the key text as it is given, with no formatting. The find types Y and Z use it when they
// get no value of their own.
void TBtrv::SetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, std::string_view keyVal) {
    if (TFileControl* f = control(handle)) f->FKeyBufferCB = std::string(keyVal);
    (void)keyNumber;
}

// Builds the key text from a list of values. The text must match the tag's key character for
// character, so each value is laid out by the type and size of its field. A list shorter than the
// key gives only the key's leading part.
void TBtrv::SetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, core::TSpecLinePtr val) {
    TFileControl* f = control(handle);
    core::TPrgData* prg = currentPrg();
    if (!f || !prg) return;
    f->FKeyBufferCB.clear();
    const std::string buffName = rtrim(f->FCBBuffName);
    if (!findFilekeyRow(*cb_, buffName)) {
        warnNoFilekey(buffName);
        return;
    }
    int seg = 1;
    // The FILEKEY row has 24 segment slots, each with the number of the key it belongs to; a 0
    // ends them. The first slot with this key's number is where its field names begin.
    for (int s = 1; s <= 24; ++s) {
        const std::int32_t k = cb_->GetFilekeyKeyNum(s);
        if (k == 0) break;
        if (k == keyNumber) {
            seg = s;
            break;
        }
    }
    std::string text;
    for (const core::TSpecLinePtr& item : detail::listItems(*prg, val)) {
        if (seg > 24) break;
        const std::string fieldName = rtrim(cb_->GetFilekeyStr(seg, 5));
        ++seg;
        const std::int32_t loc = prg->FindFldByName(fieldName);
        // A field the program does not know adds nothing to the text, though its value and its
        // slot are used up.
        if (loc < 0) continue;
        const core::TFldSpec spec = prg->GetFldSpec(loc);
        const int size = spec.Dsize;
        switch (spec.Typ) {
            case 'A': text += padRight(prg->GetString(item.Typ, item.Loc), static_cast<std::size_t>(size)); break;
            // Numbers are right-aligned to the field width, as xBase stores them. For type N, a
            // size of 6 with 2 decimals turns 12.5 into one blank and 12.50.
            case 'B': case 'I': case 'R': text += fmt::format("{:>{}}", prg->GetInt(item.Typ, item.Loc), size); break;
            // Adding 2415019 turns the program's day number into the Julian day number CodeBase
            // works with, so day 1 becomes 2415020.
            case 'D': text += date4assign(prg->GetDate(item.Typ, item.Loc) + 2415019L); break;
            case 'L': text += prg->GetBool(item.Typ, item.Loc) ? "T" : "F"; break;
            case 'N':
                text += fmt::format("{:>{}.{}f}", static_cast<double>(prg->GetNum(item.Typ, item.Loc)), size,
                                    static_cast<int>(spec.Dec));
                break;
            case 'T': text += fmt::format("{:>6}", prg->GetTime(item.Typ, item.Loc)); break;
            default: text += prg->GetString(item.Typ, item.Loc); break;
        }
    }
    f->FKeyBufferCB = text;
}

// Takes the key from the current record by evaluating the tag's expression on it. If the
// expression cannot be parsed, FKeyBufferCB keeps its former text.
void TBtrv::MoveKeySegsCB(std::int32_t handle, TAG4* tag) {
    TFileControl* f = control(handle);
    DATA4* t = tableOf(f);
    if (!t || !tag) return;
    EXPR4* e = expr4parse(t, t4exprCB(tag));
    if (!e) return;
    std::string s = expr4str(e);
    const int len = expr4lenCB(e);
    // The string may be longer than the key the expression yields, and the surplus would spoil the
    // seek.
    if (len >= 0 && static_cast<std::size_t>(len) < s.size()) s.resize(static_cast<std::size_t>(len));
    f->FKeyBufferCB = s;
    expr4free(e);
}

// Locks the record a find has reached and returns 0 once it is held, or at once when no lock is
// called for. A busy record is retried in rounds; after each round a trap, the user or the
// program's state decides whether another one starts.
std::int32_t TBtrv::cbLockFind(core::TPrgData* prg, std::int32_t handle, TFileControl& f, bool keyOnly) {
    DATA4* t = tableOf(&f);
    f.FAnyLocked = false;
    if (!settings_.MultiUser || std::string_view("DFNO").find(f.FLockType) != std::string_view::npos) return 0;
    const long rec = d4recNoLow(t);
    int counter = std::max(settings_.NumRetries, 1);
    bool retried = false;
    while (!(prg && prg->QuitPrg)) {
        if (d4lock(t, rec) == 0) {
            f.FAnyLocked = true;
            // While this program waited, the other user may have changed the record, so it is read
            // again under the lock. If that fails the buffer is cleared, as its contents can no
            // longer be relied on.
            if (retried && d4go(t, rec) != 0) {
                const int code = code4errorCode(CBase_, 0);
                ClearBuffer(handle, false, true);
                return code != 0 ? code : e4read;
            }
            return 0;
        }
        retried = true;
        // With NumRetries 3 and TimeBtwnRetry 2 a round makes three attempts with two pauses of 2
        // seconds between them.
        if (--counter > 0) {
            platform::host().sleepFor(std::chrono::seconds(std::max(settings_.TimeBtwnRetry, 0)));
            continue;
        }
        const std::int32_t status = code4lockItem(CBase_) == -1 ? keyed::status::FileLocked : keyed::status::RecordLocked;
        if (prg && !prg->WinPrg && core::ChkTrap(*prg, kTrapRLCK)) {
            runTrap(*prg, kTrapRLCK);
            return status;
        }
        // A key-only find must not stop for the user, so it reports the lock before any dialog
        // comes up.
        if (keyOnly) return status;
        counter = std::max(settings_.NumRetries, 1);
        if (prg && prg->WinPrg && core::ChkTrap(*prg, kTrapRLCK)) {
            const core::TTrap trap = core::GetTrap(*prg, kTrapRLCK);
            if (trap.Status == core::TTrapStatus::tsRetFalse) return status;
            if (trap.Status == core::TTrapStatus::tsGosub) {
                // The trap's routine runs program lines of its own, which overwrite the current
                // spec line; it is put back before the find goes on. A false result from the
                // routine gives up, a true one starts a new round.
                const core::TSaveSpecLine saved = prg->SaveSpecLine();
                core::screenServices().RunWinPrgLoc(trap.LblLoc);
                prg->RestoreSpecLine(saved);
                if (!core::screenServices().CheckBoolRetValue()) return status;
            }
            continue;
        }
        // A true answer means to go on waiting. Otherwise the program is led to its exit: by the
        // LEXIT trap if it has one, by quitting the window, or by QuitPrg.
        if (DisplayLockInfo(prg, f.FFileNameOnly)) continue;
        if (prg) {
            if (!prg->WinPrg && core::ChkTrap(*prg, kTrapLEXIT)) runTrap(*prg, kTrapLEXIT);
            else if (prg->WinPrg) core::screenServices().r_win_quit();
            else prg->QuitPrg = true;
        }
        return status;
    }
    return keyed::status::RecordLocked;
}

std::int32_t TBtrv::FindCBRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum,
                              bool noClear, bool noLock, bool keyOnly, core::TSpecLinePtr val,
                              core::TSpecLinePtr doWhile, core::TSpecLinePtr doFor, std::int32_t keyNum) {
    const std::int32_t status =
        findCBRecord(handle, findType, recNum, noClear, noLock, keyOnly, val, doWhile, doFor, keyNum);
    // As on a keyed file, a failed find goes on at its error label: a program walking a table
    // with N ... ERR must leave its loop at the end.
    if (status != 0 && findErrLine > 0 && !keyOnly)
        if (core::TPrgData* prg = currentPrg()) prg->jumpToLabel(findErrLine);
    return status;
}

// Carries out one find and returns its status, 0 for success. The order matters: tag, key text,
// positioning, conditions, lock, and only then the file's state.
std::int32_t TBtrv::findCBRecord(std::int32_t handle, char findType, std::int32_t recNum, bool noClear, bool noLock,
                                 bool keyOnly, core::TSpecLinePtr val, core::TSpecLinePtr doWhile,
                                 core::TSpecLinePtr doFor, std::int32_t keyNum) {
    core::TPrgData* prg = currentPrg();
    TFileControl* fp = control(handle);
    DATA4* t = tableOf(fp);
    if (!t) return FStat = kNoTable;
    TFileControl& f = *fp;
    // A key number of 0 keeps the active key, and 255 goes over to record number order.
    // FActiveKeyNum changes only after the tag has been selected, so the two stay in step.
    if (keyNum != 0 && keyNum != f.FActiveKeyNum) {
        TAG4* tag = keyNum == 255 ? nullptr : tagOf(handle, keyNum);
        if ((keyNum != 255 && !tag) || d4tagSelectP(t, tag) != 0) {
            f.FError = kNoTable;
            return FStat = kNoTable;
        }
        f.FActiveKeyNum = keyNum;
    }
    if (!keyOnly && prg) {
        prg->FDfltHndl = handle;
        if (keyNum != 0) prg->FDfltKey = keyNum;
    }
    // Without a value these types seek by the fields now in the buffer. This has to happen before
    // the table moves, since the key is worked out from that record.
    if (findType == 'G' || findType == 'M' || findType == 'R') {
        if (val.Typ != 0) SetKeyValueCB(handle, f.FActiveKeyNum, val);
        else MoveKeySegsCB(handle, d4tagSelected(t));
    }
    // Y and Z take a given value, else the key as it was preset.
    if ((findType == 'Y' || findType == 'Z') && val.Typ != 0) SetKeyValueCB(handle, f.FActiveKeyNum, val);
    // Positioning and seeking move the library's record: pending edits were dealt with above.
    d4changed(t, 0);
    int code = 0;
    bool notFound = false;
    switch (findType) {
        // The percentage comes in as a whole number and CodeBase takes a fraction: 50 becomes 0.5.
        case '%': code = d4positionSet(t, recNum / 100.0); break;
        case 'D': code = recNum == 0 ? r4eof : d4go(t, recNum); break;
        case 'F': code = d4top(t); break;
        case 'L': code = d4bottom(t); break;
        case 'G': case 'Z':
            code = d4seek(t, f.FKeyBufferCB);
            // G and Z accept the next higher key when there is no exact one. For M, R and Y the
            // same r4after counts as not found.
            if (code == r4after) code = 0;
            break;
        case 'M': case 'R': case 'Y':
            if (!noClear) {
                code = d4seek(t, f.FKeyBufferCB);
            } else {
                // A miss must leave the current record as it is: seek on a second handle.
                DATA4* clone = d4openClone(t);
                if (!clone) {
                    core::DoWarnErrDirect(
                        "The DupCheck option was not specifiec in the OPENV command for the file specified in this "
                        "IFDUPCB function.");
                    return FStat = kNoTable;
                }
                if (d4tagSelectP(clone, d4tagSelected(t)) != 0) {
                    d4close(clone);
                    return FStat = kNoTable;
                }
                code = d4seek(clone, f.FKeyBufferCB);
                // Only a hit moves the real table, by record number. After a miss it still stands
                // on its old record with the field values in place.
                if (code == 0) code = d4go(t, d4recNoLow(clone));
                d4close(clone);
            }
            if (code == r4after) notFound = true;
            break;
        // A walk that ran off one end stays there: only the opposite letter comes back in, at
        // the record next to that end. Without a current record the walk starts at the first
        // (N) or last (P) one.
        case 'N':
            if (f.FBof && !f.FActive) code = d4top(t);
            else if (d4eof(t)) code = r4eof;
            else if (!f.FActive || d4recNoLow(t) == 0) code = d4top(t);
            else code = d4skip(t, 1);
            break;
        case 'P':
            if (f.FEof && !f.FActive) code = d4bottom(t);
            else if (d4bof(t)) code = r4bof;
            else if (!f.FActive || d4recNoLow(t) == 0) code = d4bottom(t);
            else code = d4skip(t, -1);
            break;
        default: code = keyed::status::InvalidOperation; break;
    }
    // All failed finds from here on pass through this. The end flags are read first because
    // ClearBuffer moves the table to a new record. A miss by M or R empties the buffer unless
    // noClear is set, whereas one by Y leaves it unless the table is at its end.
    auto failure = [&](int c) {
        FStat = c;
        f.FBof = d4bof(t) != 0;
        f.FEof = d4eof(t) != 0;
        f.FActive = false;
        f.FRnum = 0;
        f.FModified = false;
        if (f.FAnyLocked) UnlockRecord(handle);
        if (f.FEof || ((findType == 'M' || findType == 'R') && !noClear)) ClearBuffer(handle, false, true);
        f.FError = c;
        return c;
    };
    if (notFound) return failure(kNotFound);
    if (code != 0) return failure(code == r4eof || code == r4bof ? keyed::status::EndOfFile : code);
    FStat = d4eof(t) ? keyed::status::EndOfFile : 0;
    f.FModified = false;
    if (FStat == 0 && (doWhile.Typ != 0 || doFor.Typ != 0)) {
        // The search for a fitting record goes on in the direction of the find: backwards for P
        // and L, forwards for the others.
        const long step = findType == 'P' || findType == 'L' ? -1 : 1;
        const std::int32_t tempStart = prg ? prg->TempDataUsed : 0;
        for (;;) {
            // Evaluating the conditions uses up temporary data. Going back to the same mark on
            // each pass keeps a long scan from filling that area.
            if (prg) prg->TempDataUsed = tempStart;
            bool whileFailed = false;
            if (conditionsHold(prg, doWhile, doFor, whileFailed)) break;
            // A failed while condition ends the scan, but a failed for condition only skips the
            // record. Running off either end of the table counts as nothing found.
            if (whileFailed || d4skip(t, step) != 0 || d4eof(t) || d4bof(t)) {
                FStat = keyed::status::EndOfFile;
                break;
            }
        }
    }
    // The lock comes after the conditions, so records that were passed over are never locked.
    if (FStat == 0 && !noLock) FStat = cbLockFind(prg, handle, f, keyOnly);
    else if (noLock) f.FAnyLocked = false;
    const bool empty = d4recCountDo(t) <= 0;
    if (FStat != 0) {
        const std::int32_t status = failure(FStat);
        // The failure handler has set the flags from the table's position; for F and L they are
        // set again to name the end asked for. Both are true only when the table is empty.
        if (findType == 'F') f.FBof = true, f.FEof = empty;
        if (findType == 'L') f.FEof = true, f.FBof = empty;
        return status;
    }
    f.FError = 0;
    if (findType == 'F') {
        f.FBof = true;
        f.FEof = empty;
    } else if (findType == 'L') {
        f.FEof = true;
        f.FBof = empty;
    } else {
        f.FBof = d4bof(t) != 0;
        f.FEof = d4eof(t) != 0;
    }
    f.FActive = true;
    f.FRnum = static_cast<std::int32_t>(d4recNoLow(t));
    d4changed(t, 0);
    f.FModified = false;
    UpdateExtraBuff(handle);
    afterFind(prg, handle);
    return 0;
}

// --- utilities ---------------------------------------------------------------------------------

bool TBtrv::ChkDupCB(std::int32_t handle, std::string_view keyName, bool chkForLock) {
    TFileControl* f = control(handle);
    DATA4* t = tableOf(f);
    if (!t) {
        core::DoWarnErrDirect("The File Handle you have specified in the IFDUPCB function does not exist.");
        return false;
    }
    DATA4* clone = d4openClone(t);
    if (!clone) {
        core::DoWarnErrDirect(
            "The DupCheck option was not specifiec in the OPENV command for the file specified in this IFDUPCB "
            "function.");
        return false;
    }
    // Closes the second handle on each of the returns below.
    struct Closer {
        DATA4* d;
        ~Closer() { d4close(d); }
    } closer{clone};
    const std::string buffName = rtrim(f->FCBBuffName);
    if (!findFilekeyRow(*cb_, buffName)) {
        warnNoFilekey(buffName);
        return false;
    }
    std::int32_t keyNum = 0;
    // Looks the key name up in the row's slots, where the first empty name ends the list, and
    // takes the key number from the same slot.
    for (int s = 1; s <= 24 && keyNum == 0; ++s) {
        const std::string name = rtrim(cb_->GetFilekeyStr(s, 3));
        if (name.empty()) break;
        if (name == rtrim(keyName)) keyNum = cb_->GetFilekeyKeyNum(s);
    }
    TAG4* tag = keyNum > 0 ? tagOf(handle, keyNum) : nullptr;
    if (!tag) {
        core::DoWarnErrDirect("The key name: " + std::string(keyName) + " does not match one of the keys available " +
                              "for this file.");
        return false;
    }
    MoveKeySegsCB(handle, tag);
    if (d4tagSelectP(clone, tag) != 0) {
        core::DoWarnErrDirect("The key: " + std::string(keyName) + " could not be setup properly in the dup file.");
        return false;
    }
    if (d4seek(clone, f->FKeyBufferCB) != 0) return false;
    if (chkForLock) {
        const long rec = d4recNoLow(clone);
        // A refused lock means that someone holds the record. A lock that is granted was only a
        // test and is given back at once.
        if (d4lock(clone, rec) != 0) return true;
        d4unlock(clone);
        return false;
    }
    // A record that finds itself is no duplicate: with record 17 current, a hit on 17 gives false
    // and a hit on 9 gives true.
    return d4recNoLow(clone) != d4recNoLow(t);
}

// Copies field by field into the target's buffer; saving it is left to the caller. Both tables
// need the same number of columns with the same types in the same order. Types are compared along
// the way, so a mismatch in column 3 leaves columns 1 and 2 already copied.
bool TBtrv::CBXferRecord(std::int32_t toHandle, std::int32_t fromHandle) {
    DATA4* to = tableOf(control(toHandle));
    DATA4* from = tableOf(control(fromHandle));
    if (!to || !from || d4numFields(to) != d4numFields(from)) return false;
    for (int j = 1; j <= d4numFields(to); ++j) {
        FIELD4* a = d4fieldJ(to, j);
        FIELD4* b = d4fieldJ(from, j);
        if (f4type(a) != f4type(b)) return false;
        // A memo column holds only a reference into its own table's memo file, so the text is
        // copied and not the column.
        if (f4type(a) == 'M') f4memoAssign(a, f4memoStr(b));
        else f4assignField(a, b);
    }
    return true;
}

// Removes the records marked as deleted for good, which renumbers those after them. The memo file
// is compressed only if the pack worked. Tables on the server are refused.
bool TBtrv::CBPack(std::int32_t handle) {
    if (handle == 0) {
        core::DoWarnErrDirect("You must specify a file handle for this function");
        return false;
    }
    DATA4* t = tableOf(control(handle));
    if (!t) {
        core::DoWarnErrDirect("You cannot use the PACK_DBF() function for non-CodeBase files.");
        return false;
    }
    if (d4onServer(t)) {
        core::DoWarnErrDirect("PACK_DBF() cannot pack " + d4fileNameOnly(t) + ": the table is on the database server.");
        return false;
    }
    return d4pack(t) == 0 && d4memoCompress(t) == 0;
}

// Rebuilds the index files of a local table and returns true only if CodeBase reports no error.
bool TBtrv::CBReindex(std::int32_t handle) {
    if (!CheckHandle(handle)) return false;
    DATA4* t = tableOf(control(handle));
    if (!t) {
        core::DoWarnErrDirect("You cannot use the REINDEX_DBF() function for non-CodeBase files.");
        return false;
    }
    if (d4onServer(t)) {
        core::DoWarnErrDirect("REINDEX_DBF() cannot rebuild the index of " + d4fileNameOnly(t) +
                              ": the table is on the database server, which keeps its indexes itself.");
        return false;
    }
    return d4reindex(t) == 0;
}

bool TBtrv::CBRecDeleted(std::int32_t handle) {
    DATA4* t = tableOf(control(handle));
    return t && d4deleted(t) == 0;
}

bool TBtrv::CBFileChanged(std::int32_t handle) {
    DATA4* t = tableOf(control(handle));
    // A negative argument makes d4changed return the flag without altering it.
    return t && d4changed(t, -1) > 0;
}

// Gives null when the handle is not open or is not an xBase file, so callers have to test the
// result.
DATA4* TBtrv::GetCBFileHandle(std::int32_t handle) { return tableOf(control(handle)); }

}  // namespace qv::data
