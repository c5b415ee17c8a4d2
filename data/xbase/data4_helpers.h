#pragma once
// Steps shared by the table functions: moving the current record, writing the buffer, locks.

#include <cstdint>

#include "data/xbase/table_internals.h"

namespace qv::data::xbase {

int flushPending(DATA4* d);                   // writes a changed current record
int loadRecord(DATA4* d, std::uint32_t recNo);
void setEof(DATA4* d);
void blankBuffer(DATA4* d);
void positionTagAtRecord(DATA4* d);
// The handle on a record it has just appended: r4success.
int standOnAppended(DATA4* d, std::uint32_t recNo);
int writeRecordAt(DATA4* d, std::uint32_t recNo);
int appendRecord(DATA4* d);
int storePendingMemos(DATA4* d);
void releaseLocks(DATA4* d);                  // all of the handle's locks, now
void resetHandlesOf(CODE4* c4, SharedTable* table, bool reload);
std::uint32_t memoBlockOf(const char* pointer, int length);
void setMemoBlock(char* pointer, int length, std::uint32_t block);
// A new handle on an open table, listed in the library handle.
DATA4* makeHandleFor(CODE4* c4, std::shared_ptr<SharedTable> table);
// The header and tags of a table to create; false with the library error set.
bool describeTable(CODE4* c4, std::span<const FIELD4INFO> fields, std::span<const TAG4INFO> tagInfo, DbfHeader& h,
                   std::vector<StoredTag>& tags);
// The steps of a table on the database server.
int loadRemoteRecord(DATA4* d, std::uint32_t recNo);
int writeRemoteRecord(DATA4* d, std::uint32_t recNo);
int appendRemoteRecord(DATA4* d);
int lockRemote(DATA4* d, std::uint32_t recNo, bool whole);
// What cannot be done on the server: the library error, and why in words.
int refuseOnServer(DATA4* d, const char* what);
inline bool isValidHandle(const DATA4* d) { return d && d->table && d->code; }

}  // namespace qv::data::xbase
