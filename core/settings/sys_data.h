#pragma once
// TSysData: the process-wide display settings of old-style screens (colours, box characters,
// yes/no letters, the regional separators), the printer control table, and the four extra
// memory areas that every run-time process of one data directory shares. Created once at
// start-up, after the settings file has been found; never re-read while the process runs.

#include "core/memory/address_space.h"
#include "core/settings/colors.h"
#include "platform/ipc/shared_memory.h"  // complete: the areas' unique_ptr is destroyed inline

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {
class IniFile;
}

namespace qv::core {

struct TPrtrCtrlRec {
    std::array<char, 5> Name{};
    std::uint8_t NumChrs = 0;
    std::array<char, 10> Chrs{};
};

// The regional values the operating system supplies.
struct RegionalValues {
    char AMSpec = 'A', PMSpec = 'P';
    char DateType = 'M';        // first letter of the short date format: M, D or Y
    char DateSeparator = '/';
    char DollarChr = '$';
    char CommaChr = ',';
    char DecChr = '.';
};

// The user's locale (LC_ALL/LANG of the environment); empty entries keep the fixed values.
RegionalValues regionalValuesFromLocale();

// Positions in a box table.
using BoxTable = std::array<char, 8>;

// One memory area mapped into the program address space.
struct ExtraMemArea {
    Addr loc = 0;   // first data byte
    std::unique_ptr<platform::SharedMemory> stream;
    AddressBlock place;
};

struct SysDataInput {
    std::filesystem::path iniPath;      // directory of QELPRO7.INI
    std::string userConfigFile;         // per-user settings file in iniPath, or empty
    std::string dfltPath;               // the data directory (names the memory areas)
    RegionalValues regional;
};

class TSysData {
public:
    TSysData();
    ~TSysData();
    TSysData(const TSysData&) = delete;
    TSysData& operator=(const TSysData&) = delete;

    // Reads both settings files and opens the memory areas. What could not be used is warned
    // about (once) and left at its default; Successful says construction completed.
    void Create(const SysDataInput& input);
    // The settings alone, from files already read (`user` may be the shared file itself).
    void ReadSettings(const platform::IniFile& first, const platform::IniFile& shared, const RegionalValues& regional);
    // Opens the four areas of MemAreaSize KB (none for 0); the warning text on failure.
    std::optional<std::string> CreateMemAreas(const std::string& dfltPath);
    void FreeMemAreas();

    // Area 1..4 when it exists.
    const ExtraMemArea* memArea(int number) const;

    // Box characters.
    char ULC = 0, URC = 0, LLC = 0, LRC = 0, LVert = 0, RVert = 0, Uhorz = 0, LHorz = 0;
    char AMSpec = 'A', PMSpec = 'P', Yes = 'Y', No = 'N', CommaChr = ',', DollarChr = '$', DateType = 'M';
    char TimeType = 0, DecChr = '.', PrinterDollarChr = '$';
    char DateSeparator = '/';
    std::string DefaultPrinterCtrl;
    std::uint8_t DefaultPrinterNum = 0;
    std::uint16_t MemAreaSize = 150;
    std::uint32_t MemAreaAllocated = 0;
    std::array<TPrtrCtrlRec, 100> PrtrCtrl{};
    std::string Zed60Path;

    TColor NormalBkg = clBtnFace, NormalText = clBtnText, BoxBkg = clWindow, BoxText = clWindowText,
           EnterBkg = clWindow, EnterText = clBlack, MsgBkg = clWindow, MsgText = clBlack,
           WindowBkg = clWindow, WindowText = clBlack, MenuBkg = clWindow, MenuText = clBlack,
           ChoiceBkg = clHighlight, ChoiceText = clHighlightText, MenuGrayBkg = clWindow,
           MenuGrayText = clBlack, ButtonBkg = clBtnFace, ButtonText = clBtnText, EcolorBkg = clYellow,
           EcolorText = clBlack, ShadowBkg = clWindowFrame, ShadowText = clWindowText, DisplayBkg = clWindow,
           DisplayText = clBlack;
    bool UseDefaultColors = true;

    BoxTable SingleLineBox{}, DoubleLineBox{}, CustomBox{};
    bool UnderScoreMenuChr = true, AllowGray = false;
    std::string InitCaption;
    std::int32_t ShadowWidth = 4;
    bool Successful = false;

    std::string ExtraMemAreaName;
    std::array<ExtraMemArea, 4> ExtraMemArea_{};

    // Globals that size the character-cell screens.
    std::int32_t VideoRows = 30, VideoCols = 80, FontSizeReg = -9, FontSizeInp = -9;
    bool BorderOn = true, No3d = false, UseTerminalFont = false;
    std::int32_t RowPixels = 17, ColPixels = 8, TextSize = 0, ViewFormSize = 2;
    bool ReduceScreenWidth = false, RemoveVertBox = false, RemoveAllVert = false, RemoveBoxCorners = false,
         ConvertBoxLines = false;
    std::int32_t FormBkgColor = 0, FormFontColor = 0, DispBkgColor = 0, DispFontColor = 0, EntryBkgColor = 0,
                 EntryFontColor = 0, MenuMainBkgColor = 0, MenuMainTextColor = 0, MenuSelBkgColor = 0,
                 MenuSelTextColor = 0, WinMainBkgColor = 0, WinMainTextColor = 0, WinSelBkgColor = 0,
                 WinSelTextColor = 0, WeekStart = 0;

    // Keys whose colour could not be read (their defaults were kept).
    std::vector<std::string> BadColorKeys;
};

// The process's system settings; nullptr until start-up created them.
extern TSysData* SysData;

}  // namespace qv::core
