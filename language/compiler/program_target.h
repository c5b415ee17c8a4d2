// What the whole-source compiler needs of the program it compiles into, beyond what the
// expression compiler needs: command records and operand blocks, labels, field specs, file
// buffers, and a way back to the state before the compile. The running program is one
// target (prg_compile_target.h); the developer's run-file buffers are another.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/runfile/run_file_layout.h"
#include "language/compiler/compile_target.h"

namespace qv::lang {

// The exit byte of the QUIT the developer's compiler puts after the main source.
inline constexpr std::uint8_t LastQuitExit = 254;

class ProgramTarget : public CompileTarget {
public:
    // Index the next command record gets; operand-buffer location the next block gets.
    virtual std::int32_t codeCount() const = 0;
    virtual std::int32_t specSize() const = 0;
    // Appends one record and its operand block (debug words included), or says which buffer
    // could not take it.
    enum class Append { Done, CodeFull, SpecFull };
    virtual Append appendCommand(std::uint16_t number, std::uint8_t exit, std::uint8_t slSize,
                                 std::span<const std::uint8_t> operands) = 0;
    // Overwrites bytes of an operand block already appended; false outside the buffer.
    virtual bool patchSpec(std::int32_t location, std::span<const std::uint8_t> bytes) = 0;

    // The program's own flags: debug words after each operand block, and the loop layout.
    virtual bool debugProgram() const = 0;
    virtual bool windowsStyle() const = 0;
    // A directive (#WINFORM, #WINREPORT, #FORCERWN) made the program a Windows-style one. A
    // running program keeps the style it was loaded with.
    virtual void windowsDirective() {}
    // What a jump field holds for record `index` (old-style programs count bytes of records).
    virtual std::int32_t codePosition(std::int32_t index) const { return index; }
    // Where a MOUNT operand points: the format itself, or (old style) a cell holding its
    // location.
    virtual bool mountNamesFormatDirectly() const { return true; }
    // Screen formats begin with their total size (new-style programs only).
    virtual bool screenFormatSizeWord() const { return true; }

    // Labels, 1-based.
    virtual std::int32_t labelCount() const = 0;
    virtual core::TLabelStruct label(std::int32_t number) const = 0;
    virtual void putLabel(std::int32_t number, const core::TLabelStruct& label) = 0;
    // The new label's number, 0 when the table cannot grow.
    virtual std::int32_t addLabel(const core::TLabelStruct& label) = 0;

    // Field specs by index; program fields start after the temporaries.
    virtual std::int32_t firstField() const = 0;
    virtual std::int32_t fieldEnd() const = 0;          // one past the last used entry
    virtual core::TFldSpec field(std::int32_t index) const = 0;
    virtual void putField(std::int32_t index, const core::TFldSpec& spec) = 0;
    // The new field's index, -1 when the list is full.
    virtual std::int32_t addField(const core::TFldSpec& spec) = 0;
    // Gives a declared non-file field its storage at the end of a compile; false when there is
    // no memory for it.
    virtual bool allocateField(std::int32_t index) = 0;

    // The number (1..100) of a file buffer, entered when new; 0 when the table is full.
    virtual std::int32_t fileBuffer(std::string_view name) = 0;
    // The name the too-many-files error quotes when `asked` found the table full.
    virtual std::string fullBufferName(std::string_view asked) const { return std::string(asked); }

    // The procedure counter of #PROC.
    virtual std::int32_t lastProcNum() const = 0;
    virtual void setLastProcNum(std::int32_t n) = 0;

    // Remembers the sizes of every buffer; rollback() returns to them, undoing what the
    // compile appended or changed.
    virtual void mark() = 0;
    virtual void rollback() = 0;
};

// The data dictionary as the compiler sees it. Until the dictionary lands, a program has no
// dictionary and every lookup fails; tests supply a small fixture.
class CompileDictionary {
public:
    virtual ~CompileDictionary() = default;
    struct Field {
        core::TFldSpec spec{};       // Name, Typ, Dsize, Isize, Dec, ArrayNum, UpcaseFlg, Pos
        std::string bufferName;      // the file buffer (8 characters at most)
        bool xbase = false;
        std::uint16_t dbfStart = 0;
    };
    struct Key {
        std::uint8_t number = 0;
        std::string bufferName;
    };
    virtual bool findField(std::string_view name, Field& out) const = 0;
    virtual bool findKey(std::string_view name, Key& out) const = 0;
    // Every field of the file whose buffer is `bufferName`, in the order of their offsets;
    // empty when the dictionary cannot list a file.
    virtual std::vector<Field> fieldsOfBuffer(std::string_view /*bufferName*/) const { return {}; }
};

}  // namespace qv::lang
