#pragma once
// The developer's settings from QELPRO7.INI, read at start: paths, the file-manager flag, the
// server values (deciphered), the AM/PM texts, the compile display flags, the source editor's
// text styles and the screen painter's settings.

#include "platform/settings/ini_file.h"

#include <cstdint>
#include <string>

namespace qv::ui::dev {

struct TextStyleSetting {
    std::uint32_t color = 0;   // a Windows colour value: blue in the high byte
    bool bold = true;
    bool italic = false;
};

struct SourceEditorSettings {
    bool marginLine = true;
    std::string keyMap = "Default";
    TextStyleSetting reserved{0, true, false};
    TextStyleSetting option{255, true, false};
    TextStyleSetting function{32768, true, false};
    TextStyleSetting comment{16711680, true, false};
    TextStyleSetting string{0, true, false};
};

struct ScreenEditorSettings {
    std::string newFormFontName = "Arial";
    int newFormFontSize = 10;
    int dfltQELObjHeight = 0;
    int objInspColWidth = 0;
    int screenGridX = 8;
    int screenGridY = 8;
    bool screenGridSnapOn = true;
};

struct DeveloperSettings {
    std::string DfltPath;        // with a trailing separator
    std::string DataDictPath;
    bool UseFileMgr = false;
    std::string sServer, sUser, sPassword;
    bool sSilentLogon = false;
    std::string AMString = "AM", PMString = "PM";
    bool displayErrorsOnly = true;
    bool displayFinalSpecs = true;
    bool saveErrorFiles = false;
    bool lookInIniPath = false;
    SourceEditorSettings sourceEditor;
    ScreenEditorSettings screenEditor;
};

// `workingDir` and `exePath` with trailing separators: the defaults of DefaultPath and DataDictPath.
DeveloperSettings readDeveloperSettings(const platform::IniFile& ini, const std::string& workingDir,
                                        const std::string& exePath);
SourceEditorSettings readSourceEditorSettings(const platform::IniFile& ini);

}  // namespace qv::ui::dev
