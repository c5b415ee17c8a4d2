/*
 * Checks how operands, given as a kind letter and a location, are resolved into a TGetFldInfo with
 * the type, sizes and address of the value. Tests describe a program with RunFileBuilder, keep the
 * locations it hands out, load it, and then call GetFld or readers such as GetInt. Where the value
 * itself matters, they write it into the address space at the loc that GetFld returned. Arrays,
 * pointer fields, macros and expressions lead on to further operands, so their tests also cover
 * bounds, loops and restoring the current command. Name, label and form binding lookups follow.
 */
#include "core/errors/message_numbers.h"
#include "core/program/operand_services.h"
#include "core/runfile/le_codec.h"
#include "program_fixture.h"

#include <cstring>

namespace qv::core::test_program {
namespace {

using test::FieldOptions;
using test::Ops;
using test::RunFileBuilder;
using test::Style;

TEST_F(ProgramTest, ConstantOperandsDescribeTheirValue) {
    RunFileBuilder b;
    const auto cb = b.constByte(7), cl = b.constLogical(true), ci = b.constInt(300), cr = b.constLong(-5);
    const auto ca = b.constAlpha("ABC");
    const auto cn = b.constNum(1.25, 2, 12);
    const auto cd = b.constTyped('D', 0, 10, {1, 2, 0xD0, 0x07});
    TPrgData& p = load(b);
    struct Row { std::int32_t loc; char typ; std::int32_t dsize, isize, off; std::uint8_t dec; };
    const Row rows[] = {{cb, 'B', 3, 1, 1, 0}, {cl, 'L', 3, 1, 1, 0}, {ci, 'I', 5, 2, 1, 0}, {cr, 'R', 10, 4, 1, 0},
                        {ca, 'A', 3, 3, 4, 0}, {cn, 'N', 12, 8, 4, 2}, {cd, 'D', 10, 4, 4, 0}};
    for (const Row& r : rows) {
        TGetFldInfo i;
        p.GetFld('C', r.loc, i);
        EXPECT_EQ(i.typ, r.typ);
        EXPECT_EQ(i.dsize, r.dsize) << r.typ;
        EXPECT_EQ(i.isize, r.isize) << r.typ;
        EXPECT_EQ(i.dec, r.dec) << r.typ;
        EXPECT_EQ(i.loc, p.constAddr(r.loc + r.off)) << r.typ;
        EXPECT_EQ(i.FldSpecLoc, 0);
    }
    EXPECT_EQ(p.GetInt('C', ci), 300);
    EXPECT_EQ(p.GetString('C', ca), "ABC");
}

TEST_F(ProgramTest, AbsentOperandsReadAsNothing) {
    TPrgData& p = load(RunFileBuilder());
    TGetFldInfo i;
    // Starts from a type that GetFld must overwrite; otherwise a call that left the description
    // untouched would pass as well.
    i.typ = 'Q';
    p.GetFld('C', -1, i);
    EXPECT_EQ(i.typ, 0);
    // For a kind that isn't known the location plays no part: 1234 is not looked up, and the
    // description comes back empty.
    for (char kind : {'\0', 'Z', '?'}) {
        p.GetFld(kind, 1234, i);
        EXPECT_EQ(i.typ, 0);
        EXPECT_EQ(i.loc, 0u);
    }
    EXPECT_EQ(p.GetDate(0, 5), 0);
    EXPECT_EQ(p.GetTime(0, 5), 0);
    EXPECT_EQ(p.GetChr('C', -1), 0);
    EXPECT_EQ(p.GetInt('C', -1), 0);
}

TEST_F(ProgramTest, FieldOperandsCarryTheSpec) {
    RunFileBuilder b;
    const auto name = b.field("NAME", 'V', 6, FieldOptions().withUpcase().withPicture('C', 9));
    const auto amt = b.field("AMT", 'N', 12, FieldOptions().withDec(2).withArray(4));
    // The spec is changed in the builder, so this has to happen before load().
    b.spec(amt).MemoFldArrayNum = 3;
    TPrgData& p = load(b);
    TGetFldInfo i;
    p.GetFld('F', name, i);
    EXPECT_EQ(i.typ, 'A');   // 'V' reads as alpha
    EXPECT_TRUE(i.IsUpper);
    EXPECT_EQ(i.PictTyp, 'C');
    EXPECT_EQ(i.PictLoc, 9);
    EXPECT_EQ(i.FldSpecLoc, name);
    EXPECT_EQ(i.fileHndl, 0);
    p.GetFld('F', amt, i);
    EXPECT_EQ(i.arrayNum, 4);
    EXPECT_EQ(i.isize, 8);
    EXPECT_EQ(i.MemoFldArrayNum, 3);
    // Temporaries report file handle -1.
    p.GetFld('F', 5 * 77, i);
    EXPECT_EQ(i.fileHndl, -1);
    // Locations that name no field are errors, not reads elsewhere.
    EXPECT_THROW(p.GetFld('F', 3, i), RunError);
    // Field locations go in steps of 77. The value 3 falls inside a spec, 77 * 100000 lies past
    // the last one and -77 before the first, whereas 5 * 77 was accepted above.
    EXPECT_THROW(p.GetFld('F', 77 * 100000, i), RunError);
    EXPECT_THROW(p.GetFld('F', -77, i), RunError);
}

TEST_F(ProgramTest, FieldNotReadyIsErrorNineteenWithItsName) {
    RunFileBuilder b;
    // The field belongs to the file CUST, which this test never opens, so there is no storage its
    // description could point to.
    const auto f = b.fileField("CUSTNO", 'R', 10, "CUST", 0);
    TPrgData& p = load(b);
    TGetFldInfo i;
    try {
        p.GetFld('F', f, i);
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), unallocated_fld);
        // The name arrives padded to its full 15 characters: 6 letters and 9 blanks.
        EXPECT_EQ(e.insert(), "CUSTNO         ");
    }
}

TEST_F(ProgramTest, LiteralIntegersLiveInCellsOfTheirOwn) {
    TPrgData& p = load(RunFileBuilder());
    TGetFldInfo a, b;
    // For kind N the location is the number itself, not a place in the program. GetFld therefore
    // has to store it somewhere before it can return an address.
    p.GetFld('N', 42, a);
    p.GetFld('N', -7, b);
    EXPECT_EQ(a.typ, 'R');
    EXPECT_EQ(a.dsize, 10);
    EXPECT_EQ(a.isize, 4);
    EXPECT_EQ(a.MemoFldArrayNum, -1);
    EXPECT_EQ(a.CBFldStart, 42);
    TGetFldInfo copy = a;   // a copied description still points at the value
    // Two literals can be operands of the same command, so the second must not overwrite the cell
    // of the first.
    EXPECT_NE(a.loc, b.loc);
    EXPECT_EQ(loadI32(addressSpace().bytes(copy.loc, 4).data()), 42);
    EXPECT_EQ(loadI32(addressSpace().bytes(b.loc, 4).data()), -7);
}

TEST_F(ProgramTest, OldStyleLiteralsKeepTheirLowSixteenBits) {
    TPrgData& p = load(RunFileBuilder(Style::Old), false);
    TGetFldInfo a;
    p.GetFld('N', 0x12345678, a);
    // 0x12345678 is cut to 0x5678. Below, -1 becomes 0xFFFF, which is 65535: the low half is not
    // sign-extended.
    EXPECT_EQ(a.CBFldStart, 0x5678);
    p.GetFld('N', -1, a);
    EXPECT_EQ(a.CBFldStart, 0xFFFF);
}

TEST_F(ProgramTest, OneCharacterOperandPointsIntoTheConstants) {
    RunFileBuilder b;
    const auto c = b.constChar('Q');
    TPrgData& p = load(b);
    TGetFldInfo i;
    p.GetFld('s', c, i);
    EXPECT_EQ(i.typ, 'A');
    EXPECT_EQ(i.dsize, 1);
    // The character itself is also delivered in PictTyp, so it can be read without following loc.
    EXPECT_EQ(i.PictTyp, 'Q');
    EXPECT_EQ(i.loc, p.constAddr(c));
    EXPECT_EQ(p.GetChr('s', c), 'Q');
}

// Arrays: element 0 and 1 are the first, the element count bounds the number.
class ArrayTest : public ProgramTest {
protected:
    // Builds an array with the pointers and element operands that refer to it. The storage only
    // exists after load(), so the pointers are filled in afterwards, through the addresses GetFld
    // returns.
    void SetUp() override {
        ProgramTest::SetUp();
        RunFileBuilder b;
        arr = b.field("ARR", 'R', 10, FieldOptions().withArray(3));
        idx = b.field("IDX", 'R', 10);
        ptr = b.field("PTR", 'F', 5);
        ptrs = b.field("PTRS", 'F', 5, FieldOptions().withArray(3));
        pp = b.field("PP", 'P', 14);
        // 0 to 3 and -2 are accepted by a three-element array; 4 is the first number past its end.
        for (int n : {0, 1, 2, 3, 4, -2}) elem[n] = b.constRefs({{'F', arr}, {'N', n}});
        byField = b.constRefs({{'F', arr}, {'F', idx}});
        viaMacro = b.constRefs({{'M', ptrs}, {'N', 2}});
        qPtr = b.constRefs({{'F', pp}, {'N', 3}});
        qFld = b.constRefs({{'F', ptr}, {'N', 4}});
        qFldOk = b.constRefs({{'F', ptr}, {'N', 2}});
        load(b);
        prg->GetFld('F', arr, base);
        // PTR designates ARR; PP describes ARR's storage (3 elements of 4 bytes).
        std::uint8_t ref[5] = {'F'};
        // An F pointer is five bytes: the kind letter, then the four-byte location of the field it
        // designates.
        storeI32(ref + 1, arr);
        TGetFldInfo f;
        prg->GetFld('F', ptr, f);
        std::memcpy(addressSpace().bytes(f.loc, 5).data(), ref, 5);
        prg->GetFld('F', ptrs, f);
        std::memcpy(addressSpace().bytes(f.loc + 5, 5).data(), ref, 5);   // element 2 designates ARR
        prg->GetFld('F', pp, f);
        std::uint8_t* p = addressSpace().bytes(f.loc, 14).data();
        // A P pointer describes raw storage: the address at 0, the type at 4, the element size at
        // 6 and the display width at 10. It says nothing about the number of elements.
        storeU32(p, base.loc);
        p[4] = 'R';
        p[5] = 0;
        storeI32(p + 6, 4);
        storeI32(p + 10, 10);
    }
    std::int32_t arr = 0, idx = 0, ptr = 0, ptrs = 0, pp = 0, byField = 0, viaMacro = 0, qPtr = 0, qFld = 0, qFldOk = 0;
    std::map<int, std::int32_t> elem;
    // Description of ARR as a whole; the tests measure element addresses from its loc.
    TGetFldInfo base;
};

TEST_F(ArrayTest, ElementRules) {
    struct Row { int n; std::int32_t offset; };
    // The offset is (n - 1) * 4, so element 3 lies at 8. Numbers below 1 give the first element,
    // though elemNum still reports the number asked for.
    for (Row r : {Row{0, 0}, Row{1, 0}, Row{2, 4}, Row{3, 8}, Row{-2, 0}}) {
        TGetFldInfo i;
        prg->GetFld('Y', elem[r.n], i);
        EXPECT_EQ(i.loc, base.loc + r.offset) << r.n;
        EXPECT_EQ(i.elemNum, r.n);
        EXPECT_EQ(i.FldSpecLoc, 0);
        EXPECT_EQ(prg->BaseFld.Typ, 'F');
    }
    TGetFldInfo i;
    try {
        prg->GetFld('Y', elem[4], i);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), illegal_array_ele_num);
    }
    // The element number may come from a field.
    TGetFldInfo ix;
    prg->GetFld('F', idx, ix);
    storeI32(addressSpace().bytes(ix.loc, 4).data(), 3);
    prg->GetFld('Y', byField, i);
    EXPECT_EQ(i.loc, base.loc + 8);
}

TEST_F(ArrayTest, MacroBaseIsTheArrayOfPointersItself) {
    TGetFldInfo p;
    prg->GetFld('F', ptrs, p);
    TGetFldInfo i;
    prg->GetFld('Y', viaMacro, i);
    // The flag must be down again once the element is found, because the plain 'M' further down
    // has to be followed to its target.
    EXPECT_FALSE(prg->DuringGetArray);
    EXPECT_EQ(i.typ, 'F');
    // Elements of PTRS are 5 bytes wide, so element 2 starts at 5.
    EXPECT_EQ(i.loc, p.loc + 5);
    // 'y' goes on to what that element designates.
    prg->GetFld('y', viaMacro, i);
    EXPECT_EQ(i.loc, base.loc);
    EXPECT_EQ(i.arrayNum, 3);
    TGetFldInfo m;
    prg->GetFld('M', ptr, m);   // outside an array: what it designates
    EXPECT_EQ(m.loc, base.loc);
    EXPECT_EQ(m.arrayNum, 3);
}

TEST_F(ArrayTest, MacroElementKindIsBoundsChecked) {
    TGetFldInfo i;
    prg->GetFld('q', qPtr, i);   // a P pointer: count unknown, becomes n; storage checked
    // (3 - 1) * 4 = 8, using the element size stored in the pointer.
    EXPECT_EQ(i.loc, base.loc + 8);
    EXPECT_EQ(i.arrayNum, 3);
    EXPECT_EQ(i.elemNum, 3);
    prg->GetFld('q', qFldOk, i);
    // Here the bound is known: PTR designates ARR, whose spec says three elements. Element 2 lies
    // at 4.
    EXPECT_EQ(i.loc, base.loc + 4);
    EXPECT_THROW(prg->GetFld('q', qFld, i), RunError);   // element 4 of a 3-element array
}

TEST_F(ProgramTest, PointerElementOutsideItsStorageIsAnErrorNotARead) {
    RunFileBuilder b;
    const auto pp = b.field("PP", 'P', 14);
    const auto far = b.constRefs({{'F', pp}, {'N', 1000000}});
    TPrgData& p = load(b);
    TGetFldInfo f;
    p.GetFld('F', pp, f);
    std::uint8_t* d = addressSpace().bytes(f.loc, 14).data();
    // The pointer is aimed at its own 14 bytes, which is valid storage. Element 1000000 would
    // start 999999 * 4 bytes further on, and as a P pointer holds no count, only the check of the
    // storage can refuse it.
    storeU32(d, f.loc);
    d[4] = 'R';
    storeI32(d + 6, 4);
    storeI32(d + 10, 10);
    TGetFldInfo i;
    EXPECT_THROW(p.GetFld('q', far, i), RunError);
}

TEST_F(ProgramTest, MacroFieldsOfAWrongTypeAreErrorTwentyEight) {
    RunFileBuilder b;
    const auto n = b.field("N", 'N', 10);
    TPrgData& p = load(b);
    TGetFldInfo i;
    try {
        p.GetFld('M', n, i);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), must_be_f_p_type);
    }
    EXPECT_THROW(p.GetMacroFld(n, i), RunError);
}

TEST_F(ProgramTest, AlphaMacroGoesThroughTheExpressionCompiler) {
    struct Compiler : ExpressionEvaluator {
        std::string seen;
        std::int32_t target = 0;
        // Returns the location unchanged, so an X operand names its own result field.
        std::int32_t CalcExpr(TPrgData&, std::int32_t loc) override { return loc; }
        std::optional<TSpecLinePtr> RTParseExpr(TPrgData&, std::string_view text) override {
            seen = std::string(text);
            // A text that doesn't compile is reported as nullopt, and the macro operand then reads
            // as absent (type 0) instead of raising an error.
            if (text.substr(0, 4) == "NONE") return std::nullopt;
            return TSpecLinePtr{'F', target};
        }
    } compiler;
    setExpressionEvaluator(&compiler);
    RunFileBuilder b;
    const auto mac = b.field("MAC", 'A', 8, FieldOptions().withInit(b.constAlpha("CUST    ")));
    const auto none = b.field("NONE", 'A', 4, FieldOptions().withInit(b.constAlpha("NONE")));
    // Set after the compiler is installed but before the first GetFld, which is when the value is
    // needed.
    compiler.target = b.field("CUST", 'R', 10);
    TPrgData& p = load(b);
    TGetFldInfo i;
    p.GetFld('M', mac, i);
    EXPECT_EQ(compiler.seen, "CUST");  // the value layer's text of an alpha field, trailing blanks dropped
    EXPECT_EQ(i.FldSpecLoc, compiler.target);
    p.GetFld('M', none, i);
    EXPECT_EQ(i.typ, 0);
    // An expression operand resolves to its result field, with the command's spec line intact.
    p.PutSLInfo(3, {0x5A, 0});
    p.GetFld('X', compiler.target, i);
    EXPECT_EQ(i.FldSpecLoc, compiler.target);
    EXPECT_EQ(p.SpecLine()[3], 0x5A);
    // The evaluator is a local of this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    setExpressionEvaluator(nullptr);
}

TEST_F(ProgramTest, ExpressionOperandsGiveBackTheLineTheyFoundEvenWhenTheyFail) {
    // The evaluator stands in for nested work: it fetches other commands, writes the line,
    // nests another expression operand, and can fail half-way.
    struct Nested : ExpressionEvaluator {
        std::int32_t result = 0;
        bool fail = false;
        int depth = 0;
        std::int32_t CalcExpr(TPrgData& p, std::int32_t) override {
            // Moves to the third command and fetches it, which replaces the spec line and leaves
            // FPrgPtr at 3. Without a restore the outer operand would come back to the wrong
            // command.
            p.FPrgPtr = 2;
            p.GetCmd();
            p.PutSLInfo(200, {'N', 5});
            // Only the outermost evaluation nests; the inner one sees depth 1 and goes straight
            // on, which ends the recursion.
            if (depth++ == 0) {
                TGetFldInfo inner;
                p.GetFld('X', 0, inner);
                EXPECT_EQ(p.GetSLTyp(0), 'D');   // the inner operand gave back the nested line
                EXPECT_EQ(p.GetSLLoc(201), 5);
            }
            if (fail) throw RunError::direct("boom");
            return result;
        }
        std::optional<TSpecLinePtr> RTParseExpr(TPrgData&, std::string_view) override { return std::nullopt; }
    } nested;
    setExpressionEvaluator(&nested);
    RunFileBuilder b;
    nested.result = b.field("R", 'R', 10);
    b.command(1, Ops().ref('X', 0).ref('N', 44).flag('A'));
    b.command(2, Ops().flag('B'));
    b.command(3, Ops().flag('D'));
    TPrgData& p = load(b);
    p.GetCmd();
    const auto line = p.SpecLine();
    TGetFldInfo i;
    p.GetFld('X', 0, i);
    EXPECT_EQ(i.FldSpecLoc, nested.result);
    EXPECT_EQ(p.SpecLine(), line);
    // Back at 1, the position right after the first command was fetched, although the evaluator
    // had moved it to 3.
    EXPECT_EQ(p.FPrgPtr, 1);
    EXPECT_EQ(p.PrgInfo.CmdNum, 1);
    // A failure leaves the nested line (the program is ending), and nothing stays pending:
    // the next operand round trip still restores.
    nested.fail = true;
    // A depth of 1 skips the nested operand, so the error is thrown directly from the outer
    // evaluation.
    nested.depth = 1;
    EXPECT_THROW(p.GetFld('X', 0, i), RunError);
    nested.fail = false;
    // The failed call leaves the position where the evaluator put it. Setting it to 1 makes GetCmd
    // fetch the second command, after which FPrgPtr is 2.
    p.FPrgPtr = 1;
    p.GetCmd();
    const auto line2 = p.SpecLine();
    p.GetFld('X', 0, i);
    EXPECT_EQ(p.SpecLine(), line2);
    EXPECT_EQ(p.FPrgPtr, 2);
    setExpressionEvaluator(nullptr);
}

TEST_F(ProgramTest, MacroLoopsEndInAnErrorNotAStackOverflow) {
    RunFileBuilder b;
    const auto self = b.field("SELF", 'F', 5);
    TPrgData& p = load(b);
    TGetFldInfo f;
    p.GetFld('F', self, f);
    std::uint8_t* d = addressSpace().bytes(f.loc, 5).data();
    // The field designates itself as a macro, so each step of the lookup leads back to the same
    // five bytes.
    d[0] = 'M';
    storeI32(d + 1, self);
    TGetFldInfo i;
    EXPECT_THROW(p.GetFld('M', self, i), RunError);
}

TEST_F(ProgramTest, NameLookupsAndTheirCaseRules) {
    RunFileBuilder b;
    const auto cust = b.field("CUSTOMER", 'A', 10);
    const auto z = b.field("ZED", 'Z', 4);
    TPrgData& p = load(b);
    FieldRef ref;
    EXPECT_EQ(p.FindFldByName("CUSTOMER", &ref), cust);
    EXPECT_EQ(ref.FldTyp, 'F');
    EXPECT_FALSE(ref.TypZ);
    EXPECT_EQ(p.FindFldByName("customer"), -1);           // exact comparison
    // CUSTOMER and seven blanks fill the 15 characters, so XYZ falls off before the comparison.
    EXPECT_EQ(p.FindFldByName("CUSTOMER       XYZ"), cust);  // cut to 15
    EXPECT_EQ(p.FindFldByName("ZED", &ref), z);
    EXPECT_TRUE(ref.TypZ);
    TFldSpec s;
    EXPECT_TRUE(p.FindFldByNameFS("customer", s));        // upper-cased first
    // The plus yields a temporary, so EXPECT_EQ binds its reference to that and not to the member
    // inside TFldSpec.
    EXPECT_EQ(+s.Dsize, 10);
    EXPECT_EQ(p.FindFldByName(std::string(1, '\x05') + "TEMP0"), -1);   // temporaries are not searched
}

TEST_F(ProgramTest, FormBindingElementParts) {
    RunFileBuilder b;
    const auto arr = b.field("ARR", 'A', 3, FieldOptions().withArray(5));
    const auto idx = b.field("I", 'R', 10);
    TPrgData& p = load(b);
    WinFldBinding w;
    EXPECT_EQ(p.FindWinFld(" ARR ", w), arr);
    EXPECT_EQ(p.FindWinFld("ARR[3]", w), arr);
    // The offset counts elements from zero, not bytes: with elements of 3 characters, a byte
    // offset would be 6.
    EXPECT_EQ(w.ArrayElemOffset, 2);
    EXPECT_EQ(p.FindWinFld("ARR[I]", w), arr);
    // A subscript that names a field is returned as a reference to that field, since its value can
    // change after the binding is made.
    EXPECT_EQ(w.ArrayTyp, 'F');
    EXPECT_EQ(w.ArrayLoc, idx);
    EXPECT_TRUE(host.boxes.empty());
    struct Row { const char* name; const char* caption; const char* text; };
    // 6 is past the five elements, and 2x starts like a number but isn't one. 0 is not taken as an
    // element number at all: it gets the same message as an unknown field name.
    const Row rows[] = {
        {"ARR[6]", "Array Element Error", "Array element number exceeds max: ARR[6]"},
        {"ARR[2x]", "Array Element Error", "Array element number error: ARR[2x]"},
        {"ARR[0]", "Array Element Error - Name Not Found", "Array Spec: 0"},
        {"ARR[NOPE]", "Array Element Error - Name Not Found", "Array Spec: NOPE"},
    };
    for (const Row& r : rows) {
        // Emptied for each row, so that the size check below counts the boxes of this name alone.
        host.boxes.clear();
        EXPECT_EQ(p.FindWinFld(r.name, w), -1) << r.name;
        ASSERT_EQ(host.boxes.size(), 1u) << r.name;
        EXPECT_EQ(host.boxes[0].caption, r.caption);
        EXPECT_EQ(host.boxes[0].text, r.text);
        EXPECT_TRUE(host.boxes[0].topmost);
    }
    EXPECT_EQ(p.FindWinFld("MISSING", w), -1);
}

TEST_F(ProgramTest, LabelRedefinitionResolvesToTheLast) {
    RunFileBuilder b;
    b.command(1, Ops());
    const auto first = b.label("AGAIN");
    b.command(2, Ops());
    b.command(3, Ops());
    const auto second = b.label("AGAIN");
    b.command(4, Ops());
    const auto other = b.label("OTHER");
    b.command(5, Ops());
    TPrgData& p = load(b);
    EXPECT_NE(first, second);
    // The first AGAIN stands before command index 1 and the second before index 3. Looking up
    // either number gives 3.
    EXPECT_EQ(p.FixupLabel(first), 3);
    EXPECT_EQ(p.FixupLabel(second), 3);
    EXPECT_EQ(p.GetLabelByName("again"), 3);
    EXPECT_EQ(p.GetLabelNumByName("AGAIN"), second);
    EXPECT_EQ(p.GetLabelByName("OTHER"), 4);
    EXPECT_EQ(p.GetLabelName(other), "OTHER");
    EXPECT_EQ(p.GetLabelByName("NOWHERE"), -1);
    // Lookups by name report failure in two ways: -1 for a position, 0 for a label number.
    // Position 0 is a real command, but label number 0 is none, as the next check shows.
    EXPECT_EQ(p.GetLabelNumByName("NOWHERE"), 0);
    EXPECT_EQ(p.FixupLabel(0), -1);
    EXPECT_EQ(p.FixupLabel(99), -1);
    p.jumpToLabel(first);
    EXPECT_EQ(p.FPrgPtr, 3);
}

TEST_F(ProgramTest, LabelCyclesDoNotHang) {
    RunFileBuilder b;
    b.label("A");
    b.label("A");
    TPrgData& p = load(b);
    TLabelStruct l = p.GetLabelDirect(2);
    l.FirstUsed = 1;   // points at itself
    p.PutLabelDirect(2, l);
    // The program has no commands, so both labels stand at position 0, and that is the answer
    // wherever the walk along the links stops.
    EXPECT_EQ(p.FixupLabel(1), 0);
}

TEST_F(ProgramTest, OldStyleProgramWithoutLabelNamesFindsNoLabel) {
    RunFileBuilder b(Style::Old);
    b.incLabels(false);
    b.command(1, Ops());
    const auto n = b.label("HERE");
    b.command(2, Ops());
    TPrgData& p = load(b, false);
    // The label number still works without names. HERE stands before the second command, which has
    // index 1.
    EXPECT_EQ(p.FixupLabel(n), 1);    // offsets converted to indexes
    EXPECT_EQ(p.GetLabelByName("HERE"), -1);
    EXPECT_EQ(p.GetLabelName(n), "");
}

TEST_F(ProgramTest, AlphaCheckWarnsAndStoresFalse) {
    RunFileBuilder b;
    const auto num = b.field("NUM", 'N', 10);
    // Starts as true, so that the zero read at the end can only come from the failed check.
    const auto flag = b.field("OK", 'L', 1, FieldOptions().withInit(b.constLogical(true)));
    TPrgData& p = load(b);
    TGetFldInfo i;
    EXPECT_FALSE(p.GetFldAlpha('F', num, i, flag));
    EXPECT_EQ(host.boxes.size(), 1u);
    TGetFldInfo f;
    p.GetFld('F', flag, f);
    EXPECT_EQ(*addressSpace().bytes(f.loc, 1).data(), 0);
}

}  // namespace
}  // namespace qv::core::test_program

namespace qv::core::test_program {
namespace {

TEST_F(ProgramTest, ComputedFieldsAreFreshOnEveryRead) {
    test::RunFileBuilder b;
    const auto src = b.field("SRC", 'R', 10);
    const auto calc = b.field("CALC", 'R', 10, test::FieldOptions().withValueExp('F', src));
    TPrgData& p = load(b);
    TGetFldInfo s;
    p.GetFld('F', src, s);
    // Two values in turn: a result kept from the first read would still give 5 when -9 is
    // expected.
    for (std::int32_t v : {5, -9}) {
        storeI32(addressSpace().bytes(s.loc, 4).data(), v);
        EXPECT_EQ(p.GetInt('F', calc), v);
    }
}

}  // namespace
}  // namespace qv::core::test_program
