#pragma once
// Compiled expression code: the byte layout the expression compilers write and CalcExpr reads.
// One definition for both sides. The code is the data of an alpha constant; it is a 5-byte
// header, a list of steps, and the end byte 255. All integers are little-endian.
//
//   step byte b          layout                                                       length
//   253, 254             header: b, Int32 (final result location; not used by readers)  5
//   0                    operator: 0, op, ['c'] typ1 loc1, ['c'] typ2 loc2, target      16 + one per 'c'
//   1 .. udfStart-1      built-in call: b = count+1, code Word (Byte old style),
//                        count operands, receive                                        7 + 5*count (6 + ...)
//   udfStart .. 179      user function: b = udfStart+count, label, result, operands,
//                        receive                                                        13 + 5*count
//   180 .. 252           array element: b, index operand, array location, target       14
//   255                  end                                                           1

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qv::lang {

// CalcExpr reads at most this many bytes of an expression constant.
inline constexpr std::size_t ExprBuffSize = 1024;

// An operand reference: kind letter and location; 5 bytes on the wire. Kind 0 = no operand.
struct OperandRef {
    char typ = 0;
    std::int32_t loc = 0;
    friend bool operator==(const OperandRef&, const OperandRef&) = default;
};
inline constexpr std::size_t kOperandRefSize = 5;

namespace expr_step {
inline constexpr std::uint8_t Operator = 0;
inline constexpr std::uint8_t UdfLast = 179;
inline constexpr std::uint8_t ArrayElement = 180;       // the element is the value
inline constexpr std::uint8_t ArrayElementRef = 181;    // the element holds an operand reference
inline constexpr std::uint8_t ArrayElementMacro = 182;  // the array is named by a macro field
inline constexpr std::uint8_t ArrayLast = 252;          // 183..252 are read as 180
inline constexpr std::uint8_t Header = 253;             // what the compilers write
inline constexpr std::uint8_t HeaderAlt = 254;
inline constexpr std::uint8_t End = 255;
inline constexpr std::uint8_t NegMarker = 'c';          // before an operand type: negate it
}  // namespace expr_step

// Operator codes of an operator step.
enum class ExprOp : std::uint8_t {
    Move = 0, Add = 1, Sub = 2, Mul = 3, Div = 4, Pow = 5,
    Contains = 6,                       // $
    Eq = 7, Lt = 8, Gt = 9, Ne = 10, Ge = 11, Le = 12,
    And = 13, Not = 14, Or = 15,
};
inline constexpr std::uint8_t kLastExprOp = 15;  // higher codes compare as always false

// First step byte of a user-function call: 20 when the program header's UDFsStartAt20 byte
// is set, else 10. A built-in call therefore carries at most udfStart - 2 operands.
constexpr std::uint8_t udfStart(bool udfsStartAt20) { return udfsStartAt20 ? 20 : 10; }
inline constexpr std::uint8_t kRuntimeUdfStart = 20;  // the run-time compilers' choice

// Fixed parts of each step.
inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::size_t kOperatorStepSize = 16;  // without 'c' markers
inline constexpr std::size_t kArrayStepSize = 14;
inline constexpr std::size_t kUdfStepFixed = 13;       // b, label, result, receive
inline constexpr std::size_t kUdfArgsOffset = 9;       // b, label, result: then the operands
constexpr std::size_t builtinStepSize(std::size_t operands, bool oldStyle) {
    return (oldStyle ? 6 : 7) + kOperandRefSize * operands;
}
constexpr std::size_t udfStepSize(std::size_t operands) { return kUdfStepFixed + kOperandRefSize * operands; }

// Offsets inside an operator step without markers.
struct OperatorStepLayout {
    static constexpr std::size_t kind = 0, op = 1, typ1 = 2, loc1 = 3, typ2 = 7, loc2 = 8, target = 12;
};
static_assert(OperatorStepLayout::target + 4 == kOperatorStepSize);
static_assert(OperatorStepLayout::typ2 == OperatorStepLayout::loc1 + 4);
// Offsets inside an array element step.
struct ArrayStepLayout {
    static constexpr std::size_t kind = 0, indexTyp = 1, indexLoc = 2, array = 6, target = 10;
};
static_assert(ArrayStepLayout::target + 4 == kArrayStepSize);
// Offsets inside a user-function step; operands follow at kUdfArgsOffset, receive after them.
struct UdfStepLayout {
    static constexpr std::size_t kind = 0, label = 1, result = 5;
};
static_assert(UdfStepLayout::result + 4 == kUdfArgsOffset);
static_assert(udfStepSize(0) == kUdfArgsOffset + 4);
static_assert(builtinStepSize(0, false) == 7 && builtinStepSize(2, true) == 16);

// The operand block of a built-in function call (the program's FO). Typ/Loc are 1-based,
// as the handlers name them (Typ1/Loc1 .. Typ20/Loc20).
inline constexpr std::size_t kFuncOpsCount = 20;
struct TFuncOps {
    std::array<OperandRef, kFuncOpsCount> ops{};
    std::int32_t RecvFld = 0;

    char Typ(std::size_t k) const { return k >= 1 && k <= kFuncOpsCount ? ops[k - 1].typ : 0; }
    std::int32_t Loc(std::size_t k) const { return k >= 1 && k <= kFuncOpsCount ? ops[k - 1].loc : 0; }
    OperandRef op(std::size_t k) const { return k >= 1 && k <= kFuncOpsCount ? ops[k - 1] : OperandRef{}; }
    void clear() { *this = TFuncOps{}; }
};
static_assert(std::tuple_size_v<decltype(TFuncOps::ops)> == 20);
// A built-in step can never carry more operands than the block has room for.
static_assert(udfStart(true) - 2 <= kFuncOpsCount);

// The function number of RETVAL, which sees the operand block the previous call left.
inline constexpr std::uint32_t kRetvalNumber = 161;
inline constexpr std::uint32_t kModNumber = 97;

// One decoded operator step.
struct TCalcExpr {
    std::uint8_t OpType = 0;
    bool Fld1Neg = false;
    char Fld1Typ = 0;
    std::int32_t Fld1Loc = 0;
    bool Fld2Neg = false;
    char Fld2Typ = 0;
    std::int32_t Fld2Loc = 0;
    std::int32_t TargetLoc = 0;
};

struct BuiltinCallStep {
    std::uint16_t functionCode = 0;  // function number - 1
    std::uint8_t operandCount = 0;
    std::array<OperandRef, kFuncOpsCount> operands{};
    std::int32_t receiveLoc = 0;
};

struct UdfCallStep {
    std::int32_t labelNumber = 0;
    std::int32_t resultLoc = 0;
    std::uint8_t operandCount = 0;
    std::size_t argsOffset = 0;  // offset of the first operand reference within the code
    std::int32_t receiveLoc = 0;
};

struct ArrayStep {
    std::uint8_t kind = expr_step::ArrayElement;  // 180, 181 or 182 (183..252 arrive as 180)
    OperandRef index;
    std::int32_t arrayLoc = 0;
    std::int32_t targetLoc = 0;
};

// Little-endian access to expression code.
namespace expr_codec {
inline std::int32_t loadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}
inline std::uint16_t loadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void storeI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
inline void storeOperand(std::vector<std::uint8_t>& out, OperandRef r) {
    out.push_back(static_cast<std::uint8_t>(r.typ));
    storeI32(out, r.loc);
}
inline OperandRef loadOperand(const std::uint8_t* p) {
    return OperandRef{static_cast<char>(p[0]), loadI32(p + 1)};
}
}  // namespace expr_codec

// Classifies a step byte. Every byte value is some step; whether its bytes are all there
// is the decoder's business.
enum class StepKind { Header, Operator, BuiltinCall, UdfCall, ArrayElement, End };
constexpr StepKind classifyStep(std::uint8_t b, std::uint8_t udfStartByte) {
    if (b == expr_step::End) return StepKind::End;
    if (b == expr_step::Header || b == expr_step::HeaderAlt) return StepKind::Header;
    if (b == expr_step::Operator) return StepKind::Operator;
    if (b >= expr_step::ArrayElement) return StepKind::ArrayElement;
    if (b < udfStartByte) return StepKind::BuiltinCall;
    return StepKind::UdfCall;
}

// Decoders: each reads the step at `pos` of `code` and returns its length, or nullopt when
// the step runs past the end of the code (truncated). They never read outside `code`.
inline std::optional<std::size_t> decodeOperatorStep(std::span<const std::uint8_t> code, std::size_t pos,
                                                     TCalcExpr& out) {
    using namespace expr_codec;
    std::size_t p = pos;
    auto need = [&](std::size_t n) { return p <= code.size() && code.size() - p >= n; };
    if (!need(2)) return std::nullopt;
    out.OpType = code[p + 1];
    p += 2;
    auto operand = [&](bool& neg, char& typ, std::int32_t& loc) {
        if (!need(1)) return false;
        neg = code[p] == expr_step::NegMarker;
        if (neg) ++p;
        if (!need(5)) return false;
        typ = static_cast<char>(code[p]);
        loc = loadI32(&code[p + 1]);
        p += 5;
        return true;
    };
    if (!operand(out.Fld1Neg, out.Fld1Typ, out.Fld1Loc)) return std::nullopt;
    if (!operand(out.Fld2Neg, out.Fld2Typ, out.Fld2Loc)) return std::nullopt;
    if (!need(4)) return std::nullopt;
    out.TargetLoc = loadI32(&code[p]);
    p += 4;
    return p - pos;
}

inline std::optional<std::size_t> decodeBuiltinCall(std::span<const std::uint8_t> code, std::size_t pos,
                                                    bool oldStyle, BuiltinCallStep& out) {
    using namespace expr_codec;
    if (pos >= code.size()) return std::nullopt;
    const std::uint8_t b = code[pos];
    if (b == 0 || b - 1u > kFuncOpsCount) return std::nullopt;
    out.operandCount = static_cast<std::uint8_t>(b - 1);
    const std::size_t len = builtinStepSize(out.operandCount, oldStyle);
    if (code.size() - pos < len) return std::nullopt;
    std::size_t p = pos + 1;
    if (oldStyle) {
        out.functionCode = code[p];
        p += 1;
    } else {
        out.functionCode = loadU16(&code[p]);
        p += 2;
    }
    for (std::size_t i = 0; i < out.operandCount; ++i, p += kOperandRefSize) out.operands[i] = loadOperand(&code[p]);
    out.receiveLoc = loadI32(&code[p]);
    return len;
}

inline std::optional<std::size_t> decodeUdfCall(std::span<const std::uint8_t> code, std::size_t pos,
                                                std::uint8_t udfStartByte, UdfCallStep& out) {
    using namespace expr_codec;
    if (pos >= code.size() || code[pos] < udfStartByte) return std::nullopt;
    out.operandCount = static_cast<std::uint8_t>(code[pos] - udfStartByte);
    const std::size_t len = udfStepSize(out.operandCount);
    if (code.size() - pos < len) return std::nullopt;
    out.labelNumber = loadI32(&code[pos + UdfStepLayout::label]);
    out.resultLoc = loadI32(&code[pos + UdfStepLayout::result]);
    out.argsOffset = pos + kUdfArgsOffset;
    out.receiveLoc = loadI32(&code[out.argsOffset + kOperandRefSize * out.operandCount]);
    return len;
}

inline std::optional<std::size_t> decodeArrayStep(std::span<const std::uint8_t> code, std::size_t pos,
                                                  ArrayStep& out) {
    using namespace expr_codec;
    if (pos >= code.size() || code.size() - pos < kArrayStepSize) return std::nullopt;
    const std::uint8_t b = code[pos];
    out.kind = (b == expr_step::ArrayElementRef || b == expr_step::ArrayElementMacro) ? b : expr_step::ArrayElement;
    out.index = loadOperand(&code[pos + ArrayStepLayout::indexTyp]);
    out.arrayLoc = loadI32(&code[pos + ArrayStepLayout::array]);
    out.targetLoc = loadI32(&code[pos + ArrayStepLayout::target]);
    return kArrayStepSize;
}

// Writes expression code. The compilers and the tests build code only through this.
class ExprCodeWriter {
public:
    explicit ExprCodeWriter(std::uint8_t udfStartByte = kRuntimeUdfStart, bool oldStyle = false)
        : udfStart_(udfStartByte), oldStyle_(oldStyle) {}

    ExprCodeWriter& header(std::int32_t finalResultLoc) {
        bytes_.push_back(expr_step::Header);
        expr_codec::storeI32(bytes_, finalResultLoc);
        return *this;
    }
    ExprCodeWriter& op(ExprOp code, OperandRef a, OperandRef b, std::int32_t target, bool negA = false,
                       bool negB = false) {
        return rawOp(static_cast<std::uint8_t>(code), a, b, target, negA, negB);
    }
    // Any operator byte, for codes outside ExprOp.
    ExprCodeWriter& rawOp(std::uint8_t code, OperandRef a, OperandRef b, std::int32_t target, bool negA = false,
                          bool negB = false) {
        bytes_.push_back(expr_step::Operator);
        bytes_.push_back(code);
        if (negA) bytes_.push_back(expr_step::NegMarker);
        expr_codec::storeOperand(bytes_, a);
        if (negB) bytes_.push_back(expr_step::NegMarker);
        expr_codec::storeOperand(bytes_, b);
        expr_codec::storeI32(bytes_, target);
        return *this;
    }
    // functionNumber is the 1-based number; the code stores number - 1. Returns false (and
    // writes nothing) when the operands do not fit a built-in step.
    bool builtin(std::uint16_t functionNumber, std::span<const OperandRef> operands, std::int32_t receive) {
        if (functionNumber == 0 || operands.size() + 2 > udfStart_) return false;
        if (oldStyle_ && functionNumber > 256) return false;
        bytes_.push_back(static_cast<std::uint8_t>(operands.size() + 1));
        const std::uint16_t code = static_cast<std::uint16_t>(functionNumber - 1);
        bytes_.push_back(static_cast<std::uint8_t>(code & 0xFF));
        if (!oldStyle_) bytes_.push_back(static_cast<std::uint8_t>(code >> 8));
        for (auto r : operands) expr_codec::storeOperand(bytes_, r);
        expr_codec::storeI32(bytes_, receive);
        return true;
    }
    bool udf(std::int32_t labelNumber, std::int32_t resultLoc, std::span<const OperandRef> operands,
             std::int32_t receive) {
        if (udfStart_ + operands.size() > expr_step::UdfLast) return false;
        bytes_.push_back(static_cast<std::uint8_t>(udfStart_ + operands.size()));
        expr_codec::storeI32(bytes_, labelNumber);
        expr_codec::storeI32(bytes_, resultLoc);
        for (auto r : operands) expr_codec::storeOperand(bytes_, r);
        expr_codec::storeI32(bytes_, receive);
        return true;
    }
    ExprCodeWriter& array(std::uint8_t kind, OperandRef index, std::int32_t arrayLoc, std::int32_t target) {
        bytes_.push_back(kind);
        expr_codec::storeOperand(bytes_, index);
        expr_codec::storeI32(bytes_, arrayLoc);
        expr_codec::storeI32(bytes_, target);
        return *this;
    }
    ExprCodeWriter& end() {
        bytes_.push_back(expr_step::End);
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }
    bool fits() const { return bytes_.size() <= ExprBuffSize; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t udfStart_;
    bool oldStyle_;
};

}  // namespace qv::lang
