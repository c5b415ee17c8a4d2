// The developer's compile stores: fixed-capacity buffers that the shared compiler fills and
// the run-file writer writes out. Capacities come from the "Compiler Settings"; running out
// of one is answered as the shared compiler expects (false, -1 or 0), which it reports as a
// compile error of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/runfile/run_file_reader.h"
#include "language/compiler/compiler_settings.h"
#include "language/compiler/program_target.h"

namespace qv::ui {

// Capacities of one compile, from the settings.
struct CompileStores {
    std::int32_t runCodeRecords = 99 * 100;
    std::int32_t specBytes = 99 * 1024;
    std::int32_t constBytes = 99 * 1024;
    std::int32_t labelEntries = 600;      // entry 0 is never filled
    std::int32_t fieldEntries = 600 + 60; // the last entry is never used
    std::int32_t fileBuffers = static_cast<std::int32_t>(core::runfile::BufferCount);

    static CompileStores from(const lang::CompilerSettings& s);
};

inline constexpr std::int32_t TempFieldCount = 60;
// The value of TempFldSize when no #TDATA gave one.
inline constexpr std::int32_t DefaultTempFldSize = 65535;

// The 60 temporaries every program begins with: character 5, "TEMP" and the number.
core::TFldSpec temporaryField(std::int32_t n);

class RunFileTarget final : public lang::ProgramTarget {
public:
    RunFileTarget(CompileStores stores, bool debug);

    // The program as compiled so far; the header's sizes are filled in by the writer.
    core::RunFileImage& image() { return image_; }
    const core::RunFileImage& image() const { return image_; }
    void setWindowsStyle(bool on) { windows_ = on; }
    // Field storage of the program's own fields, array elements included.
    std::int32_t definedFieldBytes() const { return image_.pci.DefFldSegSize; }
    std::int32_t fileBufferCount() const { return bufferCount_; }

    // CompileTarget
    lang::ProgramStyle style() const override { return lang::ProgramStyle::newStyle(); }
    std::int32_t putConst(std::span<const std::uint8_t> entry) override;
    void dropConstTail(std::size_t bytes) override;
    std::int32_t fieldNumber(std::string_view name, lang::Diagnostics& diag) override;
    std::optional<std::int32_t> userFunction(std::string_view name) override;

    // ProgramTarget
    std::int32_t codeCount() const override { return static_cast<std::int32_t>(image_.code.size()); }
    std::int32_t specSize() const override { return static_cast<std::int32_t>(image_.spec.size()); }
    Append appendCommand(std::uint16_t number, std::uint8_t exit, std::uint8_t slSize,
                         std::span<const std::uint8_t> operands) override;
    bool patchSpec(std::int32_t location, std::span<const std::uint8_t> bytes) override;
    bool debugProgram() const override { return image_.pci.DebugFlg; }
    bool windowsStyle() const override { return windows_; }
    void windowsDirective() override { windows_ = true; }
    std::int32_t labelCount() const override { return static_cast<std::int32_t>(image_.labels.size()); }
    core::TLabelStruct label(std::int32_t number) const override;
    void putLabel(std::int32_t number, const core::TLabelStruct& label) override;
    std::int32_t addLabel(const core::TLabelStruct& label) override;
    std::int32_t firstField() const override { return TempFieldCount; }
    std::int32_t fieldEnd() const override { return static_cast<std::int32_t>(image_.fields.size()); }
    core::TFldSpec field(std::int32_t index) const override;
    void putField(std::int32_t index, const core::TFldSpec& spec) override;
    std::int32_t addField(const core::TFldSpec& spec) override;
    bool allocateField(std::int32_t index) override;
    std::int32_t fileBuffer(std::string_view name) override;
    std::string fullBufferName(std::string_view asked) const override;
    std::int32_t lastProcNum() const override { return image_.pci.LastProcNum; }
    void setLastProcNum(std::int32_t n) override { image_.pci.LastProcNum = n; }
    void mark() override;
    void rollback() override;

private:
    CompileStores stores_;
    core::RunFileImage image_;
    bool windows_ = false;
    std::int32_t bufferCount_ = 0;
    struct Mark {
        core::RunFileImage image;
        std::int32_t bufferCount = 0;
    };
    std::unique_ptr<Mark> mark_;
};

// The header start values of a program before its compile.
core::TPci initialHeader(bool debug);

}  // namespace qv::ui
