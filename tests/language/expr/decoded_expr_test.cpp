// Decoded expressions against the generic evaluator: every operator over every operand kind
// (field, constant, literal, temporary) and type, run both ways from the same state; the
// whole program state afterwards (field specs with the temporaries, field storage, the
// temporary area and its use, the last field resolved, the result, boxes shown, the error)
// must be the same.
#include "core/errors/run_error.h"
#include "language/expr/decoded_expr.h"
#include "language/values/date_time.h"
#include "tests/language/expr/expr_fixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace qv::lang::testing {
namespace {

using core::TGetFldInfo;

struct State {
    std::vector<std::uint8_t> specs, storage, temps;
    std::size_t slots = 0;
    std::int32_t used = 0, lastFld = 0, result = 0;
    core::TSpecLinePtr baseFld{}, arrayFld{};
    TGetFldInfo info;
    std::string error;
    std::size_t boxes = 0;
};

bool sameInfo(const TGetFldInfo& a, const TGetFldInfo& b) {
    return std::tie(a.typ, a.loc, a.dsize, a.isize, a.dec, a.arrayNum, a.elemNum, a.fileHndl, a.keyNum, a.IsUpper,
                    a.MemoFldArrayNum, a.PictTyp, a.PictLoc, a.FldSpecLoc, a.CBFldType, a.CBFilePtr, a.CBFldStart) ==
           std::tie(b.typ, b.loc, b.dsize, b.isize, b.dec, b.arrayNum, b.elemNum, b.fileHndl, b.keyNum, b.IsUpper,
                    b.MemoFldArrayNum, b.PictTyp, b.PictLoc, b.FldSpecLoc, b.CBFldType, b.CBFilePtr, b.CBFldStart);
}

class DecodedExprTest : public ExprFixture {
protected:
    ~DecodedExprTest() override { setDecodedExpressions(true); }

    // One program with a field of every covered type, constants and a scratch constant that
    // each case's code is written into.
    void build(test::Style style) {
        b = test::RunFileBuilder(style, 8);
        fR = b.field("R", 'R', 10);
        fB = b.field("B", 'B', 3);
        fI = b.field("I", 'I', 5);
        fN = b.field("N", 'N', 12, test::FieldOptions{}.withDec(2));
        fD = b.field("D", 'D', 8);
        fT = b.field("T", 'T', 11);
        fL = b.field("L", 'L', 3);
        fA = b.field("A", 'A', 5);
        fA2 = b.field("A2", 'A', 3);
        fCtl = b.field("CTL", 'A', 4);
        fV = b.field("V", 'V', 4);
        const auto seven = b.constLong(7);
        fComputed = b.field("CALC", 'R', 10, test::FieldOptions{}.withValueExp('C', seven));
        fPtr = b.field("PTR", 'P', 35);
        fK = b.field("K", 'R', 10);
        fSums = b.field("SUMS", 'N', 12, test::FieldOptions{}.withDec(2).withArray(5));
        fCnts = b.field("CNTS", 'R', 10, test::FieldOptions{}.withArray(3));
        fNames = b.field("NAMES", 'A', 4, test::FieldOptions{}.withArray(3));
        cAlpha = b.constAlpha("AB  ");
        cEmpty = b.constAlpha("");
        cNum = b.constNum(2.5, 1, 5);
        cLong = b.constLong(100000);
        cByte = b.constByte(7);
        cInt = b.constInt(300);
        cTrue = b.constLogical(true);
        cV = b.constTyped('V', 0, 3, {'a', 'b', ' '});
        cSumsK = b.constRefs({{'F', fSums}, {'F', fK}});
        cSums3 = b.constRefs({{'F', fSums}, {'N', 3}});
        cSums9 = b.constRefs({{'F', fSums}, {'N', 9}});
        cCntsR = b.constRefs({{'F', fCnts}, {'F', fR}});
        cCnts2 = b.constRefs({{'F', fCnts}, {'N', 2}});
        cNamesK = b.constRefs({{'F', fNames}, {'F', fK}});
        cSumsN = b.constRefs({{'F', fSums}, {'F', fN}});
        scratch = b.constTyped('A', 0, static_cast<std::uint16_t>(ExprBuffSize), std::vector<std::uint8_t>(ExprBuffSize, 255));
        load();
        auto put = [&](std::int32_t loc, const void* v, std::size_t n) {
            std::memcpy(core::addressSpace().at(field(loc).loc), v, n);
        };
        const std::int32_t r = -7;
        const std::uint8_t byte = 200;
        const std::uint16_t i = 65535;
        const double n = 12.5;
        put(fR, &r, 4);
        put(fB, &byte, 1);
        put(fI, &i, 2);
        put(fN, &n, 8);
        storeDate(core::addressSpace().at(field(fD).loc), {15, 3, 2024});
        storeTime(core::addressSpace().at(field(fT).loc), packTime(10, 20, 30, 45));
        *core::addressSpace().at(field(fL).loc) = 255;
        put(fA, "AB   ", 5);
        put(fA2, "ABC", 3);
        put(fCtl, "X\x01\0\0", 4);
        put(fV, "abc ", 4);
        const std::int32_t k = 2;
        put(fK, &k, 4);
        for (int e = 0; e < 5; ++e) {
            const double v = 1.5 + e;
            std::memcpy(core::addressSpace().at(field(fSums).loc + 8 * e), &v, 8);
        }
        for (int e = 0; e < 3; ++e) core::storeI32(core::addressSpace().at(field(fCnts).loc + 4 * e), 10 * (e + 1));
        std::memcpy(core::addressSpace().at(field(fNames).loc), "AB  CD  EF  ", 12);
        initialSpecs = prg->FieldList();
        original_ = initialSpecs;
    }

    std::vector<OperandRef> pool() const {
        return {{'F', fR}, {'F', fB}, {'F', fI}, {'F', fN}, {'F', fD}, {'F', fT}, {'F', fL}, {'F', fA}, {'F', fA2},
                {'F', fCtl}, {'F', fV}, {'F', fComputed}, {'C', cAlpha}, {'C', cEmpty}, {'C', cNum}, {'C', cLong},
                {'C', cByte}, {'C', cInt}, {'C', cTrue}, {'N', 3}, {'N', 256}, {'N', -2}, {'N', 0}, {'F', fPtr}, {'C', cV}};
    }

    void reset() {
        for (std::int32_t k = 0; k < prg->NumTempFlds(); ++k)
            *prg->TempFieldSpec(k * b.fieldSpecSize()) = initialSpecs[static_cast<std::size_t>(k)];
        std::memset(core::addressSpace().at(prg->TempData), 0xEE, 512);
        prg->TempDataUsed = 0;
        prg->LastFldLoc = 0;
        prg->BaseFld = prg->ArrayFld = core::TSpecLinePtr{};
        host_.boxes.clear();
    }

    State snapshot(std::int32_t result, const TGetFldInfo& info, std::string error) {
        State s;
        const auto& list = prg->FieldList();
        // Up to the last slot in use (the free extra slots after it are many and alike).
        std::size_t inUse = list.size();
        while (inUse > 0 && static_cast<std::uint8_t>(list[inUse - 1].Name[0]) == 254) --inUse;
        s.specs.assign(reinterpret_cast<const std::uint8_t*>(list.data()),
                       reinterpret_cast<const std::uint8_t*>(list.data() + inUse));
        s.slots = list.size();
        for (const core::TFldSpec& f : list) {
            if (f.Name[0] == core::runfile::TempFieldMark || !f.RdyToUse || f.Isize <= 0) continue;
            if (!core::addressSpace().valid(f.Pos, static_cast<std::size_t>(f.Isize))) continue;
            const std::uint8_t* p = core::addressSpace().at(f.Pos);
            s.storage.insert(s.storage.end(), p, p + f.Isize);
        }
        const std::uint8_t* t = core::addressSpace().at(prg->TempData);
        s.temps.assign(t, t + std::max(prg->TempDataUsed, 0) + 64);
        s.used = prg->TempDataUsed;
        s.lastFld = prg->LastFldLoc;
        s.baseFld = prg->BaseFld;
        s.arrayFld = prg->ArrayFld;
        s.result = result;
        s.info = info;
        s.error = std::move(error);
        s.boxes = host_.boxes.size();
        return s;
    }

    // Runs the scratch expression once; through GetFld('X') as operands see it, or CalcExpr.
    State runOnce(bool viaOperand) {
        reset();
        TGetFldInfo info;
        std::int32_t result = 0;
        std::string error;
        try {
            if (viaOperand) {
                prg->GetFld('X', scratch, info);
            } else {
                bool described = false;
                result = CalcExpr(*prg, scratch, &info, &described);
                if (!described) info = TGetFldInfo{};
            }
        } catch (const core::RunError& e) {
            error = e.what();
        }
        return snapshot(result, info, error);
    }

    // Each case starts from an empty cache, as a program does: the scratch constant is
    // rewritten for every case, which a running program never does that often.
    void writeCode(const ExprCodeWriter& w, bool dropCache = true) {
        std::uint8_t* code = prg->constBytes().data() + scratch + 4;
        std::memcpy(code, w.bytes().data(), w.size());
        if (dropCache) dropDecodedExprs(*prg);
    }

    // Generic, then decoded twice (a fresh decoding, then the cached one): the same state.
    // Returns whether the decoded runs were decoded.
    // The second decoded run is made for every third case only, to keep the table quick.
    // prepare: run before each run, to put back what the expression changes beyond temporaries.
    bool compare(const ExprCodeWriter& w, const std::string& what, bool viaOperand,
                 const std::function<void()>& prepare = {}) {
        writeCode(w);
        setDecodedExpressions(false);
        if (prepare) prepare();
        const State generic = runOnce(viaOperand);
        setDecodedExpressions(true);
        const int rounds = prepare || ++cases_ % 3 == 0 ? 2 : 1;
        const bool decoded = [&] {
            for (int round = 0; round < rounds; ++round) {
                if (prepare) prepare();
                const State d = runOnce(viaOperand);
                EXPECT_EQ(d.error, generic.error) << what << " round " << round;
                EXPECT_EQ(d.result, generic.result) << what;
                EXPECT_EQ(d.used, generic.used) << what;
                EXPECT_EQ(d.lastFld, generic.lastFld) << what;
                EXPECT_TRUE(d.baseFld.Typ == generic.baseFld.Typ && d.baseFld.Loc == generic.baseFld.Loc &&
                            d.arrayFld.Typ == generic.arrayFld.Typ && d.arrayFld.Loc == generic.arrayFld.Loc)
                    << what << ": the element last resolved differs";
                EXPECT_EQ(d.boxes, generic.boxes) << what;
                EXPECT_TRUE(sameInfo(d.info, generic.info)) << what;
                EXPECT_TRUE(d.specs == generic.specs && d.slots == generic.slots) << what << ": field specs differ";
                EXPECT_TRUE(d.storage == generic.storage) << what << ": field storage differs";
                EXPECT_TRUE(d.temps == generic.temps) << what << ": temporary area differs";
                if (::testing::Test::HasFailure()) return false;
            }
            return decodedState(*prg, scratch) == DecodedState::Decoded;
        }();
        return decoded;
    }

    // Every operator (and one code past the last) over every pair of operands in one step,
    // with and without negation markers; then the operators of each class over one operand
    // of each type in two shapes more: a temporary moved from operand 1 and then used, and a
    // result used again.
    void everyCase(const std::string& config, bool markers,
                   std::set<std::tuple<int, int, int>>* decodedCases = nullptr) {
        const auto ops = pool();
        int n = 0;
        for (int op = 0; op <= kLastExprOp + 1; ++op) {
            const auto code = static_cast<std::uint8_t>(op);
            for (std::size_t i = 0; i < ops.size(); ++i) {
                for (std::size_t j = 0; j < ops.size(); ++j) {
                    const std::string what = config + " op " + std::to_string(op) + " " + std::to_string(i) + "," +
                                             std::to_string(j);
                    for (const bool neg : {false, true}) {
                        // The markers act on arithmetic only.
                        if (neg && (!markers || op > static_cast<int>(ExprOp::Pow))) continue;
                        ExprCodeWriter one;
                        one.header(tmp(1)).rawOp(code, ops[i], ops[j], tmp(1), neg, neg).end();
                        const bool dec = compare(one, what + (neg ? " negated" : ""), ++n % 2 == 0);
                        if (dec && decodedCases && !neg) decodedCases->emplace(op, static_cast<int>(i), static_cast<int>(j));
                    }
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
        // R, B, I, N, D, T, L, A, V, an empty alpha constant, a number constant, a literal.
        const std::size_t oneOfEach[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 19};
        const ExprOp classes[] = {ExprOp::Move, ExprOp::Add, ExprOp::Sub, ExprOp::Div, ExprOp::Eq, ExprOp::Lt,
                                  ExprOp::And, ExprOp::Not};
        for (const ExprOp op : classes) {
            for (const std::size_t i : oneOfEach) {
                for (const std::size_t j : oneOfEach) {
                    const OperandRef a = ops[i], c = ops[j];
                    const std::string what = config + " op " + std::to_string(static_cast<int>(op)) + " operands " +
                                             std::to_string(i) + "," + std::to_string(j);
                    ExprCodeWriter moved, again;
                    moved.header(tmp(1)).op(ExprOp::Move, a, {}, tmp(2)).op(op, {'F', tmp(2)}, c, tmp(1)).end();
                    again.header(tmp(3)).op(op, a, c, tmp(2)).op(op, {'F', tmp(2)}, a, tmp(3)).end();
                    compare(moved, what + " through a moved temporary", false);
                    compare(again, what + " with its result used again", true);
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }

    std::int32_t fR, fB, fI, fN, fD, fT, fL, fA, fA2, fCtl, fV, fComputed, fPtr;
    std::int32_t cAlpha, cEmpty, cNum, cLong, cByte, cInt, cTrue, cV, scratch;
    std::int32_t fK, fSums, fCnts, fNames, cSumsK, cSums3, cSums9, cCntsR, cCnts2, cNamesK, cSumsN;
    std::vector<core::TFldSpec> initialSpecs, original_;
    int cases_ = 0;
};

TEST_F(DecodedExprTest, EveryOperatorOperandKindAndTypeAgreesWithTheGenericEvaluator) {
    build(test::Style::Windows);
    std::set<std::tuple<int, int, int>> decoded;
    everyCase("windows", true, &decoded);
    // The hot shapes must really run decoded: integer and number arithmetic, concatenation,
    // comparisons of each kind, the logical operators.
    const auto has = [&](ExprOp op, int a, int b) { return decoded.count({static_cast<int>(op), a, b}) == 1; };
    EXPECT_TRUE(has(ExprOp::Add, 0, 19));   // R + 3
    EXPECT_TRUE(has(ExprOp::Mul, 3, 14));   // N * 2.5
    EXPECT_TRUE(has(ExprOp::Div, 1, 2));    // B / I
    EXPECT_TRUE(has(ExprOp::Sub, 4, 4));    // D - D
    EXPECT_TRUE(has(ExprOp::Add, 7, 12));   // A + 'AB  '
    EXPECT_TRUE(has(ExprOp::Sub, 8, 10));   // A2 - V
    EXPECT_TRUE(has(ExprOp::Eq, 7, 12));
    EXPECT_TRUE(has(ExprOp::Lt, 0, 3));
    EXPECT_TRUE(has(ExprOp::Ge, 5, 19));
    EXPECT_TRUE(has(ExprOp::Ne, 6, 18));
    EXPECT_TRUE(has(ExprOp::And, 6, 18));
    EXPECT_TRUE(has(ExprOp::Not, 0, 6));
    EXPECT_TRUE(has(ExprOp::Move, 3, 0));
    // What needs a conversion through texts, a computed field or an unknown operator is the
    // generic evaluator's.
    EXPECT_FALSE(has(ExprOp::Add, 7, 0));
    EXPECT_FALSE(has(ExprOp::Add, 11, 0));
    EXPECT_FALSE(has(static_cast<ExprOp>(16), 0, 0));
    EXPECT_FALSE(has(ExprOp::Contains, 7, 12));
}

TEST_F(DecodedExprTest, OldStyleProgramsAndForCommandsAgreeToo) {
    build(test::Style::Old);
    everyCase("old style", false);
    if (HasFailure()) return;
    build(test::Style::Windows);
    prg->ForCmd = true;
    everyCase("for command", false);
}

TEST_F(DecodedExprTest, AChangedFieldListOrReleasedStorageIsSeen) {
    build(test::Style::Windows);
    ExprCodeWriter w;
    w.header(tmp(1)).op(ExprOp::Add, {'F', fR}, {'N', 1}, tmp(1)).end();
    writeCode(w);
    TGetFldInfo info;
    prg->GetFld('X', scratch, info);
    ASSERT_EQ(decodedState(*prg, scratch), DecodedState::Decoded);
    EXPECT_EQ(GetIntValue(info), -6);
    // R re-pointed at other storage as a number: the next run reads the new shape.
    const core::Addr other = core::addressSpace().allocate(8);
    const double v = 41.5;
    std::memcpy(core::addressSpace().at(other), &v, 8);
    prg->ChgFld(fR, 'N', 1, 8, 10, other);
    prg->GetFld('X', scratch, info);
    EXPECT_EQ(info.typ, 'N');
    EXPECT_DOUBLE_EQ(GetNumValue(info), 42.5);
    // Its storage released: the generic evaluator's error, not a read of freed memory.
    core::addressSpace().release(other);
    EXPECT_THROW(prg->GetFld('X', scratch, info), core::RunError);
    // Code rewritten in place, by whatever means: the new code runs.
    ExprCodeWriter rewritten;
    rewritten.header(tmp(1)).op(ExprOp::Mul, {'N', 6}, {'N', 7}, tmp(1)).end();
    writeCode(rewritten, false);
    prg->GetFld('X', scratch, info);
    EXPECT_EQ(decodedState(*prg, scratch), DecodedState::Decoded);
    EXPECT_EQ(GetIntValue(info), 42);
    // A store into a temporary (what a function result does) keeps the decoding.
    const auto generation = prg->FieldGeneration();
    prg->ChgFld(tmp(5), 'R', 0, 4, 12, prg->TempData);
    EXPECT_EQ(prg->FieldGeneration(), generation);
}

// Functions of the calls table: the first operand's value as the result; the same after
// moving field R to other storage (a new field-list generation) and writing the temporary
// area ahead of the expression's next temporary.
void echoValue(TFuncOps& fo) {
    TGetFldInfo info;
    core::PrgData->GetFld(fo.Typ(1), fo.Loc(1), info);
    SaveFldValue(*core::PrgData, 'F', fo.RecvFld, info);
}
std::int32_t movedR = 0;
core::Addr movedTo = 0;
void moveRThenEcho(TFuncOps& fo) {
    core::PrgData->ChgFld(movedR, 'R', 0, 4, 10, movedTo);
    echoValue(fo);
}
void fillTemporaries(TFuncOps& fo) {
    core::TPrgData& prg = *core::PrgData;
    prg.TempDataUsed = core::TempDataAreaSize - 6;
    echoValue(fo);
}

TEST_F(DecodedExprTest, CallsOfBuiltInFunctionsAgreeWithTheGenericEvaluator) {
    build(test::Style::Windows);
    core::registerFunction(2, echoValue);
    core::registerFunction(3, moveRThenEcho);
    core::registerFunction(4, fillTemporaries);
    core::registerFunction(kRetvalNumber, echoValue);
    movedR = fR;
    movedTo = core::addressSpace().allocate(4);
    core::storeI32(core::addressSpace().at(movedTo), 41);
    const TGetFldInfo original = field(fR);
    const auto putBackR = [&] { prg->ChgFld(fR, 'R', 0, 4, 10, original.loc); };
    const OperandRef A{'F', fA}, R{'F', fR}, N{'F', fN}, lit{'N', 1};
    const auto one = [](OperandRef r) { return std::vector<OperandRef>{r}; };
    struct Case {
        const char* what;
        std::function<void(ExprCodeWriter&)> code;
        bool decoded;
        bool movesR = false;
    };
    const std::vector<Case> cases{
        {"a call alone", [&](ExprCodeWriter& w) { w.builtin(2, one(A), tmp(1)); }, true},
        {"a call of an operator's result",
         [&](ExprCodeWriter& w) { w.op(ExprOp::Add, R, lit, tmp(1)); w.builtin(2, one({'F', tmp(1)}), tmp(2)); }, true},
        {"calls nested", [&](ExprCodeWriter& w) { w.builtin(2, one(N), tmp(1)); w.builtin(2, one({'F', tmp(1)}), tmp(2)); }, true},
        {"an operator after a call",
         [&](ExprCodeWriter& w) { w.builtin(2, one(A), tmp(1)); w.op(ExprOp::Mul, N, R, tmp(2)); }, true},
        {"a function without a handler", [&](ExprCodeWriter& w) { w.builtin(9, one(A), tmp(1)); w.op(ExprOp::Add, R, lit, tmp(2)); }, true},
        // The rest goes generic when the call moved a field it reads, or took the room it needs.
        {"an operator after a call that moves its field",
         [&](ExprCodeWriter& w) { w.builtin(3, one(A), tmp(1)); w.op(ExprOp::Add, R, lit, tmp(2)); }, true, true},
        {"an operator after a call that fills the temporaries",
         [&](ExprCodeWriter& w) { w.builtin(4, one(R), tmp(1)); w.op(ExprOp::Add, A, A, tmp(2)); }, true},
        // A long guessed, and checked after the call.
        {"an operator on a call's result before a run shaped it",
         [&](ExprCodeWriter& w) { w.builtin(2, one(R), tmp(1)); w.op(ExprOp::Add, {'F', tmp(1)}, lit, tmp(2)); }, true},
        // Left to the generic evaluator.
        {"an operator on a temporary written before a call",
         [&](ExprCodeWriter& w) {
             w.op(ExprOp::Add, R, lit, tmp(1));
             w.builtin(2, one(A), tmp(2));
             w.op(ExprOp::Add, {'F', tmp(1)}, lit, tmp(3));
         }, false},
        {"RETVAL", [&](ExprCodeWriter& w) { w.builtin(kRetvalNumber, one(A), tmp(1)); }, false},
        {"an expression operand", [&](ExprCodeWriter& w) { w.builtin(2, one({'X', scratch}), tmp(1)); }, false},
        {"a number outside the table", [&](ExprCodeWriter& w) { w.builtin(core::kFuncArraySize, one(A), tmp(1)); }, false},
        {"a result into a declared field", [&](ExprCodeWriter& w) { w.builtin(2, one(A), fR); }, false},
    };
    for (const Case& c : cases) {
        for (const bool viaOperand : {false, true}) {
            ExprCodeWriter w;
            w.header(tmp(1));
            c.code(w);
            w.end();
            const std::string what = std::string(c.what) + (viaOperand ? " as an operand" : "");
            const bool decoded = compare(w, what, viaOperand, c.movesR ? std::function<void()>(putBackR) : nullptr);
            EXPECT_EQ(decoded, c.decoded) << what;
        }
    }
    // The field moved: the generic rest read it where the call put it.
    putBackR();
    core::storeI32(core::addressSpace().at(movedTo), 41);
    ExprCodeWriter moved;
    moved.header(tmp(2)).builtin(3, one(A), tmp(1));
    moved.op(ExprOp::Add, R, lit, tmp(2)).end();
    writeCode(moved);
    TGetFldInfo info;
    prg->GetFld('X', scratch, info);
    EXPECT_EQ(GetIntValue(info), 42);
}

// A function whose result comes as a long or, switched, as a number.
bool resultAsNumber = false;
void longOrNumber(TFuncOps& fo) {
    TGetFldInfo info;
    core::PrgData->GetFld(fo.Typ(1), fo.Loc(1), info);
    if (!resultAsNumber) return SaveFldValue(*core::PrgData, 'F', fo.RecvFld, info);
    const double v = GetIntValue(info) + 0.5;
    const core::Addr at = core::PrgData->GetCurTempDataPtr();
    std::memcpy(core::addressSpace().at(at), &v, 8);
    core::PrgData->ChgFld(fo.RecvFld, 'N', 2, 8, 12, at);
    core::PrgData->TempDataUsed += 8;
}

// Operator steps on a call's result, with the temporaries in the shape a run of the expression
// left them (as in a running program): decoded for results of fixed size and texts, left
// generic for a result read after a later call of a function that may run code (not after
// one that only reads its operands, as UP does); a result that comes in another shape than
// decoded for leaves the rest to the generic evaluator.
TEST_F(DecodedExprTest, OperatorsOnACallsResultAgreeWithTheGenericEvaluator) {
    build(test::Style::Windows);
    core::registerFunction(2, echoValue);
    core::registerFunction(5, longOrNumber);
    // UP's number, which the decoder takes for a function that runs no code.
    constexpr std::uint16_t kReadOnly = 15;
    const core::FunctionHandler up = core::dispatch().function(kReadOnly);
    core::registerFunction(kReadOnly, echoValue);
    const OperandRef A{'F', fA}, R{'F', fR}, N{'F', fN}, L{'F', fL}, B{'F', fB}, D{'F', fD}, lit{'N', 3};
    const auto one = [](OperandRef r) { return std::vector<OperandRef>{r}; };
    const OperandRef t1{'F', tmp(1)}, t2{'F', tmp(2)};
    struct Case {
        const char* what;
        std::function<void(ExprCodeWriter&)> code;
        bool decoded;
        bool switchShape = false;
    };
    const std::vector<Case> cases{
        {"a long result plus a literal", [&](ExprCodeWriter& w) { w.builtin(2, one(R), tmp(1)); w.op(ExprOp::Add, t1, lit, tmp(2)); }, true},
        {"a number result times a field", [&](ExprCodeWriter& w) { w.builtin(2, one(N), tmp(1)); w.op(ExprOp::Mul, R, t1, tmp(2)); }, true},
        {"a logical result and a field", [&](ExprCodeWriter& w) { w.builtin(2, one(L), tmp(1)); w.op(ExprOp::And, t1, L, tmp(2)); }, true},
        {"a byte result compared", [&](ExprCodeWriter& w) { w.builtin(2, one(B), tmp(1)); w.op(ExprOp::Gt, t1, lit, tmp(2)); }, true},
        {"a date result moved", [&](ExprCodeWriter& w) { w.builtin(2, one(D), tmp(1)); w.op(ExprOp::Move, t1, {}, tmp(2)); }, true},
        {"a negated result", [&](ExprCodeWriter& w) { w.builtin(2, one(R), tmp(1)); w.rawOp(static_cast<std::uint8_t>(ExprOp::Sub), t1, lit, tmp(2), true, false); }, true},
        {"a result used by two steps",
         [&](ExprCodeWriter& w) {
             w.builtin(2, one(R), tmp(1));
             w.op(ExprOp::Add, t1, lit, tmp(2));
             w.op(ExprOp::Mul, t2, t1, tmp(3));
         }, true},
        {"a text result", [&](ExprCodeWriter& w) { w.builtin(2, one(A), tmp(1)); w.op(ExprOp::Add, t1, A, tmp(2)); }, true},
        {"a text result trimmed and compared",
         [&](ExprCodeWriter& w) {
             w.builtin(2, one(A), tmp(1));
             w.op(ExprOp::Sub, A, t1, tmp(2));
             w.op(ExprOp::Eq, t2, t1, tmp(3));
         }, true},
        {"a result read after a later call",
         [&](ExprCodeWriter& w) {
             w.builtin(2, one(R), tmp(1));
             w.builtin(2, one(N), tmp(2));
             w.op(ExprOp::Add, t1, t2, tmp(3));
         }, false},
        {"a result read after a later call that runs no code",
         [&](ExprCodeWriter& w) {
             w.builtin(2, one(R), tmp(1));
             w.builtin(kReadOnly, one(N), tmp(2));
             w.op(ExprOp::Add, t1, t2, tmp(3));
         }, true},
        {"a text read after a later call that runs no code",
         [&](ExprCodeWriter& w) {
             w.builtin(2, one(A), tmp(1));
             w.op(ExprOp::Add, t1, A, tmp(2));
             w.builtin(kReadOnly, one(A), tmp(3));
             w.op(ExprOp::Sub, t2, {'F', tmp(3)}, tmp(4));
         }, true},
        {"a result in another shape than decoded for",
         [&](ExprCodeWriter& w) { w.builtin(5, one(R), tmp(1)); w.op(ExprOp::Add, t1, lit, tmp(2)); }, true, true},
    };
    for (const Case& c : cases) {
        for (const bool viaOperand : {false, true}) {
            ExprCodeWriter w;
            w.header(tmp(1));
            c.code(w);
            w.end();
            const std::string what = std::string(c.what) + (viaOperand ? " as an operand" : "");
            // A generic run first leaves the temporaries shaped; each run below starts from there.
            resultAsNumber = false;
            writeCode(w);
            setDecodedExpressions(false);
            runOnce(viaOperand);
            for (std::int32_t k = 0; k < prg->NumTempFlds(); ++k)
                initialSpecs[static_cast<std::size_t>(k)] = *prg->TempFieldSpec(k * b.fieldSpecSize());
            const auto shape = [&] { resultAsNumber = c.switchShape; };
            const bool decoded = compare(w, what, viaOperand, shape);
            if (!c.switchShape) {
                EXPECT_EQ(decoded, c.decoded) << what;
            }
            initialSpecs = original_;
        }
    }
    resultAsNumber = false;
    core::registerFunction(kReadOnly, up);
}

// A call's temporary holding another expression's result, of another shape, whenever the
// expression starts (temporaries are shared): a number, or a text, which no decoding reads a
// call's result as. The call's result is read in the shape the call gives it, learnt from its
// first decoded run, and the expression stays decoded.
TEST_F(DecodedExprTest, ACallsResultIsReadInTheShapeTheCallGivesIt) {
    build(test::Style::Windows);
    core::registerFunction(2, echoValue);
    const OperandRef R{'F', fR}, N{'F', fN}, lit{'N', 3}, t1{'F', tmp(1)};
    for (int k = 0; k < 4; ++k) {
        const bool text = k >= 2, viaOperand = k % 2 == 1;
        // After a text the call returns a number, unlike the long guessed before its first run.
        const std::vector<OperandRef> args{text ? N : R};
        ExprCodeWriter w;
        w.header(tmp(2));
        w.builtin(2, args, tmp(1));
        w.op(ExprOp::Add, t1, lit, tmp(2)).end();
        const std::string what = std::string(text ? "after a text" : "after a number") +
                                 (viaOperand ? " as an operand" : " as an expression");
        // What the other expression leaves in the call's temporary.
        const auto other = [&] {
            if (text) prg->ChgFld(tmp(1), 'A', 0, 6, 6, prg->TempData + 256);
            else prg->ChgFld(tmp(1), 'N', 2, 8, 12, prg->TempData + 256);
            initialSpecs[1] = *prg->TempFieldSpec(tmp(1));
        };
        other();
        EXPECT_TRUE(compare(w, what, viaOperand, other)) << what;
        setDecodedExpressions(false);
        const State generic = runOnce(viaOperand);
        setDecodedExpressions(true);
        for (int run = 0; run < 40; ++run) {
            const State d = runOnce(viaOperand);
            ASSERT_TRUE(d.result == generic.result && d.temps == generic.temps && d.specs == generic.specs)
                << what << " run " << run;
        }
        EXPECT_EQ(decodedState(*prg, scratch), DecodedState::Decoded) << what;
        EXPECT_GE(decodedUses(*prg, scratch), 35u) << what << ": decoded afresh at every run";
        initialSpecs = original_;
    }
}

// Array elements as operands: by a long field (a negative one reads the first), by a literal,
// numbers, longs and texts, the same array twice; an index past the array is reported as the
// generic evaluator reports it, and an index of another type is left to it.
TEST_F(DecodedExprTest, ArrayElementOperandsAgreeWithTheGenericEvaluator) {
    build(test::Style::Windows);
    const OperandRef N{'F', fN}, R{'F', fR}, lit{'N', 3}, alpha{'C', cAlpha};
    const OperandRef sumsK{'Y', cSumsK}, sums3{'Y', cSums3}, sums9{'Y', cSums9}, cntsR{'Y', cCntsR},
        cnts2{'Y', cCnts2}, namesK{'Y', cNamesK}, sumsN{'Y', cSumsN};
    struct Case {
        const char* what;
        OperandRef a, b;
        ExprOp op;
        bool decoded;
    };
    const std::vector<Case> cases{
        {"a number element by a field plus a number", sumsK, N, ExprOp::Add, true},
        {"two elements of one array", sumsK, sums3, ExprOp::Mul, true},
        {"a long element by a negative index", cntsR, lit, ExprOp::Sub, true},
        {"a long element compared", R, cnts2, ExprOp::Lt, true},
        {"a text element joined", namesK, alpha, ExprOp::Sub, true},
        {"an element moved", sums3, {}, ExprOp::Move, true},
        {"an index past the array", sums9, lit, ExprOp::Add, true},
        {"an index of a number field", sumsN, lit, ExprOp::Add, false},
    };
    for (const Case& c : cases) {
        for (const bool viaOperand : {false, true}) {
            ExprCodeWriter w;
            // A second step reads the first's result: a comparison's by OR, the others' joined to the element.
            const bool logical = c.op == ExprOp::Lt;
            w.header(tmp(2))
                .op(c.op, c.a, c.b, tmp(1))
                .op(logical ? ExprOp::Or : ExprOp::Add, {'F', tmp(1)}, logical ? OperandRef{'F', tmp(1)} : c.a, tmp(2))
                .end();
            const std::string what = std::string(c.what) + (viaOperand ? " as an operand" : "");
            EXPECT_EQ(compare(w, what, viaOperand), c.decoded) << what;
        }
    }
}

// Array steps: the element copied into its temporary and read by a step after it (an element
// alone is left to the generic evaluator, which leaves it undescribed); by a long field, a literal, a negative index (the first element) and an earlier step's result.
// An index past the array ends the expression where the generic evaluator ends it (after an
// earlier step too); other indexes and element kinds are left to it.
TEST_F(DecodedExprTest, ArrayStepsAgreeWithTheGenericEvaluator) {
    build(test::Style::Windows);
    const OperandRef K{'F', fK}, R{'F', fR}, N{'F', fN};
    struct Case {
        const char* what;
        std::uint8_t kind;
        OperandRef index;
        std::int32_t shift;   // an earlier step adds it to the index; 0: none
        std::int32_t array;
        OperandRef other;
        ExprOp op;
        bool decoded;
    };
    constexpr std::uint8_t plain = expr_step::ArrayElement;
    const std::vector<Case> cases{
        {"a number element by a long field", plain, K, 0, fSums, N, ExprOp::Add, true},
        {"a number element by a literal", plain, {'N', 5}, 0, fSums, N, ExprOp::Mul, true},
        {"a long element by a negative index", plain, R, 0, fCnts, {'N', 3}, ExprOp::Sub, true},
        {"a long element compared", plain, {'N', 2}, 0, fCnts, R, ExprOp::Lt, true},
        {"a text element joined", plain, K, 0, fNames, {'C', cAlpha}, ExprOp::Sub, true},
        {"an index from an earlier step", plain, K, 1, fSums, N, ExprOp::Add, true},
        {"an index past the array", plain, {'N', 6}, 0, fSums, N, ExprOp::Add, true},
        {"an index past the array from an earlier step", plain, K, 5, fCnts, R, ExprOp::Add, true},
        {"an index of a number field", plain, N, 0, fSums, N, ExprOp::Add, false},
        {"an index of a text field", plain, {'F', fA}, 0, fCnts, R, ExprOp::Add, false},
        {"an element through a macro", expr_step::ArrayElementMacro, K, 0, fSums, N, ExprOp::Add, false},
    };
    for (const Case& c : cases) {
        for (const bool alone : {false, true}) {
            for (const bool viaOperand : {false, true}) {
                ExprCodeWriter w;
                w.header(alone ? tmp(1) : tmp(2));
                OperandRef index = c.index;
                if (c.shift) {
                    w.op(ExprOp::Add, c.index, {'N', c.shift}, tmp(3));
                    index = {'F', tmp(3)};
                }
                w.array(c.kind, index, c.array, tmp(1));
                if (!alone) w.op(c.op, {'F', tmp(1)}, c.other, tmp(2));
                w.end();
                const std::string what =
                    std::string(c.what) + (alone ? " alone" : "") + (viaOperand ? " as an operand" : "");
                EXPECT_EQ(compare(w, what, viaOperand), c.decoded && !alone) << what;
            }
        }
    }
}

TEST_F(DecodedExprTest, TheSettingReadsOffWords) {
    struct Case { const char* text; bool on; };
    const Case cases[] = {{nullptr, true}, {"1", true}, {"on", true}, {"0", false}, {"off", false},
                          {"No", false}, {"FALSE", false}, {"", true}};
    for (const auto& c : cases) EXPECT_EQ(decodedExpressionsSetting(c.text), c.on) << (c.text ? c.text : "unset");
}

}  // namespace
}  // namespace qv::lang::testing
