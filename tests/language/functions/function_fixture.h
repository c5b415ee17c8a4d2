// Programs compiled from source with the built-in function groups registered over the
// frame, for table tests of the functions: each expression is compiled against the running
// program and evaluated by CalcExpr, and its result descriptor and value are inspected.
#pragma once

#include "tests/language/compiler/compile_fixture.h"

#include "core/errors/error_report.h"
#include "language/expr/expr_code.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// ERRMSG texts for a test.
class MapMessages final : public core::MessageTable {
public:
    std::optional<std::string> text(std::uint16_t number) const override {
        const auto it = texts.find(number);
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::uint16_t, std::string> texts;
};

struct Result {
    char typ = 0;
    std::int32_t dsize = 0;
    std::uint8_t dec = 0;
    std::string text;   // the untrimmed display text
    double number = 0;
    std::int32_t integer = 0;
    std::vector<std::uint8_t> bytes;   // the stored value
};

class FunctionProgram : public CompiledProgram {
protected:
    void SetUp() override;
    void TearDown() override;
    // Declarations (and any statements) compiled into the program before the expressions.
    void declare(const std::vector<std::string>& lines);
    // Compiles the expression against the running program and evaluates it.
    Result eval(const std::string& expression);
    // The same in two steps, so that a loop evaluates one compiled expression many times.
    lang::OperandRef compileExpr(const std::string& expression);
    Result evalOp(lang::OperandRef op);
    // Runs a whole compiled program from START and gives the text of a field.
    std::string runAndRead(const std::vector<std::string>& lines, const std::string& field);
    std::vector<std::string> boxTexts() const;
    // The months January..December as messages 93..104.
    void installMonthNames();

    MapMessages messages_;
};

}  // namespace qv::test
