/*
 * Defines the run time's shared variables with their starting values, and keeps the directory for
 * its own files, which is worked out on first use.
 */
#include "core/program/run_time_globals.h"

#include <system_error>

namespace qv::core {

TPrgData* PrgData = nullptr;
std::int32_t PrgCounter = 0;
std::int32_t BaseFormCntr = 0;
bool MainMenuPrgActive = false;
TPrgData* MainMenuPrgPtr = nullptr;
bool FirstPrgMainMenu = false;
bool DuringStartUpRun = false;
std::int32_t AutoAddFlds = 1000;
bool ChainNoDelete = false;
bool ChainNoSave = false;
bool TerminateApp = false;
bool FileMgrInUse = false;
std::uint8_t BaseClientID[16] = {};
std::uint16_t LastClientCntr = 0;

namespace {
// The initializer runs once, on the first call, even if that call comes from the setter, which
// then overwrites the result.
std::filesystem::path& runTimeDir() {
    static std::filesystem::path dir = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // If the executable's link cannot be read, the current directory is used instead.
        return ec ? std::filesystem::current_path(ec) : exe.parent_path();
    }();
    return dir;
}
}  // namespace

std::filesystem::path runTimeDirectory() { return runTimeDir(); }
void setRunTimeDirectory(const std::filesystem::path& dir) { runTimeDir() = dir; }

}  // namespace qv::core
