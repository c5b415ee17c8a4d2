/*
 * Evaluates string functions of the language inside a small declared program and checks the text,
 * number or bytes they give back. SetUp declares the fields and runs the program that fills them;
 * the two parameterized suites then evaluate one expression per table row and also require that no
 * message box came up. The single tests below cover what a row cannot show: the warning path,
 * another program style, the state WRAP leaves for later calls, and the cipher behind ENCRYPTSTR.
 * Declared field sizes matter throughout, because padding blanks take part in many results.
 */
#include "tests/language/functions/function_fixture.h"

#include "core/cipher/param_cipher.h"

#include <gmock/gmock.h>

namespace qv::test {
namespace {

using namespace std::string_literals;

class StringFunctions : public FunctionProgram {
protected:
    void SetUp() override {
        FunctionProgram::SetUp();
        // The values come from the program's own statements, so the fields are filled once
        // runFrom("START") has run down to QUIT. W6 and F10 start with blanks for the TRIM and
        // JUST rows, FULL5 has a value exactly as long as its field, and REC holds two records
        // parted by CR LF for GET_REC.
        declare({"DEFINE P3 TYPE A SIZE 3", "DEFINE T6, W6 TYPE A SIZE 6", "DEFINE F10 TYPE A SIZE 10",
                 "DEFINE W40, REC TYPE A SIZE 40", "DEFINE FULL5 TYPE A SIZE 5", "DEFINE I1 TYPE I",
                 "DEFINE B1 TYPE B", "DEFINE N1 TYPE N SIZE 8 DEC 2", "DEFINE R1 TYPE R",
                 "START: P3 = \"AB*\"", "T6 = \"ABCDEF\"", "W6 = \"  AB  \"", "F10 = \"  AB\"",
                 "W40 = \"The quick brown fox jumps\"", "FULL5 = \"ABCDE\"", "I1 = 255", "B1 = 10",
                 "N1 = 12.5", "R1 = 5", "REC = \"ONE\" + CHR(13) + CHR(10) + \"TWO\"", "QUIT"});
        runFrom("START");
    }
};

struct TextCase {
    const char* expression;
    // Held as std::string because some expected texts contain NULs: "\0\0"s keeps its length of
    // two, where a const char* would end at the first NUL.
    std::string text;   // the result's untrimmed text
};

class StringResults : public StringFunctions, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StringResults, GiveTheirText) {
    const Result r = eval(GetParam().expression);
    EXPECT_EQ(r.text, GetParam().text) << GetParam().expression;
    EXPECT_THAT(boxTexts(), ::testing::IsEmpty()) << GetParam().expression;
}

// CHR(321) is "A" because 321 - 256 = 65. STR(N1) takes its layout from the definition, size 8
// with 2 decimals, so 12.5 becomes three blanks and "12.50". HEX shows the operand's width: two
// bytes for I1, one for B1, four for the constant -1. Position 0 works like 1 in MID, GFLD and
// GET_REC. Past the end MID gives an empty text, but GFLD and GET_REC give a single NUL. SNDX
// codes upper case letters, so "Robert" keeps just its R.
INSTANTIATE_TEST_SUITE_P(
    Table, StringResults,
    ::testing::Values(
        TextCase{"FILL(3,\"xy\")", "xxx"}, TextCase{"FILL(0,\"x\")", ""}, TextCase{"FILL(2,\"\")", "\0\0"s},
        TextCase{"JUST(F10,\"L\")", "AB        "}, TextCase{"JUST(F10,\"R\")", "        AB"},
        TextCase{"JUST(F10,\"C\")", "    AB    "}, TextCase{"JUST(F10,\"Z\")", "  AB      "},
        TextCase{"TRIM(W6,\"L\") + \"|\"", "AB  |"}, TextCase{"TRIM(W6,\"R\") + \"|\"", "  AB|"},
        TextCase{"UP(\"He said 'no'\",\"Q\")", "HE SAID 'no'"}, TextCase{"UP(\"He said 'no'\")", "HE SAID 'NO'"},
        TextCase{"LOW(\"AbC1\")", "abc1"}, TextCase{"PROP(\"henry viii\")", "Henry VIII"},
        TextCase{"PROP(\"ivan\")", "IVan"}, TextCase{"PROP(\"JOHN o'NEIL-SMITH\")", "John O'neil-smith"},
        TextCase{"CHR(321)", "A"}, TextCase{"MID(\"ABCDE\",2,10)", "BCDE"}, TextCase{"MID(\"ABCDE\",6,2)", ""},
        TextCase{"MID(\"ABCDE\",0,2)", "AB"}, TextCase{"STR(N1,10,3)", "    12.500"}, TextCase{"STR(N1)", "   12.50"},
        TextCase{"FCHR(\" AB\")", " "}, TextCase{"FCHR(\"AB\")", "A"}, TextCase{"LCHR(\"AB  \")", "B"},
        TextCase{"LCHR(\"   \")", " "}, TextCase{"SNDX(\"ROBERT\")", "R163"}, TextCase{"SNDX(\"ASHCRAFT\")", "A261"},
        TextCase{"SNDX(\"TYMCZAK\")", "T520"}, TextCase{"SNDX(\"PFISTER\")", "P123"},
        TextCase{"SNDX(\"Robert\")", "R000"}, TextCase{"SNDX(N1)", "0000"}, TextCase{"SNDX(\"1ABC\")", "0000"},
        TextCase{"HEX(I1)", "00FF"}, TextCase{"HEX(B1)", "0A"}, TextCase{"HEX(-1)", "FFFFFFFF"},
        TextCase{"LTOC(1 = 2)", "False"}, TextCase{"LTOC(1 = 1)", "True "},
        TextCase{"GFLD(2,,\"\",\"1,'A,B',C\")", "A,B"}, TextCase{"GFLD(3,,\",\",\"1,'A,B',C\")", "C"},
        TextCase{"GFLD(0,,\";\",\"X;Y\")", "X"}, TextCase{"GFLD(4,,\"\",\"1,'A,B',C\")", "\0"s},
        TextCase{"GET_REC(REC,2)", "TWO"}, TextCase{"GET_REC(REC,0)", "ONE"}, TextCase{"GET_REC(REC,3)", "\0"s},
        TextCase{"DECRYPTSTR(\"key\",ENCRYPTSTR(\"key\",\"Pay 100\",0),0)", "Pay 100"},
        TextCase{"DECRYPTSTR(\"key\",ENCRYPTSTR(\"key\",\"Pay 100\",1),1)", "Pay 100"}));

struct NumberCase {
    const char* expression;
    std::int32_t value;
};

class StringCounts : public StringFunctions, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StringCounts, GiveTheirNumber) {
    const Result r = eval(GetParam().expression);
    // Yes-or-no answers arrive in the same integer member as 1 and 0, which lets ISAL or LIKE
    // share the table with ASC and LOC.
    EXPECT_EQ(r.integer, GetParam().value) << GetParam().expression;
    EXPECT_THAT(boxTexts(), ::testing::IsEmpty()) << GetParam().expression;
}

// LOC and ELOC count from 1 and give 0 for no match; ELOC searches backwards, so from position 4
// of "ABCABC" it finds the B at 2. With "L", FCHR gives the number of leading blanks, LCHR the
// position of the last nonblank. LIKE takes the pattern first, and its star needs at least one
// character. DIFF counts equal places of two SNDX codes: R163 against R150 agrees in 2.
INSTANTIATE_TEST_SUITE_P(
    Table, StringCounts,
    ::testing::Values(
        NumberCase{"ASC(\"A\")", 65}, NumberCase{"ASC(5)", 0}, NumberCase{"LOC(\"C\",\"ABCABC\",4)", 6},
        NumberCase{"LOC(\"\",\"ABC\")", 0}, NumberCase{"LOC(\"b\",\"ABC\",0,0,\"Y\")", 2}, NumberCase{"LOC(\"b\",\"ABC\")", 0},
        NumberCase{"ELOC(\"B\",\"ABCABC\")", 5}, NumberCase{"ELOC(\"B\",\"ABCABC\",4)", 2}, NumberCase{"ELOC(\"X\",\"ABC\")", 0},
        NumberCase{"FCHR(\" AB\",\"L\")", 1}, NumberCase{"FCHR(\"  AB\",\"L\")", 2}, NumberCase{"LCHR(\"AB  \",\"L\")", 2},
        NumberCase{"DIFF(\"ROBERT\",\"RUPERT\")", 4}, NumberCase{"DIFF(\"ROBERT\",\"RUBIN\")", 2},
        NumberCase{"ISAL(\"a1\")", 1}, NumberCase{"ISAL(\"1a\")", 0}, NumberCase{"ISAL(\"\")", 0},
        NumberCase{"ISUP(\"a\")", 0}, NumberCase{"ISUP(\"A\")", 1}, NumberCase{"ISLO(\"a\")", 1},
        NumberCase{"LIKE(P3,T6)", 1}, NumberCase{"LIKE(\"AB*\",\"AB\")", 0}, NumberCase{"LIKE(\"A?C\",\"ABC\")", 1},
        NumberCase{"LIKE(\"ABC\",\"ABCD\")", 0}, NumberCase{"LIKE(T6,P3)", 0},
        NumberCase{"CTOL(\"yes\")", 1}, NumberCase{"CTOL(\"NO\")", 0}, NumberCase{"CTOL(\".T.\")", 1},
        NumberCase{"CTOL(\"TRUE\")", 1}, NumberCase{"CTOL(\".F.\")", 0}, NumberCase{"CTOL(\"T\")", 1},
        NumberCase{"TEST(256,256)", 0}, NumberCase{"TEST(3,2)", 1}, NumberCase{"ISNUM(\"5A\")", 1},
        NumberCase{"ISNUM(\"A5\")", 0}, NumberCase{"COMP_BIN(T6,\"ABC\")", 1}, NumberCase{"COMP_BIN(T6,\"ABX\")", 0},
        NumberCase{"COMP_BIN(T6,\"ABC\",1000)", 1}, NumberCase{"COMP_BIN(I1,255)", 1}));

TEST_F(StringFunctions, ANonAlphaOperandIsWarning26AndFalse) {
    for (const char* e : {"TRIM(5,\"L\")", "UP(N1)", "MID(5,1,1)", "LIKE(5,T6)", "GET_REC(N1,1)"}) {
        // Emptied for each expression, so the size checked below counts this call's boxes alone.
        host_.boxes.clear();
        const Result r = eval(e);
        // The result turns logical even for functions such as TRIM and MID that otherwise give
        // text.
        EXPECT_EQ(r.typ, 'L') << e;
        EXPECT_EQ(r.integer, 0) << e;
        EXPECT_EQ(host_.boxes.size(), 1u) << e;
    }
}

TEST_F(StringFunctions, TrimOfAnOldStyleProgramEndsWithANul) {
    load(Style::Old);
    declare({"DEFINE W6 TYPE A SIZE 6", "START: W6 = \"  AB  \"", "QUIT"});
    runFrom("START");
    const Result r = eval("TRIM(W6,\"R\")");
    // Five bytes are expected: two blanks, AB and the NUL. The s suffix makes the NUL part of the
    // comparison.
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "  AB\0"s);
}

TEST_F(StringFunctions, WrapFillsTheBufferItsLineFunctionsRead) {
    EXPECT_EQ(eval("WRAP(W40,10)").integer, 3);
    EXPECT_EQ(eval("WRAPL(1)").text, "The quick");
    EXPECT_EQ(eval("WRAPL(2)").text, "brown fox");
    EXPECT_EQ(eval("WRAPL(4)").text, "\0"s);
    EXPECT_EQ(eval("WRAPS(2)").integer, 9);
    EXPECT_EQ(eval("WRAPS(4)").integer, 0);
    EXPECT_EQ(eval("WRAPO(2)").integer, 18);
    EXPECT_EQ(eval("WRAPO(4)").integer, 0);
    EXPECT_EQ(prg_->WrapFldSpec.Typ, 'F');
}

TEST_F(StringFunctions, WrapOfAFullFieldKeepsItsLastCharacter) {
    EXPECT_EQ(eval("WRAP(FULL5,10)").integer, 1);
    EXPECT_EQ(eval("WRAPL(1)").text, "ABCDE");
    // The value fills all five bytes, leaving no spare byte in the field for a terminator. Reading
    // the field again shows that WRAP left the E in storage.
    EXPECT_EQ(text("FULL5"), "ABCDE");
}

TEST_F(StringFunctions, WrapWithYTurnsTheTrailingBlanksIntoNuls) {
    declare({"DEFINE W8 TYPE A SIZE 8", "SET8: W8 = \"AB CD\"", "QUIT"});
    runFrom("SET8");
    EXPECT_EQ(eval("WRAP(W8,2,\"Y\")").integer, 2);
    // W8 is read again after the call because "Y" changes the field itself: five characters stay
    // and the three padding blanks become NULs. The bar makes them visible as inner characters.
    EXPECT_EQ(eval("W8 + \"|\"").text, "AB CD\0\0\0|"s);
}

TEST_F(StringFunctions, TheTwofishMethodIsTheSharedStringCipher) {
    const Result r = eval("ENCRYPTSTR(\"phrase\",\"Secret text\",0)");
    // encipherString takes the text first and the key second, the reverse of ENCRYPTSTR. The round
    // trips in the table would still pass if both directions changed together; this comparison
    // would not.
    EXPECT_EQ(r.text, core::encipherString("Secret text", "phrase"));
    EXPECT_NE(eval("ENCRYPTSTR(\"phrase\",\"Secret text\",1)").text, r.text);
}

}  // namespace
}  // namespace qv::test
