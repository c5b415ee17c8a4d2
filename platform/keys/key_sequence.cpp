/*
 * Turns a key-sequence string into a flat list of strokes, each an X keysym with its own modifier
 * flags. The parser walks the string once: item() reads one element, and modified() calls it again
 * for what a modifier governs, while push() appends to a single list. The first error ends the
 * parse, and the strokes gathered so far are not returned.
 */
#include "platform/keys/key_sequence.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace qv::platform {
namespace {

struct NamedKey {
    // Stored in upper case, because braced() converts the typed name before comparing.
    std::string_view name;
    std::uint32_t keysym;
};

// X keysyms of the named keys.
constexpr std::array<NamedKey, 30> kNamedKeys = {{
    {"BACKSPACE", 0xff08}, {"BS", 0xff08},      {"BKSP", 0xff08},     {"BREAK", 0xff6b},  {"CAPSLOCK", 0xffe5},
    {"CLEAR", 0xff0b},     {"DELETE", 0xffff},  {"DEL", 0xffff},      {"DOWN", 0xff54},   {"END", 0xff57},
    {"ENTER", 0xff0d},     {"ESCAPE", 0xff1b},  {"ESC", 0xff1b},      {"HELP", 0xff6a},   {"HOME", 0xff50},
    {"INSERT", 0xff63},    {"INS", 0xff63},     {"LEFT", 0xff51},     {"NUMLOCK", 0xff7f}, {"PGDN", 0xff56},
    {"PGUP", 0xff55},      {"PRTSC", 0xff61},   {"RIGHT", 0xff53},    {"SCROLLLOCK", 0xff14}, {"TAB", 0xff09},
    {"UP", 0xff52},        {"SPACE", 0x0020},   {"APPS", 0xff67},     {"NEXT", 0xff56},   {"PRIOR", 0xff55},
}};

std::uint32_t keysymOfChar(unsigned char c) {
    if (c == '\n' || c == '\r') return 0xff0d;
    if (c == '\t') return 0xff09;
    return c;   // Latin-1 keysyms are the character codes
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Result<std::vector<KeyStroke>> run() {
        while (i_ < s_.size()) {
            if (auto r = item(KeyStroke{}); !r) return fail(r.error());
        }
        return out_;
    }

private:
    // Needs i_ inside the string. The modifiers are passed by value, so they end with their item:
    // in "+^ab" the a gets shift and control, the b neither.
    Result<void> item(KeyStroke mods) {
        const char c = s_[i_];
        switch (c) {
        case '+': ++i_; mods.shift = true; return modified(mods);
        case '^': ++i_; mods.control = true; return modified(mods);
        case '%': ++i_; mods.alt = true; return modified(mods);
        case '~': ++i_; return push(mods, 0xff0d, 1);
        case '{': return braced(mods);
        // An opening parenthesis gets here only without a modifier before it, since modified()
        // consumes the others; "(ab)" is therefore an error.
        case '(': case ')': case '}':
            return fail("the key sequence has an unmatched \"" + std::string(1, c) + "\" at position " + std::to_string(i_ + 1));
        default: ++i_; return push(mods, keysymOfChar(static_cast<unsigned char>(c)), 1);
        }
    }

    // A modifier applies to the next item, or to every item of a group.
    Result<void> modified(KeyStroke mods) {
        if (i_ >= s_.size()) return fail("the key sequence ends after a modifier");
        if (s_[i_] != '(') return item(mods);
        ++i_;
        // Each item starts from the group's modifiers and may add more: "+(a^b)" gives shift+a,
        // then shift+control+b.
        while (i_ < s_.size() && s_[i_] != ')')
            if (auto r = item(mods); !r) return r;
        if (i_ >= s_.size()) return fail("the key sequence has an unclosed \"(\"");
        ++i_;
        return {};
    }

    Result<void> braced(KeyStroke mods) {
        // "{}}" and "{{}" name the braces themselves.
        std::size_t close = s_.find('}', i_ + 2);
        if (i_ + 2 < s_.size() && s_[i_ + 1] == '}' && s_[i_ + 2] == '}') close = i_ + 2;
        if (close == std::string_view::npos) return fail("the key sequence has an unclosed \"{\"");
        // For "{TAB 3}" the body is "TAB 3"; the code below splits it into the name "TAB" and the
        // count 3.
        std::string body(s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        int count = 1;
        // A blank in first place is not a separator, so "{ }" still types a space.
        if (const auto blank = body.rfind(' '); blank != std::string::npos && blank > 0) {
            const std::string_view digits = std::string_view(body).substr(blank + 1);
            int n = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // The count must be digits to the end, so "{TAB 3x}" fails. Zero is accepted and
            // yields no stroke.
            if (ec != std::errc{} || end != digits.data() + digits.size() || n < 0 || n > 255)
                return fail("the key sequence has a bad count in {" + body + "}");
            count = n;
            body.resize(blank);
        }
        // Comes before the upper-casing, so "{a}" and "{A}" stay different, and "{+}" is a plain
        // character here.
        if (body.size() == 1) return push(mods, keysymOfChar(static_cast<unsigned char>(body[0])), count);
        std::string upper = body;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        for (const auto& k : kNamedKeys)
            if (k.name == upper) return push(mods, k.keysym, count);
        // Function keys have consecutive keysyms: F5 gives 0xffbe + 4 = 0xffc2. F0 and F25 fall
        // through to the error.
        if (upper.size() >= 2 && upper[0] == 'F') {
            int n = 0;
            const auto [end, ec] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), n);
            if (ec == std::errc{} && end == upper.data() + upper.size() && n >= 1 && n <= 24)
                return push(mods, 0xffbe + static_cast<std::uint32_t>(n - 1), count);
        }
        return fail("the key sequence names an unknown key {" + body + "}");
    }

    Result<void> push(KeyStroke mods, std::uint32_t keysym, int count) {
        mods.keysym = keysym;
        for (int k = 0; k < count; ++k) out_.push_back(mods);
        return {};
    }

    std::string_view s_;
    // Index of the next unread character. Each successful item moves it forward, which is what
    // ends the loops in run() and modified().
    std::size_t i_ = 0;
    std::vector<KeyStroke> out_;
};

}  // namespace

Result<std::vector<KeyStroke>> parseKeySequence(std::string_view sequence) { return Parser(sequence).run(); }

}  // namespace qv::platform
