// One statement to its tokens: upper-casing outside quotes, the blank rules, quoted, bracket
// and parenthesis groups, assignment signs, end-of-line comments and the label prefix.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/source/diagnostics.h"

namespace qv::lang {

inline constexpr std::size_t MaxStatementTokens = 50;

// Upper-cases everything outside single- or double-quoted parts.
std::string UpCaseLine(std::string_view text);

// Operator characters of statements and expressions. `^` is one of them, as it is in
// expressions, so "X = 2 ^ 3" keeps its operator.
bool isOperatorChar(char c);

struct ParsedStatement {
    std::string label;                 // defined here; empty when none
    std::vector<std::string> tokens;   // keyword first (empty for a label-only line)
};

// Replaces a token in place when it names a user constant (see UserConstants).
using TokenSubstitution = std::function<void(std::string& token)>;

// Cuts an upper-cased statement into at most MaxStatementTokens tokens. A lexical error is
// reported and gives nullopt: the statement is not compiled.
std::optional<std::vector<std::string>> ParseLine(std::string_view stmt, Diagnostics& diag);

// The whole statement step: upper-case, tokenize, substitute user constants in tokens that
// begin with a letter, and take a leading label.
std::optional<ParsedStatement> parseStatement(std::string_view stmt, Diagnostics& diag,
                                              const TokenSubstitution& substitute = {});

}  // namespace qv::lang
