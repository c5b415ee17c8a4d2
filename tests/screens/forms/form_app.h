#pragma once
// A test's own application directory for the real programs: the example's files copied in (or
// a directory of its own making), files written into it, forms made binary by qvformconv,
// sources compiled by qvcompile and programs run by qv7runtime --batch. The tools' paths come
// from the test target's definitions.

#include "platform/files/whole_file.h"
#include "tests/screens/forms/forms_fixture.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qv::test {

class FormApp : public ::testing::Test {
protected:
    void copyExample() { std::filesystem::copy(QV_DEMO_APP_DIR, app(), std::filesystem::copy_options::recursive); }
    std::filesystem::path app() const { return dir.path() / "app"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    std::string file(const std::string& name) const { return platform::readWholeFile(app() / name).value_or(""); }
    // NAME.txt written and made into NAME.DFM.
    void form(const std::string& name, const std::string& text) {
        write(name + ".txt", text);
        ASSERT_EQ(runTool({QVFORMCONV_EXE, "--to-binary", name + ".txt", name + ".DFM"}, app()), 0);
    }
    int compile(const std::string& source) { return runTool({QVCOMPILE_EXE, "--dict", "DICT", source}, app()); }
    ProcessRun run(const std::string& program, const std::map<std::string, std::string>& env = {}) {
        return runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app(), env);
    }
    // The same driven by an events file of the application directory.
    ProcessRun runWithEvents(const std::string& program, const std::string& events) {
        return run(program, {{"QV7_FORM_EVENTS", (app() / events).string()}});
    }
    TempDir dir;
};

}  // namespace qv::test
