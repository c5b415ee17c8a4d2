#pragma once
// The system's own help: the HTML pages made from docs/ at build time, installed in
// share/doc/qv7/ beside bin/. The developer's Help items, the command tree and the keyword help
// open them in the desktop's browser at the entry of the word asked about.

#include "developer/logic/program_starts.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::ui::dev {

// Where the pages are for a program in `exePath` (with its trailing separator): the installed
// `../share/doc/qv7/`, else a build tree's `../../docs/html/`; empty when neither holds them.
std::string helpPagesDir(const std::string& exePath);

// The anchor of a reference entry: "cmd" or "fn", a dash, the name with every character but
// letters, digits and "_" written as "x" and two hex digits ("?" is "cmd-x3F").
std::string helpAnchor(std::string_view kind, std::string_view name);

// The page (relative to the pages' directory, with its anchor) of a help lookup's text: the
// entry of the command or function its word names (a function when "(" follows the word),
// else the index.
std::string helpPageFor(std::string_view text);

// The desktop's opener on a page of the help, as a file: URL; nothing when the pages are missing.
std::optional<platform::ProcessRequest> helpPageStart(const StartContext& c, std::string_view page);

}  // namespace qv::ui::dev
