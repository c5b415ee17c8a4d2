// DEFINE statements against the field specs they leave in the program, dictionary fields
// met in a source, and the initial values of declared fields.
#include <gmock/gmock.h>

#include <cmath>

#include "compile_fixture.h"
#include "core/memory/address_space.h"
#include "fixture_compile_dictionary.h"

namespace qv::test {
namespace {

using ::testing::Contains;

// Gives the tests below a compiler that can see the fixture's data dictionary, and a way to read
// back the field spec that a compiled DEFINE left in the program. The parameterised suites derive
// from it, so they share this setup.
class Declarations : public CompiledProgram {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        // The compiler is handed the address of dict_, so the dictionary is a member of the
        // fixture and stays alive for every compile in the test body. The base SetUp runs first.
        compiler_.setDictionary(&dict_);
    }
    // A name that isn't in the program fails the test without stopping it and returns a default
    // spec, so a negative location never reaches GetFieldDirectRT. The checks that follow then
    // compare against default values.
    core::TFldSpec spec(const std::string& name) {
        const std::int32_t loc = prg_->FindFldByName(name);
        EXPECT_GE(loc, 0) << name;
        return loc < 0 ? core::TFldSpec{} : prg_->GetFieldDirectRT(loc);
    }
    FixtureCompileDictionary dict_;
};

// One statement and the spec expected for one of its fields. The field is named separately because
// a statement may declare several. dsize is the display size, isize the bytes one element
// occupies, and array is 0 for a field that is not an array.
struct DefineCase {
    const char* name;
    std::string statement;
    std::string field;
    char typ;
    std::int32_t dsize, isize;
    int dec;
    std::int32_t array;
    bool upcase, reset;
};

class DefineTable : public Declarations, public ::testing::WithParamInterface<DefineCase> {};

TEST_P(DefineTable, DeclaresTheFieldSpec) {
    const DefineCase& c = GetParam();
    ASSERT_TRUE(compile({c.statement})) << ::testing::PrintToString(messages());
    const core::TFldSpec f = spec(c.field);
    EXPECT_EQ(f.Typ, c.typ);
    // The unary plus makes a temporary value, so the gtest macro, which takes its arguments by
    // reference, does not bind to the struct member itself. The other comparisons written with a
    // plus do the same.
    EXPECT_EQ(+f.Dsize, c.dsize);
    EXPECT_EQ(+f.Isize, c.isize);
    EXPECT_EQ(f.Dec, c.dec);
    EXPECT_EQ(+f.ArrayNum, c.array);
    EXPECT_EQ(f.UpcaseFlg, c.upcase);
    EXPECT_EQ(f.ResetFlg, c.reset);
    // A declared program field has storage of its own, zero-filled.
    EXPECT_FALSE(f.FileFld);
    EXPECT_TRUE(f.RdyToUse);
    // Fatal, unlike the checks above, because the storage at this address is read next.
    ASSERT_NE(+f.Pos, 0u);
    // A plain field has ArrayNum 0 but still owns one element. Without this adjustment the byte
    // count would be 0, and all_of over an empty range would pass without looking at anything. The
    // Integer row, ARRAY 5 with 2 bytes each, checks 10 bytes.
    const std::int32_t elements = f.ArrayNum > 0 ? f.ArrayNum : 1;
    const std::size_t bytes = static_cast<std::size_t>(f.Isize) * static_cast<std::size_t>(elements);
    const auto storage = core::addressSpace().bytes(f.Pos, bytes);
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](std::uint8_t b) { return b == 0; }));
}

// The rows also pin the defaults: no TYPE at all gives N with size 20 and 2 decimals, while a
// stated TYPE N gives 0 decimals unless DEC says otherwise. An N field occupies 8 bytes whatever
// its display size, whereas an A field's storage equals its SIZE. The DUP row expects upcase
// because it comes from the dictionary field, not from the statement. Each row's name becomes part
// of the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Statements, DefineTable,
    ::testing::Values(
        DefineCase{"NamesOnly", "DEFINE D1", "D1", 'N', 20, 8, 2, 0, false, false},
        DefineCase{"AlphaSize", "DEFINE D1 TYPE A SIZE 30", "D1", 'A', 30, 30, 0, 0, false, false},
        DefineCase{"SizeBeforeNumericType", "DEFINE D1 SIZE 12 TYPE N", "D1", 'N', 12, 8, 0, 0, false, false},
        DefineCase{"EightDecimals", "DEFINE D1 TYPE N DEC 8", "D1", 'N', 10, 8, 8, 0, false, false},
        DefineCase{"Byte", "DEFINE D1 TYPE B", "D1", 'B', 3, 1, 0, 0, false, false},
        DefineCase{"Logical", "DEFINE D1 TYPE L", "D1", 'L', 3, 1, 0, 0, false, false},
        DefineCase{"Integer", "DEFINE D1 TYPE I ARRAY 5", "D1", 'I', 5, 2, 0, 5, false, false},
        DefineCase{"Long", "DEFINE D1 TYPE R", "D1", 'R', 10, 4, 0, 0, false, false},
        DefineCase{"Date", "DEFINE D1 TYPE D", "D1", 'D', 8, 4, 0, 0, false, false},
        DefineCase{"Time", "DEFINE D1 TYPE T", "D1", 'T', 13, 4, 0, 0, false, false},
        DefineCase{"Pointer", "DEFINE D1 TYPE P", "D1", 'P', 35, 14, 0, 0, false, false},
        DefineCase{"FieldPointer", "DEFINE D1 TYPE F", "D1", 'F', 10, 5, 0, 0, false, false},
        DefineCase{"UpAndReset", "DEFINE D1 TYPE A SIZE 8 UP RESET", "D1", 'A', 8, 8, 0, 0, true, true},
        DefineCase{"SecondOfTwoNames", "DEFINE D1,D2 TYPE R", "D2", 'R', 10, 4, 0, 0, false, false},
        DefineCase{"FifteenCharacterName", "DEFINE ABCDEFGHIJKLMNO TYPE R", "ABCDEFGHIJKLMNO", 'R', 10, 4, 0, 0, false, false},
        DefineCase{"UnderscoreFirst", "DEFINE _X TYPE R", "_X", 'R', 10, 4, 0, 0, false, false},
        DefineCase{"LocalOutsideAProcedureIsGlobal", "DEFINE D1 TYPE R LOCAL", "D1", 'R', 10, 4, 0, 0, false, false},
        DefineCase{"DupCopiesTheDictionaryField", "DEFINE D1 DUP CUSTNAME", "D1", 'A', 30, 30, 0, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The message is compared whole, including the offending word at its end.
struct DefineErrorCase {
    const char* name;
    std::string statement;
    std::string message;
};

class DefineErrors : public Declarations, public ::testing::WithParamInterface<DefineErrorCase> {};

TEST_P(DefineErrors, RefusesTheStatementWithTheSystemsText) {
    EXPECT_FALSE(compile({GetParam().statement}));
    // Contains lets the compiler report other messages beside the expected one.
    EXPECT_THAT(messages(), Contains(GetParam().message));
    // Where the statement names Q, this shows that an option refused late in the line leaves no
    // half-declared field behind.
    EXPECT_LT(prg_->FindFldByName("Q"), 0);
}

// Where a message quotes the source, the quoted part comes last. The three INIT texts run it on
// directly after the full stop with no space, and the match is exact, so that spacing matters.
INSTANTIATE_TEST_SUITE_P(
    Texts, DefineErrors,
    ::testing::Values(
        DefineErrorCase{"DigitFirst", "DEFINE 1Q", "The first character of a field name must be alpha (A to Z): 1Q"},
        DefineErrorCase{"SixteenCharacters", "DEFINE ABCDEFGHIJKLMNOP",
                        "Maximum field name length is 15 characters: ABCDEFGHIJKLMNOP"},
        DefineErrorCase{"NoNames", "DEFINE", "You have a DEFINE command without any field names."},
        DefineErrorCase{"BadType", "DEFINE Q TYPE Z", "Field type must be one of: I,B,R,P,T,D,N,L,A or F: Z"},
        DefineErrorCase{"BadSize", "DEFINE Q SIZE X", "Size error: X"},
        DefineErrorCase{"NineDecimals", "DEFINE Q TYPE N DEC 9", "Maximum number of dec characters is 8: 9"},
        DefineErrorCase{"BadArray", "DEFINE Q ARRAY Y", "Array error: Y"},
        DefineErrorCase{"InitBeforeType", "DEFINE Q INIT 5 TYPE I", "You cannot put the Init value before the field type.INIT 5"},
        DefineErrorCase{"InitOnDate", "DEFINE Q TYPE D INIT 5", "You cannot specify an Init value for a type D field.INIT 5"},
        DefineErrorCase{"InitBeforeAlphaSize", "DEFINE Q TYPE A INIT X SIZE 5",
                        "In an A type field you must specify size before the Init value.INIT X"},
        DefineErrorCase{"ValueWithTwoNames", "DEFINE Q,Q2 TYPE R VALUE 1",
                        "You cannot have a Value option and multiple field names or array elements"},
        DefineErrorCase{"ValueWithArray", "DEFINE Q TYPE R ARRAY 2 VALUE 1",
                        "You cannot have a Value option and multiple field names or array elements"},
        DefineErrorCase{"OptionOfAnotherCommand", "DEFINE Q TYPE R GOTO X", "This Option is not part of the command: GOTO"},
        DefineErrorCase{"NoOption", "DEFINE Q TYPE R BOGUS", "This is not an allowed Option: BOGUS"}),
    [](const auto& info) { return std::string(info.param.name); });

// DEC decides the replacement type: without it O becomes a 4-byte R, with DEC 3 it becomes an
// 8-byte N that keeps its 3 decimals. ElementsAre requires exactly these two warnings, in
// statement order.
TEST_F(Declarations, TypeOBecomesRealOrNumberWithAWarning) {
    ASSERT_TRUE(compile({"DEFINE O1 TYPE O", "DEFINE O2 TYPE O DEC 3"})) << ::testing::PrintToString(messages());
    EXPECT_EQ(spec("O1").Typ, 'R');
    EXPECT_EQ(+spec("O1").Isize, 4);
    EXPECT_EQ(spec("O2").Typ, 'N');
    EXPECT_EQ(+spec("O2").Isize, 8);
    EXPECT_EQ(spec("O2").Dec, 3);
    EXPECT_THAT(messages(), ::testing::ElementsAre("Field type changed from O to R", "Field type changed from O to N"));
}

// The second DEFINE is a warning, not an error, so compile still succeeds and the later type and
// size are ignored.
TEST_F(Declarations, DefiningAFieldTwiceWarnsAndKeepsTheFirst) {
    ASSERT_TRUE(compile({"DEFINE Q TYPE R", "DEFINE Q TYPE A SIZE 5"}));
    EXPECT_EQ(spec("Q").Typ, 'R');
    EXPECT_THAT(messages(), ::testing::ElementsAre(
                                "This field has been previously defined, or is in the Data Dictionary.  It cannot be defined again: Q"));
}

TEST_F(Declarations, DeclarationAfterAUseFillsTheUsedSlot) {
    // Taken before compiling, so it is the index of the first command the source adds, here the
    // assignment to LATE.
    const std::int32_t first = prg_->RunCodeSize();
    ASSERT_TRUE(compile({"LATE = 5", "DEFINE LATE TYPE R"})) << ::testing::PrintToString(messages());
    // The assignment's target operand (kind at 0, location at 1) names the declared field.
    const std::int32_t target = specI32(first, 1);
    // The operand was written before LATE was declared. If the DEFINE took a new slot instead of
    // the one already used, the two locations would differ.
    EXPECT_EQ(target, prg_->FindFldByName("LATE"));
    EXPECT_EQ(spec("LATE").Typ, 'R');
}

TEST_F(Declarations, DictionaryFieldsBecomeFileFieldsOfTheirBuffer) {
    ASSERT_TRUE(compile({"DEFINE X TYPE A SIZE 30", "X = CUSTNAME", "Y = ORDQTY", "DEFINE Y TYPE R"}))
        << ::testing::PrintToString(messages());
    const core::TFldSpec name = spec("CUSTNAME");
    EXPECT_TRUE(name.FileFld);
    EXPECT_EQ(name.Typ, 'A');
    EXPECT_EQ(+name.Dsize, 30);
    // A small fixed position, where a declared program field holds an address of its own storage
    // in Pos.
    EXPECT_EQ(+name.Pos, 4u);
    EXPECT_TRUE(name.UpcaseFlg);
    EXPECT_FALSE(name.DBFField);
    EXPECT_EQ(name.Alloc, 0);
    EXPECT_EQ(+name.MemoFldArrayNum, -1);
    // The name is stored with its length in byte 0 and its characters from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.DBFBuffer + 1), name.DBFBuffer[0]), "CUST");
    // FBuffNum is 10 above the one-based buffer number, and FileBufferList counts from zero: an
    // FBuffNum of 11 gives cust 1 and entry 0. The assertion after it keeps the index from going
    // negative.
    const std::int32_t cust = name.FBuffNum - 10;
    ASSERT_GT(cust, 0);
    EXPECT_EQ(std::string(prg_->FileBufferList[cust - 1].Name, 4), "CUST");

    const core::TFldSpec qty = spec("ORDQTY");
    EXPECT_TRUE(qty.DBFField);
    EXPECT_EQ(+qty.DBFFldStart, 7);
    // The two fields come from different files, so they must not share a buffer.
    EXPECT_NE(qty.FBuffNum, name.FBuffNum);
}

// The dictionary also holds CUSTNAME, but only fields the source mentions are brought into the
// program.
TEST_F(Declarations, KeyFieldsCarryTheirKeyNumber) {
    ASSERT_TRUE(compile({"DEFINE X TYPE R", "X = CUSTNO"})) << ::testing::PrintToString(messages());
    EXPECT_EQ(spec("CUSTNO").KeyNum, 1);
    EXPECT_LT(prg_->FindFldByName("CUSTNAME"), 0) << "never used, so not added";
}

// The result of compile is left unchecked on purpose: the test settles only that no field Q
// appears.
TEST_F(Declarations, DupOfAFieldTheDictionaryLacksDeclaresNothing) {
    compile({"DEFINE Q DUP NOSUCH"});
    EXPECT_LT(prg_->FindFldByName("Q"), 0);
}

// Initial values go through the value layer, so a numeric field gets the number.
struct InitCase {
    const char* name;
    std::string statement;
    // Ignored when text is not empty, so the alpha rows simply give 0.
    long double number;   // read back as a number, or
    std::string text;     // as text when not empty
};

class InitValues : public Declarations, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitValues, FieldStartsWithItsValue) {
    // Each row is compiled in both styles. The location is looked up inside the loop because it
    // belongs to the program just compiled.
    for (Style style : {Style::Windows, Style::Old}) {
        load(style);
        ASSERT_TRUE(compile({GetParam().statement})) << ::testing::PrintToString(messages());
        const std::int32_t loc = prg_->FindFldByName("V");
        ASSERT_GE(loc, 0);
        // An empty text selects the numeric comparison, so a row cannot expect an empty string.
        // Numbers are compared within 1e-9, after narrowing to the double that EXPECT_NEAR takes.
        if (!GetParam().text.empty())
            EXPECT_EQ(text("V"), GetParam().text);
        else
            EXPECT_NEAR(static_cast<double>(prg_->GetNum('F', loc)), static_cast<double>(GetParam().number), 1e-9);
    }
}

// The values probe the edges of each type: 200 needs an unsigned byte, -70000 does not fit sixteen
// bits, and ABCDEF in a field of size 3 keeps ABC. The negative long appears both quoted and bare,
// since the minus sign must survive either way.
INSTANTIATE_TEST_SUITE_P(
    Values, InitValues,
    ::testing::Values(InitCase{"Byte", "DEFINE V TYPE B INIT 200", 200, ""},
                      InitCase{"Integer", "DEFINE V TYPE I INIT 5", 5, ""},
                      InitCase{"NegativeLong", "DEFINE V TYPE R INIT \"-70000\"", -70000, ""},
                      InitCase{"NegativeLongUnquoted", "DEFINE V TYPE R INIT -70000", -70000, ""},
                      InitCase{"NegativeNumberUnquoted", "DEFINE V TYPE N DEC 2 INIT -12.25", -12.25, ""},
                      InitCase{"NumberFromItsText", "DEFINE V TYPE N DEC 2 INIT 12.5", 12.5, ""},
                      InitCase{"WholeNumber", "DEFINE V TYPE N INIT 42", 42, ""},
                      InitCase{"Alpha", "DEFINE V TYPE A SIZE 6 INIT \"AB C\"", 0, "AB C"},
                      InitCase{"AlphaCut", "DEFINE V TYPE A SIZE 3 INIT ABCDEF", 0, "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
