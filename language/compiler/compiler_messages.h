// The expression compiler's own message texts.
#pragma once

namespace qv::lang::compiler_msg {

// Ends in a colon and a space, ready for the offending text to follow, as do the others of this
// form.
inline constexpr const char* TooComplex = "This expression is too complex.  Please break into two parts: ";
inline constexpr const char* ParensUnbalanced = "The parentheses are unbalanced in this expression: ";
// A complete sentence that needs no text after it.
inline constexpr const char* BracketsUnmatched = "The array brackets ([]) are not matched.";
inline constexpr const char* BadFunction = "The function name used was not acceptable: ";
inline constexpr const char* BadArray = "Error in array field: ";
inline constexpr const char* BadOperator = "The math op following is not acceptable: ";
inline constexpr const char* FatalProblem =
    "There is a fatal problem with the following expression.  The problem may have to do with parentheses: ";
// The two halves enclose the field name, so the spaces at their inner ends belong to the message.
inline constexpr const char* FieldNotFound1 = "The field: ";
inline constexpr const char* FieldNotFound2 =
    " was not found.  You may include only active fields in an expression to be compiled at runtime.";
// Reported by alphaConst with no further text, just before it sets FatalError.
inline constexpr const char* ConstBufferFull =
    "The size of the constant buffer has exceeded the size defined in the defaults.  Please reset the "
    "default value and recompile this program.";
// Neutral texts of our own where the old ones were unhelpful or leaked a phrase.
inline constexpr const char* BadNumber = "This number could not be converted: ";
// The 49 is fixed wording; if the compiler's limit on parts changes, this text must change with
// it.
inline constexpr const char* TooManyTokens = "This expression has too many parts (at most 49).  Please break into two parts: ";
// The 9 is likewise written out and has to agree with the limit that is enforced.
inline constexpr const char* TooManyArgs = "This function call has too many arguments (at most 9): ";
inline constexpr const char* NoOperand = "This part of the expression is not an operand: ";

}  // namespace qv::lang::compiler_msg
