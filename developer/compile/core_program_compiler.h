// The developer's compiler for one program: the shared compiler (TRTCompilerFull) with the
// developer's policy, compiling into the developer's fixed stores (RunFileTarget).
#pragma once

#include <filesystem>

#include "developer/compile/program_compiler.h"
#include "language/compiler/program_target.h"
#include "language/compiler/compiler_settings.h"
#include "platform/paths/path_resolver.h"

namespace qv::ui {

class CoreProgramCompiler final : public ProgramCompiler {
public:
    explicit CoreProgramCompiler(lang::CompilerSettings settings) : settings_(std::move(settings)) {}

    void setDictionary(const lang::CompileDictionary* dict) { dict_ = dict; }
    void setPathResolver(platform::PathResolver r) { resolver_ = std::move(r); }
    void setExePath(std::filesystem::path p) { exePath_ = std::move(p); }

    CompiledProgram compile(const ProgramSource& source, CompileReporter& reporter) override;

private:
    lang::CompilerSettings settings_;
    const lang::CompileDictionary* dict_ = nullptr;
    platform::PathResolver resolver_;
    std::filesystem::path exePath_;
};

}  // namespace qv::ui
