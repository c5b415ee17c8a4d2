#pragma once
// The record, key and memo-file functions: the duplicate-key test of xBase tables, record
// locks, a disk file into an xBase memo and back, a key's number, a file's type and the
// deleted mark of an xBase record.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerRecordFunctions(core::Dispatch& tables);

}  // namespace qv::lang
