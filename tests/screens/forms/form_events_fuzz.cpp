// Any text as the events file of a windowed run (QV7_FORM_EVENTS): read as steps, or refused
// naming a line the text has and quoting it as the text holds it.
#include "screens/forms/form_event_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (qv::ui::parseFormEventScript(text, error)) {
        if (!error.empty()) std::abort();
        return 0;
    }
    const std::string head = "events line ";
    if (error.rfind(head, 0) != 0) std::abort();
    const unsigned long line = std::strtoul(error.c_str() + head.size(), nullptr, 10);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (line == 0 || line > lines) std::abort();
    const std::string said = ": ";
    const auto quoted = error.find(said);
    if (quoted == std::string::npos) std::abort();
    // The quoted line is the text's own, its line end and trailing blanks cut.
    std::size_t start = 0;
    for (unsigned long n = 1; n < line; ++n) start = text.find('\n', start) + 1;
    std::string own = text.substr(start, text.find('\n', start) - start);
    while (!own.empty() && (own.back() == '\r' || own.back() == ' ')) own.pop_back();
    if (error.substr(quoted + said.size()) != own || own.empty() || own[0] == '#') std::abort();
    return 0;
}
