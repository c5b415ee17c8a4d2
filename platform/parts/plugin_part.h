#pragma once
// The parts of the run time that bring large client libraries with them (SQL, mail, FTP,
// printing through Qt, sending keys, QR images) are plug-ins beside the executable, loaded
// at their first use (found as every companion is: beside the executable, then in the
// installed lib/qv7), so that a run that needs none of them never maps those libraries.
//
// A program that links a part in (the tests, the tools) exports the part's entry and finds
// it in the process: nothing is loaded then.

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace qv::platform {

struct PluginPart {
    const char* title;  // as messages name it: "the SQL client"
    const char* file;   // "qv7sql.so"
    const char* entry;  // the part's exported entry
};

// The part's entry, from this process when it is linked in, else from its plug-in (opened
// once and never unloaded: what it made lives as long as the process). A plug-in that cannot
// be opened, or lacks the entry, fails with a message naming the part and the file.
Result<void*> pluginEntry(const PluginPart& part, bool global = false);

// True when the part's entry is already in the process (linked in or loaded).
bool pluginInProcess(const PluginPart& part);

}  // namespace qv::platform
