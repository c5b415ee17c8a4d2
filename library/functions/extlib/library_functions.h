#pragma once
// The external library functions: a shared object loaded into one of a program's 16 slots,
// a routine of it called with the program's values packed into one byte array, and the
// library released.
//
// Only libraries inside the allowed directories load: loading a shared object runs its code,
// so a program may not load one from anywhere on the disk.

#include <filesystem>
#include <vector>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerLibraryFunctions(core::Dispatch& tables);

// The directories LOAD_DLL loads from; the default is the run time's own directory and its
// "lib" folder.
void setLibraryDirectories(std::vector<std::filesystem::path> directories);
const std::vector<std::filesystem::path>& libraryDirectories();

}  // namespace qv::lang
