// The records and operand blocks the structure compiler lays out for IF, ON, SELECT/CASE
// and FOR, in each program style (jump fields in old-style programs count bytes of 7-byte
// records; debug programs carry two words after every operand block).
#include "compile_fixture.h"

#include <gmock/gmock.h>

namespace qv::test {
namespace {

constexpr std::uint16_t kIf = 59, kAbsJmp = 66, kAbsDirectJmp = 69, kAssign = 15, kOn = 30, kSelect = 68,
                        kCase = 147, kFor = 72, kNext = 220;

struct StyleCase {
    const char* name;
    Style style;
    bool debug;
};

class CompiledBytes : public CompiledProgram, public ::testing::WithParamInterface<StyleCase> {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        load(GetParam().style, GetParam().debug);
    }
    // Compiles the body after declarations; the index of the body's first record.
    std::int32_t compileBody(const std::vector<std::string>& body) {
        std::vector<std::string> src{"DEFINE N,I TYPE R"};
        src.insert(src.end(), body.begin(), body.end());
        const std::int32_t first = prg_->RunCodeSize();
        EXPECT_TRUE(compile(src)) << ::testing::PrintToString(messages());
        return first;
    }
    std::vector<std::uint16_t> commands(std::int32_t from) const {
        std::vector<std::uint16_t> c;
        for (std::int32_t i = from; i < prg_->RunCodeSize(); ++i) c.push_back(record(i).cmd);
        return c;
    }
    // Every block is followed by the next one, with the debug words in between in a debug
    // program, and those words are 0.
    void expectContiguousBlocks(std::int32_t from) const {
        const std::int32_t extra = GetParam().debug ? 4 : 0;
        for (std::int32_t i = from; i + 1 < prg_->RunCodeSize(); ++i) {
            EXPECT_EQ(record(i + 1).spec - record(i).spec, record(i).size + extra) << "record " << i;
            if (GetParam().debug) {
                EXPECT_EQ(specI32(i, record(i).size), 0) << "record " << i;
            }
        }
    }
    std::int32_t value(std::int32_t index, int offset) const {
        return prg_->GetInt(static_cast<char>(specByte(index, offset)), specI32(index, offset + 1));
    }
};

TEST_P(CompiledBytes, IfElseIfElseBranchesLeaveThroughTheFirstIfsEndField) {
    const std::int32_t c = compileBody({"IF I = 1", "N = 1", "ELSE_IF I = 2", "N = 2", "ELSE", "N = 3", "ENDIF"});
    using ::testing::ElementsAre;
    ASSERT_THAT(commands(c), ElementsAre(kIf, kAssign, kAbsJmp, kIf, kAssign, kAbsJmp, kAssign, kAbsJmp));
    const std::int32_t endCell = record(c).spec + 6;
    EXPECT_EQ(record(c).size, 20);
    EXPECT_EQ(specByte(c, 15), 'D');
    EXPECT_NE(specByte(c, 10), 0) << "condition operand";
    // A false condition goes to the next branch.
    EXPECT_EQ(specI32(c, 0), position(c + 3));
    EXPECT_EQ(specI32(c + 3, 0), position(c + 6));
    EXPECT_EQ(specByte(c + 3, 15), 'D');
    // Every branch end jumps through the first IF's end field, which names the record after ENDIF.
    for (std::int32_t j : {c + 2, c + 5, c + 7}) {
        EXPECT_EQ(record(j).size, 4);
        EXPECT_EQ(specI32(j, 0), endCell) << "record " << j;
    }
    EXPECT_EQ(specI32(c, 6), position(c + 8));
    expectContiguousBlocks(c);
}

TEST_P(CompiledBytes, OneLineIfGotoOpensNoBlock) {
    const std::int32_t c = compileBody({"IF I = 1 GOTO THERE", "N = 1", "THERE: N = 2"});
    ASSERT_THAT(commands(c), ::testing::ElementsAre(kIf, kAssign, kAssign));
    EXPECT_EQ(specByte(c, 15), 'G');
    EXPECT_EQ(specI32(c, 16), prg_->GetLabelNumByName("THERE"));
    EXPECT_EQ(specI32(c, 0), 0);
}

TEST_P(CompiledBytes, OnListsEveryLabelAfterItsCount) {
    const std::int32_t c = compileBody({"ON I GOSUB L1,L2,L3", "L1: N = 1", "L2: N = 2", "L3: N = 3"});
    ASSERT_THAT(commands(c), ::testing::ElementsAre(kOn, kAssign, kAssign, kAssign));
    EXPECT_EQ(record(c).size, 7 + 3 * 4);
    EXPECT_EQ(specByte(c, 0), 'F');
    EXPECT_EQ(specI32(c, 1), prg_->FindFldByName("I"));
    EXPECT_EQ(specByte(c, 5), '2');
    EXPECT_EQ(specByte(c, 6), 3);
    EXPECT_EQ(specI32(c, 7), prg_->GetLabelNumByName("L1"));
    EXPECT_EQ(specI32(c, 11), prg_->GetLabelNumByName("L2"));
    EXPECT_EQ(specI32(c, 15), prg_->GetLabelNumByName("L3"));
    // The labels are defined at their records.
    EXPECT_EQ(prg_->FixupLabel(prg_->GetLabelNumByName("L2")), c + 2);
    expectContiguousBlocks(c);

    const std::int32_t g = compileBody({"ON I GOTO L1"});
    EXPECT_EQ(specByte(g, 5), '1');
    EXPECT_EQ(specByte(g, 6), 1);
    EXPECT_EQ(record(g).size, 11);
}

TEST_P(CompiledBytes, SelectCasesTestTheValueAndLeaveThroughTheFirstCasesEndField) {
    const std::int32_t c = compileBody(
        {"SELECT I", "CASE 1", "N = 1", "CASE 20", "N = 2", "OTHERWISE", "N = 7", "ENDC", "N = 9"});
    using ::testing::ElementsAre;
    ASSERT_THAT(commands(c), ElementsAre(kSelect, kCase, kAssign, kAbsJmp, kCase, kAssign, kAbsJmp, kAssign, kAssign));
    EXPECT_EQ(record(c).size, 5);
    EXPECT_EQ(specByte(c, 0), 'F');
    EXPECT_EQ(record(c + 1).size, 20);
    EXPECT_EQ(specI32(c + 1, 11), 1);
    EXPECT_EQ(specI32(c + 4, 11), 20);
    // A case that does not match goes to the next case, the last one to OTHERWISE.
    EXPECT_EQ(specI32(c + 1, 0), position(c + 4));
    EXPECT_EQ(specI32(c + 4, 0), position(c + 7));
    const std::int32_t endCell = record(c + 1).spec + 6;
    EXPECT_EQ(specI32(c + 3, 0), endCell);
    EXPECT_EQ(specI32(c + 6, 0), endCell);
    EXPECT_EQ(specI32(c + 1, 6), position(c + 8));
    // The SELECT's own operand is left alone.
    EXPECT_EQ(specI32(c, 1), prg_->FindFldByName("I"));
    expectContiguousBlocks(c);
}

TEST_P(CompiledBytes, ForSequenceFollowsTheProgramsStyle) {
    const std::int32_t c = compileBody({"FOR(I;2;9;3)", "N = N + 1", "NEXT", "N = 0"});
    const bool win = GetParam().style == Style::Windows;
    const std::int32_t head = win ? c + 1 : c + 2;
    if (win) {
        ASSERT_THAT(commands(c), ::testing::ElementsAre(kAssign, kFor, kAssign, kNext, kAbsDirectJmp, kAssign));
        // NEXT carries the FOR's operands, the jump back names the FOR; FOR exits past both.
        for (int off = 4; off < 25; ++off) EXPECT_EQ(specByte(c + 3, off), specByte(head, off)) << off;
        EXPECT_EQ(record(c + 3).size, 25);
        EXPECT_EQ(specI32(c + 4, 0), position(head));
        EXPECT_EQ(specI32(head, 0), position(c + 5));
    } else {
        // The jump over the FOR record keeps the first pass from stepping the counter.
        ASSERT_THAT(commands(c), ::testing::ElementsAre(kAssign, kAbsDirectJmp, kFor, kAssign, kAbsDirectJmp, kAssign));
        EXPECT_EQ(specI32(c + 1, 0), position(c + 3));
        EXPECT_EQ(specI32(c + 4, 0), position(head));
        EXPECT_EQ(specI32(head, 0), position(c + 5));
    }
    const std::int32_t counter = prg_->FindFldByName("I");
    EXPECT_EQ(specByte(c, 0), 'F');
    EXPECT_EQ(specI32(c, 1), counter);
    EXPECT_EQ(value(c, 5), 2);
    EXPECT_EQ(record(head).size, 25);
    EXPECT_EQ(value(head, 4), 9) << "stop";
    EXPECT_EQ(value(head, 9), 3) << "step";
    EXPECT_EQ(specByte(head, 14), 'F');
    EXPECT_EQ(specI32(head, 15), counter);
    EXPECT_EQ(specByte(head, 19), 0);
    EXPECT_EQ(value(head, 20), 2) << "start";
    expectContiguousBlocks(c);
}

INSTANTIATE_TEST_SUITE_P(Styles, CompiledBytes,
                         ::testing::Values(StyleCase{"Windows", Style::Windows, false},
                                           StyleCase{"Old", Style::Old, false},
                                           StyleCase{"WindowsDebug", Style::Windows, true},
                                           StyleCase{"OldDebug", Style::Old, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
