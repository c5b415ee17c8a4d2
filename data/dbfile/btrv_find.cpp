/*
 * Finds records in keyed and sequential files and builds the key values for those searches.
 * FindRec is the entry: it lets pending changes be saved, hands type 'C' files to FindCBRec, picks
 * a key, fills the key buffer and reads through keyedRead or sequentialRead. A locked record goes
 * through lockRetries, while and for conditions step on until a record fits, and the result ends
 * in findFailure or afterFind. FStat carries the status through these steps, so several of them
 * save it around calls that may change it. The position and count methods at the end choose their
 * answer by the file's back end.
 */
#include "data/dbfile/btrv.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/operand_services.h"
#include "core/services/screen_services.h"
#include "core/traps/trap_operations.h"
#include "data/dbfile/btrv_support.h"
#include "data/dbfile/file_program_state.h"
#include "platform/bytes/byte_order.h"
#include "platform/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qv::data {

namespace ks = keyed::status;
namespace kop = keyed::op;

namespace detail {

std::vector<core::TSpecLinePtr> listItems(core::TPrgData& prg, core::TSpecLinePtr list) {
    std::vector<core::TSpecLinePtr> items;
    forEachListItem(prg, list, [&](const core::TSpecLinePtr& item) { items.push_back(item); });
    return items;
}

}  // namespace detail

using detail::currentPrg;
using detail::recordBytes;

namespace {

bool isLockStatus(std::int32_t s) { return s == ks::RecordLocked || s == ks::FileLocked; }

// The program's field of this file stored at a key segment's place in the record buffer.
std::optional<core::TFldSpec> segmentField(core::TPrgData& prg, core::Addr pos, std::size_t len) {
    // The field must start exactly at pos and fit in the segment. Fields of type 'M' and arrays of
    // more than one element are passed over.
    for (const core::TFldSpec& f : prg.FieldList())
        if (f.FileFld && f.Pos == pos && f.Typ != 0 && f.Typ != 'M' && f.Isize > 0 &&
            static_cast<std::size_t>(f.Isize) <= len && f.ArrayNum <= 1)
            return f;
    return std::nullopt;
}

// The operation of a find-type letter, for a key path and in physical order.
struct Operation {
    // Both codes are kept side by side because FindRec chooses between them by key number; 255
    // stands for physical order.
    std::uint16_t keyed = 0, physical = 0;
};
std::optional<Operation> operationOf(char letter) {
    switch (letter) {
        case 'F': return Operation{kop::GetFirst, kop::StepFirst};
        case 'L': return Operation{kop::GetLast, kop::StepLast};
        case 'N': return Operation{kop::GetNext, kop::StepNext};
        case 'P': return Operation{kop::GetPrevious, kop::StepPrevious};
        // Physical order has no key to compare, so equal and greater-or-equal searches start at
        // the first record there, and while or for conditions do the selecting.
        case 'M': case 'R': case 'Y': return Operation{kop::GetEqual, kop::StepFirst};
        case 'G': case 'Z': return Operation{kop::GetGreaterOrEqual, kop::StepFirst};
        case 'D': return Operation{kop::GetDirect, kop::GetDirect};
        case '%': return Operation{kop::GetByPercentage, kop::StepFirst};
        default: return std::nullopt;
    }
}

}  // namespace

// Runs one operation into the record buffer under the active key. FActiveKeyNum counts from 1 and
// the back end from 0, so key 3 is sent as 2; 0 and 255 are both sent as 0. The result is the back
// end's status, or FileNotOpen without a keyed back end.
std::int16_t TBtrv::keyedRead(TFileControl& f, std::uint16_t operation) {
    KeyedBackEnd* k = f.keyedFile();
    if (!k) return ks::FileNotOpen;
    auto buff = recordBytes(f);
    // The length goes in as the buffer's capacity each time: a shorter record read must not
    // make the next read or save use less of the buffer.
    std::uint32_t len = static_cast<std::uint32_t>(buff.size());
    const std::int8_t keyNumber =
        f.FActiveKeyNum == 255 || f.FActiveKeyNum == 0 ? 0 : static_cast<std::int8_t>(f.FActiveKeyNum - 1);
    return k->call(operation, buff.empty() ? nullptr : buff.data(), len, keyNumber);
}

// A runTrap hook, when set, takes over completely and its answer is returned; otherwise the result
// says whether the trap was there to run.
bool TBtrv::runTrap(core::TPrgData& prg, int trap) {
    if (hooks_.runTrap) return hooks_.runTrap(prg, trap);
    if (!core::ChkTrap(prg, trap)) return false;
    core::DoTrap(prg, trap, false);
    return true;
}

// Tests the while condition before the for condition, and whileFailed tells the caller which one
// said no: a failed while ends the scan, but a failed for just moves it to the next record. An
// operand with Typ 0 counts as true, as does a missing program.
bool TBtrv::conditionsHold(core::TPrgData* prg, core::TSpecLinePtr doWhile, core::TSpecLinePtr doFor,
                           bool& whileFailed) {
    whileFailed = false;
    if (!prg) return true;
    if (doWhile.Typ != 0 && !prg->GetBool(doWhile.Typ, doWhile.Loc)) {
        whileFailed = true;
        return false;
    }
    if (doFor.Typ == 0) return true;
    return prg->GetBool(doFor.Typ, doFor.Loc);
}

// Repeats a read that met a locked record until it gives some other status, a trap decides or the
// user gives up. FStat supplies the first status and readAgain the later ones.
std::int32_t TBtrv::lockRetries(core::TPrgData* prg, std::int32_t handle, TFileControl& f,
                                const std::function<std::int32_t()>& readAgain, bool& ended) {
    ended = false;
    std::int32_t status = FStat;
    if (prg && !prg->WinPrg && core::ChkTrap(*prg, kTrapRLCK)) {
        runTrap(*prg, kTrapRLCK);
        ended = true;
        return status;
    }
    const int retries = std::max(settings_.NumRetries, 0);
    // The wait between tries is held to 0 to 4 seconds, whatever the setting.
    const auto pause = std::chrono::seconds(std::clamp(settings_.TimeBtwnRetry, 0, 4));
    int counter = retries;
    while (!(prg && prg->QuitPrg)) {
        if (counter > 0) {
            platform::host().sleepFor(pause);
            --counter;
            status = readAgain();
            if (!isLockStatus(status)) return status;
            continue;
        }
        // The tries are used up. In a WinPrg program the RLCK trap is asked first: tsRetFalse
        // gives the lock status back at once, and a gosub does the same if its code returns false.
        // Otherwise a new round of tries starts.
        if (prg && prg->WinPrg && core::ChkTrap(*prg, kTrapRLCK)) {
            const core::TTrap trap = core::GetTrap(*prg, kTrapRLCK);
            if (trap.Status == core::TTrapStatus::tsRetFalse) return status;
            if (trap.Status == core::TTrapStatus::tsGosub) {
                const core::TSaveSpecLine saved = prg->SaveSpecLine();
                core::screenServices().RunWinPrgLoc(trap.LblLoc);
                prg->RestoreSpecLine(saved);
                if (!core::screenServices().CheckBoolRetValue()) return status;
            }
            // Allow at least one more try, or a NumRetries of 0 would come straight back here
            // without reading again.
            counter = std::max(retries, 1);
            continue;
        }
        if (DisplayLockInfo(prg, f.FFileNameOnly)) {
            counter = std::max(retries, 1);
            continue;
        }
        // Giving up ends the program, except that a LEXIT trap set by a program without WinPrg
        // runs in place of the quit.
        if (prg) {
            if (!prg->WinPrg && core::ChkTrap(*prg, kTrapLEXIT)) runTrap(*prg, kTrapLEXIT);
            else if (prg->WinPrg) core::screenServices().r_win_quit();
            else prg->QuitPrg = true;
        }
        ended = true;
        return status;
    }
    (void)handle;
    ended = true;
    return status;
}

// Leaves the file without a current record after a failed read. The status is held over
// UnlockRecord so that the unlock cannot replace the find's own result. With FActive false and
// FBof or FEof set, chooseOp can turn the next step the other way into a first or last read. For M
// and R the buffer is zeroed unless noClear is set.
void TBtrv::findFailure(core::TPrgData* prg, std::int32_t handle, TFileControl& f, char letter, bool noClear,
                        std::int32_t errLabel) {
    if (FStat == ks::EndOfFile) {
        if (letter == 'N') f.FEof = true;
        if (letter == 'P') f.FBof = true;
    }
    const std::int32_t status = FStat;
    UnlockRecord(handle);
    FStat = status;
    f.FError = status;
    f.FActive = false;
    f.FRnum = 0;
    f.FModified = false;
    if ((letter == 'M' || letter == 'R') && !noClear)
        if (auto b = recordBytes(f); !b.empty()) std::memset(b.data(), 0, b.size());
    if (prg && !prg->WinPrg && errLabel > 0) prg->jumpToLabel(errLabel);
}

// Runs what hangs on a successful find: first the checkRelated hook, then the RSRCH trap if its
// status is a gosub.
void TBtrv::afterFind(core::TPrgData* prg, std::int32_t handle) {
    if (!prg) return;
    if (hooks_.checkRelated) hooks_.checkRelated(*prg, handle);
    if (!core::ChkTrap(*prg, kTrapRSRCH) || core::GetTrap(*prg, kTrapRSRCH).Status != core::TTrapStatus::tsGosub)
        return;
    if (prg->WinPrg) {
        TFilePrgState& st = filePrgState(*prg);
        // The trap's code may do finds of its own, so LastFileHndl and the spec line are kept and
        // put back, and FStat is set to 0 again because this find succeeded.
        const std::int32_t last = st.LastFileHndl;
        st.LastFileHndl = handle;
        const core::TSaveSpecLine saved = prg->SaveSpecLine();
        core::screenServices().RunWinPrgLoc(core::GetTrap(*prg, kTrapRSRCH).LblLoc);
        prg->RestoreSpecLine(saved);
        FStat = 0;
        st.LastFileHndl = last;
    } else if (!FNoRelateSearch) {
        runTrap(*prg, kTrapRSRCH);
    }
}

// Looks up a key value without moving the program off its record. In a WinPrg program with a
// current record, a match on that record alone is no duplicate; otherwise any match is one.
// Position, buffer contents and state flags are put back, so the outcome remains in FStat and
// IfDupResult. The key buffer stays changed, and FindRec refills it.
bool TBtrv::keyOnlyFind(core::TPrgData* prg, std::int32_t handle, TFileControl& f, std::uint16_t operation) {
    (void)handle;
    KeyedBackEnd* k = f.keyedFile();
    if (!k) return false;
    auto buff = recordBytes(f);
    const std::vector<std::uint8_t> savedBuff(buff.begin(), buff.end());
    const bool wasActive = f.FActive, wasLocked = f.FAnyLocked, wasModified = f.FModified;
    const std::int32_t savedRnum = f.FRnum;
    std::array<std::uint8_t, 4> before{}, after{};
    std::uint32_t len = 4;
    // The back end gives a four-byte record address. Without a current record there is nothing to
    // compare with or return to.
    const bool hadPosition = f.FActive && k->call(kop::GetPosition, before.data(), len, 0) == 0;
    std::array<std::uint8_t, 1> none{};
    std::uint32_t noLen = 0;
    const std::int8_t keyNumber =
        f.FActiveKeyNum == 255 || f.FActiveKeyNum == 0 ? 0 : static_cast<std::int8_t>(f.FActiveKeyNum - 1);
    FStat = k->call(operation, none.data(), noLen, keyNumber);
    bool dup = FStat == 0;
    if (dup && hadPosition && prg && prg->WinPrg) {
        len = 4;
        // A match whose position cannot be read counts as another record.
        dup = k->call(kop::GetPosition, after.data(), len, 0) != 0 || after != before;
        if (!dup) {
            // The first record with the value is the current one: a duplicate can only follow it.
            const auto found = k->keyBuffer();
            std::uint32_t nextLen = 0;
            // Equal keys lie next to each other in key order, so one key-only step is enough: an
            // unchanged key buffer means a second record has the value.
            dup = k->call(kop::GetNext + keyed::modifier::KeyOnly, none.data(), nextLen, keyNumber) == 0 &&
                  k->keyBuffer() == found;
        }
    }
    if (prg) filePrgState(*prg).IfDupResult = dup;
    const std::int32_t status = FStat;
    if (hadPosition && !buff.empty()) {
        // Back to the record that was current, with the lock it had.
        std::memcpy(buff.data(), before.data(), 4);
        std::uint32_t rlen = static_cast<std::uint32_t>(buff.size());
        const std::uint16_t op = kop::GetDirect + (wasLocked ? keyed::modifier::NoWaitLock : 0);
        k->call(op, buff.data(), rlen, keyNumber);
    }
    // The reread brought in the stored record, so the saved bytes go back over it to keep edits
    // not yet written.
    if (!buff.empty()) std::memcpy(buff.data(), savedBuff.data(), buff.size());
    f.FActive = wasActive;
    f.FAnyLocked = wasLocked;
    f.FModified = wasModified;
    f.FRnum = savedRnum;
    FStat = status;
    return dup;
}

// Performs one find and returns its status, also left in FStat. F, L, N and P move through the
// file; on a keyed file M, R and Y need an equal key, G and Z also accept the next greater one, D
// goes to a position and % to a percentage. With keyOnly a keyed file is just tested for a key
// value and its current record stays. While and for conditions repeat the read until a record fits
// or the scan ends in EndOfFile.
std::int32_t TBtrv::FindRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum,
                            bool noClear, bool noLock, bool keyOnly, core::TSpecLinePtr val,
                            core::TSpecLinePtr doWhile, core::TSpecLinePtr doFor, std::int32_t keyNum) {
    core::TPrgData* prg = currentPrg();
    TFileControl* fp = control(handle);
    if (!fp) {
        FStat = ks::FileNotOpen;
        return FStat;
    }
    CheckForChanges(handle);
    // The save may have run program code that closed the file, so the earlier pointer is not used
    // again.
    fp = control(handle);
    if (!fp) return FStat = ks::FileNotOpen;
    TFileControl& f = *fp;
    // A find that wants no lock first gives up the one still held on the old record.
    if (f.FAnyLocked && noLock) UnlockRecord(handle);
    if (f.FType == 'C')
        return FindCBRec(handle, findType, findErrLine, recNum, noClear, noLock, keyOnly, val, doWhile, doFor, keyNum);

    ClearMemoFlds(handle);
    const std::int32_t savedKey = f.FActiveKeyNum;
    const bool keyed = f.FType == 'B';
    std::int32_t key = f.FActiveKeyNum;
    if (keyed) {
        key = keyNum;
        // The caller's key comes first, then the program's FPrimaryKey, the file's active key and
        // last FDfltKey. Valid numbers are 1 to IndexCount, or 255 for physical order; with an
        // IndexCount of 3, key 4 ends the program.
        if (key == 0 && prg) key = prg->FPrimaryKey;
        if (key == 0) key = f.FActiveKeyNum;
        if (key == 0 && prg) key = prg->FDfltKey;
        if (key <= 0 || (key != 255 && key > f.FFileStatBuff.IndexCount)) {
            // A wrong key is the program's error: it ends, the application and its files go on.
            core::DoWarnErrDirect("Key setup error - application will now terminate.");
            detail::endProgram(prg);
            FStat = ks::InvalidKeyNumber;
            f.FError = FStat;
            return FStat;
        }
        f.FActiveKeyNum = key;
        if (!keyOnly && prg) prg->FDfltKey = key;
    }
    if (!keyOnly) f.FFindType = findType;
    // The key buffer has to be filled before the read. A given value is encoded by SetKeyValue;
    // without one the key is taken from the fields now in the record buffer. FActiveKeyNum is set
    // above because MoveKeySegs takes its key from it.
    if (keyed && (keyOnly || ((findType == 'G' || findType == 'M' || findType == 'R') && key != 255))) {
        if (val.Typ != 0) SetKeyValue(handle, key, val);
        else MoveKeySegs(handle);
    }
    // Y and Z take a given value, else the key as it was preset.
    if (keyed && !keyOnly && (findType == 'Y' || findType == 'Z') && key != 255 && val.Typ != 0)
        SetKeyValue(handle, key, val);
    if (findType == '%' || findType == 'D') {
        // The back end reads the target of these two operations from the start of the data buffer.
        // Percentages go in as hundredths, so a recNum of 50 is stored as 5000.
        if (auto b = recordBytes(f); b.size() >= 8) {
            std::memset(b.data(), 0, 8);
            platform::storeU32(b.data(), static_cast<std::uint32_t>(findType == '%' ? recNum * 100 : recNum));
        }
    }
    if (!keyOnly && prg) prg->FDfltHndl = handle;

    char letter = findType;
    // After a step that ran off one end, FActive is false and there is no record to step from. So
    // after a P that hit the beginning, N reads the first record, and after an N that hit the end,
    // P reads the last.
    auto chooseOp = [&](char l) -> std::int32_t {
        if (l == 'N' && f.FBof && !f.FActive) l = 'F';
        if (l == 'P' && f.FEof && !f.FActive) l = 'L';
        const auto op = operationOf(l);
        if (!op) return -1;
        std::uint16_t operation = key == 255 ? op->physical : op->keyed;
        // The lock is requested without waiting, so a busy record comes back as a status that
        // lockRetries can handle.
        if (!noLock && settings_.MultiUser && f.FLockType == 'R') operation += keyed::modifier::NoWaitLock;
        // A key-only test replaces the whole code, lock request included.
        if (keyOnly) operation = kop::GetEqual + keyed::modifier::KeyOnly;
        return operation;
    };
    // Choose the operation before the flags below are cleared, as chooseOp reads FBof and FEof.
    std::int32_t operation = chooseOp(letter);
    if (!keyOnly) {
        f.FBof = f.FEof = false;
        f.FError = 0;
    }

    if (!keyed) {
        FStat = sequentialRead(handle, f, letter, recNum, findErrLine);
        if (FStat == 0 && (doWhile.Typ != 0 || doFor.Typ != 0)) {
            // L and P scan backwards from the record just read, the other letters forwards.
            const char step = letter == 'P' || letter == 'L' ? 'P' : 'N';
            const std::int32_t tempStart = prg ? prg->TempDataUsed : 0;
            for (;;) {
                // Give back the temporary space used by the last evaluation, so that a long scan
                // does not use it up.
                if (prg) prg->TempDataUsed = tempStart;
                bool whileFailed = false;
                if (conditionsHold(prg, doWhile, doFor, whileFailed)) break;
                if (whileFailed || sequentialRead(handle, f, step, 0, findErrLine) != 0) {
                    FStat = ks::EndOfFile;
                    break;
                }
            }
        }
        f.FActive = true;
        if (FStat != 0) findFailure(prg, handle, f, letter, noClear, findErrLine);
        UpdateExtraBuff(handle);
        if (FStat != 0) return FStat;
        f.FModified = false;
        f.FAnyLocked = false;
        afterFind(prg, handle);
        return FStat;
    }

    if (keyOnly) {
        keyOnlyFind(prg, handle, f, static_cast<std::uint16_t>(operation));
        // Put the file's own key back and refill the key buffer from the current record, since the
        // search value is still in it.
        f.FActiveKeyNum = savedKey;
        if (savedKey != 255) MoveKeySegs(handle);
        return FStat;
    }

    auto read = [&](std::int32_t op) -> std::int32_t {
        if (op < 0) return ks::InvalidOperation;
        return keyedRead(f, static_cast<std::uint16_t>(op));
    };
    FStat = read(operation);
    // Steps on from a good read until the conditions hold. The letter becomes N or P, so a scan
    // begun by F or M that runs out sets FEof in findFailure, and one begun by L sets FBof.
    auto runConditions = [&]() {
        if (FStat != 0 || (doWhile.Typ == 0 && doFor.Typ == 0)) return;
        letter = letter == 'P' || letter == 'L' ? 'P' : 'N';
        operation = chooseOp(letter);
        const std::int32_t tempStart = prg ? prg->TempDataUsed : 0;
        for (;;) {
            if (prg) prg->TempDataUsed = tempStart;
            bool whileFailed = false;
            if (conditionsHold(prg, doWhile, doFor, whileFailed)) return;
            if (whileFailed) {
                FStat = ks::EndOfFile;
                return;
            }
            if (read(operation) != 0) {
                FStat = ks::EndOfFile;
                return;
            }
        }
    };
    if (FStat == 0) f.FModified = false;
    if (isLockStatus(FStat)) {
        bool ended = false;
        FStat = lockRetries(prg, handle, f, [&] { return read(operation); }, ended);
    }
    runConditions();
    // After F the file stands at its beginning and after L at its end; the opposite flag is set as
    // well when the file has no records. These flags do not redirect a following N or P, because
    // FActive is true.
    if (FStat == 0 && (findType == 'F' || findType == 'L')) {
        const bool empty = TotalNumRecs(handle) <= 0;
        if (findType == 'F') f.FBof = true, f.FEof = empty;
        else f.FEof = true, f.FBof = empty;
    }
    f.FActive = true;
    if (FStat != 0) {
        const std::int32_t status = FStat;
        // The label goes in as 0 so that findFailure does not jump; the jump below also serves
        // WinPrg programs, which findFailure leaves out.
        findFailure(prg, handle, f, letter, noClear, 0);
        FStat = status;
        if (findErrLine > 0 && prg) prg->jumpToLabel(findErrLine);
    }
    UpdateExtraBuff(handle);
    if (FStat != 0) return FStat;
    f.FModified = false;
    f.FAnyLocked = !noLock && settings_.MultiUser && f.FLockType == 'R';
    afterFind(prg, handle);
    return FStat;
}

// --- sequential files ------------------------------------------------------------------------

bool TBtrv::readSequentialAt(TFileControl& f, std::int64_t at, std::int32_t& status) {
    SequentialBackEnd* s = f.sequentialFile();
    auto buff = recordBytes(f);
    if (!s || s->fd() < 0 || buff.empty()) {
        status = ks::FileNotOpen;
        return false;
    }
    // Pending writes must reach the file first, because pread goes straight to the descriptor.
    if (!s->flush()) {
        status = ks::IoError;
        return false;
    }
    const ssize_t n = ::pread(s->fd(), buff.data(), buff.size(), at);
    if (n <= 0) {
        status = ks::EndOfFile;
        return false;
    }
    if (f.FType == 'X') {
        auto* end = buff.data() + n;
        // Lines end in CR LF (the files we write), a bare LF (Linux text files) or a bare CR.
        auto* eol = std::find_if(buff.data(), end, [](std::uint8_t c) { return c == 13 || c == 10; });
        if (eol != end) {
            const auto len = eol - buff.data();
            // A CR followed by some byte other than LF is a line end on its own. A CR that is the
            // last byte read counts as CR LF, as there is no next byte to check.
            const bool bare = *eol == 10 || (eol + 1 < end && eol[1] != 10);
            f.FLastLineEnd = bare ? 1 : 2;
            f.FLastLineEndChar = *eol;
            // Blank the rest of the buffer, which covers the line end and whatever was read of the
            // lines after it.
            std::memset(eol, ' ', buff.size() - static_cast<std::size_t>(len));
            f.FLastRecSize = static_cast<std::int32_t>(len) + f.FLastLineEnd;
        } else {
            // The last line without a line end fills its field like any other.
            std::memset(end, ' ', buff.size() - static_cast<std::size_t>(n));
            f.FLastRecSize = static_cast<std::int32_t>(n);
            f.FLastLineEnd = 0;
        }
    } else if (f.FType == 'F') {
        if (n >= 2) buff[static_cast<std::size_t>(n) - 1] = buff[static_cast<std::size_t>(n) - 2] = ' ';
        f.FLastRecSize = static_cast<std::int32_t>(n) + 2;
    }
    status = 0;
    return true;
}

// Works out the byte offset for the letter, reads there and, on success, makes that offset the
// current position in FPtr. A failed read leaves FPtr as it was, though the buffer may already
// have been zeroed.
std::int32_t TBtrv::sequentialRead(std::int32_t handle, TFileControl& f, char letter, std::int32_t recNum,
                                   std::int32_t errLabel) {
    SequentialBackEnd* s = f.sequentialFile();
    auto buff = recordBytes(f);
    if (!s || s->fd() < 0 || buff.empty()) return ks::FileNotOpen;
    if (!s->flush()) return ks::IoError;
    std::memset(buff.data(), 0, buff.size());
    const bool text = f.FType == 'X';
    const std::int64_t size = ::lseek(s->fd(), 0, SEEK_END);
    std::int32_t status = 0;
    std::int64_t at = -1;
    switch (letter) {
        // Here recNum is a byte position counted from 1, to match GetPosition: offset 120 is
        // reported as 121 and comes back to 120. Values below 1 go to offset 0.
        case 'D': at = std::max<std::int64_t>(recNum - 1, 0); break;
        case 'F': at = f.FRecStart; break;
        case 'N':
            if (text) {
                // Text lines vary in length, so the next one can be located only from the size of
                // the last line read.
                if (f.FLastRecSize == 0) {
                    core::DoWarnErr(core::Must_do_first_b4_next);
                    return 403;
                }
                at = f.FPtr + f.FLastRecSize;
            } else {
                at = f.FPtr + f.FRsze;
            }
            break;
        case 'L':
        case 'P':
            if (!text) {
                // Records of fixed length are found by subtraction: with a size of 1000 and FRsze
                // 100 the last one starts at 900. Offsets before FRecStart lie outside the
                // records.
                at = letter == 'L' ? size - f.FRsze : f.FPtr - f.FRsze;
                if (at < f.FRecStart) return ks::EndOfFile;
            } else {
                // Step back over the line end before the end (or the current line), CR LF, LF
                // or CR, then walk back to the line end before that line.
                std::int64_t p = (letter == 'L' ? size : f.FPtr) - 1;
                std::uint8_t c = 0;
                auto byteAt = [&](std::int64_t i) { return i >= 0 && ::pread(s->fd(), &c, 1, i) == 1; };
                // In a file holding ab CR LF cd CR LF, L starts at offset 7, passes the LF and CR
                // to reach 5, then walks back to the LF at 3, so the line starts at 4.
                if (byteAt(p) && c == 10) --p;
                if (byteAt(p) && c == 13) --p;
                if (p < 0) return ks::EndOfFile;
                while (byteAt(p) && c != 13 && c != 10) --p;
                at = p + 1;
            }
            break;
        default:
            core::DoRunErr(core::only_FLNP_allowed);
            f.FError = 404;
            return 404;
    }
    if (!readSequentialAt(f, at, status)) return status;
    f.FPtr = static_cast<std::int32_t>(at);
    // The size query moved the descriptor to the end and pread does not move it, so it is set to
    // the start of the record just read.
    if (::lseek(s->fd(), f.FPtr, SEEK_SET) < 0) {
        FileError(errLabel, handle, 0, core::non_QEL_file_err);
        return 42;
    }
    return 0;
}

// --- key values --------------------------------------------------------------------------------

void TBtrv::MoveKeySegs(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return;
    KeyedBackEnd* k = f->keyedFile();
    if (!k) return;
    auto& key = k->keyBuffer();
    key.fill(0);
    auto rec = recordBytes(*f);
    const auto& segs = f->FFileStatBuff.KeyBuff;
    // The first segment of the active key: each segment without the continuation flag ends a key.
    std::size_t seg = 0;
    // Flag 0x10 says that the key goes on in the next segment. For key 2 with segment flags 0x10,
    // 0 and 0, segments 0 and 1 form key 1, so seg stops at 2.
    for (std::int32_t keys = 1; keys < f->FActiveKeyNum && seg < segs.size(); ++seg)
        if (!(segs[seg].KeyFlag & 0x10)) ++keys;
    std::size_t at = 0;
    for (; seg < segs.size(); ++seg) {
        const TKeySpecBuff& s = segs[seg];
        const std::size_t from = s.KeyPos > 0 ? s.KeyPos - 1u : 0u;
        for (std::size_t i = 0; i < s.KeyLen && at < key.size(); ++i)
            key[at++] = from + i < rec.size() ? rec[from + i] : 0;
        if (!(s.KeyFlag & 0x10)) break;
    }
}

// Encodes an operand list as the value of keyNumber, taking the items in list order for the key's
// segments. The key buffer is zeroed first so that no bytes of an earlier value remain, and the
// copying stops at its end. Type 'C' files go to SetKeyValueCB.
void TBtrv::SetKeyValue(std::int32_t handle, std::int32_t keyNumber, core::TSpecLinePtr val) {
    TFileControl* f = control(handle);
    if (!f) return;
    if (f->FType == 'C') {
        SetKeyValueCB(handle, keyNumber, val);
        return;
    }
    KeyedBackEnd* k = f->keyedFile();
    core::TPrgData* prg = currentPrg();
    if (!k || !prg) return;
    auto& key = k->keyBuffer();
    key.fill(0);
    // The segments of the key, so that a short text value can be blank-padded to its segment
    // as the stored keys are (zero bytes after it would never match).
    const auto& segs = f->FFileStatBuff.KeyBuff;
    std::size_t seg = 0;
    for (std::int32_t keys = 1; keys < keyNumber && seg < segs.size(); ++seg)
        if (!(segs[seg].KeyFlag & 0x10)) ++keys;
    std::size_t at = 0;
    bool lastSegment = false;
    auto append = [&](const core::TSpecLinePtr& item) {
        core::TGetFldInfo info;
        prg->GetFld(item.Typ, item.Loc, info);
        // The value goes in as the segment's own field stores it, converted by the value layer:
        // the operand may be a table field (no storage of its own) or of another kind.
        std::size_t n = 0;
        const std::uint8_t* src = nullptr;
        if (seg < segs.size()) {
            // The segment lies at the buffer's address plus KeyPos minus 1, and the program's
            // field at that address gives the type and size to store.
            if (const auto target = segmentField(*prg, f->FBuffPtr + segs[seg].KeyPos - 1, segs[seg].KeyLen)) {
                core::TGetFldInfo into;
                core::TPrgData::DescribeFldSpec(*target, 0, into);
                into.fileHndl = 0;
                into.FldSpecLoc = 0;
                n = static_cast<std::size_t>(std::max(into.isize, 0));
                if (n && static_cast<std::size_t>(prg->TempRemain()) >= n) {
                    // The converted value goes into free temporary space that this code does not
                    // claim, so it is copied into the key straight away.
                    into.loc = prg->CurTempDataPtr();
                    core::valueReader().SaveFldValue(*prg, into, info);
                    src = core::addressSpace().at(into.loc);
                    // The padding below goes by the type as stored, not by the operand's own type.
                    info.typ = into.typ;
                }
            }
        }
        if (!src) {
            n = static_cast<std::size_t>(std::max(info.isize, 0));
            if (!info.loc || info.typ == 'C' || !core::addressSpace().valid(info.loc, n)) return;
            src = core::addressSpace().at(info.loc);
        }
        for (std::size_t i = 0; i < n && at < key.size(); ++i) key[at++] = src[i];
        if (seg < segs.size() && !lastSegment) {
            const std::size_t segLen = segs[seg].KeyLen;
            // A text value of 3 bytes in a segment of 10 gets 7 blanks, which also puts the next
            // segment at its proper offset.
            if (core::isAlphaOperand(info))
                for (std::size_t i = n; i < segLen && at < key.size(); ++i) key[at++] = ' ';
            lastSegment = !(segs[seg].KeyFlag & 0x10);
            ++seg;
        }
    };
    detail::forEachListItem(*prg, val, append);
}

// Sets the raw key bytes for a later find, such as Y or Z without a value, which uses a keyed
// file's key buffer as it stands. A keyed file takes as many bytes as fit and zeros the rest;
// other files keep all of them in FKeyBufferCB.
void TBtrv::PresetKey(std::int32_t handle, std::span<const std::uint8_t> bytes) {
    TFileControl* f = control(handle);
    if (!f) return;
    if (KeyedBackEnd* k = f->keyedFile()) {
        auto& key = k->keyBuffer();
        key.fill(0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    } else {
        f->FKeyBufferCB.assign(bytes.begin(), bytes.end());
    }
}

// --- position and counts -------------------------------------------------------------------

std::int32_t TBtrv::GetPosition(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f || !f->FActive) return 0;
    if (KeyedBackEnd* k = f->keyedFile()) {
        std::array<std::uint8_t, 4> pos{};
        std::uint32_t len = 4;
        if (k->call(kop::GetPosition, pos.data(), len, 0) != 0) return 0;
        return static_cast<std::int32_t>(platform::loadU32(pos.data()));
    }
    if (XbaseBackEnd* x = f->xbaseFile()) return x->table() ? static_cast<std::int32_t>(xbase::d4recNoLow(x->table())) : 0;
    return f->FPtr + 1;
}

// The keyed back end answers in hundredths, so 5000 becomes 50 and a remainder is cut off. The
// xBase fraction is rounded instead: 0.256 gives 26. Sequential files give 0.
std::int32_t TBtrv::GetPercentage(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return 0;
    if (KeyedBackEnd* k = f->keyedFile()) {
        if (!f->FActive) return 0;
        std::array<std::uint8_t, 4> pos{};
        std::uint32_t len = 4;
        const std::int8_t keyNumber =
            f->FActiveKeyNum == 255 ? keyed::kPhysicalKey : static_cast<std::int8_t>(f->FActiveKeyNum - 1);
        if (k->call(kop::FindPercentage, pos.data(), len, keyNumber) != 0) return 0;
        return static_cast<std::int32_t>(platform::loadU32(pos.data()) / 100);
    }
    if (XbaseBackEnd* x = f->xbaseFile(); x && x->table())
        return static_cast<std::int32_t>(xbase::d4position(x->table()) * 100.0 + 0.5);
    return 0;
}

// For a keyed file this also refreshes FFileStatBuff, whose IndexCount and KeyBuff the key check
// in FindRec and the key builders rely on. A 0 can mean an empty file, a failed call or a
// sequential file, whose records are not counted.
std::int32_t TBtrv::TotalNumRecs(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return 0;
    if (KeyedBackEnd* k = f->keyedFile()) {
        std::array<std::uint8_t, 400> stat{};
        if (k->stat(stat) != 0) return 0;
        f->FFileStatBuff = decodeStat(stat);
        return f->FFileStatBuff.RecordTotal;
    }
    if (XbaseBackEnd* x = f->xbaseFile(); x && x->table()) return static_cast<std::int32_t>(xbase::d4recCountDo(x->table()));
    return 0;
}

}  // namespace qv::data
