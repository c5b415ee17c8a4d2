#pragma once
// A small installation made the way a user makes one: a dictionary from qvdictbuild, a
// settings file, sources compiled by qvcompile, programs run by qv7runtime without windows.

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace qv::test {

class Installation {
public:
    // extraSettings: more settings-file lines (sections and keys) after the setup section.
    explicit Installation(const std::string& extraSettings = "");
    const std::filesystem::path& dir() const { return tmp_.path(); }

    // Writes the source, compiles it and runs it as the default program.
    ProgramOutcome run(const std::string& name, const std::string& source,
                       const std::vector<std::pair<std::string, std::string>>& env = {});
    // The lines the program wrote with TRACE WRITE to LOG.TXT (the trace's command lines,
    // which begin with a blank, left out).
    std::vector<std::string> logLines() const;

private:
    TempDir tmp_;
    std::string settings_;
};

}  // namespace qv::test
