/*
 * Turns physical source lines into statements and format blocks. Each line passes through feed,
 * which joins continuations, then logical, which removes block comments and spots a format
 * opening, then statements, which cuts at the separators and drops comment statements. Pending
 * text, an open comment and an open format live in the splitter between calls, so lines must
 * arrive in order and finish must come last. splitSource does all this for a text held in memory.
 */
#include "language/source/physical_lines.h"

namespace qv::lang {
namespace {

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// substr clamps to the length of s, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string SourceItem::formatName() const {
    // For the header "\SC MAIN" the part from index 3 is " MAIN", which trims to "MAIN". A header
    // of three characters or fewer has no name.
    return formatHeader.size() > 3 ? std::string(trim(std::string_view(formatHeader).substr(3))) : std::string();
}

bool isCommentStatement(std::string_view s) {
    s = trim(s);
    if (s.empty()) return true;
    // Tested before the star rule below, which would otherwise take "*)" for a comment.
    if (startsWith(s, "*)")) return false;
    return s.front() == ';' || s.front() == '*' || startsWith(s, "&&") || startsWith(s, "//");
}

void StatementSplitter::feed(std::string_view physical) {
    ++lineNo_;
    // The CR has to go before the continuation test, or it would hide a backslash at the end of
    // the line.
    if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    // An editor's UTF-8 byte-order mark is no part of the first statement.
    if (lineNo_ == 1 && physical.substr(0, 3) == "\xEF\xBB\xBF") physical.remove_prefix(3);

    if (inFormat_) {
        // No item is added while a format is open, so the last one is the open block. A caller
        // that drains items() as it streams must leave that item in place until the block closes.
        auto& fmt = items_.back();
        if (startsWith(trimLeft(physical), "\\\\")) {
            fmt.formatClosed = true;
            inFormat_ = false;
        } else {
            // Kept with its leading blanks; only the test for the closing line ignores them.
            fmt.formatLines.emplace_back(physical);
        }
        return;
    }

    std::string_view line = trimLeft(physical);
    std::string text;
    int startLine = lineNo_;
    if (!pending_.empty()) {
        text = std::move(pending_);
        pending_.clear();
        startLine = pendingLine_;
    }
    text.append(line);
    // A continued line is joined, without its backslash, to the front of the next one.
    if (text.size() > 2 && text.back() == '\\') {
        text.pop_back();
        pending_ = std::move(text);
        pendingLine_ = startLine;
        return;
    }
    logical(std::move(text), startLine, lineNo_);
}

void StatementSplitter::finish() {
    if (!pending_.empty()) {
        std::string text = std::move(pending_);
        pending_.clear();
        logical(std::move(text), pendingLine_, lineNo_);
    }
    // A block cut off by the end of the source keeps formatClosed false, which is how a caller can
    // tell.
    inFormat_ = false;
}

void StatementSplitter::logical(std::string text, int line, int lastLine) {
    // Block comments: text outside them stays; a line that opens one without closing it
    // yields nothing at all.
    std::string kept;
    std::string_view rest = text;
    while (true) {
        if (inComment_) {
            auto close = rest.find("*)");
            if (close == std::string_view::npos) return;
            rest.remove_prefix(close + 2);
            inComment_ = false;
            continue;
        }
        auto open = rest.find("(*");
        if (open == std::string_view::npos) {
            kept.append(rest);
            break;
        }
        // The search starts after the opening pair, so the star in "(*)" cannot also serve as the
        // close.
        auto close = rest.find("*)", open + 2);
        if (close == std::string_view::npos) {
            inComment_ = true;
            return;
        }
        // "A (* x *) B" leaves "A  B": the text before the comment is kept and scanning goes on
        // behind it, so one line may hold several comments.
        kept.append(rest.substr(0, open));
        rest.remove_prefix(close + 2);
    }

    std::string_view s = trimLeft(kept);
    if (s.size() > 3 && s.front() == '\\') {
        SourceItem fmt;
        fmt.kind = SourceItem::Kind::Format;
        fmt.line = line;
        fmt.lastLine = lastLine;
        fmt.formatHeader = std::string(trim(s));
        items_.push_back(std::move(fmt));
        // Set after the item is pushed; from now on feed adds lines to that item and skips comment
        // and continuation handling.
        inFormat_ = true;
        return;
    }
    statements(s, line, lastLine);
}

void StatementSplitter::statements(std::string_view s, int line, int lastLine) {
    // "||" separates statements, but not at the very start of a part.
    while (true) {
        s = trimLeft(s);
        auto sep = s.size() > 1 ? s.find("||", 1) : std::string_view::npos;
        auto part = trim(s.substr(0, sep));
        // Only this part is dropped: "* note || B" still yields the statement B. All parts of one
        // logical line carry the same line numbers.
        if (!isCommentStatement(part)) {
            SourceItem item;
            item.line = line;
            item.lastLine = lastLine;
            item.text = std::string(part);
            items_.push_back(std::move(item));
        }
        if (sep == std::string_view::npos) break;
        s.remove_prefix(sep + 2);
    }
}

std::vector<SourceItem> splitSource(std::string_view text) {
    StatementSplitter splitter;
    while (!text.empty()) {
        auto nl = text.find('\n');
        splitter.feed(text.substr(0, nl));
        // The last line may lack a line end. A text that does end in one adds no extra empty line,
        // because the loop stops on empty text.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    splitter.finish();
    return std::move(splitter.items());
}

}  // namespace qv::lang
