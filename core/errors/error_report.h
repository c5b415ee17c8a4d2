#pragma once
// The run time's error routines. A failure is a message number whose text comes from the
// installation's ERRMSG table; a warning shows a box and lets the program go on, a fatal
// error shows a box and stops the current program through its flags (never by unwinding
// it). Each kind comes by number, by literal text, or by number with an insert put where
// the text's first '@' stands. Every shown message is copied into the trace file when
// the trace is on.
//
// All calls come from the one window thread.

#include "core/errors/run_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

// What the error routines need of the current program.
class ErrorSubject {
public:
    virtual ~ErrorSubject() = default;
    virtual bool debugFlg() const = 0;
    // The source name: empty unless the program was compiled for debugging.
    virtual std::string prgName() const = 0;
    // The source line of the command being run.
    virtual std::int32_t prgLine() const = 0;
    virtual bool winPrg() const = 0;
    virtual void setQuitPrg() = 0;
    virtual void setExitLoop() = 0;
    // Makes the 1-based label the next command (what a GOTO does).
    virtual void jumpToLabel(std::int32_t labelNumber) = 0;
};

// The ERRMSG look-up by number; nullopt when there is no record.
class MessageTable {
public:
    virtual ~MessageTable() = default;
    virtual std::optional<std::string> text(std::uint16_t number) const = 0;
};

// Where shown messages are copied while tracing. The trace log installs itself here when
// it starts, so the error routines need not know how the trace is kept.
class ErrorTraceSink {
public:
    virtual ~ErrorTraceSink() = default;
    virtual bool on() const = 0;
    virtual void writeErrorLine(std::string_view shownText) = 0;
};

// The current program (nullptr: none, as during start-up). Not owned.
void setErrorSubject(ErrorSubject* subject);
ErrorSubject* errorSubject();
// The message table (nullptr: none, every look-up misses). Not owned.
void setMessageTable(const MessageTable* table);
const MessageTable* messageTable();
void setErrorTraceSink(ErrorTraceSink* sink);
ErrorTraceSink* errorTraceSink();

// Numbers wider than 16 bits are looked up and reported modulo 65536.
void DoWarnErr(std::uint32_t errNum);
void DoWarnErrDirect(std::string_view msg);
// errLbl is a file command's ERR operand: -1 silent, a label number to jump to (no box),
// 0 or another negative value: show the message. The insert ends at its first zero byte
// (the character-pointer-and-size form of the callers); btrvErrNum not 0 is appended to
// the insert as " - <status>". A cause, when given, follows the message on a line of its own.
void DoWarnErrMsg(std::int32_t errLbl, std::uint32_t errNum, std::string_view insert,
                  std::int32_t btrvErrNum, std::string_view cause = {});
void DoRunErr(std::uint32_t errNum);
void DoRunErrDirect(std::string_view msg);
// Shows the message, then asks "Terminate application?" (OK ends the application).
void DoRunErrMsg(std::uint32_t errNum, std::string_view insert, std::int32_t btrvErrNum);
// Display only: beep, then one modal box with an OK button.
void DoErrMsgBox(std::string_view msg, std::string_view caption, bool warnMsg);

// The record manager's status of the message being shown (0: the message has none), for a
// host that reports what a run's errors were.
std::int32_t shownStatus();

// Reports a caught RunError through the matching fatal routine.
void reportRunError(const RunError& error);

// The text shown when a number has no ERRMSG record.
std::string missingMessageText(std::uint16_t number);

// RAII installers, mostly for tests.
class ScopedErrorSubject {
public:
    explicit ScopedErrorSubject(ErrorSubject* subject) : previous_(errorSubject()) { setErrorSubject(subject); }
    ~ScopedErrorSubject() { setErrorSubject(previous_); }
    ScopedErrorSubject(const ScopedErrorSubject&) = delete;
    ScopedErrorSubject& operator=(const ScopedErrorSubject&) = delete;

private:
    ErrorSubject* previous_;
};

class ScopedMessageTable {
public:
    explicit ScopedMessageTable(const MessageTable* table) : previous_(messageTable()) { setMessageTable(table); }
    ~ScopedMessageTable() { setMessageTable(previous_); }
    ScopedMessageTable(const ScopedMessageTable&) = delete;
    ScopedMessageTable& operator=(const ScopedMessageTable&) = delete;

private:
    const MessageTable* previous_;
};

}  // namespace qv::core
