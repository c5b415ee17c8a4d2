/*
 * Checks that what the run-file builder writes is what the loader reads back, in both file styles.
 * Bytes go from the builder either to readRunFile, where the parsed image is compared, or to
 * TPrgData, where fields, storage, labels and commands are compared after loading. Further tests
 * feed the loader from disk, from an enciphered file, from an overlay and from a file manager
 * store. Loading depends on globals such as AutoAddFlds and MainMenuPrgActive, so the fixtures set
 * them and put them back after each test, and messages go to a recording host.
 */
#include "core/cipher/decrypt_routines.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/run_file_codec.h"
#include "core/runfile/run_file_reader.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::core {
namespace {

using test::FieldOptions;
using test::Ops;
using test::RunFileBuilder;
using test::Style;

std::string text(Addr a, std::size_t n) {
    auto b = addressSpace().bytes(a, n);
    return std::string(reinterpret_cast<const char*>(b.data()), n);
}

class RunFileRoundTrip : public ::testing::TestWithParam<std::tuple<Style, bool>> {
protected:
    // Ten extra slots make the expected field count a small known number.
    void SetUp() override { AutoAddFlds = 10; }
    void TearDown() override { AutoAddFlds = 1000; }
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
};

TEST_P(RunFileRoundTrip, BuilderOutputLoadsIntoTheInstance) {
    const auto [style, debug] = GetParam();
    RunFileBuilder b(style);
    if (debug) b.debug({"MAIN.SRC", "INCL.SRC"});
    const auto hello = b.constAlpha("HELLO");
    const auto name = b.field("NAME", 'A', 8, FieldOptions().withInit(hello));
    const auto qty = b.field("QTY", 'R', 10, FieldOptions().withArray(3));
    const auto amt = b.field("AMT", 'N', 12, FieldOptions().withDec(2).withInit(b.constNum(2.5)));
    const auto over = b.field("OVER", 'V', 4);
    const auto after = b.field("AFTER", 'A', 6);
    const auto dict = b.fileField("CUSTNO", 'R', 10, "CUSTBUF", 12, 1);
    const auto start = b.label("START");
    b.command(26, Ops().ref('F', name).ref('C', hello), 7, 1);
    b.command(27, Ops().ref('F', qty).flag('Y').label(start), 8, 0);
    b.label("END");
    b.command(1, Ops(), 9, 0, 254);

    TPrgData prg(b.build(), "TEST.RUN", style == Style::Windows, nullptr);
    ASSERT_TRUE(prg.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
    EXPECT_EQ(prg.FOldRunPrgStyle, style == Style::Old);
    EXPECT_EQ(prg.PrgFldSpecSize, b.fieldSpecSize());
    // Sizes are now append positions: 3 commands + the empty record + 1.
    EXPECT_EQ(prg.RunCodeSize(), 5);
    EXPECT_EQ(prg.NumLbls(), 2);
    EXPECT_EQ(+prg.NumFlds(), 66 + 10);   // 60 temporaries, 6 fields, 10 extra slots
    EXPECT_EQ(prg.NumExtraFlds(), 10);

    // Storage: consecutive in segment 0, 'V' overlays what follows, initial values copied.
    const TFldSpec n = prg.GetFldSpec(name);
    const TFldSpec q = prg.GetFldSpec(qty);
    const TFldSpec a = prg.GetFldSpec(amt);
    const TFldSpec v = prg.GetFldSpec(over);
    const TFldSpec af = prg.GetFldSpec(after);
    EXPECT_TRUE(n.RdyToUse && q.RdyToUse && a.RdyToUse && v.RdyToUse && af.RdyToUse);
    // The unary plus passes a plain value to EXPECT_EQ, which would otherwise bind a reference to
    // the struct member.
    EXPECT_EQ(+n.Pos, prg.FDefPtr[0].addr());
    // NAME takes 8 bytes and QTY comes straight after it, with no padding.
    EXPECT_EQ(+q.Pos, +n.Pos + 8);
    EXPECT_EQ(+q.Isize, 4);                 // one element after loading
    // QTY's three elements of 4 bytes put AMT 12 further on, which is 20 bytes from the start of
    // the segment.
    EXPECT_EQ(+a.Pos, +q.Pos + 12);
    EXPECT_EQ(+v.Typ, 'A');
    EXPECT_EQ(+v.Pos, +af.Pos);
    // NAME is 8 bytes long but the constant has 5, so just the copied part is compared.
    EXPECT_EQ(text(+n.Pos, 5), "HELLO");
    double d;
    // Copied out rather than read through a pointer, because fields are packed and AMT's offset of
    // 20 is not a multiple of 8.
    std::memcpy(&d, addressSpace().bytes(a.Pos, 8).data(), 8);
    EXPECT_EQ(d, 2.5);
    const TFldSpec f = prg.GetFldSpec(dict);
    EXPECT_FALSE(f.RdyToUse);              // waits for its file buffer
    EXPECT_EQ(+f.Isize, 4);

    // Labels, the code, each command's spec line.
    EXPECT_EQ(prg.FixupLabel(start), 0);
    // Looked up in lower case although the label was defined as END, so label names match in any
    // case.
    EXPECT_EQ(prg.GetLabelByName("end"), 2);
    // Positions count from 0, so this is the second command, number 27.
    prg.FPrgPtr = 1;
    prg.GetCmd();
    EXPECT_EQ(+prg.PrgInfo.CmdNum, 27);
    // The spec line packs operands without gaps: the field reference has its type at 0 and its
    // location at 1 to 4, the flag is at 5 and the label number starts at 6.
    EXPECT_EQ(prg.GetSLTyp(0), 'F');
    EXPECT_EQ(prg.GetSLLoc(1), qty);
    EXPECT_TRUE(prg.GetSLFlag(5));
    EXPECT_EQ(prg.GetSLLoc(6), start);
    // Line numbers exist just in debug files; without them the line reads 0 and the program name
    // is empty.
    EXPECT_EQ(prg.PrgLineNum, debug ? 8 : 0);
    EXPECT_EQ(prg.GetPrgName(), debug ? "MAIN.SRC" : "");
    // Going back to the first command shows that the source name follows the current command: its
    // index 1 gives INCL.SRC where the other's 0 gave MAIN.SRC.
    prg.FPrgPtr = 0;
    prg.GetCmd();
    EXPECT_EQ(prg.GetPrgName(), debug ? "INCL.SRC" : "");
    // The first reference fills bytes 0 to 4, so the constant's reference starts at 5.
    EXPECT_EQ(prg.GetSLString(5), "HELLO");
    EXPECT_TRUE(host.boxes.empty());
}

// Two styles, with and without debug data, make four runs.
INSTANTIATE_TEST_SUITE_P(BothStyles, RunFileRoundTrip,
                         ::testing::Combine(::testing::Values(Style::Windows, Style::Old), ::testing::Bool()));

TEST(RunFileReader, ReadsBackEveryHeaderValueTheBuilderWrote) {
    RunFileBuilder b(Style::Windows);
    b.debug({"A.SRC"}).mainMenu().winForm("MAINFORM").formsEncrypted("secret").lastProcNum(3).tempFldSize(900);
    b.field("X", 'N', 20, FieldOptions().withDec(2));
    b.label("L1");
    b.command(5, Ops().flag('Y'));
    const auto bytes = b.build();
    const auto r = readRunFile(bytes);
    ASSERT_TRUE(r.image) << r.detail;
    const TPci& h = r.image->pci;
    const TPci want = b.header();
    // Compares the header as a whole, so a field that is read wrongly shows up even if no line
    // below names it.
    EXPECT_EQ(std::memcmp(&h, &want, sizeof h), 0);
    // One command and the closing empty record, 8 bytes each.
    EXPECT_EQ(+h.CodeSize, 16);
    // Byte 8 of the file holds the spec size. The single flag operand takes 1 byte, and the debug
    // data adds 4 that appear in the header only after reading.
    EXPECT_EQ(loadI32(bytes.data() + 8), 1);   // the file's header leaves the debug words out
    EXPECT_EQ(+h.SpecSize, 1 + 4);             // the buffer read holds them
    EXPECT_EQ(+h.PrgNames, 60);
    EXPECT_EQ(+h.DefFldSegSize, 8);
    // The spec section is counted with its debug bytes, 5 and not 1. Together with 53 for one
    // label and 60 for one program name, the sum is 1862 plus the constants.
    EXPECT_EQ(r.image->fieldsStart, 1728 + 16 + h.ConstSize + 5 + 53 + 60);
    EXPECT_EQ(r.image->prgNames.at(0).substr(0, 6), "A.SRC ");
}

TEST(RunFileReader, OldStyleCodeSizeRemainderIsSkipped) {
    RunFileBuilder b(Style::Old, 0);
    b.command(3, Ops().flag('Y'));
    auto bytes = b.build();
    // Declare 2 more code bytes and put 2 junk bytes before the constants.
    TPci h = b.header();
    // One command and the empty record are 2 * 7 = 14 bytes, so the declared size becomes 16: two
    // whole records and a remainder of 2. The Windows style, by contrast, refuses a code size that
    // is not whole records.
    h.CodeSize += 2;
    std::vector<std::uint8_t> head;
    ByteWriter w(head);
    encodePci(w, h);
    std::copy(head.begin(), head.end(), bytes.begin());
    // The junk goes after those 14 code bytes. Unless the reader steps over it, each later section
    // is read two bytes too early.
    bytes.insert(bytes.begin() + 1728 + 14, {0xEE, 0xEE});
    const auto r = readRunFile(bytes);
    ASSERT_TRUE(r.image) << r.detail;
    EXPECT_EQ(r.image->oldCode.size(), 2u);
    EXPECT_EQ(+r.image->oldCode[0].CmdNum, 3);
}

class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override { AutoAddFlds = 10; }
    // These globals steer later loads, so a value left behind would change the outcome of the next
    // test.
    void TearDown() override {
        AutoAddFlds = 1000;
        MainMenuPrgActive = false;
        FirstPrgMainMenu = false;
        FileMgrInUse = false;
    }
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    test::TempDir dir;
};

TEST_F(LoaderFixture, ByteSeventySevenIsDecidedForNewStyleFilesOnly) {
    // New style: an active main menu clears it, the first program's setting sets it.
    MainMenuPrgActive = true;
    // The file asks to be the main menu, but one is already active, so the request is dropped.
    TPrgData a(RunFileBuilder(Style::Windows).mainMenu().build(), "A.RUN", true, nullptr);
    EXPECT_FALSE(a.UseAsMainMenu());
    MainMenuPrgActive = false;
    FirstPrgMainMenu = true;
    // This file does not ask for it; the setting alone turns it on.
    TPrgData b(RunFileBuilder(Style::Windows).build(), "B.RUN", true, nullptr);
    EXPECT_TRUE(b.UseAsMainMenu());
    // Old style: the byte is the version-3 flag and survives into Pro30.
    MainMenuPrgActive = true;
    TPrgData c(RunFileBuilder(Style::Old).mainMenu().build(), "C.RUN", false, nullptr);
    EXPECT_TRUE(c.Pro30());
    EXPECT_FALSE(c.UseAsMainMenu());
    // The same settings that turned the flag on for a new style file must leave an old file's
    // clear byte clear.
    FirstPrgMainMenu = true;
    MainMenuPrgActive = false;
    TPrgData d(RunFileBuilder(Style::Old).build(), "D.RUN", false, nullptr);
    EXPECT_FALSE(d.Pro30());
}

TEST_F(LoaderFixture, LoadsFromDiskPlainAndEnciphered) {
    RunFileBuilder b(Style::Windows);
    b.field("X", 'A', 3);
    const auto bytes = b.build();
    const std::string plain(bytes.begin(), bytes.end());
    const auto runPath = dir.write("PROG.RUN", plain);
    TPrgData p1(runPath.string(), true, nullptr);
    EXPECT_TRUE(p1.ProgramFound);

    // EncryptStream changes its argument in place, so it works on a copy and the plain bytes stay
    // available for the last case.
    std::string enc = plain;
    ASSERT_TRUE(EncryptStream(enc));
    // The extension is recognised in any case.
    const auto rwnPath = dir.write("prog.rwn", enc);
    TPrgData p2(rwnPath.string(), true, nullptr);
    EXPECT_TRUE(p2.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
    // X is the first field after the 60 temporaries, so its location is 60 * 77 = 4620.
    EXPECT_EQ(p2.FindFldByName("X"), 60 * 77);

    // A plain file named .RWN fails to decipher.
    const auto bad = dir.write("BAD.RWN", plain);
    // The extension decides that the file is deciphered, even though its content would load as it
    // stands.
    TPrgData p3(bad.string(), true, nullptr);
    EXPECT_FALSE(p3.ProgramFound);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().text.find("could not be deciphered"), std::string::npos) << host.boxes.back().text;
}

TEST_F(LoaderFixture, MissingFileIsReportedByName) {
    TPrgData p((dir.path() / "NOPE.RUN").string(), true, nullptr);
    EXPECT_FALSE(p.ProgramFound);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Run program: " + (dir.path() / "NOPE.RUN").string() + " was not found.");
}

TEST_F(LoaderFixture, OverlayComesFromTheRunTimeDirectory) {
    // The directory is shared by the whole process, so it is kept here and put back at the end.
    const auto oldDir = runTimeDirectory();
    setRunTimeDirectory(dir.path());
    RunFileBuilder prog(Style::Old, 0);
    prog.objUsed();
    prog.command(2, Ops().flag('Y'));
    TPrgData missing(prog.build(), "P.RUN", false, nullptr);
    EXPECT_FALSE(missing.ProgramFound);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "This program requires BRZ50.OVL to run and it was not found.");

    // The overlay: an old-style header, then code, constants and spec from offset 128.
    RunFileBuilder ovl(Style::Old, 0);
    ovl.command(9, Ops().flag('Z'));
    const auto full = ovl.build();
    const TPci oh = ovl.header();
    // An overlay has no buffer table: its body follows the 128-byte header directly, while a run
    // file's starts at 1728. The body is therefore cut from 1728 and joined to the header.
    std::vector<std::uint8_t> image(full.begin(), full.begin() + 128);
    image.insert(image.end(), full.begin() + 1728, full.begin() + 1728 + oh.CodeSize + oh.ConstSize + oh.SpecSize);
    // Written in lower case although the message spells the name in capitals, so the lookup must
    // accept either.
    dir.write("brz50.ovl", std::string(image.begin(), image.end()));
    TPrgData withOverlay(prog.build(), "P.RUN", false, nullptr);
    ASSERT_TRUE(withOverlay.ProgramFound) << host.boxes.back().text;
    EXPECT_TRUE(withOverlay.Brz51active());
    withOverlay.FPrgPtr = 0;
    withOverlay.GetCmd();
    EXPECT_EQ(+withOverlay.PrgInfo.CmdNum, 9);   // the overlay's code comes first
    setRunTimeDirectory(oldDir);
}

TEST_F(LoaderFixture, ConsecutiveLoadsGetConsecutiveCounters) {
    const auto bytes = RunFileBuilder(Style::Windows).build();
    TPrgData a(bytes, "A.RUN", true, nullptr);
    TPrgData b(bytes, "A.RUN", true, nullptr);
    // The counter rises by one per load, so no other program may be loaded between these two.
    EXPECT_EQ(b.ProgramIDNum(), a.ProgramIDNum() + 1);
    EXPECT_EQ(a.TruePrgData, 19530623);
}

TEST_F(LoaderFixture, LargeFieldStorageGetsExactlyWhatItAsks) {
    RunFileBuilder b(Style::Windows);
    b.field("BIG", 'A', 2000000);
    TPrgData p(b.build(), "BIG.RUN", true, nullptr);
    ASSERT_TRUE(p.ProgramFound);
    // The segment is the 2000000 bytes of the field plus 100 spare.
    EXPECT_EQ(p.FDefSize[0], 2000000 + 100);
    RunFileBuilder s(Style::Windows);
    s.field("SMALL", 'A', 10);
    TPrgData q(s.build(), "S.RUN", true, nullptr);
    // Small programs get a fixed minimum instead: 10 + 100 would be 110, yet the segment is
    // 1572840.
    EXPECT_EQ(q.FDefSize[0], 1572840);
}

TEST_F(LoaderFixture, FileManagerStoreEntries) {
    struct Store : ProgramSeams {
        // Left empty it stands for a name the store does not know, which is the first case below.
        std::optional<StoreEntry> entry;
        std::optional<StoreEntry> storeRunEntry(const std::string&) override { return entry; }
    } store;
    // The loader is given a pointer to a local object, so it has to be taken back before the test
    // returns.
    setProgramSeams(&store);
    FileMgrInUse = true;
    TPrgData none("X", true, nullptr);
    EXPECT_FALSE(none.ProgramFound);
    EXPECT_EQ(host.boxes.back().text, "Run program: X was not found.");
    const auto bytes = RunFileBuilder(Style::Windows).build();
    std::string enc(bytes.begin(), bytes.end());
    ASSERT_TRUE(EncryptStream(enc));
    // The entry's type plays the part of a file extension: RWN means the content is enciphered.
    store.entry = ProgramSeams::StoreEntry{enc, "RWN"};
    TPrgData rwn("X", true, nullptr);
    EXPECT_TRUE(rwn.ProgramFound);
    store.entry = ProgramSeams::StoreEntry{"garbage", "RWN"};
    TPrgData bad("X", true, nullptr);
    EXPECT_FALSE(bad.ProgramFound);
    // Content that cannot be deciphered gives a different message here than the same failure does
    // for a file on disk.
    EXPECT_EQ(host.boxes.back().text, "Out of memory during program load, or unable to load the program: X");
    setProgramSeams(nullptr);
}

}  // namespace
}  // namespace qv::core
