/*
 * Compiles a program source, runs it in a test installation and turns the screen dump it leaves
 * into data a test can compare. The dump is read in two passes: the first cuts it into blocks and
 * keeps the shots and the last ordinary block, the second splits that block into text, colours,
 * drawn lines and caption. The row helpers then cut out the part under test, while the field line
 * helper works before the run, on the source.
 */
#include "tests/screens/oldstyle/screen_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qv::test {

std::string ScreenRun::describe() const {
    std::string s = "exit " + std::to_string(result.exitCode) + "\n" + result.err + result.out + "\nscreen:\n";
    for (const auto& l : text) s += "|" + l + "\n";
    return s;
}

ScreenRun screenOf(const Installation& inst, const std::string& name, const std::string& source,
                   const std::vector<std::string>& keys) {
    ScreenRun run;
    const ProcessResult compiled = inst.compile(name, source);
    if (compiled.exitCode != 0) {
        run.result = compiled;
        run.result.err = "compile failed: " + compiled.err + compiled.out;
        return run;
    }
    const auto dump = inst.path(name + ".SCREEN");
    ProcessOptions o;
    o.env["QV7_SCREEN_DUMP"] = dump.string();
    if (!keys.empty()) {
        const auto keysFile = inst.path(name + ".KEYS");
        // The stream closes at the end of this block, so the keys are written out before the
        // program starts.
        std::ofstream k(keysFile, std::ios::binary);
        for (const auto& l : keys) k << l << "\n";
        o.env["QV7_SCREEN_KEYS"] = keysFile.string();
    }
    run.result = inst.run(name + ".RUN", {}, o);
    std::ifstream in(dump);
    std::vector<std::string> last;
    std::string line;
    std::vector<std::string> block;
    bool shot = false;
    while (std::getline(in, line)) {
        if (line.rfind("==== ", 0) == 0) {
            block.clear();
            shot = line == "==== (keys)";
        } else if (line == "----" && shot) {
            std::vector<std::string> text;
            for (const auto& l : block) {
                if (l == "#colours") break;
                text.push_back(l);
            }
            run.shots.push_back(std::move(text));
        } else if (line == "----") {
            // Each ordinary block replaces the one before, which leaves the last program that
            // ended. Without a dump this stays empty, and so does the screen.
            last = block;
        } else {
            block.push_back(line);
        }
    }
    std::vector<std::string>* into = &run.text;
    for (const auto& l : last) {
        if (l == "#colours") into = &run.colours;
        else if (l == "#drawn") into = &run.drawn;
        else if (l.rfind("#caption ", 0) == 0) run.caption = l.substr(9);
        else into->push_back(l);
    }
    return run;
}

std::vector<std::string> rows(const ScreenRun& run, std::size_t first, std::size_t last, std::size_t cols) {
    return rows(run.text, first, last, cols);
}

std::vector<std::string> rows(const std::vector<std::string>& text, std::size_t first, std::size_t last,
                              std::size_t cols) {
    std::vector<std::string> out;
    for (std::size_t r = first; r <= last; ++r) {
        // A row past the end counts as empty, so the result has last - first + 1 entries; first
        // must be at least 1.
        std::string l = r <= text.size() ? text[r - 1] : std::string();
        // Cut by characters, not bytes (box characters take three bytes in UTF-8).
        std::size_t n = 0, i = 0;
        while (i < l.size() && n < cols) {
            const auto c = static_cast<unsigned char>(l[i]);
            // The lead byte gives the length: a box corner starts with 0xE2 and moves i by 3 while
            // n grows by 1.
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++n;
        }
        out.push_back(l.substr(0, i));
    }
    return out;
}

std::string screenFieldLine(const std::string& name, int col, int row, int element) {
    char nums[16];
    std::snprintf(nums, sizeof nums, "%3d%3d%3d", col, row, 0);
    std::string s = name;
    // The columns are fixed: for column 7 and row 1 the numbers 7, 1 and 0, three characters each,
    // fill 19 to 27, then blanks run to 37 before the element.
    s.resize(18, ' ');
    s += nums;
    s.resize(37, ' ');
    char elem[8];
    std::snprintf(elem, sizeof elem, "%5d", element);
    return s + elem;
}

}  // namespace qv::test
