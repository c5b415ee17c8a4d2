/*
 * Turns file statuses and message numbers into text for the user, and puts the questions that
 * decide whether work goes on. The wording comes from the message table through messageText, with
 * '@' standing for the file's name. FileError picks its report by the file's type, and
 * DisplayLockInfo answers for a retry loop whether a locked file should be tried again.
 */
#include "data/dbfile/btrv.h"
#include "data/dbfile/status_causes.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/traps/trap_operations.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/table_library.h"

#include <cctype>

namespace qv::data {

namespace {
// The range is checked before the cast to 16 bits, since 65537 would otherwise look up message 1.
// Gives nothing when no table is loaded.
std::optional<std::string> messageText(std::int32_t number) {
    const core::MessageTable* table = core::messageTable();
    if (!table || number <= 0 || number > 0xFFFF) return std::nullopt;
    return table->text(static_cast<std::uint16_t>(number));
}
}  // namespace

// Replaces the first '@' only: "File @ is locked" with ORDERS gives "File ORDERS is locked". A
// text without '@' comes back unchanged.
std::string TBtrv::ErrMsgInsert(std::string insertTo, std::string_view insertWhat) {
    const std::size_t at = insertTo.find('@');
    if (at != std::string::npos) insertTo.replace(at, 1, insertWhat);
    return insertTo;
}

bool TBtrv::FindErrorRec(std::int32_t msgNum) { return messageText(msgNum).has_value(); }

// Finds the message a program line asks for. An alphanumeric operand is the text itself, a numeric
// one is a message number, and 0 or no operand falls back to defaultMsg. When no text is found,
// msg is left as it was and FStat is set to EndOfFile.
bool TBtrv::GetErrMsgOrFld(core::TGetFldInfo& msgFld, std::int32_t msgFldLoc, std::string& msg,
                           std::int32_t defaultMsg) {
    msgFld = core::TGetFldInfo{};
    core::TPrgData* prg = core::PrgData;
    std::int32_t number = 0;
    // The type byte and the location starting in the byte after it are both read, so five bytes
    // must fit within the line.
    if (prg && msgFldLoc >= 0 && msgFldLoc + 5 <= static_cast<std::int32_t>(core::runfile::SpecLineSize) &&
        prg->GetSLTyp(msgFldLoc) != 0) {
        prg->GetSLFld(msgFldLoc, msgFld);
        if (core::isAlphaOperand(msgFld)) {
            msg = prg->GetString(static_cast<char>(prg->GetSLTyp(msgFldLoc)), prg->GetSLLoc(msgFldLoc + 1));
            return true;
        }
        if (std::string_view("BINR").find(msgFld.typ) != std::string_view::npos)
            number = prg->GetSLInt(msgFldLoc);
    }
    if (number == 0) number = defaultMsg;
    if (auto text = messageText(number)) {
        msg = *text;
        return true;
    }
    FStat = keyed::status::EndOfFile;
    return false;
}

// Shows the box even if the message number has no text. '@' becomes the file's full name here,
// while FileError mostly passes the short one.
platform::MsgResult TBtrv::AskFileQuestion(std::int32_t handle, std::string_view title, std::int32_t msg) {
    std::string text = messageText(msg).value_or(std::string());
    if (TFileControl* f = control(handle)) text = ErrMsgInsert(text, f->FFileName);
    platform::MessageBoxRequest box;
    box.caption = std::string(title);
    box.text = text;
    box.buttons = platform::MsgButtons::OkCancel;
    box.icon = platform::MsgIcon::Question;
    return platform::host().showMessage(box);
}

// Reports a failed operation on an open file, and is silent for handle 0 or a handle without a
// file. An explicit errNum comes before the wording for the file's type.
void TBtrv::FileError(std::int32_t errorLabel, std::int32_t handle, std::int32_t btrvStat, std::int32_t errNum) {
    TFileControl* f = control(handle);
    if (handle == 0 || !f) return;
    const std::string name = rtrim(f->FFileNameOnly);
    if (errNum != 0) {
        core::DoWarnErrMsg(errorLabel, static_cast<std::uint32_t>(errNum), name, btrvStat);
    } else if (f->FType == 'B') {
        // A server behind the file says why (a lost connection, say); else the status's own cause.
        const std::string why = btrvStat == keyed::status::IoError ? keyed::lastCallReason() : std::string();
        core::DoWarnErrMsg(errorLabel, core::btrv_err, name, btrvStat,
                           why.empty() ? keyedStatusCause(btrvStat, f->FFileName) : why + ".");
    } else if (f->FType == 'C') {
        // For tables the label decides: -1 says nothing, a positive one jumps there in the current
        // program without a message, and 0 shows the text below.
        if (errorLabel == -1) return;
        if (errorLabel > 0) {
            if (core::PrgData) core::PrgData->jumpToLabel(errorLabel);
            return;
        }
        std::string text = "CodeBase Error - " + f->FFileName + " Status: " + std::to_string(btrvStat);
        // The library's own reason is preferred, and the general cause for the status stands in
        // when it has none.
        std::string cause = xbase::code4takeErrorCause(CBase_);
        if (!cause.empty()) cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0]))), cause += ".";
        else cause = tableCodeCause(btrvStat, f->FFileName);
        if (!cause.empty()) text += "\n" + cause;
        core::DoWarnErrDirect(text);
    } else {
        core::DoWarnErrMsg(errorLabel, core::non_QEL_file_err, name, btrvStat);
    }
}

// Returns true when the caller should try again. If the program ignores the record lock trap, the
// user is told and the answer is yes; otherwise the user is asked.
bool TBtrv::DisplayLockInfo(core::TPrgData* prg, const std::string& shortName) {
    const bool ignore = prg && core::ChkTrapIgnore(*prg, kTrapRLCK);
    auto text = messageText(ignore ? core::rec_locked : core::rec_locked_esc);
    // Without its text there is nobody to ask: the lock is reported rather than retried
    // for ever.
    if (!text) return false;
    *text = ErrMsgInsert(*text, rtrim(shortName));
    if (ignore) {
        if (prg && prg->WinPrg) core::DoWarnErrDirect(*text);
        else core::screenServices().DisplayErrMsg(*text, false, 3);
        return true;
    }
    platform::MessageBoxRequest box;
    box.caption = "Confirm";
    box.text = *text;
    box.buttons = platform::MsgButtons::YesNo;
    box.icon = platform::MsgIcon::Question;
    box.topmost = true;
    // Anything but a plain No counts as "go on".
    return platform::host().showMessage(box) != platform::MsgResult::No;
}

}  // namespace qv::data
