// Loading from disk and names looked up in any case of the code page.

#include "program_fixture.h"

#include "tests/support/temp_dir.h"

#include <filesystem>

namespace qv::core::test_program {
namespace {

using test::RunFileBuilder;
using test::Style;

class LoadingTest : public ProgramTest {
protected:
    test::TempDir dir;
};

TEST_F(LoadingTest, DirectoryOfTheNameIsNotAProgram) {
    std::filesystem::create_directory(dir.path() / "PROG.RUN");
    TPrgData p((dir.path() / "PROG.RUN").string(), true, nullptr);
    EXPECT_FALSE(p.ProgramFound);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Run program: " + (dir.path() / "PROG.RUN").string() + " was not found.");
}

TEST_F(LoadingTest, OverlayDirectoryIsAMissingOverlay) {
    const auto oldDir = runTimeDirectory();
    setRunTimeDirectory(dir.path());
    std::filesystem::create_directory(dir.path() / "BRZ50.OVL");
    RunFileBuilder prog(Style::Old, 0);
    prog.objUsed();
    prog.command(2, test::Ops().flag('Y'));
    TPrgData p(prog.build(), "P.RUN", false, nullptr);
    setRunTimeDirectory(oldDir);
    EXPECT_FALSE(p.ProgramFound);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "This program requires BRZ50.OVL to run and it was not found.");
}

TEST_F(LoadingTest, EncipheredExtensionWithAnAccentedNameIsRecognised) {
    // "é" upper-cases to "É" in the code page; the extension test sees ".RWN" either way.
    RunFileBuilder b(Style::Windows);
    const auto bytes = b.build();
    const auto path = dir.write("caf\xe9.rwn", std::string(bytes.begin(), bytes.end()));
    TPrgData p(path.string(), true, nullptr);
    EXPECT_FALSE(p.ProgramFound);   // plain bytes under an enciphered name do not decipher
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().text.find("could not be deciphered"), std::string::npos) << host.boxes.back().text;
}

TEST_F(LoadingTest, FieldAndLabelNamesMatchAccentedLettersInAnyCase) {
    RunFileBuilder b(Style::Windows);
    const auto fld = b.field("PR\xc9IS", 'A', 4);   // PRÉIS
    const auto lbl = b.label("\xc9TAPE");           // ÉTAPE
    b.command(2, test::Ops().flag('Y'));
    auto& p = load(b);
    TFldSpec spec;
    ASSERT_TRUE(p.FindFldByNameFS("pr\xe9is", spec));
    EXPECT_EQ(p.FindFldByName("PR\xc9IS"), fld);
    EXPECT_EQ(p.GetLabelNumByName("\xe9tape"), lbl);
}

}  // namespace
}  // namespace qv::core::test_program
