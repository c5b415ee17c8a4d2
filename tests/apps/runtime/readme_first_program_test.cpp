// The README's first program, run from the README's own text: each indented block of the
// section is a file (named by the last file name in backticks before it) or, when its lines
// start with "$ ", commands run in order, each followed by the output it must print.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace qv::test {
namespace {

struct Block {
    std::string fileName;            // empty for commands
    std::vector<std::string> lines;  // without the indentation
};

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::vector<Block> sectionBlocks(const std::string& readme, const std::string& heading) {
    std::istringstream in(readme);
    std::vector<Block> blocks;
    bool inSection = false, inBlock = false;
    std::string lastName;
    const std::regex fileName("`([A-Z0-9_]+\\.[A-Z0-9]+)`");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == heading;
            continue;
        }
        if (!inSection) continue;
        const bool code = line.rfind("       ", 0) == 0 && line.find_first_not_of(' ') >= 7;
        if (code) {
            if (!inBlock) blocks.push_back({line.substr(7).rfind("$ ", 0) == 0 ? "" : lastName, {}});
            inBlock = true;
            blocks.back().lines.push_back(line.substr(7));
            continue;
        }
        if (line.find_first_not_of(' ') == std::string::npos) continue;  // a blank line inside a block
        inBlock = false;
        for (std::sregex_iterator it(line.begin(), line.end(), fileName), end; it != end; ++it) lastName = (*it)[1];
    }
    return blocks;
}

TEST(ReadmeFirstProgram, RunsAsWritten) {
    std::ifstream file(README_PATH);
    ASSERT_TRUE(file) << README_PATH;
    const std::string readme((std::istreambuf_iterator<char>(file)), {});
    const auto blocks = sectionBlocks(readme, "## Your first program");
    ASSERT_FALSE(blocks.empty());
    const std::map<std::string, std::string> programs{
        {"qvdictbuild", QVDICTBUILD_EXE}, {"qvcompile", QVCOMPILE_EXE}, {"qv7runtime", QV7RUNTIME_EXE}};
    Installation inst;
    std::vector<std::string> ran;
    for (const Block& b : blocks) {
        if (!b.fileName.empty()) {
            std::ofstream out(inst.path(b.fileName), std::ios::binary);
            for (const auto& l : b.lines) out << l << "\r\n";
            continue;
        }
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            ASSERT_EQ(b.lines[i].rfind("$ ", 0), 0u) << "output before any command: " << b.lines[i];
            std::istringstream words(b.lines[i].substr(2));
            std::vector<std::string> argv;
            for (std::string w; words >> w;) argv.push_back(argv.empty() && programs.count(w) ? programs.at(w) : w);
            std::vector<std::string> expected;
            while (i + 1 < b.lines.size() && b.lines[i + 1].rfind("$ ", 0) != 0) expected.push_back(rtrim(b.lines[++i]));
            ProcessOptions o;
            o.workDir = inst.dir();
            o.env = inst.environment();
            const auto r = runProcess(argv, o);
            ran.push_back(b.lines[i - expected.size()]);
            ASSERT_EQ(r.exitCode, 0) << ran.back() << "\n" << r.err << r.out;
            if (expected.empty()) continue;
            std::vector<std::string> shown;
            std::istringstream out(r.out);
            for (std::string l; std::getline(out, l);) shown.push_back(rtrim(l));
            EXPECT_EQ(shown, expected) << ran.back() << "\n" << r.err;
        }
    }
    // The section builds twice, compiles and runs two programs.
    EXPECT_EQ(ran.size(), 6u);
    // Growing kept the old customer file beside the new one.
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B.old")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("PRODUCT.B")));
}

}  // namespace
}  // namespace qv::test
