/*
 * Checks opening a file from a program command and creating a keyed file with the user's consent.
 * The open test builds a one-command program, makes that command current, reads its operands and
 * then lets DoOpen store the handle in a field. The create test queues each answer before the call
 * that asks, then compares the boxes shown and the cancel flag.
 */
#include "library/filecmds/do_open.h"
#include "dbfile_fixture.h"
#include "language/values/program_values.h"

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(DbFileTest, OpenvReadsItsOperandsAndStoresTheHandleInFnum) {
    lang::installValueReader();
    RunFileBuilder b(Style::Windows);
    b.buffer("CUST");
    b.fileField("CUSTNO", 'A', 8, "CUST", 0);
    const std::int32_t fnum = b.field("FNUM", 'I', 5);
    const std::int32_t name = b.constAlpha("CUSTOMER");
    // The zero runs leave the other operands empty, which is why size and buff come back without a
    // value.
    b.command(64, Ops().ref('C', name).zeros(26).ref('F', fnum).zeros(18));
    images.push_back(b.build());
    programs.push_back(std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(images.back()), "OPEN.RUN", true,
                                                         nullptr));
    core::TPrgData& prg = *programs.back();
    ASSERT_TRUE(prg.ProgramFound);
    core::PrgData = &prg;
    btrv->CloseAll();
    std::int32_t first = 0;
    ASSERT_EQ(btrv->Open(&prg, named("LINES.TXT"), first), kOpenOk);  // so the handle is not 1
    // Puts the pointer at the start so that GetCmd makes command 0 current before its operands are
    // read.
    prg.FPrgPtr = 0;
    prg.GetCmd();
    const OpenRequest r = ReadOpenOperands(prg);
    EXPECT_EQ(r.fileName, "CUSTOMER");
    EXPECT_FALSE(r.size.has_value());
    EXPECT_FALSE(r.buff.has_value());
    DoOpen(*btrv, prg, false);
    EXPECT_EQ(OpenResult(prg), kOpenOk);
    EXPECT_EQ(prg.GetInt('F', fnum), 2);
    EXPECT_EQ(btrv->GetFileType(2), 'B');
}

}  // namespace
}  // namespace qv::test

#include "data/dbfile/create_file.h"

namespace qv::test {
namespace {

using namespace qv::data;

std::array<std::uint8_t, 32> oneKeySpec() {
    std::array<std::uint8_t, 32> spec{};
    putLe16(spec.data(), 20);
    putLe16(spec.data() + 2, 4096);
    putLe16(spec.data() + 4, 1);
    // The key starts at position 1, counted from 1, and covers the first 4 of the record's 20
    // bytes.
    putLe16(spec.data() + 16, 1);
    putLe16(spec.data() + 18, 4);
    return spec;
}

TEST_F(DbFileTest, CreateFileAsksBeforeCreatingAndBeforeOverwriting) {
    const std::string name = (root.path() / "data" / "NEWFILE.B01").string();
    const auto spec = oneKeySpec();
    host.scriptAnswer(platform::MsgResult::Cancel);
    CreateFile(*btrv, nullptr, name, spec, true);
    EXPECT_TRUE(IniFileCancel);
    EXPECT_FALSE(std::filesystem::exists(name));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Create File");
    EXPECT_EQ(host.boxes[0].text, "Create the file " + name + "?");

    // With false as the last argument a new file is created without a question, but an existing
    // one still brings up the overwrite question below. A creation that goes through also clears
    // the cancel flag.
    CreateFile(*btrv, nullptr, name, spec, false);
    EXPECT_EQ(btrv->Status(), 0);
    EXPECT_FALSE(IniFileCancel);
    EXPECT_TRUE(std::filesystem::exists(name));

    host.scriptAnswer(platform::MsgResult::Cancel);
    CreateFile(*btrv, nullptr, name, spec, false);
    EXPECT_TRUE(IniFileCancel);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].caption, "Overwrite Existing File");
}

}  // namespace
}  // namespace qv::test
