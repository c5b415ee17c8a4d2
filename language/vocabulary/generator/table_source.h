// The vocabulary table as read from its text form, before any C++ is written from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lang::vocabgen {

struct OperandRow {
    bool main = false;        // the token right after the keyword
    std::string word;         // option word (empty for main)
    int type = 0;             // compile type
    int pos = 0;              // byte position in the operand block
    std::string letters;      // allowed or forced letters
};

struct DefaultRow {
    int kind = 0;
    int pos = 0;
    std::string letters;
};

struct CommandRow {
    int line = 0;
    std::string record;       // name of a special record; empty for command-list rows
    std::string keyword;
    int number = 0;
    int size = 0;
    bool special = false;
    std::vector<OperandRow> operands;
    std::vector<DefaultRow> defaults;
};

struct NumberedWord {
    int line = 0;
    int number = 0;
    std::string word;         // empty: a slot no word reaches
    std::string extra;        // handler name or modifier letter
};

struct NamedPosition {
    int line = 0;
    std::string keyword;
    std::string name;
    int pos = 0;
};

struct Allowance {
    int line = 0;
    std::string rule;
    std::string keyword;
};

struct TableSource {
    std::vector<NumberedWord> options;
    std::vector<NumberedWord> traps;
    std::vector<NumberedWord> functions;
    std::vector<NumberedWord> ifOptions;
    std::vector<NumberedWord> trapOptions;
    std::vector<CommandRow> commands;
    std::vector<CommandRow> specials;
    std::vector<NamedPosition> positions;
    std::vector<Allowance> allowances;
};

struct TableError {
    int line = 0;
    std::string message;
};

// Reads the text form. Syntax errors are appended to `errors`; what could be read is returned.
TableSource readTableSource(std::string_view text, std::vector<TableError>& errors);

}  // namespace qv::lang::vocabgen
