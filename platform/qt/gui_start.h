#pragma once
// What every windowed program does before it makes its application: answer --help and
// --version without touching anything, refuse to start without a display (Qt would abort),
// and keep Qt's notes about the environment away from the user.

#include <optional>

namespace qv::platform {

struct GuiProgram {
    const char* name;         // "qelpro7"
    const char* summary;      // one line: what the program does
    const char* arguments;    // its parameters as the usage line shows them: "[DIRECTORY]"
    const char* description;  // a paragraph about the parameters, or nullptr
};

// The exit status when the program is to end at once (after --help, --version or without a
// display), nullopt when it goes on to make its application.
std::optional<int> checkGuiStart(int argc, char** argv, const GuiProgram& program);

// True when Qt can show windows: a platform plug-in is named, or there is an X or Wayland display.
bool displayAvailable();

// A private run-time directory for Qt when the session has none (as Qt would make itself,
// without its warning on standard error). Before the application is made.
void provideRuntimeDirectory();

// The program's window icon (its mark, the letter its desktop icon shows) and its desktop
// entry's name, once the application exists.
void setProgramIdentity(const char* name, char mark);

}  // namespace qv::platform
