/*
 * Shows errors and warnings in message boxes and, for fatal ones, stops the current program. A
 * numbered error is looked up in the message table, its '@' mark is filled or removed, and the
 * text goes through show to the host and then to the trace. The subject supplies the debug
 * captions and receives the stop or the label jump. Subject, table and trace sink are shared
 * pointers set from outside, and the code copes with each being null.
 */
#include "core/errors/error_report.h"

#include "platform/host.h"

#include <cctype>
#include <string>

namespace qv::core {
namespace {

// None of these three objects is owned here: the setters only store the pointer, so an object must
// stay alive until another or null is set.
ErrorSubject* currentSubject = nullptr;
const MessageTable* currentTable = nullptr;
ErrorTraceSink* traceSink = nullptr;
// Differs from 0 only while a box raised with a status is being shown; shownStatus() reads it.
std::int32_t statusShown = 0;

constexpr std::string_view kWarnCaption = "Warning Error";
constexpr std::string_view kFatalCaption = "Fatal Error";
constexpr std::string_view kWarnDebugPrefix = "WARN ERR - File: ";
constexpr std::string_view kRunErrMsgDebugPrefix = "FATAL ERR1  - File: ";
constexpr std::string_view kRunErrDebugPrefix = "FATAL ERR2 - File: ";
constexpr std::string_view kRunErrDirectDebugPrefix = "FATAL ERR3 - File: ";
constexpr std::string_view kTraceErrorPrefix = " *** ERROR *** ";

std::string trimTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string caption(std::string_view plain, std::string_view debugPrefix) {
    if (currentSubject == nullptr || !currentSubject->debugFlg()) return std::string(plain);
    std::string result(debugPrefix);
    result += currentSubject->prgName();
    result += " Line: ";
    result += std::to_string(currentSubject->prgLine());
    return result;
}

void traceShown(std::string_view text) {
    if (traceSink != nullptr && traceSink->on()) traceSink->writeErrorLine(text);
}

void show(std::string_view text, std::string_view plainCaption, std::string_view debugPrefix, bool warn,
          std::int32_t status = 0) {
    // Set before the box opens and reset once it returns, so that code running during the box can
    // ask for the status. The trace line is written after the box is closed.
    statusShown = status;
    DoErrMsgBox(text, caption(plainCaption, debugPrefix), warn);
    statusShown = 0;
    traceShown(text);
}

// The ERRMSG look-up: number 0 never has a record.
std::optional<std::string> lookUp(std::uint16_t number) {
    // With no table installed every number counts as missing.
    if (number == 0 || currentTable == nullptr) return std::nullopt;
    return currentTable->text(number);
}

// Reports the missing record; the fatal callers then stop the program by QuitPrg
// whatever its style.
void reportMissing(std::uint16_t number) { DoWarnErrDirect(missingMessageText(number)); }

// Programs with winPrg set are told to leave their loop, the others to quit. Without a subject
// there is nothing to stop.
void stopProgram() {
    if (currentSubject == nullptr) return;
    if (currentSubject->winPrg())
        currentSubject->setExitLoop();
    else
        currentSubject->setQuitPrg();
}

// Puts the insert where the first '@' stands, removing `removed` characters there. A
// warning's mark takes its placeholder letter with it ("@x"); a blank or a stop after a bare
// mark stays, so "The file @ could not be opened." keeps its words apart.
std::string substitute(std::string text, std::string_view insert, std::int32_t btrvErrNum,
                       std::size_t removed) {
    auto at = text.find('@');
    if (at == std::string::npos) return text;
    // Two characters go only when a letter or digit follows the mark: "@x" disappears whole, while
    // for "@ could" just the mark does.
    if (removed > 1 && !(at + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[at + 1])))) removed = 1;
    // The insert may come from a fixed-size buffer, so it ends at its first zero byte and loses
    // its trailing blanks.
    auto zero = insert.find('\0');
    if (zero != std::string_view::npos) insert = insert.substr(0, zero);
    std::string piece = trimTrailingBlanks(insert);
    // A status is appended to the insert: "CUST" with status 12 becomes "CUST - 12".
    if (btrvErrNum != 0) {
        piece += " - ";
        piece += std::to_string(btrvErrNum);
    }
    text.replace(at, removed, piece);  // replace() clamps when '@' ends the text
    return text;
}

// A message shown without an insert: its mark goes with the blanks and the colon before it,
// so "out of range: @" reads "out of range." and "The file @ was" reads "The file was".
std::string withoutInsertMark(std::string text) {
    const auto at = text.find('@');
    if (at == std::string::npos) return text;
    std::size_t start = at;
    while (start > 0 && text[start - 1] == ' ') --start;
    const bool colon = start > 0 && text[start - 1] == ':';
    if (colon) --start;
    // A placeholder letter after the mark ("@x") goes with it.
    const std::size_t after = at + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[at + 1])) ? at + 2 : at + 1;
    std::string rest = text.substr(after);
    text.erase(start);
    // The stop replaces the colon only when nothing but blanks follows. "Value: @ is bad" keeps
    // its ending and reads "Value is bad".
    if (colon && rest.find_first_not_of(' ') == std::string::npos) rest = ".";
    return text + rest;
}

}  // namespace

void setErrorSubject(ErrorSubject* subject) { currentSubject = subject; }
ErrorSubject* errorSubject() { return currentSubject; }
void setMessageTable(const MessageTable* table) { currentTable = table; }
const MessageTable* messageTable() { return currentTable; }
std::int32_t shownStatus() { return statusShown; }
void setErrorTraceSink(ErrorTraceSink* sink) { traceSink = sink; }
ErrorTraceSink* errorTraceSink() { return traceSink; }

std::string missingMessageText(std::uint16_t number) {
    return "An error message record was not found in the ERRMSG.DBF file. " + std::to_string(number);
}

// Beeps, then shows a topmost box with an OK button. warnMsg changes only the icon; the beep is
// the same for both.
void DoErrMsgBox(std::string_view msg, std::string_view caption, bool warnMsg) {
    auto& h = platform::host();
    h.beep(platform::MsgIcon::Warning);
    platform::MessageBoxRequest box;
    box.caption = caption.empty() ? std::string("Warning") : std::string(caption);
    box.text = std::string(msg);
    box.buttons = platform::MsgButtons::Ok;
    box.icon = warnMsg ? platform::MsgIcon::Warning : platform::MsgIcon::Error;
    box.topmost = true;
    h.showMessage(box);
}

void DoWarnErr(std::uint32_t errNum) {
    // Only the low 16 bits are used for the look-up, so 65537 would be looked up as 1.
    auto number = static_cast<std::uint16_t>(errNum);
    auto text = lookUp(number);
    // The missing-record text is shown through DoWarnErrDirect, which does no look-up and so can't
    // come back here.
    if (!text) return reportMissing(number);
    show(trimTrailingBlanks(withoutInsertMark(std::move(*text))), kWarnCaption, kWarnDebugPrefix, true);
}

void DoWarnErrDirect(std::string_view msg) { show(msg, kWarnCaption, kWarnDebugPrefix, true); }

void DoWarnErrMsg(std::int32_t errLbl, std::uint32_t errNum, std::string_view insert,
                  std::int32_t btrvErrNum, std::string_view cause) {
    // The label decides what happens: -1 drops the error silently, a positive label jumps there
    // instead of showing a box, and 0 shows the warning.
    if (errLbl == -1) return;
    if (errLbl > 0) {
        if (currentSubject != nullptr) currentSubject->jumpToLabel(errLbl);
        return;
    }
    auto number = static_cast<std::uint16_t>(errNum);
    auto text = lookUp(number);
    if (!text) return reportMissing(number);
    std::string shown = trimTrailingBlanks(substitute(std::move(*text), insert, btrvErrNum, 2));
    // Added after the trimming, so the cause stands unchanged on a line of its own.
    if (!cause.empty()) shown.append("\n").append(cause);
    show(shown, kWarnCaption, kWarnDebugPrefix, true, btrvErrNum);
}

void DoRunErr(std::uint32_t errNum) {
    auto number = static_cast<std::uint16_t>(errNum);
    auto text = lookUp(number);
    if (!text) {
        reportMissing(number);
        // A missing text doesn't spare the program: after the substitute warning it is still told
        // to quit.
        if (currentSubject != nullptr) currentSubject->setQuitPrg();
        return;
    }
    show(trimTrailingBlanks(withoutInsertMark(std::move(*text))), kFatalCaption, kRunErrDebugPrefix, false);
    stopProgram();
}

void DoRunErrDirect(std::string_view msg) {
    show(msg, kFatalCaption, kRunErrDirectDebugPrefix, false);
    // Comes after the box, so the message has been shown before the program is told to stop.
    stopProgram();
}

void DoRunErrMsg(std::uint32_t errNum, std::string_view insert, std::int32_t btrvErrNum) {
    auto number = static_cast<std::uint16_t>(errNum);
    auto text = lookUp(number);
    if (!text) {
        reportMissing(number);
        if (currentSubject != nullptr) currentSubject->setQuitPrg();
        return;
    }
    // Removes just the mark, so a letter directly after '@' stays in a fatal message, unlike in
    // DoWarnErrMsg.
    show(trimTrailingBlanks(substitute(std::move(*text), insert, btrvErrNum, 1)), kFatalCaption,
         kRunErrMsgDebugPrefix, false, btrvErrNum);

    // A second box asks whether to end the whole application; any answer but OK ends only the
    // current program.
    platform::MessageBoxRequest question;
    question.caption = "End application";
    question.text = "Terminate application?";
    question.buttons = platform::MsgButtons::OkCancel;
    question.icon = platform::MsgIcon::Error;
    question.topmost = true;
    if (platform::host().showMessage(question) == platform::MsgResult::Ok)
        platform::host().terminateApplication();
    // Terminating takes effect only after the current event, so the program is stopped
    // either way rather than left to run on until then.
    stopProgram();
}

// Turns a caught RunError into the matching fatal report. Direct errors carry their own text and
// need no message table; the other two kinds are looked up by number.
void reportRunError(const RunError& error) {
    switch (error.kind()) {
    case RunError::Kind::Direct: return DoRunErrDirect(error.directText());
    case RunError::Kind::WithInsert: return DoRunErrMsg(error.number(), error.insert(), error.status());
    case RunError::Kind::Numbered: return DoRunErr(error.number());
    }
}

}  // namespace qv::core
