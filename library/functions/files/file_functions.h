#pragma once
// The file, record and directory functions: the state of open data files (end, beginning,
// active record, changes, locks, position and count, last status, record length and
// buffer) and disk files and directories (size, date and time, rename, delete, a directory
// search, free space, the system's directories).

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerFileFunctions(core::Dispatch& tables);

}  // namespace qv::lang
