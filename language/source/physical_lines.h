// Physical source lines to statements: continuation lines, block comments, "||" separators,
// comment statements and embedded format blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::lang {

struct SourceItem {
    enum class Kind { Statement, Format };
    Kind kind = Kind::Statement;
    int line = 0;                    // 1-based physical line where the item starts
    int lastLine = 0;                // where it ends (a continued statement's last line)
    std::string text;                // Statement: trimmed, not yet upper-cased
    // Format: the opening line ("\S<name>" ...), its text lines and whether "\\" closed it.
    std::string formatHeader;
    std::vector<std::string> formatLines;
    bool formatClosed = false;

    char formatType() const { return formatHeader.size() > 1 ? formatHeader[1] : 0; }
    // The format name runs from the fourth character of the opening line.
    std::string formatName() const;
};

// Feeds physical lines one at a time and collects the items they make. The splitter keeps
// the state that spans lines (an unfinished continuation, an open block comment, a format
// block), so a caller can stream a file through it.
class StatementSplitter {
public:
    void feed(std::string_view physicalLine);
    // Ends the source: a pending continuation becomes a statement, an open format ends.
    void finish();

    std::vector<SourceItem>& items() { return items_; }
    bool inBlockComment() const { return inComment_; }

private:
    void logical(std::string text, int line, int lastLine);
    void statements(std::string_view text, int line, int lastLine);

    std::vector<SourceItem> items_;
    std::string pending_;            // continued text waiting for its next line
    int pendingLine_ = 0;
    bool inComment_ = false;
    bool inFormat_ = false;
    int lineNo_ = 0;
};

// Splits a whole text (LF or CR LF line ends).
std::vector<SourceItem> splitSource(std::string_view text);

// True when a trimmed statement is a comment (";", "&&", "//", "*" but not "*)") or empty.
bool isCommentStatement(std::string_view stmt);

}  // namespace qv::lang
