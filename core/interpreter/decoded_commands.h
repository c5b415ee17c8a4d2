#pragma once
// Decoded commands. The first time a command runs, its module's decoder (registered beside
// its generic handler) reads the operands it needs out of the spec line into an entry of the
// program's cache, by code position. From then on the loop runs the entry's specialised
// handler without copying the spec line: the line is only deferred, and loaded when anything
// reads, saves or changes it, so whatever the handler or code below it does sees exactly what
// the generic path gives. An entry holds while the program's code generation (every write of
// run code or spec bytes) and the command record at its position are unchanged; an entry
// resolved against fields keeps the field-list generation it was resolved in and checks it.
// A handler that meets anything it does not cover returns false before changing anything,
// and the generic handler runs the command.

#include "core/interpreter/dispatch.h"
#include "core/program/get_fld_info.h"
#include "core/program/operand_services.h"
#include "core/runfile/run_file_layout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::core {

struct ExprHandle;
// A command's condition operand read as a logical value, as GetBool reads it, an expression
// run decoded where it can be (through the handle).
using ConditionRunner = bool (*)(TPrgData&, TSpecLinePtr operand, ExprHandle&);

// The decoded expression an operand of a command found last; kept so that the command does
// not look it up again. The expression layer fills and checks it.
struct ExprHandle {
    void* entry = nullptr;
    std::uint64_t epoch = 0;
    // storageEpoch when the entry last ran decoded without calls, and its decode count then:
    // while both stand, the command may run its steps without the other checks (the epoch
    // moves whenever entries go, or decoding is switched or its evaluator replaced).
    std::uint64_t quick = 0;
    std::uint32_t decodes = 0;
    // The expression layer's own code for this condition's shape, tried before the installed
    // runner (it checks everything it relies on, and hands over to that runner otherwise).
    ConditionRunner condition = nullptr;
};
// Installed by the expression layer beside its evaluator; used only while that evaluator is
// the installed one.
void setConditionRunner(ConditionRunner condition, const ExpressionEvaluator* owner);
struct ConditionHook {
    ConditionRunner condition = nullptr;
    const ExpressionEvaluator* owner = nullptr;
};
extern ConditionHook conditionHook;

// A power-of-two size, so that finding an entry by position is a shift.
struct alignas(64) DecodedCommand {
    DecodedHandler run = nullptr;          // nullptr: the generic handler runs it
    CommandDecoder decoder = nullptr;      // the decoder that made it (tables can change)
    std::uint64_t codeGen = 0;             // 0: never decoded
    // codeEpoch when codeGen and decoder were last found current and run set; 0: not yet.
    std::uint64_t stamp = 0;
    TPrgPtr rec{};                         // the command record it was decoded from
    std::int32_t lineSize = 0;             // its spec line's bytes, debug bytes included
    bool setsLine = false;                 // the debug bytes give the line numbers
    std::uint16_t lineNum = 0, prgNum = 0;
    // Operands as the decoder read them; what each holds is the handler's own business.
    TSpecLinePtr ops[2]{};
    std::int32_t words[3]{};
    // A field the handler resolved, valid in field-list generation fieldGen (0: none yet);
    // fieldStamp: storageEpoch when its generation and storage were last found current.
    std::uint64_t fieldGen = 0, fieldStamp = 0;
    TGetFldInfo field{};
    // The decoded expressions of ops[0] and ops[1].
    ExprHandle exprs[2]{};
    // Rounding of a number field: scale by 10^dec, and the whole parts past which a positive
    // or negative value does not fit its display size (computed with the field).
    double roundScale = 0, wholeLimit[2]{};
};
static_assert((sizeof(DecodedCommand) & (sizeof(DecodedCommand) - 1)) == 0);

// The condition of a command: operand k of its entry read as a logical value, as GetBool
// reads it; genericCondition reads it without the expression layer.
bool genericCondition(TPrgData& prg, DecodedCommand& d, int k);
inline bool decodedCondition(TPrgData& prg, DecodedCommand& d, int k) {
    if (conditionHook.condition && &expressionEvaluator() == conditionHook.owner) [[likely]] {
        ExprHandle& h = d.exprs[k];
        return (h.condition ? h.condition : conditionHook.condition)(prg, d.ops[k], h);
    }
    return genericCondition(prg, d, k);
}

// The reading of a decoded-path switch from the environment: on for anything but 0, off, no
// and false (any case), and when unset.
bool decodedPathSetting(const char* text);

// Whether decoded commands are used. On unless QV7_DECODED_COMMANDS is 0, off, no or false
// in the environment at start-up; tests switch it to compare the two.
bool decodedCommandsOn();
void setDecodedCommands(bool on);

// The program's entry for the command at a valid code position.
DecodedCommand& decodedCommandAt(TPrgData& prg, std::int32_t position);

// Entries sit in chunks of fixed place, by code position: a handler holds its entry while
// nested commands (a user function in its expression) decode others.
inline constexpr std::size_t kDecodedChunkBits = 6;
inline constexpr std::size_t kDecodedChunk = std::size_t{1} << kDecodedChunkBits;
using DecodedChunks = std::vector<std::unique_ptr<std::array<DecodedCommand, kDecodedChunk>>>;

// The entries of the program looked up last, so that the loop finds the next command's entry
// without searching the program's state map: each chunk's first entry by chunk number (null
// for a chunk not made), kept in step with the chunks; entries going away forget themselves
// here.
struct DecodedLookup {
    const TPrgData* prg = nullptr;
    DecodedCommand* const* chunks = nullptr;
    std::size_t count = 0;
};
inline DecodedLookup decodedLookup;

// The entry at position if one was made already, or nullptr (for another program than the
// last one looked up too).
inline DecodedCommand* decodedCommandMade(const TPrgData& prg, std::int32_t position) {
    if (decodedLookup.prg != &prg) return nullptr;
    const std::size_t at = static_cast<std::uint32_t>(position);
    const std::size_t c = at >> kDecodedChunkBits;
    if (c >= decodedLookup.count) return nullptr;
    DecodedCommand* const first = decodedLookup.chunks[c];
    return first ? first + (at & (kDecodedChunk - 1)) : nullptr;
}

// Forgets every decoded command of the program.
void dropDecodedCommands(TPrgData& prg);

// A field that resolving changes nothing of (no value expression, not a temporary) and that
// the generic stores write into the same way: a decoded handler may keep its storage.
bool plainField(const TPrgData& prg, std::int32_t loc);

}  // namespace qv::core
