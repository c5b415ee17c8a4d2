// The running program as a compile target: constants, code, operand blocks, labels and
// fields are appended to the loaded program's own buffers, in the program's own style.
#pragma once

#include <memory>
#include <vector>

#include "core/program/prg_data.h"
#include "language/compiler/program_target.h"

namespace qv::lang {

class PrgCompileTarget final : public ProgramTarget {
public:
    explicit PrgCompileTarget(core::TPrgData& prg) : prg_(prg) {}

    core::TPrgData& program() { return prg_; }

    // CompileTarget
    ProgramStyle style() const override;
    std::int32_t putConst(std::span<const std::uint8_t> entry) override;
    void dropConstTail(std::size_t bytes) override;
    // Single expressions: only fields the program has; a missing one is reported.
    std::int32_t fieldNumber(std::string_view name, Diagnostics& diag) override;
    std::optional<std::int32_t> userFunction(std::string_view name) override;

    // ProgramTarget
    std::int32_t codeCount() const override { return prg_.FPci.CodeSize; }
    std::int32_t specSize() const override { return prg_.FPci.SpecSize; }
    Append appendCommand(std::uint16_t number, std::uint8_t exit, std::uint8_t slSize,
                         std::span<const std::uint8_t> operands) override;
    bool patchSpec(std::int32_t location, std::span<const std::uint8_t> bytes) override;
    bool debugProgram() const override { return prg_.FPci.DebugFlg; }
    bool windowsStyle() const override { return prg_.WinPrg; }
    std::int32_t codePosition(std::int32_t index) const override {
        return prg_.FOldRunPrgStyle ? index * static_cast<std::int32_t>(core::runfile::PrgPtrOldSize) : index;
    }
    bool mountNamesFormatDirectly() const override { return prg_.WinComp; }
    bool screenFormatSizeWord() const override { return !prg_.FOldRunPrgStyle; }
    std::int32_t labelCount() const override { return prg_.FPci.NumLabels; }
    core::TLabelStruct label(std::int32_t number) const override { return prg_.GetLabelDirect(number); }
    void putLabel(std::int32_t number, const core::TLabelStruct& label) override { prg_.PutLabelDirect(number, label); }
    std::int32_t addLabel(const core::TLabelStruct& label) override;
    std::int32_t firstField() const override { return prg_.FPci.NumTempFlds; }
    std::int32_t fieldEnd() const override;
    core::TFldSpec field(std::int32_t index) const override;
    void putField(std::int32_t index, const core::TFldSpec& spec) override;
    std::int32_t addField(const core::TFldSpec& spec) override;
    bool allocateField(std::int32_t index) override;
    std::int32_t fileBuffer(std::string_view name) override;
    std::int32_t lastProcNum() const override { return prg_.FPci.LastProcNum; }
    void setLastProcNum(std::int32_t n) override { prg_.FPci.LastProcNum = n; }
    void mark() override;
    void rollback() override;

private:
    struct Mark;
    core::TPrgData& prg_;
    std::shared_ptr<Mark> mark_;
};

// Makes the macro fields of every program compile their texts through RTParseExpr into
// that program (each text once per program).
void installRTParseExpr();

}  // namespace qv::lang
