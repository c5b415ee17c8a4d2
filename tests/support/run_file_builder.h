#pragma once
// Writes a valid run file of either style from commands, operands, constants, labels and
// fields, so a test can load (and later run) a real program:
//
//   RunFileBuilder b(Style::Windows);
//   auto cust = b.field("CUST", 'A', 20);
//   auto start = b.label("START");
//   b.command(26, Ops().ref('F', cust).flag('Y').label(start));
//   auto bytes = b.build();
//
// Field locations are byte locations (index x the style's spec size), labels 1-based
// numbers, constants offsets in the constant buffer, as the operands hold them.

#include "core/runfile/run_file_layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

enum class Style { Windows, Old };

// Operand bytes of one command, in order.
class Ops {
public:
    Ops& ref(char kind, std::int32_t loc);          // 5-byte operand reference
    Ops& flag(char letter = 'Y');                   // one flag or action byte
    Ops& i32(std::int32_t v);                       // a 4-byte integer
    Ops& label(std::int32_t number) { return i32(number); }
    Ops& bytes(const std::vector<std::uint8_t>& b);
    Ops& zeros(std::size_t n);
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

struct FieldOptions {
    std::uint8_t dec = 0;
    std::int32_t array = 0;
    std::optional<std::int32_t> init;     // constant offset of the initial value
    bool reset = false;
    bool upcase = false;
    char pictTyp = 0;
    std::int32_t pictLoc = 0;
    char valueExpTyp = 0;                 // computed field operand
    std::int32_t valueExpLoc = 0;
    std::int32_t memoIndex = 0;
    std::uint8_t alloc = 0;

    FieldOptions& withDec(std::uint8_t v) { dec = v; return *this; }
    FieldOptions& withArray(std::int32_t v) { array = v; return *this; }
    FieldOptions& withInit(std::int32_t constLoc) { init = constLoc; return *this; }
    FieldOptions& withReset(bool v = true) { reset = v; return *this; }
    FieldOptions& withUpcase(bool v = true) { upcase = v; return *this; }
    FieldOptions& withPicture(char typ, std::int32_t loc) { pictTyp = typ; pictLoc = loc; return *this; }
    FieldOptions& withValueExp(char typ, std::int32_t loc) { valueExpTyp = typ; valueExpLoc = loc; return *this; }
    FieldOptions& withAlloc(std::uint8_t v = 1) { alloc = v; return *this; }
};

class RunFileBuilder {
public:
    explicit RunFileBuilder(Style style = Style::Windows, std::int32_t numTempFlds = 60);

    Style style() const { return style_; }
    std::int32_t fieldSpecSize() const;

    // Header settings.
    RunFileBuilder& debug(std::vector<std::string> sourceNames = {"MAIN.SRC"});
    RunFileBuilder& mainMenu(bool on = true);    // byte 77 (old style: the version-3 flag)
    RunFileBuilder& objUsed(bool on = true);     // byte 78 (new style: UDFsStartAt20)
    RunFileBuilder& incLabels(bool on);
    RunFileBuilder& winForm(const std::string& formName);
    RunFileBuilder& formsEncrypted(const std::string& phrase);
    RunFileBuilder& lastProcNum(std::int32_t n);
    RunFileBuilder& tempFldSize(std::int32_t n);
    RunFileBuilder& defFldSegSize(std::int32_t n);   // overrides the computed size

    // Constants; each returns its offset in the constant buffer.
    std::int32_t constAlpha(const std::string& text);
    std::int32_t constNum(double value, std::uint8_t dec = 2, std::uint16_t dsize = 20);
    std::int32_t constByte(std::uint8_t v);
    std::int32_t constLogical(bool v);
    std::int32_t constInt(std::uint16_t v);
    std::int32_t constLong(std::int32_t v);
    std::int32_t constTyped(char typ, std::uint8_t dec, std::uint16_t dsize, const std::vector<std::uint8_t>& data);
    std::int32_t constChar(char c);              // for an 's' operand
    std::int32_t constRefs(const std::vector<core::TSpecLinePtr>& refs);   // e.g. 'Y' base + element
    std::int32_t constRaw(const std::vector<std::uint8_t>& bytes);

    // File buffers (1-based numbers) and fields (byte locations).
    std::int32_t buffer(const std::string& name);
    std::int32_t field(const std::string& name, char typ, std::int32_t dsize, const FieldOptions& o = {});
    // A dictionary field in a file buffer at a record offset.
    std::int32_t fileField(const std::string& name, char typ, std::int32_t dsize, const std::string& bufferName,
                           std::int32_t offset, std::uint8_t keyNum = 0, const FieldOptions& o = {});
    core::TFldSpec& spec(std::int32_t byteLoc);   // for tweaks a test needs

    // Commands; each returns its code position (0-based record index).
    std::int32_t command(std::uint16_t cmdNum, const std::vector<std::uint8_t>& operands, std::uint16_t line = 0,
                         std::uint16_t prgNum = 0, std::uint8_t exit = 0);
    // Defines a label at the next command (again: a redefinition); returns its record number.
    std::int32_t label(const std::string& name);
    // The number of a label, adding an undefined one when it is new.
    std::int32_t labelNumber(const std::string& name);

    // The header as the loader holds it: its spec size counts the debug words, which the
    // file's header leaves out.
    core::TPci header() const;
    std::vector<std::uint8_t> build() const;

private:
    std::int32_t putConst(const std::vector<std::uint8_t>& bytes);

    Style style_;
    core::TPci pci_{};
    std::vector<core::TBufferList> buffers_;
    struct Command {
        core::TPrgPtr rec;
        std::vector<std::uint8_t> operands;
        std::uint16_t line;
        std::uint16_t prgNum;
    };
    std::vector<Command> commands_;
    std::vector<std::uint8_t> constants_;
    std::vector<core::TLabelStruct> labels_;
    std::vector<std::string> sourceNames_;
    std::vector<core::TFldSpec> fields_;
    std::optional<std::int32_t> defFldSegSize_;
};

}  // namespace qv::test
