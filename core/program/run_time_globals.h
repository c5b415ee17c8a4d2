#pragma once
// Process-wide state of the run time that the program instances read and change.

#include <cstdint>
#include <filesystem>

namespace qv::core {

class TPrgData;

extern TPrgData* PrgData;            // the program being interpreted; nullptr = none
extern std::int32_t PrgCounter;      // serial number of the next program instance
extern std::int32_t BaseFormCntr;    // old-style programs using the base window
extern bool MainMenuPrgActive;
extern TPrgData* MainMenuPrgPtr;
extern bool FirstPrgMainMenu;        // the first program is run as the main menu
extern bool DuringStartUpRun;        // the start-up program is running
extern std::int32_t AutoAddFlds;     // extra field slots per growth step (setting, default 1000)
extern bool ChainNoDelete;
extern bool ChainNoSave;
extern bool TerminateApp;
extern bool FileMgrInUse;            // run programs come from the file-manager store
extern std::uint8_t BaseClientID[16];
extern std::uint16_t LastClientCntr;

// Where the run time's own files (the object overlay among them) are looked up; defaults to
// the directory of the running executable.
std::filesystem::path runTimeDirectory();
void setRunTimeDirectory(const std::filesystem::path& dir);

}  // namespace qv::core
