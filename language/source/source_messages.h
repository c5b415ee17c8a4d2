// The source reader's own message texts.
#pragma once

namespace qv::lang::source_msg {

inline constexpr const char* QuotesUnbalanced = "The quote marks are unbalanced in this expression: ";
inline constexpr const char* ParensUnbalanced = "The parentheses are unbalanced in this expression: ";
inline constexpr const char* BracketsUnmatched = "The array brackets ([]) are not matched.";
inline constexpr const char* NoLines = "The source file did not have any lines:";
// A statement may hold at most MaxStatementTokens tokens; more used to run past the array.
inline constexpr const char* TooManyTokens = "This statement has too many parts (at most 50).  Please break it up: ";

}  // namespace qv::lang::source_msg
