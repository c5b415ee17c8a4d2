// ParseParts: expression text to tokens (expression mode) or to arguments (argument mode).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/source/diagnostics.h"

namespace qv::lang {

struct ExprToken {
    std::string text;
    bool call = false;    // name followed directly by "(...)"
    bool array = false;   // holds a "[...]" subscript
};

struct ExprTokenLimits {
    std::size_t maxTokens = 49;
    std::size_t maxCalls = 30;
    std::size_t maxArgs = 9;
};

// Expression mode. Reports and gives nullopt on a lexical error or when a limit is passed.
std::optional<std::vector<ExprToken>> ParseParts(std::string_view text, const ExprTokenLimits& limits,
                                                 Diagnostics& diag);

// Argument mode: the texts between commas at the outer level, trimmed, empty ones kept.
std::optional<std::vector<std::string>> ParseArgs(std::string_view text, const ExprTokenLimits& limits,
                                                  Diagnostics& diag);

}  // namespace qv::lang
