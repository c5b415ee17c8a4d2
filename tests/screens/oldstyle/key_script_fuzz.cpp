// Any text as a keys file: read as events or refused naming a line the text has. Read, every
// click is on a cell (column and row from 1), every typed character is one of the text's
// bytes, and every paste has its text.
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qv::ui::oldstyle::InputEvent;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<InputEvent> events;
    std::string error;
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!qv::ui::oldstyle::parseInputScript(text, events, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        const unsigned long line = std::strtoul(error.c_str() + 5, nullptr, 10);
        if (line == 0 || line > lines) std::abort();
        return 0;
    }
    std::size_t typed = 0;
    for (const auto& e : events) {
        switch (e.kind) {
            case InputEvent::Kind::Click:
                if (e.col < 1 || e.row < 1) std::abort();
                break;
            case InputEvent::Kind::Char:
                if (e.character > 0xFF || text.find(static_cast<char>(e.character)) == std::string::npos) std::abort();
                ++typed;
                break;
            case InputEvent::Kind::Paste:
                if (e.text.empty()) std::abort();
                break;
            case InputEvent::Kind::Answer:
                if (e.character != 'Y' && e.character != 'N') std::abort();
                break;
            case InputEvent::Kind::Key:
            case InputEvent::Kind::Dump: break;
        }
    }
    if (typed > size) std::abort();
    return 0;
}
