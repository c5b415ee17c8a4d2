#pragma once
// Programs written as sources, compiled by qvcompile and run by qv7runtime --batch; the
// screen each old-style program leaves at its end is dumped (QV7_SCREEN_DUMP) and read back.

#include "tests/apps/runtime/installation.h"

#include <string>
#include <vector>

namespace qv::test {

struct ScreenRun {
    ProcessResult result;
    std::vector<std::string> text;      // the screen's rows, UTF-8, trailing blanks removed
    std::vector<std::string> colours;   // per row: "first-last=BBBBBBBB/TTTTTTTT" runs
    std::vector<std::string> drawn;     // lines drawn on windows
    std::string caption;                // the base form's
    // The screen's rows at each "dump" step of the keys, in order.
    std::vector<std::vector<std::string>> shots;
    std::string describe() const;
};

// Runs the program and gives the screen of the last program that ended. keys: the lines of
// a keys file (QV7_SCREEN_KEYS) the run takes its input from.
ScreenRun screenOf(const Installation& inst, const std::string& name, const std::string& source,
                   const std::vector<std::string>& keys = {});

// Rows first..last (from 1) of the screen, each cut to `cols` characters.
std::vector<std::string> rows(const ScreenRun& run, std::size_t first, std::size_t last, std::size_t cols = 80);
// The same of a screen's text rows (a shot).
std::vector<std::string> rows(const std::vector<std::string>& text, std::size_t first, std::size_t last,
                              std::size_t cols = 80);

// A screen-format field line: name 1-15, column 19-21, row 22-24, colour 25-27, element 38-42.
std::string screenFieldLine(const std::string& name, int col, int row, int element = 0);

}  // namespace qv::test
