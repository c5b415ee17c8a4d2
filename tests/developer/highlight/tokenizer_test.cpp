/*
 * Pins down the token classes and the carried comment state of the QEL line tokenizer, then the
 * text helpers for remarks, error lines, line ends and code templates. Tokens are flattened to
 * "text=class" strings, so one comparison covers a whole line. The state that comes back from one
 * line goes into the next, which is how a comment can run on. Failure messages in the tables carry
 * the row's text or name, so a failing row can be found.
 */
#include "developer/highlight/qel_tokenizer.h"
#include "developer/logic/code_templates.h"
#include "developer/logic/source_text.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::dev;

// "text=class" for each classed token of a line.
std::vector<std::string> classed(const QelTokenizer& t, std::string_view line, int state, int* out = nullptr) {
    std::vector<Token> tokens;
    const int next = t.tokenizeLine(line, state, tokens);
    if (out) *out = next;
    // Unclassed and delimiter tokens are dropped, so the expected lists name only coloured words:
    // "X = SQRT(Y)" comes down to the single entry "SQRT=16".
    std::vector<std::string> result;
    for (const auto& tok : tokens)
        if (tok.cls != kNoClass && tok.cls != kDelimiter)
            result.push_back(std::string(line.substr(tok.start, tok.length)) + "=" + std::to_string(tok.cls));
    return result;
}

TEST(QelTokenizer, LinesTable) {
    const QelTokenizer t;
    // State 0 is ordinary code; state 2 means the line begins inside a comment left open by the
    // line before. In the expected tokens 1 marks strings, 2 comments, 6 commands, 15 options and
    // 16 functions.
    struct Case {
        const char* line;
        int stateIn;
        std::vector<std::string> tokens;
        int stateOut;
    };
    const std::vector<Case> cases = {
        {"OPENV \"CUSTOMER.DBF\" FNUM HC", 0, {"OPENV=6", "\"CUSTOMER.DBF\"=1", "FNUM=15"}, 0},
        {"openv \"x\"", 0, {"openv=6", "\"x\"=1"}, 0},                  // any case
        {"ENTER", 0, {"ENTER=15"}, 0},                                  // option and command: an option
        {"X = SQRT(Y)", 0, {"SQRT=16"}, 0},
        {"X = SQRT (Y)", 0, {}, 0},                                     // a blank before "(": no function
        {"GOTO,", 0, {}, 0},                                            // not followed by a blank
        {"#WINFORM MAIN", 0, {"#WINFORM=6"}, 0},
        {"  OPENV HC // done", 0, {"OPENV=6", "// done=2"}, 0},
        {"A = B / C", 0, {}, 0},                                        // a lone "/" is a delimiter
        {"(* note *) OPENV x", 0, {"(* note *)=2", "OPENV=6"}, 0},
        {"(* open comment", 0, {"(* open comment=2"}, 0},               // the line break ends it
        {"(* open comment \\", 0, {"(* open comment \\=2"}, 2},          // unless the line ends in "\"
        {"still *) OPENV x", 2, {"still *)=2", "OPENV=6"}, 0},
        {"all comment", 2, {"all comment=2"}, 0},
        {"S = 'It''s'#13'ok' OPENV", 0, {"'It''s'#13'ok'=1", "OPENV=6"}, 0},
        {"S = \"a\\\"b\" X", 0, {"\"a\\\"b\"=1"}, 0},                     // an escaped quote does not end it
        {"S = \"unclosed", 0, {"\"unclosed=1"}, 0},
        {"MYLABEL: OPENV x", 0, {"OPENV=6"}, 0},                        // a label is not coloured
        {"N = 123", 0, {}, 0},                                          // digits are delimiters
        {"\tOPENV\tX", 0, {"OPENV=6"}, 0},
        // A remark statement: its words and quotes are not coloured as code.
        {"* OPENV \"not a string", 0, {"* OPENV \"not a string=2"}, 0},
        {"  *OPENV (* x", 0, {"*OPENV (* x=2"}, 0},
        {"X = A * OPENV", 0, {"OPENV=6"}, 0},                           // "*" inside a line is an operator
        {"*) OPENV", 0, {"OPENV=6"}, 0},
    };
    for (const auto& c : cases) {
        int out = -1;
        EXPECT_EQ(classed(t, c.line, c.stateIn, &out), c.tokens) << c.line;
        EXPECT_EQ(out, c.stateOut) << c.line;
    }
    // Digits are one delimiter token each.
    std::vector<Token> tokens;
    // Calls the tokenizer directly, because classed() would drop these delimiters and leave
    // nothing to count.
    t.tokenizeLine("123", 0, tokens);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].cls, kDelimiter);
}

// A whole text, line by line with the carried state, whatever its line ends.
std::vector<std::vector<std::string>> textClasses(const QelTokenizer& t, std::string_view text) {
    std::vector<std::vector<std::string>> out;
    int state = 0;
    std::size_t start = 0;
    // The "<=" lets an empty text, or one that ends in a line break, still give a last empty line:
    // a search starting at text.size() finds nothing and ends there.
    while (start <= text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(classed(t, text.substr(start, end - start), state, &state));
        if (end == text.size()) break;
        // A "\r\n" pair is stepped over as one break. Taken as two, it would put an empty line
        // between a comment ending in "\" and its continuation.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

TEST(QelTokenizer, CommentStateAcrossLinesWithEitherLineEnd) {
    const QelTokenizer t;
    // The first comment is not closed but has no "\" either, so OPENV on the second line is a
    // command again. The third line ends in "\", so the fourth starts in state 2 and stays comment
    // up to "*)".
    const std::vector<std::vector<std::string>> expected = {{"(* a=2"}, {"OPENV=6"}, {"(* b \\=2"}, {"c *)=2", "OPENV=6"}};
    EXPECT_EQ(textClasses(t, "(* a\nOPENV x\n(* b \\\nc *) OPENV y"), expected);
    EXPECT_EQ(textClasses(t, "(* a\r\nOPENV x\r\n(* b \\\r\nc *) OPENV y"), expected);
}

TEST(QelTokenizer, WordListsComeFromTheVocabulary) {
    const QelTokenizer t;
    for (const char* w : {"OPENV", "CLOSE", "ENTER", "#WINFORM", "#FORCERWN", "CALL_DGE", "REGIONSOFF"})
        EXPECT_TRUE(t.isCommand(w)) << w;
    EXPECT_FALSE(t.isCommand("SEND_KEYS"));
    EXPECT_FALSE(t.isCommand("*"));
    for (const char* w : {"FNUM", "GOTO", "THEN", "CLICK", "EXTRADATA"}) EXPECT_TRUE(t.isOption(w)) << w;
    for (const char* w : {"KEYPRESSES", "NOSAVE", "->"}) EXPECT_FALSE(t.isOption(w)) << w;
    for (const char* w : {"SQRT", "FOR", "PARSE", "MLE_ROW"}) EXPECT_TRUE(t.isFunction(w)) << w;
    for (const char* w : {"ENCRYPT", "SYSOPS"}) EXPECT_FALSE(t.isFunction(w)) << w;
    // Lower bounds leave room for new words, yet a list that comes up empty or badly cut short
    // still fails.
    EXPECT_GT(t.commandCount(), 200u);
    EXPECT_GT(t.optionCount(), 250u);
    EXPECT_GT(t.functionCount(), 250u);
}

TEST(QelTokenizer, StyleTable) {
    // These numbers have the first and last colour byte the other way round from the settings
    // defaults in developer_logic_test.cpp: comments are 0x0000FF here and 16711680, which is
    // 0xFF0000, there.
    const std::vector<std::tuple<int, const char*, unsigned, bool, bool>> styles = {
        {kString, "String", 0x800000, false, false},   {kComment, "Comment", 0x0000FF, false, true},
        {kReserved, "Reserved words", 0, false, false}, {kDelimiter, "Delimeters", 0, false, false},
        {kOption, "Options", 0xFF0000, true, false},    {kFunction, "Functions", 0x008000, true, false}};
    for (const auto& [index, name, rgb, bold, italic] : styles) {
        EXPECT_STREQ(defaultLook(index).name, name);
        EXPECT_EQ(defaultLook(index).rgb, rgb) << name;
        EXPECT_EQ(defaultLook(index).bold, bold) << name;
        EXPECT_EQ(defaultLook(index).italic, italic) << name;
    }
    EXPECT_EQ(defaultLook(kBreakPoint).background, 0xFF0000u);
}

TEST(SourceText, ConvertRemarks) {
    // The first ";" or "&&" outside quotes becomes "//" and the rest of the line is left alone.
    // Inside FOR( a ";" separates the parts, so such a line comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OPENV X ; open it", "OPENV X // open it"},
        {"A = 1 ; one ; two", "A = 1 // one ; two"},                 // only the first ";"
        {"FOR(I = 1; I < 3)", "FOR(I = 1; I < 3)"},                    // a line with FOR( stays
        {"x = for(1;2)", "x = for(1;2)"},
        {"MSG \"a;b\" ; note", "MSG \"a;b\" // note"},                // quoted text is skipped
        {"MSG 'x && y' && note", "MSG 'x && y' // note"},
        {"A ; b && c", "A // b && c"},                                // converted once, not twice
        {"PLAIN LINE", "PLAIN LINE"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(convertRemarkLine(in), out) << in;
}

TEST(SourceText, ErrorLinesAndLineEnds) {
    auto t = parseErrorLine("Line# 12 in C:\\APPS\\MY ORDERS.SRC");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->line, 12);
    // The name runs to the end of the line, so the blank in "MY ORDERS.SRC" belongs to it.
    EXPECT_EQ(t->sourceName, "C:\\APPS\\MY ORDERS.SRC");
    EXPECT_FALSE(parseErrorLine("Label not found within code: NOWHERE"));
    EXPECT_FALSE(parseErrorLine("Line# x in A.SRC"));
    // The first line break found decides, whatever follows it; a text without one counts as Lf.
    EXPECT_EQ(detectLineEnds("a\r\nb\n"), LineEnds::CrLf);
    EXPECT_EQ(detectLineEnds("a\nb\r\n"), LineEnds::Lf);
    EXPECT_EQ(detectLineEnds("a\rb"), LineEnds::Cr);
    EXPECT_EQ(detectLineEnds("ab"), LineEnds::Lf);
}

TEST(CodeTemplates, BuiltInsTextFormAndExpansion) {
    ASSERT_EQ(builtInTemplates().size(), 6u);
    EXPECT_EQ(builtInTemplates()[4].description, "OPENV");
    const auto [text, caret] = expandTemplate(builtInTemplates()[4]);
    EXPECT_EQ(text, "OPENV <Filename.Extension>");
    // The caret is an offset into the expanded text: "OPENV " is six characters long, so it lands
    // on the "<".
    EXPECT_EQ(caret, 6u);
    const auto [two, at] = expandTemplate(builtInTemplates()[0], "\r\n");
    EXPECT_EQ(two, "#FORCERWN \r\n");
    // "#FORCERWN " is ten characters and the given line end two more, so the caret stands at the
    // start of the new line.
    EXPECT_EQ(at, 12u);
    EXPECT_EQ(parseTemplates(templatesText(builtInTemplates())).size(), 6u);
    const auto back = parseTemplates(templatesText(builtInTemplates()));
    EXPECT_EQ(back[0].code, builtInTemplates()[0].code);
    EXPECT_EQ(back[3].name, "Adds a screen to the source code");
}

}  // namespace
}  // namespace qv::test
