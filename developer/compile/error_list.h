// The error list of one program as it goes to its ".ERR" file: three CR LF lines per error
// ("Line# <n> in <source>", the message with its detail, an empty line), in the order found.
// Warnings and hard errors look alike there; the errors page marks warnings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

struct CompileMessage {
    std::string message;
    std::string detail;       // the offending token, name or expression; may be empty
    bool warning = false;
    std::string sourceName;   // main source as listed, an include or library as registered
    int line = 0;
};

inline constexpr const char* WarningMarkerLine = "** Warning Error **";
inline constexpr const char* TooManyErrorsMessage =
    "There have been too many errors. Please fix those that exist and recompile.";

class ErrorList {
public:
    void add(CompileMessage m) { messages_.push_back(std::move(m)); }
    void clear() { messages_.clear(); }
    bool empty() const { return messages_.empty(); }
    const std::vector<CompileMessage>& messages() const { return messages_; }

    // The ".ERR" file's bytes: the first `count` errors (all by default).
    std::string fileText(std::size_t count = static_cast<std::size_t>(-1)) const;

private:
    std::vector<CompileMessage> messages_;
};

// The lines one error adds to the errors page (the warning marker first for a warning).
std::vector<std::string> errorPageLines(const CompileMessage& m);

// The error file of a source: its name with the extension changed to ERR.
std::string errorFileName(std::string_view sourceName);

}  // namespace qv::ui
