#pragma once
// The xBase table library: DBF tables with a DBT memo file and a multi-tag production index
// (.MDX, an LMDB file of our own layout). Its surface keeps the names the callers were written
// against: one library handle (CODE4) owns every open table (DATA4); a table's columns are
// FIELD4, its tags TAG4, parsed expressions EXPR4. Every table handle owns its record buffer.
//
// Conventions: functions returning int give 0 for success, the r4 results of xbase_codes.h, or
// a negative e4 error that is also left in the library handle's error code (code4errorCode).
// Record numbers start at 1. Texts are bytes (code page 1252), never converted.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/xbase/xbase_codes.h"

namespace qv::data::keyed {
class IntentJournal;
}

namespace qv::data::xbase {

struct CODE4;
struct DATA4;
struct FIELD4;
struct TAG4;
struct EXPR4;

// A column of a table to create. Types: C character, N numeric, F floating, D date (8),
// L logical (1), M memo (10).
struct FIELD4INFO {
    std::string name;  // at most 10 characters
    char type = 'C';
    int len = 0;
    int dec = 0;
};

// A tag of the production index to create. unique: 0, or r4unique (20) to refuse duplicate
// keys; any other non-zero value takes the library's default (code4errDefaultUnique).
// descending: 0 or r4descending (10). An empty filter keeps every record.
struct TAG4INFO {
    std::string name;  // at most 10 characters
    std::string expression;
    std::string filter;
    int unique = 0;
    int descending = 0;
};

// Settings functions set a value and return the previous one; pass c4query to read only.
inline constexpr int c4query = -32768;

// Library handle.
CODE4* code4init();
int code4initUndo(CODE4* c4);  // closes every table and frees the handle
int code4close(CODE4* c4);     // closes every table
int code4connect(CODE4* c4, std::string_view server, std::string_view port, std::string_view user,
                 std::string_view password, std::string_view protocol);  // non-zero: no server build
int code4errOpen(CODE4* c4, int value = c4query);
int code4safety(CODE4* c4, int value = c4query);          // 0: d4create overwrites existing files
int code4singleOpen(CODE4* c4, int value = c4query);
int code4unlockAutoSetCB(CODE4* c4, int value = c4query); // 0 none, 1 this table's, 2 all tables' locks go before a new lock
int code4lockDelay(CODE4* c4, int value = c4query);
int code4lockAttempts(CODE4* c4, int value = c4query);
int code4errDefaultUnique(CODE4* c4, int value = c4query);
int code4optimize(CODE4* c4, int value = c4query);
int code4readLock(CODE4* c4, int value = c4query);
int code4accessMode(CODE4* c4, int value = c4query);      // 0 shared, 1 deny others writing, 2 exclusive
int code4errFieldName(CODE4* c4, int value = c4query);
int code4errorCode(CODE4* c4, int value = c4query);       // the last error; setting 0 clears it
// What made the last open or write fail, for the user ("the index X.MDX is damaged ..."); may be empty.
const std::string& code4errorCause(CODE4* c4);
// The same, cleared as it is read: a later failure that cannot say why never shows it.
std::string code4takeErrorCause(CODE4* c4);
// What the last successful open found damaged and put right ("the record count of ..."); may be empty.
const std::string& code4openWarning(CODE4* c4);
int error4set(CODE4* c4, int value);
long code4lockItem(CODE4* c4);  // after r4locked: the record another user holds, -1 for the whole file

// Transactions. The log records who started, committed and rolled back; before-images of the
// records a transaction changes are kept beside each table until it ends.
int code4logCreate(CODE4* c4, std::string_view logFile, std::string_view user);
int code4logOpen(CODE4* c4, std::string_view logFile, std::string_view user);
int code4log(CODE4* c4, int mode);
int code4tranStart(CODE4* c4);
// A commit together with other stores (keyed files): prepare syncs the tables and adds their
// journals to the intent journal; tie marks them as belonging to it (when it has two
// participants or more) before the journal is written; after the journal's commit,
// CommitPrepared ends the transaction.
int code4tranPrepare(CODE4* c4, keyed::IntentJournal& journal);
int code4tranTie(CODE4* c4, keyed::IntentJournal& journal);
int code4tranCommitPrepared(CODE4* c4);
int code4tranCommit(CODE4* c4);
int code4tranRollback(CODE4* c4);
int code4optStart(CODE4* c4);
int code4optSuspend(CODE4* c4);

// Tables.
DATA4* d4open(CODE4* c4, std::string_view fileName);   // ".DBF" is added when there is no extension
DATA4* d4openClone(DATA4* d);  // a second handle on the same open table: own position and buffer, shared locks
int d4close(DATA4* d);
DATA4* d4create(CODE4* c4, std::string_view fileName, std::span<const FIELD4INFO> fields,
                std::span<const TAG4INFO> tags);

// Tags, in index order.
TAG4* d4tagDefault(DATA4* d);
TAG4* d4tagNext(DATA4* d, TAG4* tag);  // nullptr starts at the first; nullptr after the last
int d4tagSelectP(DATA4* d, TAG4* tag); // nullptr: record order
TAG4* d4tagSelected(DATA4* d);
std::string t4exprCB(TAG4* tag);
std::string t4alias(TAG4* tag);

// Positioning. d4seek: 0 when a key begins with the text, r4after on the next key, r4eof.
int d4seek(DATA4* d, std::string_view key);
int d4go(DATA4* d, long recNo);
int d4top(DATA4* d);
int d4bottom(DATA4* d);
int d4skip(DATA4* d, long n);
int d4bof(DATA4* d);
int d4eof(DATA4* d);
double d4position(DATA4* d);  // 0.0 .. 1.0 along the selected tag (or record order)
int d4positionSet(DATA4* d, double fraction);
long d4recNoLow(DATA4* d);      // 0 when there is no current record
long d4recCountDo(DATA4* d);
int d4recWidthLow(DATA4* d);    // bytes of a record, the deletion flag included
char* d4recordLow(DATA4* d);    // the record buffer, d4recWidthLow bytes followed by a 0 byte

// The record buffer.
int d4changed(DATA4* d, int flag);  // -1 reads; returns the previous flag
int d4blank(DATA4* d);
int d4appendStart(DATA4* d, int useMemoEntries);
int d4append(DATA4* d);
int d4appendBlank(DATA4* d);
int d4write(DATA4* d, long recNo);  // -1: the current record
int d4delete(DATA4* d);
int d4recall(DATA4* d);
int d4deleted(DATA4* d);
int d4flush(DATA4* d);
// Makes a saved record durable: the table (and its memo file) synced, the index left to the
// recovery that rebuilds it after a crash. Nothing to do inside a transaction: the commit syncs.
int d4syncSaved(DATA4* d);

// Locks (open-file-description locks on the table; one attempt).
int d4lock(DATA4* d, long recNo);
int d4lockAll(DATA4* d);
int d4unlock(DATA4* d);

// Maintenance. d4pack needs the table opened by nobody else.
int d4pack(DATA4* d);
int d4memoCompress(DATA4* d);
int d4reindex(DATA4* d);
int d4optimizeWrite(DATA4* d, int flag);

// Columns, numbered from 1.
int d4numFields(DATA4* d);
FIELD4* d4fieldJ(DATA4* d, int j);
FIELD4* d4field(DATA4* d, std::string_view name);  // case-insensitive; nullptr when absent
char f4type(FIELD4* f);
std::string f4name(FIELD4* f);
int f4len(FIELD4* f);
int f4decimals(FIELD4* f);
std::string f4str(FIELD4* f);   // the stored text at its full width
int f4assign(FIELD4* f, std::string_view text);
int f4assignField(FIELD4* to, FIELD4* from);
int f4assignDouble(FIELD4* f, double value);
int f4assignInt(FIELD4* f, int value);
int f4assignLong(FIELD4* f, long value);
double f4double(FIELD4* f);     // date columns: the Julian day, 0 when blank
int f4int(FIELD4* f);
std::string f4memoStr(FIELD4* f);  // binary-safe
// The record names a memo that cannot be read (a damaged block or length): f4memoStr gives
// nothing for it, and assigning nothing leaves it as it is rather than erasing it.
bool f4memoDamaged(FIELD4* f);
// The table's file name, for messages.
std::string d4fileNameOnly(DATA4* d);
long f4memoLen(FIELD4* f);
int f4memoAssign(FIELD4* f, std::string_view text);
int f4memoAssignN(FIELD4* f, const char* bytes, std::size_t length);

// Dates: the eight-character CCYYMMDD text of a Julian day (blanks for 0 or less).
std::string date4assign(long julianDay);
long date4long(std::string_view ccyymmdd);  // 0 for a blank or invalid date

// Expressions over a table's current record.
EXPR4* expr4parse(DATA4* d, std::string_view text);  // nullptr and e4expr when it does not parse
std::string expr4str(EXPR4* e);
int expr4lenCB(EXPR4* e);
void expr4free(EXPR4* e);

}  // namespace qv::data::xbase
