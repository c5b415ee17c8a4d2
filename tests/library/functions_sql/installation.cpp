/*
 * Builds a small installation in a temporary directory and runs programs in it. The constructor
 * makes the dictionary that run() later names to the compiler; run() then writes settings and
 * source, compiles, and returns the batch runtime's outcome. logLines() reads the trace from the
 * same directory afterwards.
 */
#include "tests/library/functions_sql/installation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv::test {

Installation::Installation(const std::string& extraSettings) : settings_(extraSettings) {
    auto dict = runProgram({QVDICTBUILD_EXE, (dir() / "DICT").string()}, dir());
    EXPECT_EQ(dict.status, 0) << dict.err;
}

ProgramOutcome Installation::run(const std::string& name, const std::string& source,
                                 const std::vector<std::pair<std::string, std::string>>& env) {
    tmp_.write("QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nDfltRunPrg=" + name + ".RUN\r\nMainMenu=N\r\n" + settings_);
    tmp_.write(name + ".SRC", source);
    auto compiled = runProgram({QVCOMPILE_EXE, "--dict", "DICT", name + ".SRC"}, dir());
    // ASSERT_* needs a function that returns void, so a failed compile is only recorded here and
    // the runtime is still started.
    EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err << tmp_.read(name + ".ERR");
    return runProgram({QV7RUNTIME_EXE, "--batch", dir().string()}, dir(), env);
}

std::vector<std::string> Installation::logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(tmp_.read("LOG.TXT"));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() != ' ') lines.push_back(line);
    }
    return lines;
}

}  // namespace qv::test
