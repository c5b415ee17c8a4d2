// The run time's encipher routine: its boxes, its overwrite question and its choice of key.
#include "core/cipher/cipher_texts.h"
#include "core/cipher/decrypt_routines.h"
#include "core/cipher/encrypt_file.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::core {
namespace {

using platform::MsgButtons;
using platform::MsgResult;

// Runs DoEncryptFile against a recording host, which keeps each message box and gives the answers
// scripted for it. The routine picks the output extension and the kind of key from the input's
// extension, asks before it replaces an existing output, and explains a refusal in a box. The
// tests look at the boxes, at the files in a fresh temporary directory and at whether the result
// deciphers. An answer has to be scripted before the call, because the question is asked during
// it.
class EncryptFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingHost host;

    void expectOneBox(std::string_view text, std::string_view caption) {
        // The assertion leaves this helper when the count is wrong, so boxes[0] is never read from
        // an empty list; the calling test still goes on.
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, text);
        EXPECT_EQ(host.boxes[0].caption, caption);
    }
};

TEST_F(EncryptFileTest, RefusalsShowTheirBoxAndWriteNothing) {
    namespace t = cipher_texts;
    const struct {
        const char* name;  // nullptr: the file is not created
        const char* phrase;
        std::string_view text;
        std::string_view caption;
    } cases[] = {
        {nullptr, "p", t::kInputMissing, "Input file error"},
        {"NOTES.TXT", "p", t::kWrongType, "File encryption type error"},
        {"REPORT.RTM", "p", t::kWrongType, "File encryption type error"},
        {"CUST.DFM", "", t::kNeedPhrase, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.boxes.clear();
        // GONE.SRC has an accepted extension, so the missing file is the one thing left to refuse.
        const auto file = c.name ? dir.write(c.name, "data") : dir.path() / "GONE.SRC";
        EXPECT_FALSE(DoEncryptFile(host, file, c.phrase));
        expectOneBox(c.text, c.caption);
    }
    EXPECT_EQ(t::kWrongType, "You may only encrypt .DFM, .SRC & .LIB files.");
    EXPECT_EQ(t::kInputMissing, "Input file does not exist.");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "CUST.DCY"));
}

TEST_F(EncryptFileTest, ExtensionsMapWhateverTheirCase) {
    const struct {
        const char* input;
        // The base name keeps its case and the new extension is in upper case: "B.Lib" becomes
        // "B.LCY". The four base names differ, so no case meets an earlier output and raises the
        // overwrite question.
        const char* output;
    } cases[] = {{"a.src", "a.SCY"}, {"B.Lib", "B.LCY"}, {"C.SRC", "C.SCY"}, {"d.dfm", "d.DCY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(DoEncryptFile(host, dir.write(c.input, "x"), "phrase"));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / c.output));
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(EncryptFileTest, ExistingOutputIsReplacedOnlyOnYes) {
    const auto src = dir.write("P.SRC", "new source");
    const auto scy = dir.write("P.SCY", "old bytes");
    // No and Cancel have the same effect here: the call returns false and the old output keeps its
    // bytes.
    for (MsgResult answer : {MsgResult::No, MsgResult::Cancel}) {
        host.boxes.clear();
        host.scriptAnswer(answer);
        EXPECT_FALSE(DoEncryptFile(host, src, ""));
        expectOneBox("Output file exists.  Ovewrite?", "Confirm overwrite");
        EXPECT_EQ(host.boxes[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(test::readFile(scy), "old bytes");
    }
    host.boxes.clear();
    host.scriptAnswer(MsgResult::Yes);
    EXPECT_TRUE(DoEncryptFile(host, src, ""));
    std::string out;
    // Reading the new text back shows that the old file was replaced and not added to.
    ASSERT_TRUE(DecryptSourceFile(scy, out));
    EXPECT_EQ(out, "new source");
}

TEST_F(EncryptFileTest, SourcesIgnoreTheTypedPhrase) {
    ASSERT_TRUE(DoEncryptFile(host, dir.write("S.SRC", "body"), "typed but unused"));
    std::string out;
    // DecryptSourceFile takes no phrase, so it could not read the file if the typed one had gone
    // into the key.
    EXPECT_TRUE(DecryptSourceFile(dir.path() / "S.SCY", out));
    EXPECT_EQ(out, "body");
}

TEST_F(EncryptFileTest, KeyFollowsTheExtensionNotTheName) {
    // ".DCY" inside a source's name does not make it a form.
    ASSERT_TRUE(DoEncryptFile(host, dir.write("OLD.DCY.SRC", "source text"), "phrase"));
    const auto out = dir.path() / "OLD.DCY.SCY";
    std::string text;
    EXPECT_TRUE(DecryptSourceFile(out, text));
    EXPECT_EQ(text, "source text");
    // Report templates (.RCY) share the form key, and the extension is matched in any case. In
    // "X.DCY.SCY" the last extension decides.
    EXPECT_EQ(keyKindForOutput("X.RCY"), CipherKeyKind::Form);
    EXPECT_EQ(keyKindForOutput("X.dcy"), CipherKeyKind::Form);
    EXPECT_EQ(keyKindForOutput("X.DCY.SCY"), CipherKeyKind::Source);
}

TEST_F(EncryptFileTest, UnwritableOutputIsReportedAndInputKept) {
    // A directory where the output should go cannot be replaced, whatever the process's rights.
    const auto src = dir.write("P.SRC", "x");
    // Writing a file below P.SCY makes P.SCY itself a directory.
    dir.write("P.SCY/inside", "keep");
    host.scriptAnswer(MsgResult::Yes);
    EXPECT_FALSE(DoEncryptFile(host, src, ""));
    // The directory counts as existing output, so the first box is the overwrite question,
    // answered Yes, and the second is the error.
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, "Unable to create output file.");
    EXPECT_EQ(host.boxes[1].caption, "Ouput file error");
    EXPECT_EQ(dir.read("P.SCY/inside"), "keep");
    EXPECT_EQ(dir.read("P.SRC"), "x");
}

TEST_F(EncryptFileTest, DeveloperTableAddsReportTemplates) {
    const auto kind = encipherKindFor("SALES.rtm", developerEncipherKinds());
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(kind->outputExt, ".RCY");
    EXPECT_EQ(kind->key, CipherKeyKind::Form);
    // The run time's own table has no entry for .rtm, which is why REPORT.RTM is refused in the
    // first test.
    EXPECT_FALSE(encipherKindFor("SALES.rtm", runtimeEncipherKinds()).has_value());
}

}  // namespace
}  // namespace qv::core
