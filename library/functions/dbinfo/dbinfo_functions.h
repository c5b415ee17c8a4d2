#pragma once
// What a program can ask about its data files and the engines behind them: the last file
// opened, a file's name, buffer name and position, the table-library setting, the
// record manager's version, and (through its extended status) who holds a lock and which
// server holds a file.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerDbInfoFunctions(core::Dispatch& tables);

}  // namespace qv::lang
