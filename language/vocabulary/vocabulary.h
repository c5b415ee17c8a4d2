// The command vocabulary: keywords, operand layouts, option words, function names and trap
// names. The tables are generated from vocabulary.tbl at build time; this header is how the
// compilers, the interpreter and the editor read them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::lang {

// Command numbers 1..LastTrueCmdNum are emitted into run code; 0 and 500+ never are.
inline constexpr std::uint16_t LastTrueCmdNum = 234;
inline constexpr std::uint16_t FirstCompileOnlyCmdNum = 500;

inline constexpr int NumCommands = 249;
inline constexpr int NumOptions = 317;
inline constexpr int NumFunctions = 325;
inline constexpr int NumTraps = 128;
inline constexpr int NumSpecOpts = 6;

// One operand slot of a command: O = option number (0 = main operand), D = compile type,
// S = byte position in the operand block, C = allowed or forced letters.
struct TCStruct {
    std::uint16_t O;
    std::uint16_t D;
    std::uint16_t S;
    std::string_view C;
};

// One default, applied after the options when the byte at S is still 0.
struct TCDflt {
    std::uint16_t D;
    std::uint16_t S;
    std::string_view C;
};

struct TCmdStruct {
    std::string_view Name;
    std::uint16_t Num;
    std::uint16_t Size;                 // operand-block bytes
    std::span<const TCStruct> Options;  // in table order; a main operand comes first
    std::span<const TCDflt> Dflts;
    bool SpclCmp;                       // compiled by the structure compiler

    bool hasMainOperand() const { return !Options.empty() && Options.front().O == 0; }
};

// IF and TRAP modifiers: a word and the letter it stands for.
struct TSpecialOp {
    std::string_view Name;
    char Rslt;
};

// The command list in search order (first match wins).
std::span<const TCmdStruct> CmdList();
// The first command row whose keyword is exactly `keyword`; nullptr when none.
const TCmdStruct* findCommandEntry(std::string_view keyword);

// Option word n (1..NumOptions); empty outside the range.
std::string_view optionWord(int n);
// Number of the first option word equal to `token`, 0 when none.
int CheckOption(std::string_view token);

// Built-in function n (1..NumFunctions); empty for a slot that no word reaches.
std::string_view functionName(int n);
// Name of the handler routine of function n ("-" when it has none).
std::string_view functionHandlerName(int n);
// Number of the function named `name` (exact, upper case), 0 when none.
int findFunction(std::string_view name);

// Trap n (1..NumTraps); empty outside the range.
std::string_view trapName(int n);
int findTrap(std::string_view name);

std::span<const TSpecialOp> IfOptions();
std::span<const TSpecialOp> TrapOptions();
// The letter of `word` in one of the modifier tables, 0 when it is not there.
char CheckSpecOpt(std::span<const TSpecialOp> table, std::string_view word);

// Command records the structure compiler emits in place of a keyword.
namespace special {
extern const TCmdStruct AbsJmp;
extern const TCmdStruct AbsDirectJmp;
extern const TCmdStruct OnCmd;
extern const TCmdStruct DoIf;
extern const TCmdStruct DoElse;
extern const TCmdStruct EqualCmd;
extern const TCmdStruct StartScan;
extern const TCmdStruct SetScanFlg;
}  // namespace special

}  // namespace qv::lang
