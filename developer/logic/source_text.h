#pragma once
// Text rules of the source editor that need no editor: converting old comment markers,
// reading an error-list line, and the line ends a source file uses.

#include <optional>
#include <string>
#include <string_view>

namespace qv::ui::dev {

// The first ";" outside quoted text becomes "//"; only when there was none, the first "&&"
// outside quoted text does. A line holding "FOR(" (any case) stays as it is.
std::string convertRemarkLine(std::string_view line);

struct ErrorLineTarget {
    int line = 0;
    std::string sourceName;   // as the list names it, directory included
};
// "Line# 12 in C:\APPS\MY ORDERS.SRC": the line number and everything after " in ".
std::optional<ErrorLineTarget> parseErrorLine(std::string_view text);

enum class LineEnds { CrLf, Lf, Cr };
// The line ends of a file's text: the first one found; LF for a text without any.
LineEnds detectLineEnds(std::string_view bytes);

}  // namespace qv::ui::dev
