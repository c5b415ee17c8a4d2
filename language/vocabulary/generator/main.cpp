// qv_vocab_gen <table> <tables.cpp> <specline.h>: checks the vocabulary table and writes its
// C++ form. Any broken rule is printed as file:line: message and fails the build.
#include <fstream>
#include <iostream>
#include <sstream>

#include "language/vocabulary/generator/table_check.h"
#include "language/vocabulary/generator/table_writer.h"

namespace {

// Compares before writing so that unchanged output keeps its file and timestamp, and a build has
// no cause to recompile what includes it. A missing file leaves `in` failed, so even empty text is
// then written out.
bool writeIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qv::lang::vocabgen;
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: qv_vocab_gen <table> [<tables.cpp> <specline.h>]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();

    std::vector<TableError> errors;
    auto src = readTableSource(text.str(), errors);
    checkTableSource(src, errors);
    // Runs before the errors are printed because it can add its own, for position names that
    // clash. With any error the exit code is 1 and neither output is touched.
    auto specline = writeSpecLineHeader(src, errors);
    for (const auto& e : errors) std::cerr << argv[1] << ":" << e.line << ": " << e.message << "\n";
    if (!errors.empty()) return 1;
    if (argc == 2) return 0;  // check only
    // Must stay behind the error check: writeTablesSource looks option words up with at(), which
    // throws on a word checkTableSource would have reported.
    if (!writeIfChanged(argv[2], writeTablesSource(src)) || !writeIfChanged(argv[3], specline)) {
        std::cerr << "qv_vocab_gen: cannot write output\n";
        return 2;
    }
    return 0;
}
