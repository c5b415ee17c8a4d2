// A loaded program to compile sources into and run on the interpreter with the real
// control-flow and field commands, so that a test can watch which branches run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/interpreter/dispatch.h"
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
    void load(Style style);
    // Compiles the lines into the program; false when the compile failed.
    bool compile(const std::vector<std::string>& lines);
    // Runs from a label until QUIT.
    void runFrom(const std::string& label);
    std::string text(const std::string& field);
    std::int32_t number(const std::string& field);
    std::vector<std::string> messages() const;

    RecordingHost host_;
    std::unique_ptr<platform::ScopedHost> scoped_;
    std::unique_ptr<core::ScopedDispatch> tables_;
    std::unique_ptr<core::TPrgData> prg_;
    lang::CollectingDiagnostics diag_;
    lang::TRTCompilerFull compiler_;
};

}  // namespace qv::test
