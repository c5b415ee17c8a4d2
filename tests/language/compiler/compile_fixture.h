// A loaded program to compile sources into and run on the interpreter with the real
// control-flow and field commands, so that a test can watch which branches run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/interpreter/dispatch.h"
#include "core/services/screen_services.h"
#include "core/program/prg_data.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

namespace qv::test {

class CompiledProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void load(Style style, bool debug = false);
    // Compiles the lines into the program; false when the compile failed.
    bool compile(const std::vector<std::string>& lines);
    // Runs from a label until QUIT. Unless compareDecodedRuns_ is cleared (runs with effects
    // outside the program, which cannot be run twice), it runs twice from the same state,
    // with decoded expressions off and then on, and expects the same program state after both.
    void runFrom(const std::string& label);
    bool compareDecodedRuns_ = true;
    std::string text(const std::string& field);
    std::int32_t number(const std::string& field);
    std::vector<std::string> messages() const;

    // One command record as the program holds it, whichever its style.
    struct Record {
        std::uint16_t cmd = 0;
        std::uint8_t size = 0;
        std::int32_t spec = 0;
    };
    Record record(std::int32_t index) const;
    // 4 bytes of record `index`'s operand block at `offset`.
    std::int32_t specI32(std::int32_t index, int offset) const;
    std::uint8_t specByte(std::int32_t index, int offset) const;
    // What a jump field holds for record `index` in this program's style.
    std::int32_t position(std::int32_t index) const;

    void runOnce(std::int32_t position);

    RecordingHost host_;
    std::unique_ptr<platform::ScopedHost> scoped_;
    // Without windows, a Windows-style program's nested runs (user functions) go straight
    // to the interpreter.
    struct WindowlessServices final : core::NullScreenServices {
        void RunWinPrg() override;
    } screens_;
    std::unique_ptr<core::ScopedScreenServices> scopedScreens_;
    std::unique_ptr<core::ScopedDispatch> tables_;
    std::unique_ptr<core::TPrgData> prg_;
    lang::CollectingDiagnostics diag_;
    lang::TRTCompilerFull compiler_;
};

}  // namespace qv::test
