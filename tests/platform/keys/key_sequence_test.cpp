/*
 * Feeds texts to parseKeySequence and compares the strokes it returns, in order, with a table; a
 * second test feeds it malformed texts and looks at the error. Each table row runs as its own
 * test, so one bad row does not hide the others.
 */
#include "platform/keys/key_sequence.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

// The symbol comes first here but last in KeyStroke, so key('s', false, true) means control with
// s.
KeyStroke key(std::uint32_t sym, bool shift = false, bool control = false, bool alt = false) {
    return KeyStroke{shift, control, alt, sym};
}

struct Case {
    const char* sequence;
    std::vector<KeyStroke> strokes;
};

class KeySequences : public ::testing::TestWithParam<Case> {};

TEST_P(KeySequences, ReadAsStrokes) {
    const auto parsed = parseKeySequence(GetParam().sequence);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, GetParam().strokes) << GetParam().sequence;
}

// A modifier covers one key or one bracketed group: in "+(ab)c" shift holds for a and b, not for
// c. A repeat of 0 is valid and yields no strokes.
INSTANTIATE_TEST_SUITE_P(
    Table, KeySequences,
    ::testing::Values(Case{"ab", {key('a'), key('b')}}, Case{"^s", {key('s', false, true)}},
                      Case{"%fx", {key('f', false, false, true), key('x')}},
                      Case{"+(ab)c", {key('a', true), key('b', true), key('c')}},
                      Case{"^+{F5}", {key(0xffc2, true, true)}}, Case{"~", {key(0xff0d)}},
                      Case{"{ENTER 3}", {key(0xff0d), key(0xff0d), key(0xff0d)}}, Case{"{tab}", {key(0xff09)}},
                      Case{"{+}{^}{%}{~}{(}{)}", {key('+'), key('^'), key('%'), key('~'), key('('), key(')')}},
                      Case{"{{}{}}", {key('{'), key('}')}}, Case{"{x 0}", {}},
                      Case{"{PGDN}{BS}{DEL}{F24}", {key(0xff56), key(0xff08), key(0xffff), key(0xffd5)}},
                      Case{"", {}}));

TEST(KeySequenceErrors, NameWhatCannotBeRead) {
    for (const char* bad : {"{ENTER", "{NOSUCHKEY}", "{F25}", "+", "^(ab", "a)b", "{A 999}", "{A x}", "(a)"}) {
        const auto parsed = parseKeySequence(bad);
        EXPECT_FALSE(parsed) << bad;
        EXPECT_NE(parsed.error().find("key sequence"), std::string::npos) << bad << ": " << parsed.error();
    }
}

}  // namespace
}  // namespace qv::platform
