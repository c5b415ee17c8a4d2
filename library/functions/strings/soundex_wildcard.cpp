#include "library/functions/strings/soundex_wildcard.h"

#include "core/shared/string_helpers.h"
#include "language/functions/frame/function_frame.h"
#include "language/values/program_values.h"

namespace qv::lang {

namespace {

// The American table: B F P V 1; C G J K Q S X Z 2; D T 3; L 4; M N 5; R 6; vowels, H, W, Y 0.
constexpr char kCodes[27] = "01230120022455012623010202";

std::string padded(const core::TGetFldInfo& info) {
    std::string s = GetStrValueNoTrim(info, valueMode(framePrg()));
    if (info.dsize > 0 && s.size() < static_cast<std::size_t>(info.dsize)) s.resize(static_cast<std::size_t>(info.dsize), ' ');
    return s;
}

}  // namespace

std::array<char, 4> CalcSoundex(char typ, std::int32_t loc) {
    std::array<char, 4> code{'0', '0', '0', '0'};
    if (typ == 0) return code;
    core::TGetFldInfo info;
    framePrg().GetFld(typ, loc, info);
    if (!core::isAlphaOperand(info)) return code;
    std::string text = GetStrValueNoTrim(info, valueMode(framePrg()));
    if (info.dsize >= 0 && text.size() > static_cast<std::size_t>(info.dsize)) text.resize(static_cast<std::size_t>(info.dsize));
    if (text.empty()) return code;
    char first = text[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    if (first < 'A' || first > 'Z') return code;
    code[0] = first;
    char last = first;  // the first digit is compared with the initial letter itself
    std::size_t placed = 1;
    for (std::size_t i = 1; i < text.size() && placed < 4; ++i) {
        const char c = text[i];
        if (c < 'A' || c > 'Z') break;
        const char digit = kCodes[c - 'A'];
        if (digit == '0' || digit == last) continue;
        code[placed++] = digit;
        last = digit;
    }
    return code;
}

bool DoStrWildcardComp(const core::TGetFldInfo& pattern, const core::TGetFldInfo& text) {
    return core::WildCardComp(padded(pattern), padded(text));
}

}  // namespace qv::lang
