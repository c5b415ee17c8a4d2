#pragma once
// The language's colouring, without an editor: each line is cut into tokens of a text-style
// class, with one state carried from line to line (inside a "(*" comment). The word lists
// come from the language's vocabulary tables.

#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

// Text styles by index, in the editor's order.
enum TokenClass : int {
    kNoClass = -1,
    kWhitespace = 0,
    kString = 1,
    kComment = 2,
    kIdentifier = 3,
    kInteger = 4,
    kFloat = 5,
    kReserved = 6,
    kDelimiter = 7,
    kDefines = 8,
    kAssembler = 9,
    kHtmlTag = 10,
    kHtmlParam = 11,
    kUrl = 12,
    kBreakPoint = 13,
    kErrorLine = 14,
    kOption = 15,
    kFunction = 16,
};
inline constexpr int kStyleCount = 17;

struct StyleLook {
    const char* name;
    unsigned rgb;          // 0xRRGGBB
    bool bold, italic, underline;
    unsigned background;   // 0xRRGGBB, or kNoBackground for the memo's own
};
inline constexpr unsigned kNoBackground = 0xFFFFFFFFu;
const StyleLook& defaultLook(int style);

struct Token {
    std::size_t start = 0;
    std::size_t length = 0;
    int cls = kNoClass;
};

inline constexpr int kStateNormal = 0;
inline constexpr int kStateComment = 2;   // inside a "(*" comment that did not end on its line

class QelTokenizer {
public:
    QelTokenizer();

    // One line, without its line break. Returns the state the next line starts in: a "(*"
    // comment carries on only when the line ends with "\"; any other line break ends it.
    int tokenizeLine(std::string_view line, int state, std::vector<Token>& out) const;

    bool isCommand(std::string_view word) const;
    bool isOption(std::string_view word) const;
    bool isFunction(std::string_view word) const;
    std::size_t commandCount() const { return commands_.size(); }
    std::size_t optionCount() const { return options_.size(); }
    std::size_t functionCount() const { return functions_.size(); }

private:
    void classifyIdentifier(std::string_view line, std::size_t start, std::size_t end, std::vector<Token>& out) const;
    std::vector<std::string> commands_, options_, functions_;   // sorted, upper case
};

}  // namespace qv::ui::dev
