/*
 * Damages well-formed run files and checks that loading refuses them with a message instead of a
 * program. Table rows pair a file style with a change to the built bytes; the parameterised test
 * builds the sample program, applies the change and hands the bytes to TPrgData, whose message
 * lands in a recording host. Two further tests cover a wrong tag and files cut short, the latter
 * calling readRunFile directly. The builder's header supplies the section sizes from which rows
 * work out where to cut or overwrite.
 */
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/runfile/run_file_reader.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::core {
namespace {

using test::FieldOptions;
using test::Ops;
using test::RunFileBuilder;
using test::Style;

// A program with something in every section.
RunFileBuilder fullProgram(Style style) {
    RunFileBuilder b(style);
    b.debug({"MAIN.SRC"});
    const auto c = b.constAlpha("INIT");
    b.field("A", 'A', 4, FieldOptions().withInit(c));
    b.field("B", 'N', 10, FieldOptions().withArray(2));
    b.label("L1");
    b.command(10, Ops().ref('C', c).flag('Y'), 1);
    // A field's location is its index times the spec size. Sixty temporaries come first, so A is
    // index 60: location 60 * 77 = 4620 in the Windows style and 60 * 48 = 2880 in the old one.
    b.command(11, Ops().ref('F', 60 * b.fieldSpecSize()), 2);
    b.label("L2");
    return b;
}

struct Case {
    const char* what;
    Style style;
    // Receives the built bytes, to change in place, and the header as it was before the damage, so
    // offsets can be computed from the true sizes.
    std::function<void(std::vector<std::uint8_t>&, const TPci&)> damage;
};

// Overwrites four bytes at a file offset without growing the buffer, so at + 4 must not pass its
// end.
void setI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { storeI32(b.data() + at, v); }

// Adds up the sections that precede the field specs: 1728 bytes of header and buffer table, code,
// constants, spec buffer, labels and program names. Old files keep 18 more bytes per label that
// LabelSize does not count, so two labels move the field specs on by 36.
std::size_t fieldsStart(const TPci& h, Style s) {
    const std::size_t labels = static_cast<std::size_t>(h.LabelSize) + (s == Style::Old ? h.NumLabels * 18u : 0u);
    return 1728 + h.CodeSize + h.ConstSize + h.SpecSize + labels + h.PrgNames;
}

// Offsets below 1728 hit the header and later ones a record. Windows code records are 8 bytes with
// the operand offset at byte 4, old ones 7 bytes with it at byte 3, so 1728 + 7 + 3 is the second
// command of an old file. Each row starts from freshly built bytes, so damage does not add up
// between rows.
const Case cases[] = {
    {"shorter than the header", Style::Windows, [](auto& b, auto&) { b.resize(50); }},
    {"shorter than the buffer table", Style::Windows, [](auto& b, auto&) { b.resize(1000); }},
    {"truncated in the code", Style::Windows, [](auto& b, auto&) { b.resize(1730); }},
    {"truncated in the constants", Style::Windows, [](auto& b, auto& h) { b.resize(1728 + h.CodeSize + 2); }},
    {"truncated in the run file's spec buffer", Style::Old,
     [](auto& b, auto& h) { b.resize(1728 + h.CodeSize + h.ConstSize + 3); }},
    {"truncated in the labels", Style::Windows,
     [](auto& b, auto& h) { b.resize(1728 + h.CodeSize + h.ConstSize + h.SpecSize + 60); }},
    {"truncated in the old label names", Style::Old,
     [](auto& b, auto& h) { b.resize(1728 + h.CodeSize + h.ConstSize + h.SpecSize + h.LabelSize + 10); }},
    {"truncated in the name table", Style::Windows,
     [](auto& b, auto& h) { b.resize(fieldsStart(h, Style::Windows) - 30); }},
    {"truncated in the field specs", Style::Old, [](auto& b, auto& h) { b.resize(fieldsStart(h, Style::Old) + 100); }},
    {"code size not whole records", Style::Windows, [](auto& b, auto& h) { setI32(b, 0, h.CodeSize + 3); }},
    {"negative constant size", Style::Windows, [](auto& b, auto&) { setI32(b, 4, -5); }},
    {"huge spec size", Style::Windows, [](auto& b, auto&) { setI32(b, 8, 0x7fffff00); }},
    {"label size not matching the count", Style::Windows, [](auto& b, auto& h) { setI32(b, 12, h.LabelSize - 1); }},
    {"huge label count", Style::Windows, [](auto& b, auto&) {
         // The count at 58 and the label size at 12 are both raised, so neither keeps its small
         // true value.
         setI32(b, 58, 0x3fffffff);
         setI32(b, 12, 0x3fffffff);
     }},
    {"huge field count", Style::Old, [](auto& b, auto&) { setI32(b, 20, 0x7ffffff0); }},
    {"more temporaries than fields", Style::Windows, [](auto& b, auto& h) { setI32(b, 28, h.NumFlds + 1); }},
    {"huge extra field count", Style::Windows, [](auto& b, auto&) { setI32(b, 44, 0x7fffffff); }},
    {"name table not whole names", Style::Windows, [](auto& b, auto&) { setI32(b, 48, 61); }},
    {"field storage size out of range", Style::Windows, [](auto& b, auto&) { setI32(b, 40, 0x7fffffff); }},
    {"operands past the run file's spec buffer", Style::Windows, [](auto& b, auto& h) { setI32(b, 1728 + 4, h.SpecSize - 2); }},
    {"negative operand offset", Style::Old, [](auto& b, auto&) { setI32(b, 1728 + 7 + 3, -8); }},
    {"label redefinition outside the table", Style::Windows,
     [](auto& b, auto& h) { setI32(b, 1728 + h.CodeSize + h.ConstSize + h.SpecSize + 45, 99); }},
    {"form name past the constants", Style::Windows, [](auto& b, auto& h) { setI32(b, 79, h.ConstSize + 10); }},
    {"initial value past the constants", Style::Windows,
     [](auto& b, auto& h) { setI32(b, fieldsStart(h, Style::Windows) + 60 * 77 + 15, h.ConstSize + 1); }},
    {"field larger than its storage", Style::Windows, [](auto& b, auto& h) {
         // B is field 61, so its spec begins 61 * 77 = 4697 bytes into the field specs, and its
         // size sits 38 bytes further on.
         setI32(b, fieldsStart(h, Style::Windows) + 61 * 77 + 38, 0x7ffffff0);   // B's Isize
     }},
    {"negative display size", Style::Old,
     [](auto& b, auto& h) { setI32(b, fieldsStart(h, Style::Old) + 60 * 48 + 21, -1); }},
};

class MalformedRunFile : public ::testing::TestWithParam<Case> {
protected:
    test::RecordingHost host;
    // Declared after host because it is built from it; members are destroyed in reverse order, so
    // it also goes first.
    platform::ScopedHost scoped{host};
};

TEST_P(MalformedRunFile, GivesAClearErrorNamingTheFile) {
    const Case& c = GetParam();
    AutoAddFlds = 4;
    RunFileBuilder b = fullProgram(c.style);
    auto bytes = b.build();
    // The builder still describes the undamaged file here, which is what the rows' offset sums
    // rely on.
    c.damage(bytes, b.header());
    TPrgData prg(bytes, "BROKEN.RUN", c.style == Style::Windows, nullptr);
    // Put back before the checks, because a failing ASSERT leaves the test at once and the small
    // value would reach later tests.
    AutoAddFlds = 1000;
    EXPECT_FALSE(prg.ProgramFound);
    // One box means the failure is reported once, and it must hold before boxes[0] is read.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("BROKEN.RUN"), std::string::npos) << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("damaged"), std::string::npos) << host.boxes[0].text;
}

// Test names may hold letters, digits and underscores, so "file's spec" becomes "file_s_spec". Two
// rows that differ just in punctuation would end up with the same name, which the framework
// rejects. The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Table, MalformedRunFile, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(MalformedRunFileTag, UnknownTagShowsTheNotAProgramText) {
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    auto bytes = fullProgram(Style::Windows).build();
    bytes[53 + 4] = 'X';   // "QWINX"
    TPrgData prg(bytes, "X.RUN", true, nullptr);
    EXPECT_FALSE(prg.ProgramFound);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "This is not a QEL Vantage 7i program.  \r\n\r\nYou may need to recompile this program.\r\n\r\n"
              "NOTE: A copy of QV7RUNTIME.EXE may remain in memory if this was run from QEL Pro 7");
    // Lower case is not the tag either.
    bytes[53 + 4] = 'b';
    // Goes straight to the reader, so the problem code is compared here and not the message text.
    EXPECT_EQ(readRunFile(bytes).problem, RunFileProblem::NotAProgram);
}

TEST(MalformedRunFileTag, EveryTruncationOfAValidFileIsRejectedCleanly) {
    for (Style s : {Style::Windows, Style::Old}) {
        const auto bytes = fullProgram(s).build();
        // Lengths go up in steps of 7 from the empty file and stop short of the full size; the
        // whole file is checked after the loop and must load.
        for (std::size_t len = 0; len < bytes.size(); len += 7) {
            const auto r = readRunFile(std::span(bytes.data(), len));
            EXPECT_FALSE(r.image) << "length " << len;
        }
        EXPECT_TRUE(readRunFile(bytes).image);
    }
}

}  // namespace
}  // namespace qv::core
