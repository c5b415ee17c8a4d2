/*
 * Settings structures are filled from an open ini file, with a fallback passed for each value so
 * that a missing key still gives a usable setting. readDeveloperSettings does the whole job and
 * calls readSourceEditorSettings for the editor part, which in turn uses readStyle for each text
 * style. Most editor fallbacks are the member initializers in the header, so changing an
 * initializer changes the default. Paths are normalised and server values deciphered here, so
 * callers get them ready to use.
 */
#include "developer/logic/dev_settings.h"

#include "core/cipher/param_cipher.h"
#include "launcher/devloc/dev_location.h"

namespace qv::ui::dev {
namespace {

// The key names are the prefix plus a fixed ending, so "Comment" reads CommentFontColor,
// CommentFontBold and CommentFontItalics. The colour passes through a signed integer because that
// is what the ini reader deals in.
TextStyleSetting readStyle(const platform::IniFile& ini, const std::string& prefix, TextStyleSetting fallback) {
    const char* s = "Source Editor Settings";
    return {static_cast<std::uint32_t>(ini.readInteger(s, prefix + "FontColor", static_cast<std::int32_t>(fallback.color))),
            ini.readBool(s, prefix + "FontBold", fallback.bold), ini.readBool(s, prefix + "FontItalics", fallback.italic)};
}

}  // namespace

SourceEditorSettings readSourceEditorSettings(const platform::IniFile& ini) {
    // d is never changed: it supplies the defaults while s collects the values read.
    SourceEditorSettings d;
    SourceEditorSettings s;
    s.marginLine = ini.readBool("Source Editor Settings", "MarginLine", d.marginLine);
    s.keyMap = ini.readString("Source Editor Settings", "KeyMap", d.keyMap);
    s.reserved = readStyle(ini, "Reserved", d.reserved);
    s.option = readStyle(ini, "Option", d.option);
    s.function = readStyle(ini, "Function", d.function);
    s.comment = readStyle(ini, "Comment", d.comment);
    s.string = readStyle(ini, "String", d.string);
    return s;
}

DeveloperSettings readDeveloperSettings(const platform::IniFile& ini, const std::string& workingDir,
                                        const std::string& exePath) {
    DeveloperSettings s;
    s.DfltPath = devloc::withTrailingSeparator(ini.readString("Setup", "DefaultPath", workingDir));
    std::string dict = ini.readString("Setup", "DataDictPath", exePath);
    // This has to come before the next test, which looks at the first character, and it covers an
    // empty exePath as well.
    if (dict.empty()) dict = workingDir;
    // A relative dictionary directory is taken against the working directory.
    if (!dict.empty() && dict[0] != '/' && dict.find(':') == std::string::npos) dict = workingDir + dict;
    // The separator goes on last, after any joining: "DATA" under "/work/" first becomes
    // "/work/DATA". A colon anywhere, as in "C:\DICT", marks the path as absolute and keeps
    // workingDir out of it.
    s.DataDictPath = devloc::withTrailingSeparator(dict);
    s.UseFileMgr = ini.readBool("FileManager", "UseFileMgr", false);
    s.sServer = core::DecryptParamStr(ini.readString("User Options", "CS Server Name", ""));
    s.sUser = core::DecryptParamStr(ini.readString("User Options", "CS User Name", ""));
    // The test is on the deciphered text, so a stored value that deciphers to nothing also gives
    // "Public".
    if (s.sUser.empty()) s.sUser = "Public";
    s.sPassword = core::DecryptParamStr(ini.readString("User Options", "CS Password", ""));
    s.sSilentLogon = ini.readBool("User Options", "CS Silent", false);
    s.AMString = ini.readString("User Options", "AMString", "AM");
    s.PMString = ini.readString("User Options", "PMString", "PM");
    s.displayErrorsOnly = ini.readBool("Compiler Settings", "Display Errors Only", true);
    s.displayFinalSpecs = ini.readBool("Compiler Settings", "Display Final Specs", true);
    s.saveErrorFiles = ini.readBool("Compiler Settings", "Save Error Files", false);
    s.lookInIniPath = ini.readBool("Compiler Settings", "Look in INI Path", false);
    s.sourceEditor = readSourceEditorSettings(ini);
    const char* se = "Screen Editor Settings";
    // p refers to the member inside s, so each call passes the current default as fallback and
    // then overwrites it in place.
    auto& p = s.screenEditor;
    p.newFormFontName = ini.readString(se, "NewFormFontName", p.newFormFontName);
    p.newFormFontSize = ini.readInteger(se, "NewFormFontSize", p.newFormFontSize);
    p.dfltQELObjHeight = ini.readInteger(se, "DfltQELObjHeight", p.dfltQELObjHeight);
    p.objInspColWidth = ini.readInteger(se, "ObjInspColWidth", p.objInspColWidth);
    p.screenGridX = ini.readInteger(se, "ScreenGridX", p.screenGridX);
    p.screenGridY = ini.readInteger(se, "ScreenGridY", p.screenGridY);
    p.screenGridSnapOn = ini.readBool(se, "ScreenGridSnapOn", p.screenGridSnapOn);
    return s;
}

}  // namespace qv::ui::dev
