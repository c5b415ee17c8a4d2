/*
 * Checks how a stored field is read as an integer, a number, a text, a logical, a date or a time,
 * and how SaveFldValue converts one field into another. Small builders put raw bytes into an
 * address-space block and describe them with a TGetFldInfo, the pair that the readers and the
 * store work on. A ValueMode passed along selects the program style, and several tests read one
 * field under two modes to show the difference. The last tests cover temporary targets, which take
 * their shape from the source, and descriptors that reach outside their storage.
 */
#include "language/values/field_values.h"

#include "core/errors/run_error.h"
#include "core/memory/address_space.h"
#include "core/runfile/le_codec.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv::lang {
namespace {

using core::AddressBlock;

// One field of storage in the address space and its descriptor.
struct Field {
    // A field of size 0 still gets a block of one byte, so that it has an address to describe.
    Field(char typ, std::int32_t dsize, std::int32_t isize, std::uint8_t dec = 0)
        : block(static_cast<std::size_t>(isize > 0 ? isize : 1)), info(fieldInfo(typ, block.addr(), dsize, isize, dec)) {}
    std::uint8_t* data() { return block.data(); }
    // Blanks go in first, so a short text is padded on the right. At most isize bytes are copied,
    // which cuts a longer text instead of writing past the block.
    void setText(std::string_view text) {
        std::memset(data(), ' ', static_cast<std::size_t>(info.isize));
        std::memcpy(data(), text.data(), std::min<std::size_t>(text.size(), info.isize));
    }
    // Reads through the descriptor's address and for the full isize, so trailing blanks are part
    // of the result and a store made through the descriptor is what gets compared.
    std::string text() const { return std::string(reinterpret_cast<const char*>(core::addressSpace().at(info.loc)), info.isize); }
    double number() const { double v; std::memcpy(&v, core::addressSpace().at(info.loc), 8); return v; }
    // Must stay declared before info: members are initialised in declaration order, and info takes
    // its address from this block. Moving a Field carries info.loc over as it is, so the block has
    // to keep its address in a move.
    AddressBlock block;
    TGetFldInfo info;
};

// Without a size the field is exactly as long as the text. An explicit 0 is different from the
// default -1 and gives a field with no characters.
Field alpha(std::string_view text, std::int32_t size = -1) {
    Field f('A', size < 0 ? static_cast<std::int32_t>(text.size()) : size, size < 0 ? static_cast<std::int32_t>(text.size()) : size);
    f.setText(text);
    return f;
}
// The value is laid out as four little-endian bytes and the low ones are kept: one for B and L,
// two for I, four otherwise. integer('I', -1) therefore holds FF FF, and integer('L', 255) holds
// FF.
Field integer(char typ, std::int32_t value) {
    const std::int32_t isize = typ == 'B' || typ == 'L' ? 1 : typ == 'I' ? 2 : 4;
    Field f(typ, typ == 'R' ? 10 : typ == 'I' ? 5 : 3, isize);
    std::uint8_t le[4];
    core::storeI32(le, value);
    std::memcpy(f.data(), le, static_cast<std::size_t>(isize));
    return f;
}
// Copies the double's bytes directly, so the value is not rounded to dsize and dec as a store
// through SaveFldValue would round it. Sources such as 123.456 keep their full precision this way.
Field number(double v, std::int32_t dsize = 15, std::uint8_t dec = 4) {
    Field f('N', dsize, 8, dec);
    std::memcpy(f.data(), &v, 8);
    return f;
}
Field date(TQELDate d, std::int32_t dsize = 8) {
    Field f('D', dsize, 4);
    storeDate(f.data(), d);
    return f;
}
// The display size also decides how the time reads as text, which is why some tests pass 7 in
// place of 8.
Field timeField(TQELTime t, std::int32_t dsize = 8) {
    Field f('T', dsize, 4);
    storeTime(f.data(), t);
    return f;
}

// The flags are given by position and just the fourth of the five is true, so reordering
// ValueMode's members would silently change what this mode means.
const ValueMode kWin{false, false, false, true, false};
const ValueMode kNewStyle{};

TEST(FieldValues, ShortIntegerReadsSignedOnlyInsideFor) {
    Field i('I', 5, 2);
    // The source Field is a temporary that owns its storage. It lives until the end of this
    // statement, which is long enough for the call; keeping its info for later would leave a
    // dangling address.
    SaveFldValue(i.info, 0, integer('R', -1).info, kNewStyle, nullptr);
    EXPECT_EQ(GetIntValue(i.info), 65535);
    ValueMode forCmd;
    forCmd.ForCmd = true;
    EXPECT_EQ(GetIntValue(i.info, forCmd), -1);
    EXPECT_DOUBLE_EQ(GetNumValue(i.info, forCmd), 65535.0);  // only the integer reading is signed
}

TEST(FieldValues, ShortIntegerKeepsSixteenBitsReadUnsignedOutsideFor) {
    // Every value the compiler accepts for an I constant (-32768..32767) is stored in 16
    // bits; only the integer reading inside FOR gives the negative value back.
    struct Case { std::int32_t stored; std::int32_t unsignedValue; std::int32_t forValue; const char* text; };
    // -5 is kept as FFFB, which reads as 65536 - 5 = 65531 unsigned and as -5 when signed. 65536 +
    // 7 is 10007 in hexadecimal, so its low half is 7. The texts are right-justified in the
    // display size of 5 and show the unsigned value.
    const Case cases[] = {
        {-5, 65531, -5, "65531"},
        {-32768, 32768, -32768, "32768"},
        {32767, 32767, 32767, "32767"},
        {0, 0, 0, "    0"},
        {65536 + 7, 7, 7, "    7"},  // a long value is cut to its low 16 bits
    };
    ValueMode forCmd;
    forCmd.ForCmd = true;
    for (const auto& c : cases) {
        Field i('I', 5, 2);
        SaveFldValue(i.info, 0, integer('R', c.stored).info, kNewStyle, nullptr);
        EXPECT_EQ(GetIntValue(i.info), c.unsignedValue) << c.stored;
        EXPECT_EQ(GetIntValue(i.info, forCmd), c.forValue) << c.stored;
        EXPECT_DOUBLE_EQ(GetNumValue(i.info), c.unsignedValue) << c.stored;
        EXPECT_EQ(GetStrValue(i.info), c.text) << c.stored;
        Field r('R', 10, 4);
        // Here the mode applies to reading the source: with ForCmd set, the two bytes are widened
        // with their sign, and the long receives -5 and not 65531.
        SaveFldValue(r.info, 0, i.info, forCmd, nullptr);
        EXPECT_EQ(GetIntValue(r.info), c.forValue) << "into R inside FOR " << c.stored;
    }
}

TEST(FieldValues, IntegerReadingByType) {
    struct Case { const char* what; Field field; std::int32_t value; };
    // An alpha has to be a number as a whole, so "4x" gives 0 and not 4. Halves go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. Dates read as day numbers in which 1 January 1900 is
    // 2, and times as whole seconds: 1:00:01.99 is 3600 + 1, with the hundredths dropped.
    Case cases[] = {
        {"alpha", alpha("  42 "), 42},
        {"alpha sign", alpha("-17"), -17},
        {"alpha junk", alpha("4x"), 0},
        {"alpha empty", alpha("   "), 0},
        {"byte", integer('B', 200), 200},
        {"long", integer('R', -5), -5},
        {"logical", integer('L', 255), 1},
        {"number half to even", number(2.5), 2},
        {"number half to even up", number(3.5), 4},
        {"number negative", number(-2.6), -3},
        {"date", date({1, 1, 1900}), 2},
        {"time without hundredths", timeField(packTime(1, 0, 1, 99)), 3601},
    };
    for (auto& c : cases) EXPECT_EQ(GetIntValue(c.field.info), c.value) << c.what;
}

TEST(FieldValues, NumberReadingByType) {
    EXPECT_DOUBLE_EQ(GetNumValue(alpha("$1,234.50").info), 1234.5);
    EXPECT_DOUBLE_EQ(GetNumValue(integer('R', -9).info), -9.0);
    EXPECT_DOUBLE_EQ(GetNumValue(integer('I', -1).info), 65535.0);
    EXPECT_DOUBLE_EQ(GetNumValue(integer('L', 1).info), 0.0);  // logicals have no number
    EXPECT_DOUBLE_EQ(GetNumValue(timeField(packTime(0, 0, 2, 50)).info), 2.5);
    // Three packed bytes hold the six digits 123456. The number reading applies the two decimals
    // and gives 1234.56, while the integer reading leaves the decimal point out.
    Field packed('O', 6, 3, 2);
    const std::uint8_t digits[] = {0x12, 0x34, 0x56};
    std::memcpy(packed.data(), digits, 3);
    EXPECT_DOUBLE_EQ(GetNumValue(packed.info), 1234.56);
    EXPECT_EQ(GetIntValue(packed.info), 123456);
}

TEST(FieldValues, NumberStoresRoundToTheDisplaySize) {
    struct Case { std::int32_t dsize; std::uint8_t dec; double value; double stored; };
    // The display size counts the sign and the decimal point. 123.46 needs six places, so it fits
    // a size of 6 but becomes 0 in a size of 5; -12.30 needs six as well. A value that does not
    // fit is stored as 0, not cut.
    const Case cases[] = {{6, 2, 123.456, 123.46}, {5, 2, 123.456, 0.0}, {5, 2, -12.3, 0.0}, {10, 0, 7.5, 8.0}};
    for (const auto& c : cases) {
        Field n('N', c.dsize, 8, c.dec);
        SaveFldValue(n.info, 0, number(c.value).info, kNewStyle, nullptr);
        EXPECT_DOUBLE_EQ(n.number(), c.stored) << c.value << " into " << c.dsize;
    }
}

TEST(FieldValues, TextsOfEachType) {
    // Date and time texts follow settings shared by the whole process, so the defaults are put
    // back before any text is compared.
    dateTimeSettings() = DateTimeSettings{};
    struct Case { const char* what; Field field; const char* text; };
    Field fptr('F', 10, 5);
    // A field pointer is a type letter in the first byte and a little-endian long in the next
    // four. Its text is the letter followed by the number, right-justified.
    fptr.data()[0] = 'F';
    core::storeI32(fptr.data() + 1, 154);
    Case cases[] = {
        {"byte", integer('B', 7), "  7"},
        {"short unsigned", integer('I', -1), "65535"},
        {"long", integer('R', -42), "       -42"},
        {"number", number(3.14159, 10, 2), "      3.14"},
        {"date", date({24, 3, 2024}), "03/24/24"},
        {"no date", date({}), "00/00/00"},
        {"time", timeField(packTime(13, 5, 0, 0), 7), "01:05 PM"},
        {"logical", integer('L', 255), ".T."},
        {"field pointer", std::move(fptr), "F       154"},
    };
    for (auto& c : cases) EXPECT_EQ(GetStrValue(c.field.info), c.text) << c.what;
    Field wide = integer('R', 1234567);
    wide.info.dsize = 3;
    EXPECT_EQ(GetStrValue(wide.info), "1234567");  // longer values are not cut
}

TEST(FieldValues, TextTrimmingByProgramStyle) {
    Field a = alpha("AB  ");
    EXPECT_EQ(GetStrValue(a.info), "AB  ");
    EXPECT_EQ(GetStrValue(a.info, kWin), "AB");
    EXPECT_EQ(GetStrValueNoTrim(a.info, kWin), "AB  ");
    Field ctl = alpha("AB\r\n");
    ValueMode old;
    old.OldStyle = true;
    EXPECT_EQ(GetStrValue(ctl.info, old), "AB");
    // The same mode object is used on with one more flag, so the checks below see old style and
    // screen together. The number 5 has a display size of 6 and no decimals, hence five blanks
    // before the digit.
    old.ScrnFlg = true;
    Field n = number(5, 6, 0);
    EXPECT_EQ(GetStrValue(a.info, old), "AB  ");   // padded back to its size
    EXPECT_EQ(GetStrValue(n.info, old), "     5");
}

// A view of an alpha operand's storage reads as the text GetStrValue builds, in every mode;
// where the text is not a part of the storage there is no view.
TEST(FieldValues, TextViewsReadAsTheTexts) {
    ValueMode old;
    old.OldStyle = true;
    ValueMode oldWin = old;
    oldWin.WinPrg = true;
    ValueMode winNoTrim = kWin;
    winNoTrim.StrNoTrim = true;
    const ValueMode modes[] = {kNewStyle, kWin, winNoTrim, old, oldWin};
    // Covers trailing blanks, control characters at the end and in the middle, a text that fills
    // its field, one of blanks alone, and a field of size 0.
    Field fields[] = {alpha("AB  "), alpha("AB\r\n"), alpha(" A\tB \0"), alpha("ABC"), alpha("   "), alpha("", 0)};
    Field v('V', 4, 4);
    v.setText("V1\x01 ");
    for (Field* f : {&fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &v}) {
        for (const ValueMode& m : modes) {
            const auto view = GetStrView(f->info, m);
            ASSERT_TRUE(view) << f->text();
            EXPECT_EQ(std::string(*view), GetStrValue(f->info, m)) << f->text() << m.OldStyle << m.WinPrg << m.StrNoTrim;
            // A view that holds text must begin at the field's first byte, since trimming takes
            // characters from the end and leaves leading blanks in place. An empty view is not
            // held to any address.
            if (!view->empty()) {
                EXPECT_EQ(static_cast<const void*>(view->data()), f->data()) << f->text();
            }
        }
    }
    // For "AB\r\n" this mode's text is "AB" padded to four characters, and those two blanks are
    // not in the storage, so there is nothing to point at. Longs and numbers have no text until
    // one is built.
    ValueMode oldScreen = old;
    oldScreen.ScrnFlg = true;
    EXPECT_FALSE(GetStrView(fields[1].info, oldScreen));   // padded back to its size
    EXPECT_FALSE(GetStrView(integer('R', 5).info));
    EXPECT_FALSE(GetStrView(number(1.5).info));
}

TEST(FieldValues, LogicalReadingAndStoring) {
    Field l('L', 3, 1);
    SaveFldValue(l.info, 0, alpha("Y").info, kWin, nullptr);
    // True is stored as 255, not as 1, so code that looks at the raw byte must test for non-zero.
    EXPECT_EQ(l.data()[0], 255);
    EXPECT_EQ(GetBoolValue(alpha(".T.").info, kWin), 1);
    EXPECT_EQ(GetBoolValue(alpha("t").info, kWin), 1);
    EXPECT_EQ(GetBoolValue(alpha("N").info, kWin), 0);
    // 256 is 100 in hexadecimal, so its lowest byte is 0 and the long reads as false although it
    // is not zero.
    EXPECT_EQ(GetBoolValue(integer('R', 256).info), 0);  // only the lowest byte counts
    ValueMode old;
    old.OldStyle = true;
    EXPECT_EQ(GetBoolValue(alpha("N").info, old), 1);    // old style: any non-zero byte
}

TEST(FieldValues, DatesAndTimesFromOtherTypes) {
    EXPECT_TRUE(GetDateValue(integer('B', 5).info).empty());
    EXPECT_TRUE(GetDateValue(integer('L', 1).info).empty());
    EXPECT_EQ(GetDateValue(integer('R', 2).info), (TQELDate{1, 1, 1900}));
    // The fraction is cut here, so 2.9 is day 2, whereas GetIntValue rounds a number to the
    // nearest integer.
    EXPECT_EQ(GetDateValue(number(2.9).info), (TQELDate{1, 1, 1900}));
    EXPECT_EQ(GetDateValue(alpha("03/24/24").info), (TQELDate{24, 3, 2024}));
    // A long is taken as seconds since midnight: 3661 = 3600 + 60 + 1, which is 1:01:01. In the
    // text below, 12:30 P stays at hour 12, with no twelve hours added.
    EXPECT_EQ(GetTimeValue(integer('R', 3661).info), packTime(1, 1, 1, 0));
    EXPECT_EQ(GetTimeValue(alpha("12:30 P").info), packTime(12, 30, 0, 0));
    EXPECT_EQ(GetTimeValue(integer('L', 1).info), 0u);
}

TEST(FieldValues, DatePlusDaysStoredIntoADateField) {
    Field d = date({24, 3, 2024});
    Field sum('R', 10, 4);
    // Date arithmetic goes through the day number: the date is read as an integer, 30 is added,
    // and the store into a D field turns the long back into a date. Seven days remain in March
    // after the 24th, and the other 23 fall in April.
    core::storeI32(sum.data(), GetIntValue(d.info) + 30);
    Field target('D', 8, 4);
    SaveFldValue(target.info, 0, sum.info, kNewStyle, nullptr);
    EXPECT_EQ(loadDate(target.data()), (TQELDate{23, 4, 2024}));
}

TEST(FieldValues, AlphaStoresPadAndCut) {
    Field target('A', 5, 5);
    SaveFldValue(target.info, 0, alpha("ABCDEFG").info, kNewStyle, nullptr);
    EXPECT_EQ(target.text(), "ABCDE");
    // The target still holds ABCDE from the store before, so this also shows that the rest of the
    // field is blanked and no old characters stay behind.
    SaveFldValue(target.info, 0, alpha("XY").info, kNewStyle, nullptr);
    EXPECT_EQ(target.text(), "XY   ");
    SaveFldValue(target.info, 0, integer('R', 12).info, kNewStyle, nullptr);
    EXPECT_EQ(target.text(), "   12");  // a long's text is 10 wide, right-justified: its blanks go first
    // The time's text is "01:05 PM", eight characters, so a field of seven loses the final M.
    Field t7('A', 7, 7);
    SaveFldValue(t7.info, 0, timeField(packTime(13, 5, 0, 0), 7).info, kNewStyle, nullptr);
    EXPECT_EQ(t7.text(), "01:05 P");
}

TEST(FieldValues, ArrayElements) {
    Field arr('R', 10, 4);
    // The block has room for one element, which is enough because the elements' locations are
    // compared and their contents are not read.
    arr.info.arrayNum = 3;
    auto e1 = GetArrayLoc2(1, arr.info), e0 = GetArrayLoc2(0, arr.info), e3 = GetArrayLoc2(3, arr.info);
    ASSERT_TRUE(e1 && e0 && e3);
    EXPECT_EQ(e0->loc, e1->loc);
    // Elements count from 1 and lie isize bytes apart, so element 3 is at (3 - 1) * 4 = 8. Index 0
    // gives the first element, and an index above arrayNum gives no descriptor.
    EXPECT_EQ(e3->loc, arr.info.loc + 8);
    EXPECT_FALSE(GetArrayLoc2(4, arr.info));
}

// A temporary area over a block, recording each re-declaration.
class FakeTemp final : public TempArea {
public:
    explicit FakeTemp(std::int32_t size) : block(static_cast<std::size_t>(size)), size_(size) {}
    // Room left and current address both derive from used, so they move together whenever
    // advanceTempDataUsed is called. A refused store must leave used alone, or later temporaries
    // would lose that space.
    std::int32_t GetTempRemain() override { return size_ - used; }
    core::Addr GetCurTempDataPtr() override { return block.addr() + static_cast<core::Addr>(used); }
    void advanceTempDataUsed(std::int32_t bytes) override { used += bytes; }
    void ChgFld(std::int32_t fldLoc, char typ, std::uint8_t dec, std::int32_t isize, std::int32_t dsize,
                core::Addr pos) override {
        // fieldInfo takes the display size before the storage size, while ChgFld receives them the
        // other way round. The descriptor is kept so that a test can read the temporary back
        // through it.
        last = fieldInfo(typ, pos, dsize, isize, dec);
        lastLoc = fldLoc;
    }
    AddressBlock block;
    std::int32_t size_;
    std::int32_t used = 0;
    TGetFldInfo last;
    std::int32_t lastLoc = 0;
};

TEST(FieldValues, TemporariesTakeTheSourceShape) {
    FakeTemp temp(64);
    TGetFldInfo tempField;
    // A file handle of -1 marks the target as a temporary. Its type and sizes are then taken from
    // the source, and the second argument of SaveFldValue is the field location handed on to
    // ChgFld.
    tempField.fileHndl = -1;
    SaveFldValue(tempField, 77, alpha("HELLO").info, kNewStyle, &temp);
    EXPECT_EQ(temp.lastLoc, 77);
    EXPECT_EQ(temp.last.typ, 'A');
    EXPECT_EQ(temp.last.dsize, 5);
    EXPECT_EQ(GetStrValue(temp.last), "HELLO");
    SaveFldValue(tempField, 154, number(2.5, 15, 4).info, kNewStyle, &temp);
    // Temporaries are placed one after the other with no padding: 5 bytes of HELLO and 8 of the
    // number make 13.
    EXPECT_EQ(temp.used, 13);
    EXPECT_EQ(temp.last.typ, 'N');
    EXPECT_DOUBLE_EQ(GetNumValue(temp.last), 2.5);
}

TEST(FieldValues, TemporaryWithoutRoomShowsTheBoxAndStoresNothing) {
    test::RecordingHost host;
    platform::ScopedHost scoped(host);
    // Four bytes are one too few for HELLO. The zeros checked at the end show that no space was
    // used up and that the field was not declared anew.
    FakeTemp temp(4);
    TGetFldInfo tempField;
    tempField.fileHndl = -1;
    SaveFldValue(tempField, 77, alpha("HELLO").info, kNewStyle, &temp);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "No temp memory remaining");
    EXPECT_EQ(temp.used, 0);
    EXPECT_EQ(temp.lastLoc, 0);
}

TEST(FieldValues, BadAddressIsAFatalErrorNotACrash) {
    // No block covers this address. Readers have to resolve each address together with its length,
    // so that a bad descriptor ends in a RunError the caller can handle.
    TGetFldInfo wild = fieldInfo('R', 0x7000'0000u, 10, 4);
    EXPECT_THROW(GetIntValue(wild), core::RunError);
    Field small('A', 2, 2);
    small.info.dsize = small.info.isize = 4096;  // a descriptor larger than its storage
    EXPECT_THROW(GetStrValue(small.info), core::RunError);
}

}  // namespace
}  // namespace qv::lang
