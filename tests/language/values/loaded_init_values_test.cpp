// A loaded program's declared initial values go through the value layer, as the compiler's do.

#include "core/program/operand_services.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::lang {
namespace {

using test::FieldOptions;
using test::RunFileBuilder;
using test::Style;

// The value reader must be installed before a TPrgData is built, because initial values are
// converted while the program loads. It is removed after each test so that none is left set for
// the next.
class LoadedInitTest : public ::testing::Test {
protected:
    void SetUp() override { installValueReader(); }
    void TearDown() override { core::setValueReader(nullptr); }
    TGetFldInfo fld(core::TPrgData& p, std::int32_t loc) {
        TGetFldInfo i;
        p.GetFld('F', loc, i);
        return i;
    }
    // Declared before scoped, so the host outlives the object that has it installed.
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
};

TEST_F(LoadedInitTest, AlphaConstantsAreConvertedIntoNumericFields) {
    RunFileBuilder b(Style::Windows);
    const auto num = b.field("AMOUNT", 'N', 10, FieldOptions().withDec(2).withInit(b.constAlpha("12.5")));
    const auto lng = b.field("COUNT", 'R', 10, FieldOptions().withInit(b.constAlpha("  42")));
    const auto byt = b.field("SMALL", 'B', 3, FieldOptions().withInit(b.constAlpha("7")));
    const auto flag = b.field("FLAG", 'L', 3, FieldOptions().withInit(b.constAlpha("T")));
    // FFFB is the 16-bit pattern of -5. The mode used below is not inside a FOR, so it reads back
    // as 65531.
    const auto shrt = b.field("SHORT", 'I', 5, FieldOptions().withInit(b.constInt(0xFFFB)));
    const auto name = b.field("NAME", 'A', 6, FieldOptions().withInit(b.constAlpha("AB")));
    core::TPrgData p(b.build(), "INIT.RUN", true, nullptr);
    ASSERT_TRUE(p.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
    const ValueMode mode = valueMode(p);
    EXPECT_DOUBLE_EQ(GetNumValue(fld(p, num), mode), 12.5);
    EXPECT_EQ(GetIntValue(fld(p, lng), mode), 42);
    EXPECT_EQ(GetIntValue(fld(p, byt), mode), 7);
    EXPECT_NE(GetBoolValue(fld(p, flag), mode), 0);
    EXPECT_EQ(GetIntValue(fld(p, shrt), mode), 65531);
    const auto n = fld(p, name);
    // Compares the bytes in storage, since a reading as text may trim the trailing blanks, and the
    // padding to six characters is what matters here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(core::addressSpace().at(n.loc)), 6), "AB    ");
}

TEST_F(LoadedInitTest, ConstantOutsideTheBufferIsADamagedFile) {
    RunFileBuilder b(Style::Windows);
    // The initial value is given as a position among the constants. This program has none, so
    // position 1048576 lies far outside, and loading must fail with a message box.
    b.field("AMOUNT", 'N', 10, FieldOptions().withInit(1 << 20));
    core::TPrgData p(b.build(), "BAD.RUN", true, nullptr);
    EXPECT_FALSE(p.ProgramFound);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().text.find("initial value outside the constants"), std::string::npos)
        << host.boxes.back().text;
}

}  // namespace
}  // namespace qv::lang
