/*
 * Turns the text of a colour into its 32-bit value. StringToColor trims blanks, tries the name
 * table without regard to case, and reads what is left as a number with an optional sign and base
 * prefix; text that fits neither gives nullopt.
 */
#include "core/settings/colors.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace qv::core {
namespace {

struct NamedColor {
    std::string_view name;
    TColor value;
};

// The top byte marks a scheme colour and the low bits hold its entry: sys(15) is 0xFF00000F, or
// -16777201 as a TColor.
constexpr TColor sys(int entry) { return clSystemColor | entry; }

constexpr std::array<NamedColor, 48> kNames{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000}, {"clLtGray", clSilver}, {"clDkGray", clGray},
    {"clScrollBar", sys(0)}, {"clBackground", sys(1)}, {"clActiveCaption", sys(2)},
    {"clInactiveCaption", sys(3)}, {"clMenu", sys(4)}, {"clWindow", sys(5)}, {"clWindowFrame", sys(6)},
    {"clMenuText", sys(7)}, {"clWindowText", sys(8)}, {"clCaptionText", sys(9)},
    {"clActiveBorder", sys(10)}, {"clInactiveBorder", sys(11)}, {"clAppWorkSpace", sys(12)},
    {"clHighlight", sys(13)}, {"clHighlightText", sys(14)}, {"clBtnFace", sys(15)},
    {"clBtnShadow", sys(16)}, {"clGrayText", sys(17)}, {"clBtnText", sys(18)},
    {"clInactiveCaptionText", sys(19)}, {"clBtnHighlight", sys(20)}, {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)}, {"clInfoText", sys(23)},
}};

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::optional<TColor> StringToColor(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    for (const auto& n : kNames)
        if (sameNoCase(n.name, text)) return n.value;
    if (sameNoCase(text, "clInfoBk")) return sys(24);
    bool negative = false;
    std::string_view digits = text;
    // The sign comes before the base prefix, so "-$10" is read as -16. Both are stripped by hand
    // because from_chars takes no prefix, and no minus for an unsigned result.
    if (digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    int base = 10;
    if (!digits.empty() && digits.front() == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    // The whole text must be digits, so "12px" fails. The 64-bit result lets values just past 32
    // bits be seen and refused instead of wrapping.
    if (ec != std::errc() || end != digits.data() + digits.size() || v > 0xFFFFFFFFull) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(v);
    // Negation wraps modulo 2^32, so both spellings of a scheme colour agree: "-16777211" and
    // "$FF000005" each give clWindow.
    return static_cast<TColor>(negative ? 0u - value : value);
}

}  // namespace qv::core
