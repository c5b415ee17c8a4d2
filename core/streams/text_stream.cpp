/*
 * Turns a stream tree into indented text and parses such text back. The writer walks the tree
 * recursively and appends to one string. The reader is a recursive descent parser over one current
 * token: object() reads a header, then properties and children up to end; property() calls
 * value(), and value() calls itself or property() for nested data. Parse errors travel as
 * exceptions inside the reader and leave readTextStream as a failed result. readComponentStream
 * looks at the signature to choose between the binary and the text reader.
 */
#include "core/streams/text_stream.h"

#include "core/streams/binary_stream.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qv::core {

namespace {

// Written after each line; the reader counts lines by the line feed and skips the carriage return
// as a blank.
constexpr std::string_view kEol = "\r\n";
constexpr std::size_t kStringPiece = 64;  // characters per line of a long string
// Two digits a byte, so a full line holds 64 hex digits.
constexpr std::size_t kHexBytesPerLine = 32;

// ---- writing --------------------------------------------------------------------------

std::string realText(double v, bool single) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back to the same value. The
    // float overload matters for singles: 0.1 comes out as 0.1, not as the longer digits of the
    // widened double.
    const auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                          : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Brings the exponent to the stream's spelling: 1e+20 becomes 1E20, while a minus sign is
        // kept.
        if (s[i] == 'e') {
            out += 'E';
            if (i + 1 < s.size() && s[i + 1] == '+') ++i;
        } else {
            out += s[i];
        }
    }
    // A real always shows it is one, so that reading it back does not make it an integer.
    if (out.find_first_of(".E") == std::string::npos) out += ".0";
    return out;
}

std::string currencyText(std::int64_t units) {
    const bool neg = units < 0;
    // Negated as unsigned, because the lowest int64 has no positive counterpart; here it becomes
    // 2^63.
    const std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string s = std::to_string(u / 10000);
    std::string frac = std::to_string(u % 10000);
    // The leading zeros that to_string drops are put back before trailing ones are cut: 120500
    // units give 12 and 500, then 0500, then 05, so the text is 12.05.
    frac.insert(0, 4 - frac.size(), '0');
    while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
    return (neg ? "-" : "") + s + "." + frac;
}

// Collects the text in out_ while walking the tree. The in argument of its methods is the
// indentation, in spaces, of the line that the current construct starts on.
class TextWriter {
public:
    std::string write(const StreamTree& tree) {
        object(tree.root, 0);
        // Moves the text out, so a writer serves for one tree; writeTextStream makes a new one per
        // call.
        return std::move(out_);
    }

private:
    void indent(int n) { out_.append(static_cast<std::size_t>(n), ' '); }
    void eol() { out_ += kEol; }

    void object(const StreamObject& o, int in) {
        indent(in);
        // One keyword is written, and inherited wins when both flags are set.
        out_ += (o.flags & kStreamInherited) ? "inherited " : (o.flags & kStreamInline) ? "inline " : "object ";
        // An object without a name is written with its class alone; the reader tells the two forms
        // apart by the colon.
        if (!o.name.empty()) out_ += o.name + ": ";
        out_ += o.className;
        if (o.flags & kStreamChildPos) out_ += " [" + std::to_string(o.childPos) + "]";
        eol();
        properties(o.properties, in + 2);
        for (const auto& c : o.children) object(c, in + 2);
        indent(in);
        out_ += "end";
        eol();
    }

    void properties(const std::vector<StreamProperty>& props, int in) {
        for (const auto& p : props) {
            indent(in);
            out_ += p.name + " = ";
            value(p.value, in);
            eol();
        }
    }

    // Code units of a string, written as quoted runs of printable ASCII and #nnn for the rest.
    template <class Units>
    void quoted(const Units& s, int in) {
        // Without the pair of quotes an empty string would leave nothing after the equals sign for
        // the reader to take as a value.
        if (s.empty()) {
            out_ += "''";
            return;
        }
        bool open = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Counts code units of the source, not characters written, so a line full of #nnn
            // grows longer than 64. The reader joins the pieces again at the plus sign.
            if (i > 0 && i % kStringPiece == 0) {
                if (open) out_ += '\'';
                open = false;
                out_ += " +";
                eol();
                indent(in + 2);
            }
            // Made unsigned at its own width first: byte 0xE9 in a signed char would otherwise
            // widen to a huge number instead of 233.
            const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<typename Units::value_type>>(s[i]));
            // The quote itself goes out as a number, so nothing inside a run needs doubling: It's
            // becomes 'It'#39's'.
            if (c >= 0x20 && c < 0x7F && c != '\'') {
                if (!open) out_ += '\'';
                open = true;
                out_ += static_cast<char>(c);
            } else {
                if (open) out_ += '\'';
                open = false;
                out_ += '#' + std::to_string(c);
            }
        }
        if (open) out_ += '\'';
    }

    void value(const StreamValue& v, int in) {
        switch (v.kind) {
            case StreamValueKind::Null:
                break;
            case StreamValueKind::Int8:
            case StreamValueKind::Int16:
            case StreamValueKind::Int32:
            case StreamValueKind::Int64:
                out_ += std::to_string(v.integer);
                break;
            case StreamValueKind::Extended:
            case StreamValueKind::Double:
                // Written from the double in real, not from the ten extended bytes. No suffix is
                // added, and the reader turns a real without one into Extended.
                out_ += realText(v.real, false);
                break;
            case StreamValueKind::Single:
                // The suffix letter tells the reader which kind to rebuild: s for Single, d for
                // Date, c for Currency.
                out_ += realText(v.real, true) + "s";
                break;
            case StreamValueKind::Date:
                out_ += realText(v.real, false) + "d";
                break;
            case StreamValueKind::Currency:
                out_ += currencyText(v.integer) + "c";
                break;
            case StreamValueKind::String:
            case StreamValueKind::LString:
                quoted(v.text, in);
                break;
            case StreamValueKind::WString:
                quoted(v.wide, in);
                break;
            case StreamValueKind::Utf8String:
                // Goes through UTF-16 so that the numbers are code units and not UTF-8 bytes: the
                // two bytes C3 A9 become #233.
                quoted(streamUtf8ToUtf16(v.text), in);
                break;
            case StreamValueKind::Ident:
                out_ += v.text;
                break;
            case StreamValueKind::False:
                out_ += "False";
                break;
            case StreamValueKind::True:
                out_ += "True";
                break;
            case StreamValueKind::Nil:
                out_ += "nil";
                break;
            case StreamValueKind::Binary: {
                static constexpr char hex[] = "0123456789ABCDEF";
                out_ += '{';
                for (std::size_t i = 0; i < v.text.size(); ++i) {
                    // Also true for the first byte, so the digits begin on the line below the
                    // brace; an empty value is just {}.
                    if (i % kHexBytesPerLine == 0) {
                        eol();
                        indent(in + 2);
                    }
                    const auto b = static_cast<unsigned char>(v.text[i]);
                    out_ += hex[b >> 4];
                    out_ += hex[b & 15];
                }
                out_ += '}';
                break;
            }
            case StreamValueKind::Set:
                out_ += '[';
                for (std::size_t i = 0; i < v.set.size(); ++i) out_ += (i ? ", " : "") + v.set[i];
                out_ += ']';
                break;
            case StreamValueKind::List:
                out_ += '(';
                // Elements have no separator but the line break, which is enough for the reader,
                // even between two strings.
                for (const auto& e : v.list) {
                    eol();
                    indent(in + 2);
                    value(e, in + 2);
                }
                out_ += ')';
                break;
            case StreamValueKind::Collection:
                out_ += '<';
                for (const auto& item : v.items) {
                    eol();
                    indent(in + 2);
                    out_ += "item";
                    // The order is written as a number alone; its integer kind is chosen anew from
                    // the value on reading.
                    if (item.hasOrder) out_ += " [" + std::to_string(item.order.integer) + "]";
                    eol();
                    properties(item.properties, in + 4);
                    indent(in + 2);
                    out_ += "end";
                }
                out_ += '>';
                break;
        }
    }

    std::string out_;
};

// ---- reading --------------------------------------------------------------------------

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// End is the kind of a fresh Token, so advance() at the end of the text leaves it in place.
enum class Tok { End, Symbol, String, Integer, Real, Char };

// The current token, by value. A number keeps its sign or $ in text, but its suffix letter goes to
// ch.
struct Token {
    Tok kind = Tok::End;
    std::string text;       // Symbol, number text
    std::u16string units;   // String
    char ch = 0;            // Char; the suffix of a Real (0, 's', 'c', 'd')
};


// Parses with one token of lookahead: tok_ is the token not yet consumed and pos_ stands just past
// it. Parsing methods start with tok_ on their first token and return with it on the one after
// their last. The reader keeps a view of the text, which must outlive it.
class TextReader {
public:
    // Loads the first token, which object() expects to find in place.
    explicit TextReader(std::string_view t) : t_(t) { advance(); }

    StreamTree read() {
        StreamTree tree;
        tree.root = object(0);
        if (tok_.kind != Tok::End) fail("text follows the end of the root object");
        return tree;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        // line_ is where scanning has got to, so after a lookahead it can be later than the line
        // of the mistake.
        throw Malformed(what + " (line " + std::to_string(line_) + ")");
    }

    void skipBlanks() {
        while (pos_ < t_.size()) {
            const char c = t_[pos_];
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
                ++pos_;
            else
                break;
        }
    }

    // Replaces tok_ by the next token. The first character decides the kind, and a character that
    // starts no symbol, string or number becomes a Char token for the parser to judge.
    void advance() {
        skipBlanks();
        tok_ = Token{};
        if (pos_ >= t_.size()) return;
        const char c = t_[pos_];
        if (isStreamSymbolStart(c)) {
            const std::size_t start = pos_;
            while (pos_ < t_.size() && isStreamSymbolChar(t_[pos_])) ++pos_;
            tok_.kind = Tok::Symbol;
            tok_.text = std::string(t_.substr(start, pos_ - start));
        } else if (c == '\'' || c == '#' || c == '^') {
            tok_.kind = Tok::String;
            stringToken();
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
                   ((c == '-' || c == '+') && pos_ + 1 < t_.size() &&
                    (std::isdigit(static_cast<unsigned char>(t_[pos_ + 1])) || t_[pos_ + 1] == '$'))) {
            numberToken();
        } else {
            tok_.kind = Tok::Char;
            tok_.ch = c;
            ++pos_;
        }
    }

    // Gathers quoted runs, # numbers and ^ characters that touch each other into one token, so
    // 'a'#13#10'b' is four units. A blank ends the token.
    void stringToken() {
        for (;;) {
            if (pos_ >= t_.size()) return;
            const char c = t_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted run may not cross a line, so a missing quote is reported near its
                    // line instead of swallowing the text after it.
                    if (pos_ >= t_.size() || t_[pos_] == '\n') fail("a string is not closed");
                    if (t_[pos_] == '\'') {
                        // Two quotes inside a run stand for one quote character.
                        if (pos_ + 1 < t_.size() && t_[pos_ + 1] == '\'') {
                            tok_.units += u'\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    // A byte becomes the unit of the same number; stringValue() turns units up to
                    // 0xFF back into the same bytes.
                    tok_.units += static_cast<char16_t>(static_cast<unsigned char>(t_[pos_++]));
                }
            } else if (c == '#') {
                ++pos_;
                std::uint32_t v = 0;
                int base = 10;
                if (pos_ < t_.size() && t_[pos_] == '$') {
                    base = 16;
                    ++pos_;
                }
                const std::size_t start = pos_;
                // In base 10 a letter ends the number, although isxdigit accepts it.
                while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_])) &&
                       (base == 16 || std::isdigit(static_cast<unsigned char>(t_[pos_])))) {
                    v = v * static_cast<std::uint32_t>(base) +
                        static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(t_[pos_]))
                                                       ? t_[pos_] - '0'
                                                       : (std::toupper(static_cast<unsigned char>(t_[pos_])) - 'A' + 10));
                    // Checked at each digit, so v is at most 0xFFFF before the next step and the
                    // 32-bit arithmetic cannot overflow.
                    if (v > 0xFFFF) fail("a character number is too large");
                    ++pos_;
                }
                if (pos_ == start) fail("# is not followed by a character number");
                tok_.units += static_cast<char16_t>(v);
            } else if (c == '^') {
                if (pos_ + 1 >= t_.size()) fail("the stream ends inside a control character");
                // Keeps the low five bits, so ^M (0x4D) is 13 and ^J is 10.
                tok_.units += static_cast<char16_t>(static_cast<unsigned char>(t_[pos_ + 1]) & 0x1F);
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    // Finds only the extent of the number and its kind; integerValue() and realValue() convert the
    // text later and check its range.
    void numberToken() {
        const std::size_t start = pos_;
        if (t_[pos_] == '-' || t_[pos_] == '+') ++pos_;
        if (pos_ < t_.size() && t_[pos_] == '$') {
            ++pos_;
            while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
            tok_.kind = Tok::Integer;
            tok_.text = std::string(t_.substr(start, pos_ - start));
            // Returns before the suffix test, since c and d are hex digits: $1c is 28 and not a
            // currency.
            return;
        }
        bool real = false;
        while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        if (pos_ < t_.size() && t_[pos_] == '.') {
            real = true;
            ++pos_;
            while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        }
        if (pos_ < t_.size() && (t_[pos_] == 'E' || t_[pos_] == 'e')) {
            real = true;
            ++pos_;
            if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
            while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        }
        tok_.text = std::string(t_.substr(start, pos_ - start));
        tok_.kind = real ? Tok::Real : Tok::Integer;
        if (pos_ < t_.size()) {
            const char s = static_cast<char>(std::tolower(static_cast<unsigned char>(t_[pos_])));
            // A suffix makes a real even of plain digits, so 5c is a currency of 50000 units.
            if (s == 's' || s == 'c' || s == 'd') {
                tok_.kind = Tok::Real;
                tok_.ch = s;
                ++pos_;
            }
        }
    }

    bool isChar(char c) const { return tok_.kind == Tok::Char && tok_.ch == c; }
    // Strings do not match, so a quoted 'end' is data and not the end of an object.
    bool isWord(std::string_view w) const { return tok_.kind == Tok::Symbol && sameStreamName(tok_.text, w); }
    void expectChar(char c) {
        if (!isChar(c)) fail(std::string("'") + c + "' expected");
        advance();
    }
    std::string symbol(const char* what) {
        if (tok_.kind != Tok::Symbol) fail(std::string(what) + " expected");
        // Copied before advance(), which resets tok_.
        std::string s = tok_.text;
        advance();
        return s;
    }
    void depth(int d) const {
        // Both object() and value() pass through this check, which bounds the recursion; level 64
        // is accepted and 65 refused.
        if (d > kStreamMaxDepth) fail("objects or values are nested too deeply");
    }
    // Each pass of a loop over tokens must consume text, or a token that takes nothing would
    // be read again for ever.
    void moved(std::size_t before) const {
        if (pos_ <= before) fail("the reader does not move on");
    }
    bool atObjectStart() const { return isWord("object") || isWord("inherited") || isWord("inline"); }

    StreamObject object(int d) {
        depth(d);
        StreamObject o;
        if (isWord("inherited"))
            o.flags = kStreamInherited;
        else if (isWord("inline"))
            o.flags = kStreamInline;
        else if (!isWord("object"))
            fail("object expected");
        advance();
        // Name and class look alike until the next token: a colon makes this symbol the name,
        // anything else leaves it as the class.
        std::string first = symbol("a name or class");
        if (isChar(':')) {
            advance();
            o.name = std::move(first);
            o.className = symbol("a class name");
        } else {
            o.className = std::move(first);
        }
        if (isChar('[')) {
            advance();
            if (tok_.kind != Tok::Integer) fail("a child position expected");
            // Added to the flags, so an inherited or inline object keeps its own flag.
            o.flags |= kStreamChildPos;
            o.childPos = static_cast<std::int32_t>(integerValue(tok_.text));
            advance();
            expectChar(']');
        }
        for (;;) {
            if (tok_.kind == Tok::End) fail("end expected");
            if (isWord("end")) {
                advance();
                return o;
            }
            // Properties and children may come mixed in the text. They go to separate lists, each
            // in text order, and the writer puts the properties first.
            const std::size_t before = pos_;
            if (atObjectStart())
                o.children.push_back(object(d + 1));
            else
                o.properties.push_back(property(d));
            moved(before);
        }
    }

    StreamProperty property(int d) {
        StreamProperty p;
        p.name = symbol("a property name");
        expectChar('=');
        p.value = value(d + 1);
        return p;
    }

    // Parses sign, optional $ and digits into an unsigned magnitude, which has room for the 2^63
    // of the lowest int64, and applies the sign last.
    std::int64_t integerValue(const std::string& s) const {
        std::string_view v = s;
        bool neg = false;
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
            neg = v[0] == '-';
            v.remove_prefix(1);
        }
        int base = 10;
        if (!v.empty() && v[0] == '$') {
            base = 16;
            v.remove_prefix(1);
        }
        std::uint64_t u = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), u, base);
        // Refuses a $ without digits, a magnitude beyond 64 bits and characters left over.
        if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) fail("the number " + s + " is out of range");
        // So $FFFFFFFFFFFFFFFF is -1, while a hex number with a minus sign goes through the range
        // check below.
        if (base == 16 && !neg) return static_cast<std::int64_t>(u);  // hex gives the bits
        if (u > static_cast<std::uint64_t>(INT64_MAX) + (neg ? 1 : 0)) fail("the number " + s + " is out of range");
        return neg ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
    }

    // Chooses the kind by the suffix. Currency with plain digits avoids floating point altogether;
    // the other kinds go through strtod.
    StreamValue realValue(const Token& t) const {
        const std::string& s = t.text;
        if (t.ch == 'c') {
            // Currency exactly, in 1/10000 units.
            std::string_view v = s;
            bool neg = false;
            if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
                neg = v[0] == '-';
                v.remove_prefix(1);
            }
            if (v.find_first_of("eE") != std::string_view::npos) {
                const double x = std::strtod(s.c_str(), nullptr);
                // Keeps x * 10000 at no more than 9.2e18, inside the int64 range that llround
                // needs; the negated test refuses a NaN as well.
                if (!(std::fabs(x) < 9.2e14)) fail("the currency value " + s + " is out of range");
                return StreamValue::ofCurrency(std::llround(x * 10000.0));
            }
            const std::size_t dot = v.find('.');
            std::string whole(v.substr(0, dot)), frac(dot == std::string_view::npos ? "" : v.substr(dot + 1));
            if (whole.size() > 15) fail("the currency value " + s + " is out of range");
            // Brings the fraction to exactly four digits, so it counts units directly: 12.05 gives
            // 12 and 0500, thus 120500.
            frac.resize(4, '0');
            // Fifteen digits times 10000 still fit unsigned; the signed range is checked after,
            // refusing as the exponent form above does.
            const std::uint64_t units = std::stoull(whole.empty() ? "0" : whole) * 10000 + std::stoull(frac);
            if (units > static_cast<std::uint64_t>(INT64_MAX) + (neg ? 1 : 0)) fail("the currency value " + s + " is out of range");
            return StreamValue::ofCurrency(neg ? static_cast<std::int64_t>(0 - units) : static_cast<std::int64_t>(units));
        }
        const double x = std::strtod(s.c_str(), nullptr);
        if (t.ch == 's') return StreamValue::ofReal(StreamValueKind::Single, x);
        if (t.ch == 'd') return StreamValue::ofReal(StreamValueKind::Date, x);
        return StreamValue::ofExtended(x);
    }

    // Joins the pieces of a string, then picks the kind by what the units hold.
    StreamValue stringValue() {
        std::u16string units = tok_.units;
        advance();
        // 'a' + 'b' across lines is one string.
        while (isChar('+')) {
            const std::size_t before = pos_;
            advance();
            if (tok_.kind != Tok::String) fail("a string expected after +");
            units += tok_.units;
            advance();
            moved(before);
        }
        // One unit above 0xFF makes the whole string wide. Otherwise each unit fits a byte, and
        // ofString() chooses between String and LString by length.
        bool wide = false;
        for (char16_t u : units)
            if (u > 0xFF) wide = true;
        if (wide) return StreamValue::ofWide(std::move(units));
        std::string bytes;
        bytes.reserve(units.size());
        for (char16_t u : units) bytes += static_cast<char>(u);
        return StreamValue::ofString(std::move(bytes));
    }

    StreamValue binaryValue() {
        // Hex digits up to the closing brace, read straight from the text.
        std::string bytes;
        // The first digit of a byte waits here, -1 meaning none. Blanks and line breaks may fall
        // between the two digits: 4 then D give 0x4D.
        int half = -1;
        for (;;) {
            if (pos_ >= t_.size()) fail("a binary value is not closed");
            const char c = t_[pos_++];
            if (c == '}') break;
            // skipBlanks() is not used here, so lines must be counted on the spot for error
            // messages.
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) fail("a binary value holds a character that is not hex");
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
            if (half < 0) {
                half = v;
            } else {
                bytes += static_cast<char>((half << 4) | v);
                half = -1;
            }
        }
        if (half >= 0) fail("a binary value has an odd number of hex digits");
        // Until now tok_ was still the opening brace; this loads the token after the closing one.
        advance();
        return StreamValue::ofBinary(std::move(bytes));
    }

    // Reads one value of whatever kind the current token announces. Lists, sets, collections and
    // binary data start with a bracket of their own and are told apart further down.
    StreamValue value(int d) {
        depth(d);
        switch (tok_.kind) {
            case Tok::End:
                fail("a value expected");
            case Tok::String:
                return stringValue();
            case Tok::Integer: {
                const std::int64_t v = integerValue(tok_.text);
                advance();
                return StreamValue::ofInteger(v);
            }
            case Tok::Real: {
                StreamValue v = realValue(tok_);
                advance();
                return v;
            }
            case Tok::Symbol: {
                std::string s = tok_.text;
                advance();
                // These words count in any letter case, but INF and NAN only in the capitals that
                // realText() writes. Other symbols become identifiers.
                if (sameStreamName(s, "True")) return StreamValue::ofBool(true);
                if (sameStreamName(s, "False")) return StreamValue::ofBool(false);
                if (sameStreamName(s, "nil")) return StreamValue::nil();
                if (s == "INF" || s == "NAN") return StreamValue::ofExtended(s == "INF" ? HUGE_VAL : NAN);
                return StreamValue::ofIdent(std::move(s));
            }
            case Tok::Char:
                break;
        }
        if (isChar('-') || isChar('+')) {
            // -INF
            const bool neg = isChar('-');
            // The sign had to be noted first, because this replaces the token it was read from.
            advance();
            if (tok_.kind == Tok::Symbol && tok_.text == "INF") {
                advance();
                return StreamValue::ofExtended(neg ? -HUGE_VAL : HUGE_VAL);
            }
            fail("a number expected");
        }
        if (isChar('(')) {
            advance();
            StreamValue v;
            v.kind = StreamValueKind::List;
            // An unclosed list ends in an error, since value() fails at the end of the text.
            while (!isChar(')')) {
                const std::size_t before = pos_;
                v.list.push_back(value(d + 1));
                moved(before);
            }
            advance();
            return v;
        }
        if (isChar('[')) {
            advance();
            StreamValue v;
            v.kind = StreamValueKind::Set;
            while (!isChar(']')) {
                const std::size_t before = pos_;
                // Numbers are accepted as elements too and kept as their text, like names.
                if (tok_.kind == Tok::Symbol || tok_.kind == Tok::Integer)
                    v.set.push_back(tok_.text);
                else
                    fail("a set element expected");
                advance();
                // The comma is optional, and one before the closing bracket is accepted.
                if (isChar(',')) advance();
                moved(before);
            }
            advance();
            return v;
        }
        if (isChar('<')) {
            advance();
            StreamValue v;
            v.kind = StreamValueKind::Collection;
            while (!isChar('>')) {
                const std::size_t before = pos_;
                // This also stops at the end of the text, so an unclosed collection cannot loop.
                if (!isWord("item")) fail("item expected");
                advance();
                StreamCollectionItem item;
                if (isChar('[')) {
                    advance();
                    if (tok_.kind != Tok::Integer) fail("an item order expected");
                    item.hasOrder = true;
                    item.order = StreamValue::ofInteger(integerValue(tok_.text));
                    advance();
                    expectChar(']');
                }
                while (!isWord("end")) {
                    if (tok_.kind == Tok::End) fail("end expected");
                    const std::size_t inner = pos_;
                    // The item counts as one level, so its values are read at d + 2.
                    item.properties.push_back(property(d + 1));
                    moved(inner);
                }
                advance();
                v.items.push_back(std::move(item));
                moved(before);
            }
            advance();
            return v;
        }
        // No advance() before this call: pos_ stands right after the brace, and taking a token
        // would swallow hex digits that binaryValue() must see.
        if (tok_.kind == Tok::Char && tok_.ch == '{') return binaryValue();
        fail(std::string("unexpected '") + tok_.ch + "'");
    }

    std::string_view t_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token tok_;
};

}  // namespace

// Checks the size before parsing, then turns exceptions into failures. Malformed is caught ahead
// of its base class, so its message with the line number passes through unchanged.
platform::Result<StreamTree> readTextStream(std::string_view text) {
    if (text.size() > kStreamMaxBytes) return platform::fail("the stream is larger than 64 MB");
    try {
        return TextReader(text).read();
    } catch (const Malformed& e) {
        return platform::fail(e.what());
    } catch (const std::exception& e) {
        return platform::fail(std::string("the text is malformed: ") + e.what());
    }
}

std::string writeTextStream(const StreamTree& tree) { return TextWriter().write(tree); }

// Bytes without the binary signature are taken as text, so data in neither form fails with a
// message of the text reader.
platform::Result<StreamTree> readComponentStream(std::string_view bytes) {
    if (isBinaryStream(bytes)) return readBinaryStream(bytes);
    return readTextStream(bytes);
}

}  // namespace qv::core
