/*
 * Cuts one statement into tokens, where a whole expression, blanks included, is a single token.
 * parseStatement upper-cases the text outside quotes, has ParseLine run a Tokenizer over it,
 * offers tokens that start with a letter to the caller's substitution, and then splits off a
 * leading label. The Tokenizer builds one token at a time and decides at each run of blanks
 * whether the token ends, from the piece before and the piece after. Unclosed quotes, brackets or
 * parentheses are reported and give no result.
 */
#include "language/source/statement_tokenizer.h"

#include <cctype>

#include "language/source/source_messages.h"
#include "language/vocabulary/vocabulary.h"

namespace qv::lang {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// What a piece of the statement is, for the blank rules.
enum class Piece { None, Operand, Operator, Open, Close };

constexpr std::string_view kBoolWords[] = {".AND.", ".A.", ".OR.", ".O.", ".NOT.", ".N."};

// The Boolean word starting at `i` when it stands between blanks, else empty.
std::string_view boolWordAt(std::string_view s, std::size_t i) {
    // A word at the very start or end of the statement lacks a blank on one side and is not
    // recognised.
    if (i == 0 || !isBlank(s[i - 1]) || s[i] != '.') return {};
    for (auto w : kBoolWords)
        if (s.substr(i, w.size()) == w && i + w.size() < s.size() && isBlank(s[i + w.size()])) return w;
    return {};
}

bool isNotWord(std::string_view w) { return w == ".NOT." || w == ".N."; }

// Good for one run, since nothing resets its state, and it holds only a view of the text, which
// must outlive it.
class Tokenizer {
public:
    Tokenizer(std::string_view s, Diagnostics& d) : s_(s), diag_(d) {}

    std::optional<std::vector<std::string>> run() {
        std::size_t i = 0;
        while (i < s_.size()) {
            char c = s_[i];
            if (isBlank(c)) {
                i = blanks(i);
                continue;
            }
            // Quoted, bracketed and parenthesised text is consumed whole further down, so a
            // comment mark inside it never gets here.
            if (c == ';' || (c == '&' && next(i) == '&') || (c == '/' && next(i) == '/')) break;
            // Only an armed "=" is an assignment and a token of its own; a later one is a
            // comparison. "A = B = C" gives "A", "=" and "B = C".
            if (armed_ && c == '=') {
                if (!endToken() || !push("=")) return std::nullopt;
                armed_ = false;
                ++i;
                continue;
            }
            if (armed_ && c == '-' && next(i) == '>') {
                if (!endToken() || !push("->")) return std::nullopt;
                armed_ = false;
                i += 2;
                continue;
            }
            if (auto w = boolWordAt(s_, i); !w.empty()) {
                // NOT opens an expression unless an operator precedes it: "IF .NOT. A" gives "IF"
                // and ".NOT. A", while "A .AND. .NOT. B" stays one token.
                if (isNotWord(w) && last_ != Piece::Operator && !endToken()) return std::nullopt;
                cur_.append(w);
                last_ = Piece::Operator;
                i += w.size();
                continue;
            }
            if (c == '"' || c == '\'') {
                auto close = s_.find(c, i + 1);
                if (close == std::string_view::npos) {
                    diag_.error(source_msg::QuotesUnbalanced, s_.substr(i));
                    return std::nullopt;
                }
                // Copied with both quote marks, so blanks inside do not split and later stages can
                // still tell a literal from a name.
                cur_.append(s_.substr(i, close + 1 - i));
                last_ = Piece::Operand;
                i = close + 1;
                continue;
            }
            if (c == '[') {
                auto close = matchBracket(i);
                if (close == std::string_view::npos) {
                    diag_.error(std::string(source_msg::BracketsUnmatched) + " ", s_.substr(i));
                    return std::nullopt;
                }
                cur_.append(s_.substr(i, close + 1 - i));
                last_ = Piece::Operand;
                i = close + 1;
                continue;
            }
            if (c == '(') {
                auto close = matchParen(i);
                if (close == std::string_view::npos) {
                    diag_.error(source_msg::ParensUnbalanced, s_.substr(i));
                    return std::nullopt;
                }
                cur_.append(s_.substr(i, close + 1 - i));
                // Close differs from Operand in one case: a "(" after a blank starts a new token
                // behind a name but not behind another group.
                last_ = Piece::Close;
                i = close + 1;
                continue;
            }
            cur_ += c;
            last_ = operatorHere(i) ? Piece::Operator : Piece::Operand;
            ++i;
        }
        // The last token has no blank or sign after it to end it, so it is stored here.
        if (!endToken()) return std::nullopt;
        return std::move(tokens_);
    }

private:
    char next(std::size_t i) const { return i + 1 < s_.size() ? s_[i + 1] : '\0'; }

    // '#' and '$' after a blank are the not-equal and contained-in operators.
    bool operatorHere(std::size_t i) const {
        // Without a blank before it the character belongs to the name, so "CUST#" is an operand
        // while "A # B" is one expression.
        char c = s_[i];
        if (c == '#' || c == '$') return i > 0 && isBlank(s_[i - 1]);
        return isOperatorChar(c);
    }

    // Looks ahead for blanks() and must agree with the tests in run(). A comment start, an armed
    // assignment sign and the end of text count as None, so blanks before them are dropped and
    // run() ends the token itself.
    Piece kindAt(std::size_t i) const {
        if (i >= s_.size()) return Piece::None;
        char c = s_[i];
        if (c == ';' || (c == '&' && next(i) == '&') || (c == '/' && next(i) == '/')) return Piece::None;
        if (!boolWordAt(s_, i).empty()) return Piece::Operator;
        if (c == '(') return Piece::Open;
        if (armed_ && (c == '=' || (c == '-' && next(i) == '>'))) return Piece::None;
        return operatorHere(i) ? Piece::Operator : Piece::Operand;
    }

    // A run of blanks either separates two tokens or belongs to the token being built.
    std::size_t blanks(std::size_t i) {
        std::size_t j = i;
        while (j < s_.size() && isBlank(s_[j])) ++j;
        if (cur_.empty()) return j;
        Piece after = kindAt(j);
        // Two operands in a row mean two tokens, while an operator on either side binds: "A + B C"
        // gives "A + B" and "C", and "F (X)" gives "F" and "(X)".
        bool split = ((last_ == Piece::Operand || last_ == Piece::Close) && after == Piece::Operand) ||
                     (last_ == Piece::Operand && after == Piece::Open) || signedNumberAfterOption(j);
        if (split) {
            if (!endToken()) return s_.size();
        } else if (after != Piece::None) {
            cur_.append(s_.substr(i, j - i));
        }
        return j;
    }

    // "INIT -5": a sign glued to a number after an option word starts the option's value, where
    // "A -5" stays one expression. Only before an assignment sign, whose right side is all
    // expression.
    bool signedNumberAfterOption(std::size_t j) const {
        if (last_ != Piece::Operand || j + 1 >= s_.size() || (s_[j] != '-' && s_[j] != '+')) return false;
        // A digit or a point must follow the sign directly, so both -5 and -.5 qualify but "- 5"
        // does not.
        const char d = s_[j + 1];
        if (!std::isdigit(static_cast<unsigned char>(d)) && d != '.') return false;
        for (const auto& t : tokens_)
            if (t == "=" || t == "->") return false;
        // All the text built so far must be an option word, so a longer expression that ends in
        // one does not qualify.
        return CheckOption(trimRight(cur_)) != 0;
    }

    // Returns the index of the matching parenthesis. Quoted text is skipped, so in "(A + ')')" the
    // match is at 8, not 6; a quote left open inside the group counts as no match.
    std::size_t matchParen(std::size_t i) const {
        int depth = 0;
        for (std::size_t k = i; k < s_.size(); ++k) {
            char c = s_[k];
            if (c == '"' || c == '\'') {
                auto close = s_.find(c, k + 1);
                if (close == std::string_view::npos) return std::string_view::npos;
                k = close;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return k;
            }
        }
        return std::string_view::npos;
    }

    // Counts nesting from the bracket at i: in "A[B[1]]", starting at 1, the depth returns to zero
    // at index 6.
    std::size_t matchBracket(std::size_t i) const {
        int depth = 0;
        for (std::size_t k = i; k < s_.size(); ++k) {
            if (s_[k] == '[') ++depth;
            else if (s_[k] == ']' && --depth == 0) return k;
        }
        return std::string_view::npos;
    }

    // Refuses a token once MaxStatementTokens are stored, and reports that only the first time.
    bool push(std::string tok) {
        if (tokens_.size() >= MaxStatementTokens) {
            if (!overflowReported_) diag_.error(source_msg::TooManyTokens, s_);
            overflowReported_ = true;
            return false;
        }
        tokens_.push_back(std::move(tok));
        return true;
    }

    // Ending with nothing built is a success and leaves the armed state alone. Otherwise each
    // finished token sets it anew: in "IF A = B THEN C = D" the token IF disarms, so "A = B" stays
    // whole, and THEN arms again, so "C", "=" and "D" come apart.
    bool endToken() {
        if (cur_.empty()) return true;
        std::string tok(trimRight(cur_));
        cur_.clear();
        last_ = Piece::None;
        // "=" is an assignment sign again right after THEN and after a leading label.
        armed_ = tok == "THEN" || (tokens_.empty() && tok.find(':') != std::string::npos);
        return push(std::move(tok));
    }

    std::string_view s_;
    Diagnostics& diag_;
    std::vector<std::string> tokens_;
    std::string cur_;
    Piece last_ = Piece::None;
    // Starts true so that a statement may open with an assignment.
    bool armed_ = true;
    bool overflowReported_ = false;
};

}  // namespace

bool isOperatorChar(char c) {
    switch (c) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '/':
    case '<': case '=': case '>': case '^':
        return true;
    default:
        return false;
    }
}

std::string UpCaseLine(std::string_view text) {
    std::string out(text);
    char quote = 0;
    // Only the mark that opened a literal closes it, so an apostrophe between double quotes is
    // plain text. After an unclosed quote the rest keeps its case.
    for (auto& c : out) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// THEN and the Boolean words are matched in capitals, so the text should already have been through
// UpCaseLine.
std::optional<std::vector<std::string>> ParseLine(std::string_view stmt, Diagnostics& diag) {
    return Tokenizer(stmt, diag).run();
}

std::optional<ParsedStatement> parseStatement(std::string_view stmt, Diagnostics& diag,
                                              const TokenSubstitution& substitute) {
    std::string upper = UpCaseLine(stmt);
    auto tokens = ParseLine(upper, diag);
    if (!tokens) return std::nullopt;
    ParsedStatement out;
    // Runs before the label is split off, so a first token such as "L1:PRINT" is offered whole.
    // Literals, numbers and signs are passed over.
    if (substitute)
        for (auto& t : *tokens)
            if (!t.empty() && std::isalpha(static_cast<unsigned char>(t[0]))) substitute(t);
    if (!tokens->empty()) {
        auto colon = tokens->front().find(':');
        // A label is a name before the colon; a quoted first token is never a label.
        if (colon != std::string::npos && colon > 0 && tokens->front()[0] != '"' && tokens->front()[0] != '\'') {
            // "L1:PRINT X" gives label "L1" and tokens "PRINT" and "X". With "L1: PRINT X" nothing
            // follows the colon in the first token, so that token is removed.
            out.label = tokens->front().substr(0, colon);
            std::string rest = tokens->front().substr(colon + 1);
            if (rest.empty()) tokens->erase(tokens->begin());
            else tokens->front() = std::move(rest);
        }
    }
    out.tokens = std::move(*tokens);
    return out;
}

}  // namespace qv::lang
