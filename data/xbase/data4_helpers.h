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
int writeRecordAt(DATA4* d, std::uint32_t recNo);
int appendRecord(DATA4* d);
int storePendingMemos(DATA4* d);
void releaseLocks(DATA4* d);                  // all of the handle's locks, now
void resetHandlesOf(CODE4* c4, SharedTable* table, bool reload);
std::uint32_t memoBlockOf(const char* pointer, int length);
void setMemoBlock(char* pointer, int length, std::uint32_t block);
inline bool isValidHandle(const DATA4* d) { return d && d->table && d->code; }

}  // namespace qv::data::xbase
