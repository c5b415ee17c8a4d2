/*
 * Carries out the file commands of the running program. The handlers take no arguments: they work
 * on the global PrgData and, where they need one, the global Btrv, and do nothing when either is
 * absent. Operands come from the current spec line, where type 0 means not given. A typical record
 * command finds the handle, checks it, clears FStat, calls TBtrv, and then either reports a
 * non-zero FStat or refreshes the form. The two IF commands work out a condition and leave the
 * move of the program pointer to continueIf.
 */
#include "library/filecmds/file_commands.h"

#include "core/control/control_state.h"
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/traps/trap_operations.h"
#include "data/dbfile/btrv.h"
#include "data/dbfile/create_file.h"
#include "library/filecmds/do_open.h"
#include "data/dbfile/file_program_state.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/filecheck/checked_version.h"
#include "data/xbase/server_tables.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"
#include "platform/files/rename_no_replace.h"

#include <filesystem>

namespace qv::data {

namespace sl = lang::specline;

namespace {

core::TPrgData* prgOrNull() { return core::PrgData; }

core::TSpecLinePtr operand(core::TPrgData& prg, std::int32_t offset) { return prg.GetSLInfo(offset); }

// An omitted operand counts as 0, so callers cannot tell it from a given 0.
std::int32_t optionalInt(core::TPrgData& prg, std::int32_t offset) {
    return prg.GetSLTyp(offset) != 0 ? prg.GetSLInt(offset) : 0;
}

// Stores an integer into the field operand at `offset` (isize 2 or 4).
void storeInt(core::TPrgData& prg, std::int32_t offset, std::int32_t value, std::int32_t isize, std::int32_t dsize) {
    if (prg.GetSLTyp(offset) == 0) return;
    core::AddressBlock cell(4);
    if (!cell) return;
    // The bytes go in low first, so a 2-byte field can use the start of the same cell: 300 becomes
    // 2C 01 00 00, and its first two bytes still read as 300.
    for (int i = 0; i < 4; ++i) cell.data()[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    core::TGetFldInfo source;
    source.typ = isize == 2 ? 'I' : 'R';
    source.loc = cell.addr();
    source.dsize = dsize;
    source.isize = isize;
    lang::SaveFldValue(prg, static_cast<char>(prg.GetSLTyp(offset)), prg.GetSLLoc(offset + 1), source);
}

// The IF machinery with a condition the command worked out itself.
void continueIf(core::TPrgData& prg, bool condition) {
    // With a true condition, D and T leave the program pointer alone so that the lines after the
    // IF run, while the other actions jump or return. With a false one, D moves to the if_goto
    // target, T steps one line on, and the remaining actions do nothing.
    const char action = static_cast<char>(prg.GetSLTyp(sl::if_do));
    if (condition) {
        switch (action) {
            case 'D': case 'T': break;
            case 'G': prg.jumpToLabel(prg.GetSLLoc(sl::if_goto_gosub)); break;
            case 'S':
                // The jump depends on SetupGosub: if it reports failure, the program pointer stays
                // where it is.
                if (core::SetupGosub(prg)) prg.jumpToLabel(prg.GetSLLoc(sl::if_goto_gosub));
                break;
            case 'R':
                // LastEnter is 0 when there is no line to go back to; the program then simply
                // continues.
                if (const std::int32_t last = core::controlState(prg).LastEnter; last != 0) prg.FPrgPtr = last;
                break;
            default: core::Return(prg, false); break;
        }
    } else if (action == 'D') {
        prg.ResetPrgPtr(sl::if_goto);
    } else if (action == 'T') {
        prg.FPrgPtr += 1;
    }
}

// The file bound to a file-buffer entry (old-style programs count from one more).
std::int32_t bufferEntryHandle(core::TPrgData& prg, std::int32_t entry) {
    // The list is addressed from 1 after this step. With three entries, an old-style program uses
    // 0 to 2 and a WinPrg one 1 to 3; both reach indexes 0 to 2. A number outside that range gives
    // handle 0.
    if (!prg.WinPrg) ++entry;
    if (entry < 1 || entry > static_cast<std::int32_t>(prg.FileBufferList.size())) return 0;
    return prg.FileBufferList[static_cast<std::size_t>(entry - 1)].FileHndl;
}

// Shared by both find commands. It takes everything but the handle from the findv operands, so the
// spec line must still be the current one. The search letter falls back to 'M' when none is given,
// and an omitted key number becomes 0.
void findWith(core::TPrgData& prg, std::int32_t handle) {
    TBtrv& b = *Btrv;
    if (!b.CheckHandle(handle)) return;
    const char letter = prg.GetSLTyp(sl::findv_main_flg) ? static_cast<char>(prg.GetSLTyp(sl::findv_main_flg)) : 'M';
    b.FindRec(handle, letter, prg.GetSLLoc(sl::findv_err_lbl), 0, prg.GetSLFlag(sl::findv_noclr_flg),
              prg.GetSLFlag(sl::findv_nlock_flg), prg.GetSLFlag(sl::findv_keyo_flg), operand(prg, sl::findv_val_typ),
              operand(prg, sl::findv_while_typ), operand(prg, sl::findv_for_typ), optionalInt(prg, sl::findv_key_typ));
    // The form is refreshed whether or not the search found a record; an invalid handle has
    // already returned above.
    core::screenServices().RefreshForm();
}

}  // namespace

void r_open() {
    if (core::TPrgData* prg = prgOrNull(); prg && Btrv) DoOpen(*Btrv, *prg, false);
}

void r_open_old() {
    if (core::TPrgData* prg = prgOrNull(); prg && Btrv) DoOpen(*Btrv, *prg, true);
}

void r_close_file() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    // A handle of 0 means that no file was found for the operand, and nothing is closed.
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::close_main_typ, false);
    if (h != 0) Btrv->CloseFile(h, false, false);
}

void r_clrbuf() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::clr_main_typ, true);
    if (!Btrv->CheckHandle(h)) return;
    Btrv->ClearBuffer(h, prg->GetSLTyp(sl::clr_rec_flg) == 'R', false);
}

void r_save_rec() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::save_main_typ, true);
    if (!b.CheckHandle(h)) return;
    // The question is put when this flag reads true. Cancel leaves the record unsaved and jumps to
    // the given label; without a label above 0 the program continues with its next line.
    if (prg->GetSLFlag(sl::save_nocnf_flg) &&
        b.AskFileQuestion(h, "Save Record", core::save_rec_msg) == platform::MsgResult::Cancel) {
        if (const std::int32_t to = prg->GetSLLoc(sl::save_goto_lbl); to > 0) prg->jumpToLabel(to);
        return;
    }
    // Cleared first because FStat is shared by the file operations: a code left by an earlier one
    // would otherwise be reported below as the failure of this save.
    b.FStat = 0;
    // The second argument is the reverse of the no-clear flag: with the flag set, SaveRec is told
    // not to clear.
    if (!b.SaveRec(h, !prg->GetSLFlag(sl::save_noclr_flg), prg->GetSLFlag(sl::save_unlock_flg))) {
        // A save can return false with FStat still 0; the command then ends with no error report
        // and no refresh.
        if (b.FStat != 0) b.FileError(prg->GetSLLoc(sl::save_err_lbl), h, b.FStat, 0);
        return;
    }
    core::screenServices().RefreshForm();
}

void r_del_rec() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::del_main_typ, true);
    if (!b.CheckHandle(h)) return;
    // Works in the same order as r_save_rec: question, cleared status, operation, then error label
    // or refresh. Cancel returns before DelRec is reached.
    if (prg->GetSLFlag(sl::del_nocnf_flg) &&
        b.AskFileQuestion(h, "Delete Record", core::delt_rec_msg) == platform::MsgResult::Cancel) {
        if (const std::int32_t to = prg->GetSLLoc(sl::del_goto_lbl); to > 0) prg->jumpToLabel(to);
        return;
    }
    b.FStat = 0;
    if (!b.DelRec(h)) {
        if (b.FStat != 0) b.FileError(prg->GetSLLoc(sl::del_err_lbl), h, b.FStat, 0);
        return;
    }
    core::screenServices().RefreshForm();
}

void r_find_rec() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::findv_fnum_typ, true);
    if (h != 0) findWith(*prg, h);
}

// Older form of the find command. It works out the handle in its own way, then leaves the search
// to findWith, as r_find_rec does.
void r_find_rec_old() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const char letter = static_cast<char>(prg->GetSLTyp(sl::find_typ));
    std::int32_t h = 0;
    // For N and P the operand identifies the file itself. For other letters it is an entry number
    // in the program's file-buffer list, and an entry with no file bound to it is reported as an
    // error.
    if (letter == 'N' || letter == 'P') {
        h = Btrv->FindSLFileHandle(*prg, sl::find_srch_typ, false);
    } else {
        h = bufferEntryHandle(*prg, prg->GetSLInt(sl::find_srch_typ));
        if (h == 0)
            core::DoRunErrDirect(
                "You have tried to access a file that has not been previously opened, or the file number value "
                "(FNUM) passed was 0.");
    }
    if (h == 0) return;
    // Puts the resolved handle into the operand where the newer find command expects its file, so
    // the spec line agrees with the handle passed to findWith.
    prg->PutSLInfo(sl::findv_fnum_typ, core::TSpecLinePtr{'N', h});
    findWith(*prg, h);
}

void r_search_key() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    // Without a file operand the command resets the program's primary file and key, both to 0.
    if (prg->GetSLTyp(sl::srch_main_typ) == 0) {
        prg->FPrimaryHndl = 0;
        prg->FPrimaryKey = 0;
        return;
    }
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::srch_main_typ, true);
    prg->FPrimaryHndl = h;
    // An omitted key number selects key 0.
    prg->FPrimaryKey = optionalInt(*prg, sl::srch_key_typ);
}

void r_create_file() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const std::string name = rtrim(prg->GetSLString(sl::inifle_main_typ));
    core::TGetFldInfo specs;
    prg->GetSLFld(sl::inifle_specs_typ, specs);
    std::span<const std::uint8_t> bytes;
    // The span points straight into the program's address space and copies nothing, so the whole
    // range is checked first. A missing or out-of-range specs field leaves the span empty, and
    // CreateFile is called with no specification bytes.
    if (specs.loc && specs.isize > 0 && core::addressSpace().valid(specs.loc, static_cast<std::size_t>(specs.isize)))
        bytes = {core::addressSpace().at(specs.loc), static_cast<std::size_t>(specs.isize)};
    // Both are reset before the call so that the test after it sees just this creation. A status
    // that comes with IniFileCancel set is not reported.
    IniFileCancel = false;
    Btrv->FStat = 0;
    CreateFile(*Btrv, prg, name, bytes, prg->GetSLFlag(sl::inifle_cnf_flg));
    if (Btrv->FStat != 0 && !IniFileCancel) core::DoWarnErrMsg(0, core::create_file_err, name, Btrv->FStat);
}

// Letter B begins, C commits and anything else rolls back. With UseCodeBase off, the keyed files
// lead and the tables may join them; with it on, only the tables' transaction is used, and its log
// must already be active. TransactionActive follows the tables' side alone: it is set after
// code4tranStart succeeds, so it can be false while a keyed transaction is open.
void r_transaction() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const char letter = static_cast<char>(prg->GetSLTyp(sl::transx_main_flg));
    xbase::CODE4* c4 = b.codeBase();
    if (!b.settings().UseCodeBase) {
        // When tables take part, keyed files and tables are committed by this one call, and the
        // function returns before the separate keyed commit below. Without an active table
        // transaction, a commit goes through Trans(20) instead.
        if (letter == 'C' && c4 && prg->TransactionActive) {
            const int rc = b.CommitKeyedAndTables(prg);
            if (b.FStat != 0) storeInt(*prg, sl::transx_err_typ, b.FStat, 2, 5);
            if (rc != 0)
                core::DoWarnErrDirect("An error occurred while trying to commit the active transaction: " +
                                      std::to_string(rc));
            prg->TransactionActive = false;
            return;
        }
        // These are the keyed engine's operation codes: 19 begins, 20 ends and 21 aborts a
        // transaction.
        const std::int32_t op = letter == 'B' ? 19 : letter == 'C' ? 20 : 21;
        b.Trans(op);
        if (b.FStat != 0) storeInt(*prg, sl::transx_err_typ, b.FStat, 2, 5);
        // A commit that failed is never silent: without an ERR field it says so.
        if (letter == 'C' && b.FStat != 0 && prg->GetSLTyp(sl::transx_err_typ) == 0)
            core::DoWarnErrDirect("An error occurred while trying to commit the active transaction: " +
                                  std::to_string(b.FStat));
        // The program's tables take part too, so that a roll back leaves every file as it
        // was, not only the keyed ones: with the log the settings ask for, or, when they do
        // not, with the log opened at the first transaction that has a table open (left out,
        // the tables would silently not be atomic).
        if (!c4) return;
        if (letter == 'B') {
            // The tables start only after the keyed begin has succeeded, and not a second time
            // while their transaction is already active.
            if (b.FStat != 0 || prg->TransactionActive) return;
            // The order matters: the log is opened on demand only if a table is open. With the
            // setting off and no table open, the function returns here, TransactionActive stays
            // false, and a later commit concerns the keyed files alone.
            if (!b.settings().CBTransProcActive && !(b.AnyTableOpen() && b.OpenTransactionLog())) return;
            const int rc = xbase::code4tranStart(c4);
            if (rc != 0) core::DoWarnErrDirect("The transaction could not be started: " + std::to_string(rc));
            else prg->TransactionActive = true;
            // On the database server the tables' changes go into the keyed files' transaction.
            if (rc == 0) xbase::code4tranJoinKeyed(c4, TBtrv::clientFor(prg));
        } else if (prg->TransactionActive) {
            const bool commit = letter == 'C';
            const int rc = commit ? xbase::code4tranCommit(c4) : xbase::code4tranRollback(c4);
            if (rc != 0)
                core::DoWarnErrDirect(std::string(commit ? "An error occurred while trying to commit the active transaction: "
                                                         : "An error occurred while trying to rollback the active transaction: ") +
                                      std::to_string(rc));
            prg->TransactionActive = false;
        }
        return;
    }
    // In this mode there is no keyed transaction to fall back on, so without the log or a CODE4
    // object the command is refused, whatever its letter.
    if (!b.settings().CBTransProcActive || !c4) {
        core::DoWarnErrDirect(
            "The CB Transaction Processing Log file is not opened and you will not be able to use the transaction "
            "processing commands.  Exit from this program and check the CB Trans Proc box in QV6SETUP.");
        return;
    }
    // Unlike the keyed branch, which quietly skips a second start, this one warns about it, and
    // also about a commit or rollback with nothing active.
    if (letter == 'B') {
        if (prg->TransactionActive) {
            core::DoWarnErrDirect(
                "You already have a transaction in process and cannot start another until that one is closed.");
            return;
        }
        const int rc = xbase::code4tranStart(c4);
        if (rc != 0) core::DoWarnErrDirect("The transaction could not be started: " + std::to_string(rc));
        else prg->TransactionActive = true;
    } else if (letter == 'C') {
        if (!prg->TransactionActive) {
            core::DoWarnErrDirect("There's no active transaction to commit");
            return;
        }
        const int rc = xbase::code4tranCommit(c4);
        if (rc != 0)
            core::DoWarnErrDirect("An error occurred while trying to commit the active transaction: " +
                                  std::to_string(rc));
        // Cleared even after an error code, so the next begin is not refused as already in
        // process.
        prg->TransactionActive = false;
    } else {
        if (!prg->TransactionActive) {
            core::DoWarnErrDirect("There's no active transaction to rollback");
            return;
        }
        const int rc = xbase::code4tranRollback(c4);
        if (rc != 0)
            core::DoWarnErrDirect("An error occurred while trying to rollback the active transaction: " +
                                  std::to_string(rc));
        prg->TransactionActive = false;
    }
}

void r_unlock_all() {
    if (Btrv) Btrv->UnlockAll();
}

void r_owner() {
    if (Btrv) Btrv->SetOwner();
}

// The argument selects the direction: 1 reads and 2, in r_f_write, writes.
void r_f_read() {
    if (Btrv) Btrv->ReadWriteNonBtrieve(1);
}

void r_f_write() {
    if (Btrv) Btrv->ReadWriteNonBtrieve(2);
}

void r_get_set_rec_num() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::rcn_main_typ, true);
    if (!b.CheckHandle(h)) return;
    // S moves the file to the given position; any other value stores the current position into the
    // operand.
    if (prg->GetSLTyp(sl::rcn_set_flg) == 'S') {
        const std::int32_t position = prg->GetSLInt(sl::rcn_rcn_typ);
        const char type = b.GetFileType(h);
        // Positioning is done as a search with letter D and the position as its fourth argument.
        // For file types other than B and C nothing moves, though the form is still refreshed.
        if (type == 'B' || type == 'C') b.FindRec(h, 'D', 0, position, false, true, false, {}, {}, {}, 0);
    } else {
        // Four bytes with a display size of 10, enough for the largest 32-bit value, 2147483647.
        storeInt(*prg, sl::rcn_rcn_typ, b.GetPosition(h), 4, 10);
    }
    core::screenServices().RefreshForm();
}

void r_set_active() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    // With no file operand, the default file and key are both set to 0.
    if (prg->GetSLTyp(sl::setact_file_typ) == 0) {
        prg->FDfltHndl = 0;
        prg->FDfltKey = 0;
        return;
    }
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::setact_file_typ, false);
    if (!Btrv->CheckHandle(h)) return;
    // A type C file has its fields reset and is done; the buffer entry below is changed for the
    // other types.
    if (Btrv->GetFileType(h) == 'C') {
        Btrv->ResetCBFields(h);
        return;
    }
    std::int32_t entry = prg->GetSLInt(sl::setact_main_typ);
    // Same counting as in bufferEntryHandle: entry 0 of an old-style program is the first in the
    // list. An entry outside the list is ignored.
    if (!prg->WinPrg) ++entry;
    if (entry >= 1 && entry <= static_cast<std::int32_t>(prg->FileBufferList.size()))
        prg->FileBufferList[static_cast<std::size_t>(entry - 1)].FileHndl = h;
}

void r_set_cb_active() {
    core::TPrgData* prg = prgOrNull();
    if (prg && Btrv) Btrv->ResetCBFields(prg->GetSLInt(sl::setcbactive_main_typ));
}

void r_delete_file() {
    core::TPrgData* prg = prgOrNull();
    if (!prg) return;
    auto path = resolveDataPath(rtrim(prg->GetSLString(sl::delf_main_typ)));
    // A missing file is nothing to delete; a name with no host path is said.
    if (!path) return core::DoWarnErrDirect(path.error());
    std::error_code ec;
    // The stamp of its check at open is ours: it goes with the file.
    if (std::filesystem::remove(*path, ec)) filecheck::removeStamp(path->string());
}

void r_rename_file() {
    core::TPrgData* prg = prgOrNull();
    if (!prg) return;
    auto from = resolveDataPath(rtrim(prg->GetSLString(sl::renf_main_typ)));
    const std::string toName = rtrim(prg->GetSLString(sl::renf_to_typ));
    if (!from) return core::DoWarnErrDirect(from.error());
    // An empty new name makes the command do nothing, before any path is built from it.
    if (toName.empty()) return;
    // A bare new name stays in the old file's directory; either way it is looked up as any
    // name is, so a file differing only in case counts as existing.
    const bool bare = toName.find_first_of("\\/:") == std::string::npos;
    // For example, renaming data/a.dbf to b.dbf gives data/b.dbf, whereas a name holding a slash,
    // backslash or colon is resolved just as written.
    auto to = resolveDataPath(bare ? (from->parent_path() / toName).string() : toName);
    if (!to) return core::DoWarnErrDirect(to.error());
    // An existing file of the new name is never replaced (its contents would be lost). A
    // stamp of either name names a file no longer there.
    if (platform::renameNoReplace(*from, *to)) {
        filecheck::removeStamp(from->string());
        filecheck::removeStamp(to->string());
    }
}

void r_reset_file() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, sl::ropen_main_typ, false);
    if (!Btrv->CheckHandle(h)) return;
    const char updTyp = static_cast<char>(prg->GetSLTyp(sl::ropen_update_typ));
    if (!Btrv->ROpen(h, updTyp, prg->GetSLFlag(sl::ropen_addallflds_flg), prg->GetSLLoc(sl::ropen_update_loc)))
        core::DoWarnErr(core::file_not_open);
}

void r_ifdup() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    // Here the operand's type position holds the key number itself, and the location after it
    // holds the buffer entry.
    const std::int32_t keyNum = prg->GetSLTyp(10);
    const std::int32_t h = bufferEntryHandle(*prg, prg->GetSLLoc(11));
    bool dup = false;
    if (Btrv->CheckHandle(h)) {
        // The three true arguments stand where findWith passes its noclr, nlock and keyo flags.
        // The answer comes back through the program's file state, so it is read right after the
        // call. With an invalid handle, dup stays false and the false branch of the IF is taken.
        Btrv->FindRec(h, 'M', 0, 0, true, true, true, {}, {}, {}, keyNum);
        dup = filePrgState(*prg).IfDupResult;
    }
    continueIf(*prg, dup);
}

void r_ifna() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    const std::int32_t h = Btrv->FindSLFileHandle(*prg, 10, false);
    // The handle is tested first, so GetFileStatus is not asked about handle 0. The IF is true
    // when the file is not active, which includes a file that was not found.
    const bool active = h != 0 && Btrv->GetFileStatus(2, h);
    continueIf(*prg, !active);
}

void r_chg_dpath() {
    core::TPrgData* prg = prgOrNull();
    if (!prg || !Btrv) return;
    std::string dir = rtrim(prg->GetSLString(sl::cdpath_main_typ));
    if (dir.empty()) return;
    // The separator follows the style of the path: /data becomes /data/, while C:\DATA becomes
    // C:\DATA\. A path that already ends in either separator is kept as it is.
    if (dir.back() != '\\' && dir.back() != '/') dir += dir.front() == '/' ? '/' : '\\';
    DataDictPath = dir;
    // The dictionary files of the former directory are closed before the set is opened again,
    // after DataDictPath has changed. If the opening fails, a run error is raised and DataDictPath
    // keeps the new directory.
    CloseDictFiles(Btrv->dictionary());
    std::string missing;
    if (!OpenDictFiles(Btrv->dictionary(), missing)) core::DoRunErr(core::fileloc_not_found);
}

}  // namespace qv::data
