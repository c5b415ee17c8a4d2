/*
 * Cuts expression text into tokens, and argument lists into their texts, in one scan from left to
 * right. ParseParts gathers characters in a pending token and emits it at a blank or an operator;
 * quoted text, a subscript and a call's parentheses are appended whole, so what stands inside them
 * stays uncut in the token. ParseArgs splits a list at its outer commas. Both skip quotes the same
 * way, report through the Diagnostics passed in and give nullopt when a limit is passed.
 */
#include "language/compiler/expr_tokenizer.h"

#include <cctype>

#include "language/compiler/compiler_messages.h"

namespace qv::lang {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isCmp(char c) { return c == '<' || c == '=' || c == '>'; }
bool isOpChar(char c) {
    switch (c) {
    case '(': case ')': case '*': case '+': case '-': case '/': case '<': case '=': case '>': case '^':
        return true;
    default:
        return false;
    }
}

// Compared exactly, so the text must already be in upper case. Each word ends in its own dot, so
// .A. cannot match the start of .AND. and the order does not matter.
constexpr std::string_view kBoolWords[] = {".AND.", ".A.", ".OR.", ".O.", ".NOT.", ".N."};

// Index just past the quoted part starting at i, npos when it does not close.
std::size_t skipQuote(std::string_view s, std::size_t i) {
    // Only the same kind of quote closes, so an apostrophe inside double quotes is plain text.
    auto close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? close : close + 1;
}

// Index of the ")" matching the "(" at i (quotes respected), npos when none.
std::size_t matchParen(std::string_view s, std::size_t i) {
    int depth = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] == '"' || s[k] == '\'') {
            k = skipQuote(s, k);
            if (k == std::string_view::npos) return k;
            // skipQuote gives the index after the quote; stepping back lets the loop's ++k land on
            // it.
            --k;
        } else if (s[k] == '(') {
            ++depth;
        } else if (s[k] == ')' && --depth == 0) {
            return k;
        }
    }
    return std::string_view::npos;
}

std::size_t matchBracket(std::string_view s, std::size_t i) {
    int depth = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] == '[') ++depth;
        else if (s[k] == ']' && --depth == 0) return k;
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::vector<ExprToken>> ParseParts(std::string_view s, const ExprTokenLimits& limits,
                                                 Diagnostics& diag) {
    std::vector<ExprToken> out;
    ExprToken cur;
    std::size_t calls = 0;
    bool failed = false;
    // Once the limit is hit, later tokens are dropped without a message: the error appears once
    // and the flag ends the main loop.
    auto push = [&](ExprToken t) {
        if (failed) return;
        if (out.size() >= limits.maxTokens) {
            diag.error(compiler_msg::TooManyTokens, s);
            failed = true;
            return;
        }
        out.push_back(std::move(t));
    };
    auto flush = [&] {
        if (!cur.text.empty()) push(std::move(cur));
        // The call and array flags survive the move, so without a fresh token the next one would
        // inherit them.
        cur = ExprToken{};
    };
    // A '-' joins a number at the start, after "(" or after an operator.
    auto afterOperator = [&] {
        if (!cur.text.empty()) return false;
        if (out.empty()) return true;
        const auto& t = out.back().text;
        if (t.empty()) return true;
        char c = t.back();
        // In "A -1" the last token is A, so the minus subtracts; in "A * -1" it follows *, so -1
        // becomes one token. A ")" ends an operand and is therefore left out.
        return (isOpChar(c) && c != ')') || (t.size() == 1 && (c == '#' || c == '$')) ||
               (t.front() == '.' && t.size() > 2 && (t == ".AND." || t == ".A." || t == ".OR." || t == ".O." ||
                                                      t == ".NOT." || t == ".N."));
    };

    for (std::size_t i = 0; i < s.size() && !failed;) {
        char c = s[i];
        if (isBlank(c)) {
            flush();
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            auto end = skipQuote(s, i);
            if (end == std::string_view::npos) end = s.size();  // an open quote runs to the end
            cur.text.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            auto close = matchBracket(s, i);
            if (close == std::string_view::npos) {
                diag.error(std::string(compiler_msg::BracketsUnmatched) + " ", s.substr(i));
                return std::nullopt;
            }
            cur.text.append(s.substr(i, close + 1 - i));
            cur.array = true;
            i = close + 1;
            continue;
        }
        // Only a parenthesis that touches the text before it opens a call: in "F (X)" the blank
        // has flushed F, and "(" becomes a group token. Inner calls stay in the text, so F(G(X))
        // counts once against maxCalls.
        if (c == '(' && !cur.text.empty()) {
            auto close = matchParen(s, i);
            if (close == std::string_view::npos) {
                diag.error(compiler_msg::ParensUnbalanced, s);
                return std::nullopt;
            }
            if (++calls > limits.maxCalls) {
                diag.error(compiler_msg::TooComplex, s);
                return std::nullopt;
            }
            cur.text.append(s.substr(i, close + 1 - i));
            cur.call = true;
            i = close + 1;
            continue;
        }
        // A word needs the start, a blank or "(" before it and a blank after it. A dot that opens
        // no such word, as in .5, falls through and is read as ordinary text.
        if (c == '.' && cur.text.empty() && (i == 0 || isBlank(s[i - 1]) || s[i - 1] == '(')) {
            bool matched = false;
            for (auto w : kBoolWords) {
                if (s.substr(i, w.size()) == w && i + w.size() < s.size() && isBlank(s[i + w.size()])) {
                    push(ExprToken{std::string(w)});
                    i += w.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
        }
        if (c == '-' && i + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.') &&
            afterOperator()) {
            cur.text += c;
            ++i;
            continue;
        }
        // After a blank these are tokens of their own; in A#B the character stays part of the
        // text.
        if ((c == '#' || c == '$') && i > 0 && isBlank(s[i - 1])) {
            flush();
            push(ExprToken{std::string(1, c)});
            ++i;
            continue;
        }
        if (isOpChar(c)) {
            flush();
            // Two adjacent comparison characters make one token, so A<=B gives A, <= and B.
            if (isCmp(c) && i + 1 < s.size() && isCmp(s[i + 1])) {
                push(ExprToken{std::string(s.substr(i, 2))});
                i += 2;
            } else {
                push(ExprToken{std::string(1, c)});
                ++i;
            }
            continue;
        }
        cur.text += c;
        ++i;
    }
    flush();
    if (failed) return std::nullopt;
    return out;
}

std::optional<std::vector<std::string>> ParseArgs(std::string_view s, const ExprTokenLimits& limits,
                                                  Diagnostics& diag) {
    std::vector<std::string> args;
    auto trim = [](std::string_view t) {
        while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
        while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
        return std::string(t);
    };
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the text, where the end acts as a last comma: "A,,B" gives A, an empty
    // text and B.
    for (std::size_t k = 0; k <= s.size(); ++k) {
        if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
            auto end = skipQuote(s, k);
            if (end == std::string_view::npos) break;
            k = end - 1;
            continue;
        }
        // Parentheses and brackets share one depth: in "F(A,B),C" the first comma is met at depth
        // 1, so the result is F(A,B) and C.
        if (k < s.size() && (s[k] == '(' || s[k] == '[')) ++depth;
        else if (k < s.size() && (s[k] == ')' || s[k] == ']')) --depth;
        else if (k == s.size() || (s[k] == ',' && depth == 0)) {
            args.push_back(trim(s.substr(start, k - start)));
            start = k + 1;
        }
    }
    if (args.size() == 1 && args[0].empty()) args.clear();  // F() has no arguments
    if (args.size() > limits.maxArgs) {
        diag.error(compiler_msg::TooManyArgs, s);
        return std::nullopt;
    }
    return args;
}

}  // namespace qv::lang
