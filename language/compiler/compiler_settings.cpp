/*
 * Reads the compiler's settings from one section of the settings file, offering each numeric and
 * yes/no default as the fallback for its entry.
 */
#include "language/compiler/compiler_settings.h"

#include "platform/settings/ini_file.h"

namespace qv::lang {

CompilerSettings CompilerSettings::read(const platform::IniFile& ini) {
    const char* s = CompilerSettingsSection;
    CompilerSettings c;
    c.runCodeSize = ini.readInteger(s, "Run Code Size", c.runCodeSize);
    c.compiledCodeSize = ini.readInteger(s, "Compiled Code Size", c.compiledCodeSize);
    c.constBuffSize = ini.readInteger(s, "Constant Buff Size", c.constBuffSize);
    c.screenBuffLines = ini.readInteger(s, "Screen Buff Lines", c.screenBuffLines);
    // An entry of zero or less becomes 1, so at least one format line is allowed.
    if (c.screenBuffLines < 1) c.screenBuffLines = 1;
    c.numberOfFields = ini.readInteger(s, "Number of Fields", c.numberOfFields);
    c.numberOfLabels = ini.readInteger(s, "Number of Labels", c.numberOfLabels);
    c.includeWarnings = ini.readBool(s, "Include Warning Errors", c.includeWarnings);
    c.debugMode = ini.readBool(s, "Compile in Debug Mode", c.debugMode);
    c.libDirectory = ini.readString(s, "Lib Directory", "");
    // The directory ends in a separator so that a file name can be joined directly; an empty one
    // stays empty rather than turning into a root path.
    if (!c.libDirectory.empty() && c.libDirectory.back() != '\\' && c.libDirectory.back() != '/')
        c.libDirectory += '\\';
    return c;
}

}  // namespace qv::lang
