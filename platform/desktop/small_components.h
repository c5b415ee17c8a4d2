#pragma once
// Small wrappers of the run time: the open/save dialog, help files, the browser component,
// the routine timer, the alarm clock and the glyph button. What they draw belongs to the
// GUI layer; these hold what programs set and decide what is started.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// The open (open = true) or save dialog through the host. The filter's "|" pairs are passed
// on as they are; at most 260 characters of name come back. False when cancelled, the name
// then unchanged.
bool OpenSaveFileDialog(const std::string& defaultExt, const std::string& filter, bool open, std::string& fileName,
                        const std::string& title, const std::string& initialDir);

// The argument vector that opens a help file at a keyword: the desktop's opener with the
// file (HTML help: the keyword as its anchor). No shell and no program from the current
// directory is involved. Empty without a help file.
std::vector<std::string> helpCommand(const std::string& helpFile, const std::string& keyword);

// Opens a URL or file with the desktop's opener; false when it could not be started.
bool openWithDesktop(const std::string& target);

// The browser component: setting URL keeps it and, outside design time, opens it in the
// desktop's browser (no browser is embedded here).
class TQelBrowser {
public:
    void setURL(const std::string& url);
    const std::string& URL() const { return url_; }
    bool designing = false;
    int opened = 0;

private:
    std::string url_;
};

// A timer that runs a program routine every SecondsBtwnCalls seconds.
class TRtnTimer {
public:
    void UpdateInterval(std::int32_t seconds) {
        SecondsBtwnCalls = seconds;
        IntervalMs = seconds * 1000;
    }
    std::int32_t CallPrgLoc = -1;
    std::int32_t SecondsBtwnCalls = 10;
    std::int32_t IntervalMs = 10000;
    void* PrgDataHldr = nullptr;
};

class TAlarmClock {
public:
    std::int32_t RingPrgLoc = -1;
    void* PrgDataHldr = nullptr;
};

class TGlyphBtn {
public:
    enum class Kind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
    Kind GlyphKind = Kind::bkCustom;
};

}  // namespace qv::platform
