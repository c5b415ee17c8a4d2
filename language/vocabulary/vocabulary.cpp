/*
 * Answers lookups on the generated vocabulary tables by linear search or by number. The word
 * arrays carry an empty entry at index 0, so a number indexes them directly and 0 can mean "not
 * found".
 */
#include "language/vocabulary/vocabulary.h"

#include "language/vocabulary/vocabulary_data.h"

namespace qv::lang {

using namespace vocab_data;

std::span<const TCmdStruct> CmdList() { return kCommands; }

const TCmdStruct* findCommandEntry(std::string_view keyword) {
    // Table order decides between equal names. The pointer refers to the static table and is not
    // to be freed.
    for (const auto& c : kCommands)
        if (c.Name == keyword) return &c;
    return nullptr;
}

std::string_view optionWord(int n) { return n >= 1 && n <= NumOptions ? kOptionWords[n] : std::string_view(); }

int CheckOption(std::string_view token) {
    // Slots without a word are stored as empty strings, so an empty token could otherwise match
    // one.
    if (token.empty()) return 0;
    for (int n = 1; n <= NumOptions; ++n)
        if (kOptionWords[n] == token) return n;
    return 0;
}

std::string_view functionName(int n) {
    return n >= 1 && n <= NumFunctions ? kFunctionNames[n] : std::string_view();
}

std::string_view functionHandlerName(int n) {
    return n >= 1 && n <= NumFunctions ? kFunctionHandlers[n] : std::string_view();
}

int findFunction(std::string_view name) {
    if (name.empty()) return 0;
    for (int n = 1; n <= NumFunctions; ++n)
        if (kFunctionNames[n] == name) return n;
    return 0;
}

std::string_view trapName(int n) { return n >= 1 && n <= NumTraps ? kTrapNames[n] : std::string_view(); }

int findTrap(std::string_view name) {
    if (name.empty()) return 0;
    for (int n = 1; n <= NumTraps; ++n)
        if (kTrapNames[n] == name) return n;
    return 0;
}

std::span<const TSpecialOp> IfOptions() { return kIfOptions; }
std::span<const TSpecialOp> TrapOptions() { return kTrapOptions; }

char CheckSpecOpt(std::span<const TSpecialOp> table, std::string_view word) {
    for (const auto& op : table)
        if (op.Name == word) return op.Rslt;
    // Zero is the character code 0, not the digit '0'.
    return 0;
}

}  // namespace qv::lang
