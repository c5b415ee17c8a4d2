// The library handle: settings, errors, the transaction log and transactions.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "data/keyed/intent_journal.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/before_image_journal.h"
#include "data/xbase/data4_helpers.h"
#include "platform/host.h"

namespace qv::data::xbase {

namespace {

// Swaps in the new value and answers the one before, so a caller can save a setting and put it
// back later. Passing c4query only reads. The member pointer lets one body serve every int setting
// below.
int setting(CODE4* c4, int CODE4::*member, int value) {
    if (!c4) return e4parm;
    const int previous = c4->*member;
    if (value != c4query) c4->*member = value;
    return previous;
}

// One line per transaction event, so that who did what stays readable after a crash.
void logLine(CODE4* c4, const char* event) {
    // Without a log the event is dropped quietly.
    if (!c4->logOpen) return;
    // The file is reopened for each line and never created here, so a log deleted meanwhile stays
    // gone and its events are lost without an error.
    const int fd = ::open(c4->logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    const auto now = std::chrono::system_clock::to_time_t(platform::host().now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    const std::string line = std::string(stamp) + " " + std::to_string(getpid()) + " " + c4->logUser + " " + event + "\n";
    // The whole line goes out in one write in append mode, so processes sharing a log do not write
    // over each other's lines.
    [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// The common end of commit and rollback. Removing a table's journal is what makes its present
// state final, so a rollback must have restored the table before it comes here.
void endTransaction(CODE4* c4) {
    c4->serverTransaction = false;
    c4->keyedPartner.reset();
    for (auto& t : c4->transaction) {
        t.table->releaseAppend();
        if (t.fd >= 0) ::close(t.fd);
        std::error_code ec;
        // An empty path marks a journal that has to outlive the transaction; rollback clears it
        // when a restore failed.
        if (!t.journal.empty()) std::filesystem::remove(t.journal, ec);
        keyed::commitStep("table-journal-removed");
    }
    c4->transaction.clear();
    c4->inTransaction = false;
    // Unlocks asked for during the transaction were put off; they happen now, after the journals
    // that could still undo those records are gone.
    for (DATA4* d : c4->tables)
        if (d->unlockDeferred) releaseLocks(d);
}

}  // namespace

// The caller owns the handle and gives it back through code4initUndo, which deletes it.
CODE4* code4init() { return new CODE4; }

int code4close(CODE4* c4) {
    if (!c4) return e4parm;
    int rc = r4success;
    // Relies on d4close taking the handle off the list, even when it fails; otherwise the loop
    // would not end. One failure does not stop the rest from being closed, and the last negative
    // result is answered.
    while (!c4->tables.empty()) {
        const int r = d4close(c4->tables.back());
        if (r < 0) rc = r;
    }
    return rc;
}

int code4initUndo(CODE4* c4) {
    if (!c4) return e4parm;
    // Rollback works through the open tables and their handles, so it has to come before they are
    // closed.
    if (c4->inTransaction) code4tranRollback(c4);
    const int rc = code4close(c4);
    delete c4;
    return rc;
}

// Connecting is not supported: the arguments are ignored and the answer is always the e4connect
// error.
int code4connect(CODE4* c4, std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) {
    return setError(c4, e4connect);
}

int code4errOpen(CODE4* c4, int v) { return setting(c4, &CODE4::errOpen, v); }
int code4safety(CODE4* c4, int v) { return setting(c4, &CODE4::safety, v); }
int code4singleOpen(CODE4* c4, int v) { return setting(c4, &CODE4::singleOpen, v); }
int code4unlockAutoSetCB(CODE4* c4, int v) { return setting(c4, &CODE4::unlockAuto, v); }
int code4lockDelay(CODE4* c4, int v) { return setting(c4, &CODE4::lockDelay, v); }
int code4lockAttempts(CODE4* c4, int v) { return setting(c4, &CODE4::lockAttempts, v); }
int code4errDefaultUnique(CODE4* c4, int v) { return setting(c4, &CODE4::errDefaultUnique, v); }
int code4optimize(CODE4* c4, int v) { return setting(c4, &CODE4::optimize, v); }
int code4readLock(CODE4* c4, int v) { return setting(c4, &CODE4::readLock, v); }
int code4accessMode(CODE4* c4, int v) { return setting(c4, &CODE4::accessMode, v); }
int code4errFieldName(CODE4* c4, int v) { return setting(c4, &CODE4::errFieldName, v); }
int code4errorCode(CODE4* c4, int v) { return setting(c4, &CODE4::errorCode, v); }
const std::string& code4openWarning(CODE4* c4) {
    static const std::string none;
    return c4 ? c4->openWarning : none;
}
const std::string& code4errorCause(CODE4* c4) {
    static const std::string none;
    return c4 ? c4->errorCause : none;
}
std::string code4takeErrorCause(CODE4* c4) {
    if (!c4) return {};
    // A moved-from string has no guaranteed content, hence the explicit clear; a second call then
    // gets an empty cause.
    std::string cause = std::move(c4->errorCause);
    c4->errorCause.clear();
    return cause;
}
int error4set(CODE4* c4, int v) { return setting(c4, &CODE4::errorCode, v); }
long code4lockItem(CODE4* c4) { return c4 ? c4->lockItem : 0; }
// Accepted for callers that use the optimisation calls; nothing is changed beyond checking the
// handle.
int code4optStart(CODE4* c4) { return c4 ? r4success : e4parm; }
int code4optSuspend(CODE4* c4) { return c4 ? r4success : e4parm; }
int d4optimizeWrite(DATA4* d, int) { return isValidHandle(d) ? r4success : e4parm; }

int code4logCreate(CODE4* c4, std::string_view logFile, std::string_view user) {
    if (!c4) return e4parm;
    // An existing log is kept and added to, not emptied. The descriptor only proves that the file
    // can be written, since logLine opens it again.
    const int fd = ::open(std::string(logFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return setError(c4, e4create);
    ::close(fd);
    c4->logFile = std::string(logFile);
    c4->logUser = std::string(user);
    c4->logOpen = true;
    logLine(c4, "log created");
    return r4success;
}

int code4logOpen(CODE4* c4, std::string_view logFile, std::string_view user) {
    if (!c4) return e4parm;
    // Unlike code4logCreate, a missing file is an error here, and the former log settings then
    // stay in force.
    const int fd = ::open(std::string(logFile).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return setError(c4, e4open);
    ::close(fd);
    c4->logFile = std::string(logFile);
    c4->logUser = std::string(user);
    c4->logOpen = true;
    logLine(c4, "log opened");
    return r4success;
}

int code4log(CODE4* c4, int mode) { return setting(c4, &CODE4::logMode, mode); }

int code4tranStart(CODE4* c4) {
    if (!c4) return e4parm;
    if (!c4->logOpen || c4->inTransaction) return setError(c4, e4trans);
    // Edits still in the buffers are written while inTransaction is false, so they stay outside
    // the transaction and a later rollback keeps them. If one fails, no transaction starts.
    for (DATA4* d : c4->tables) {
        const int rc = flushPending(d);
        if (rc != r4success) return rc;
    }
    c4->inTransaction = true;
    logLine(c4, "start");
    return r4success;
}

// First half of a commit: writes buffered edits while still inside the transaction, syncs each
// changed table and lists its journal in the intent journal. It removes nothing, so the
// transaction can still be rolled back afterwards.
int code4tranPrepare(CODE4* c4, keyed::IntentJournal& journal) {
    if (!c4) return e4parm;
    if (!c4->inTransaction) return setError(c4, e4trans);
    int rc = r4success;
    for (DATA4* d : c4->tables) {
        const int r = flushPending(d);
        if (r != r4success && rc == r4success) rc = r;
    }
    // The tables reach the disk before their journals can go.
    for (auto& t : c4->transaction) {
        // The held record count and append entries must be written out before the sync below, or
        // the sync would not cover them.
        if (!t.table->releaseAppend()) rc = setError(c4, e4write);
        if (fdatasync(t.table->fd) != 0 || !t.table->memo.sync() || (t.table->index && !t.table->index->sync()))
            rc = setError(c4, e4write);
        journal.addTableJournal(t.table->dbfPath, t.journal);
    }
    return rc;
}

int code4tranTie(CODE4* c4, keyed::IntentJournal& journal) {
    if (!c4) return e4parm;
    // With a single participant, removing its one journal is already a single step, so nothing
    // needs tying.
    if (journal.participants() < 2) return r4success;
    for (auto& t : c4->transaction)
        if (journalIntent(t, journal.path()) != r4success) return setError(c4, e4trans);
    return r4success;
}

int code4tranCommitPrepared(CODE4* c4) {
    if (!c4) return e4parm;
    if (!c4->inTransaction) return setError(c4, e4trans);
    keyed::commitStep("tables-commit");
    // The server's tables commit last: once this machine's part is sure, theirs is one step.
    int rc = r4success;
    if (c4->serverTransaction && serverTables()) rc = serverTables()->commit();
    endTransaction(c4);
    logLine(c4, rc == r4success ? "commit" : "commit failed on the server");
    return rc == r4success ? rc : setError(c4, rc);
}

int code4tranCommit(CODE4* c4) {
    if (!c4) return e4parm;
    if (!c4->inTransaction) return setError(c4, e4trans);
    keyed::IntentJournal journal;
    int rc = code4tranPrepare(c4, journal);
    // Two tables or more commit through an intent journal, so that a crash between their
    // journals' removals cannot keep one table's changes and undo the other's.
    if (rc == r4success && journal.participants() >= 2) {
        std::string why;
        // The order matters: each table's journal names the intent journal before that is written
        // and committed. The first failure stops the chain while all table journals still exist,
        // so the rollback can undo every table.
        if (code4tranTie(c4, journal) != r4success || !journal.write(why) || !journal.commit(why)) {
            code4tranRollback(c4);
            return setError(c4, e4trans);
        }
    }
    const int committed = code4tranCommitPrepared(c4);
    // The intent journal goes last, because table journals left by a crash still refer to it.
    if (journal.committed()) journal.finish();
    return rc != r4success ? rc : committed;
}

int code4tranRollback(CODE4* c4) {
    if (!c4) return e4parm;
    if (!c4->inTransaction) return setError(c4, e4trans);
    int rc = r4success;
    for (auto& t : c4->transaction) {
        // The held count goes down with the journal's last entries; the journal then undoes both.
        (void)t.table->releaseAppend();
        // Marked closed so that endTransaction does not close the same descriptor again.
        if (t.fd >= 0) { ::close(t.fd); t.fd = -1; }
        const int r = restoreFromJournal(*t.table, t.journal, true);
        if (r < 0) {
            rc = setError(c4, r);
            t.journal.clear();  // kept for the recovery at the next open
        }
        // Handles may still hold the undone values in their buffers, so they are reloaded after
        // the restore, not before.
        resetHandlesOf(c4, t.table.get(), true);
    }
    if (c4->serverTransaction && serverTables()) {
        if (const int r = serverTables()->rollback(); r != r4success) rc = setError(c4, r);
        for (DATA4* d : c4->tables)
            if (d->table->remote) resetHandlesOf(c4, d->table.get(), true);
    }
    endTransaction(c4);
    logLine(c4, "rollback");
    return rc;
}

}  // namespace qv::data::xbase
