// Arbitrary text into both front ends: no crash, and a failure is always reported.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "language/compiler/expr_front_ends.h"
#include "language/compiler/memory_compile_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::lang;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto style : {ProgramStyle::newStyle(), ProgramStyle::oldStyle()}) {
        // Only 4096 bytes of constants, so long inputs can also reach the path where the constant
        // space is full.
        MemoryCompileTarget rt(style, 4096);
        rt.addField("A");
        rt.addField("B");
        rt.addLabel("UF", 3);
        CollectingDiagnostics d1;
        auto r1 = RTParseExpr(rt, text, d1);
        // Type 0 without a message is accepted for text that holds no operand at all, that is
        // empty text or only blanks, tabs and parentheses.
        if (r1.typ == 0 && !text.empty() && text.find_first_not_of(" \t()") != std::string_view::npos && d1.empty())
            __builtin_trap();  // a failure must be reported
        MemoryCompileTarget dev(style, 4096, MemoryCompileTarget::MissingField::Declare);
        CollectingDiagnostics d2;
        WholeSourceOptions opt;
        opt.limits = ExprLimits::developer();
        opt.fold = true;
        // The result is ignored: this front end is run only to show that it survives the text,
        // with folding and field declaration switched on.
        ParseExpr(dev, text, d2, opt);
    }
    return 0;
}
