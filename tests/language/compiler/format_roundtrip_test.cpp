// Embedded formats compiled and read back the way MOUNT reads them. There is no MOUNT
// reader yet, so the reading side here is a small decoder of its own, written from the
// reader's rules (where MOUNT finds the format, the size word of new-style screens, the tag
// sections, the report line chain and its field section); it checks every read against the
// format's bounds.
#include <gmock/gmock.h>

#include "compile_fixture.h"
#include "core/runfile/le_codec.h"
#include "language/compiler/format_limits.h"

namespace qv::test {
namespace {

// Columns and rows are held as the format stores them, counted from 0, while the source lines
// count from 1.
struct ReadField {
    char typ;
    std::int32_t loc;
    int col, row;
    bool operator==(const ReadField&) const = default;
};

struct ReadFormat {
    std::vector<std::string> lines;
    std::vector<ReadField> fields;
    bool ended = false;   // reached the end tag inside the format
};

// Walks one format with a cursor over the whole constant space. end_ bounds every read, and
// failed_, once set, stays set and stops the loops. The cursor only moves on, so each format needs
// a reader of its own.
class FormatReader {
public:
    FormatReader(std::span<const std::uint8_t> consts, std::int32_t at) : c_(consts), p_(at) {}

    ReadFormat screen(bool sizeWord) {
        ReadFormat f;
        std::size_t end = c_.size();
        end_ = end;
        if (sizeWord) {
            const std::size_t size = u16();
            EXPECT_GE(size, 4u);
            // The size counts from its own first byte, so 4 is the least: the size word and the
            // field count. The end is cut to the constants before the check, so a wrong size fails
            // the test without reading outside them.
            end = std::min(end, p_ - 2 + size);
            EXPECT_EQ(end, p_ - 2 + size) << "the size word claims more than the constants hold";
        }
        end_ = end;
        // The count is skipped because the field records are ended by a zero byte.
        u16();   // field count
        while (ok()) {
            const std::uint8_t tag = byte();
            // C2 opens the text, whose lines each end in 13 and which a zero byte closes. C6 opens
            // the field records. Any other tag ends the walk, and only 0 counts as a proper end.
            if (tag == 0xC2) {
                std::string line;
                for (std::uint8_t b; ok() && (b = byte()) != 0;) {
                    if (b == 13) f.lines.push_back(std::exchange(line, {}));
                    else line.push_back(static_cast<char>(b));
                }
            } else if (tag == 0xC6) {
                readFields(f);
            } else {
                // byte() also gives 0 when it runs out of data, so failed_ has to be checked to
                // tell a real end tag from that.
                f.ended = tag == 0 && !failed_;
                break;
            }
        }
        return f;
    }

    // A report has neither size word nor field count, so its only bound is the end of the
    // constants.
    ReadFormat report() {
        ReadFormat f;
        end_ = c_.size();
        while (ok()) {
            const std::uint8_t tag = byte();
            if (tag == 0xC2) {
                // Links count from here, starting at 1, and lead to the next record. For "ONE" a
                // record has a 4-byte link, 3 characters and an end byte, 8 in all, so its link is
                // 9 and next is chain + 8.
                const std::size_t chain = p_;
                for (int guard = 0; ok() && guard < 1000; ++guard) {
                    const std::size_t rec = p_;
                    const std::int32_t link = i32();
                    if (link == 0) {
                        // The last link is 0 and is followed by one more byte, which is skipped
                        // along with it.
                        p_ = rec + 5;
                        break;
                    }
                    const std::size_t next = chain + static_cast<std::size_t>(link) - 1;
                    // A record has at least its link and end byte. A link to anywhere nearer would
                    // make the text length below wrap around, and one pointing backwards could
                    // loop.
                    if (next < rec + 5 || next > end_) return fail(f);
                    f.lines.emplace_back(reinterpret_cast<const char*>(c_.data() + rec + 4), next - rec - 5);
                    EXPECT_EQ(c_[next - 1], 13) << "end byte after a line";
                    p_ = next;
                }
            } else if (tag == 0xC6) {
                readFields(f);
                // The byte that ended the records is read as the end tag.
                f.ended = !failed_;
                break;
            } else {
                f.ended = tag == 0 && !failed_;
                break;
            }
        }
        return f;
    }

private:
    void readFields(ReadFormat& f) {
        while (ok()) {
            // Only a look at the type byte: 0 ends the records, anything else is the first of the
            // 16 bytes taken below.
            if (c_[p_] == 0) {
                ++p_;
                return;
            }
            if (p_ + 16 > end_) return void(failed_ = true);
            const std::uint8_t* r = c_.data() + p_;
            // Type at byte 0, location at 1 to 4, column at 5 and row at 6. The other bytes of the
            // record are not checked.
            f.fields.push_back({static_cast<char>(r[0]), core::loadI32(r + 1), r[5], r[6]});
            p_ += 16;
        }
    }
    ReadFormat fail(ReadFormat& f) {
        failed_ = true;
        return f;
    }
    // Asking at the end of the data counts as a failure in itself, so a loop that stops for want
    // of bytes leaves failed_ set, and ended can't become true.
    bool ok() {
        if (p_ >= end_) failed_ = true;
        return !failed_;
    }
    std::uint8_t byte() { return ok() ? c_[p_++] : 0; }
    std::uint16_t u16() {
        if (p_ + 2 > end_) return failed_ = true, 0;
        const auto v = core::loadU16(c_.data() + p_);
        p_ += 2;
        return v;
    }
    std::int32_t i32() {
        if (p_ + 4 > end_) return failed_ = true, 0;
        const auto v = core::loadI32(c_.data() + p_);
        p_ += 4;
        return v;
    }
    std::span<const std::uint8_t> c_;
    std::size_t p_;
    std::size_t end_ = 0;
    bool failed_ = false;
};

std::string pad(std::string s, std::size_t n) {
    // Also cuts a longer text to n, which keeps the columns after it in place.
    s.resize(n, ' ');
    return s;
}
// Screen field line: name 1-15, column 19-21, row 22-24, colour 25-27, element 38-42.
std::string screenField(const std::string& name, int col, int row, int color) {
    char nums[16];
    std::snprintf(nums, sizeof nums, "%3d%3d%3d", col, row, color);
    // The name fills 18 columns, the numbers 19 to 27, and padding to 37 puts the element's last
    // digit in column 42. Three-digit numbers still fit their columns.
    return pad(pad(name, 18) + nums, 37) + "    0";
}
// Report field line: name 1-15, column 19-21, line 22-24, element 37-41.
std::string reportField(const std::string& name, int col, int line) {
    char nums[16];
    std::snprintf(nums, sizeof nums, "%3d%3d", col, line);
    // One number fewer than a screen line and padding to 36, so the element ends one column
    // earlier, at 41.
    return pad(pad(name, 18) + nums, 36) + "    0";
}

class FormatRoundTrip : public CompiledProgram, public ::testing::WithParamInterface<Style> {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        load(GetParam());
    }
    // Where the MOUNT record at `index` finds its format.
    std::int32_t formatLocation(std::int32_t index) const {
        EXPECT_EQ(specByte(index, 0), 'C');
        const std::int32_t loc = specI32(index, 1);
        // Windows programs point straight at the format. Old ones point at a 4-byte value in the
        // constants, which holds the format's location.
        if (prg_->WinComp) return loc;
        EXPECT_LE(loc + 4, prg_->ConstSize());
        return core::loadI32(prg_->constBytes().data() + loc);
    }
    std::span<const std::uint8_t> consts() const {
        return std::span<const std::uint8_t>(prg_->constBytes().data(), static_cast<std::size_t>(prg_->ConstSize()));
    }
};

TEST_P(FormatRoundTrip, ScreenFormatReadsBackItsTextAndFields) {
    // Taken before compiling, so it is the index of the first record the source adds. The DEFINEs
    // add none, which makes that record the MOUNT.
    const std::int32_t first = prg_->RunCodeSize();
    ASSERT_TRUE(compile({"DEFINE NAME TYPE A SIZE 10", "DEFINE QTY TYPE R", "MOUNT MAIN TYPE S", "\\S MAIN",
                         "passed over", "HELLO", "  WORLD", "\\FIELDS", screenField("NAME", 2, 3, 7),
                         screenField("QTY", 10, 4, 1), "\\\\", "QUIT"}))
        << ::testing::PrintToString(messages());
    ASSERT_EQ(record(first).cmd, 28);
    FormatReader reader(consts(), formatLocation(first));
    const ReadFormat f = reader.screen(GetParam() == Style::Windows);
    EXPECT_TRUE(f.ended);
    EXPECT_THAT(f.lines, ::testing::ElementsAre("HELLO", "  WORLD"));
    // Column 2, row 3 in the source come back as 1 and 2. The location in a field record is the
    // field's index, not a byte offset as in expression code.
    EXPECT_THAT(f.fields, ::testing::ElementsAre(ReadField{'F', prg_->FindFldByName("NAME"), 1, 2},
                                                 ReadField{'F', prg_->FindFldByName("QTY"), 9, 3}));
}

TEST_P(FormatRoundTrip, ScreenWithTextOnlyEndsInsideTheFormat) {
    const std::int32_t first = prg_->RunCodeSize();
    ASSERT_TRUE(compile({"MOUNT PLAIN TYPE S", "\\S PLAIN", "-", "ONLY TEXT", "\\\\", "QUIT"}));
    FormatReader reader(consts(), formatLocation(first));
    const ReadFormat f = reader.screen(GetParam() == Style::Windows);
    EXPECT_TRUE(f.ended);
    EXPECT_THAT(f.lines, ::testing::ElementsAre("ONLY TEXT"));
    EXPECT_TRUE(f.fields.empty());
}

TEST_P(FormatRoundTrip, ReportFormatReadsBackItsLinesAndEveryField) {
    // Two \FIELDS sections are used on purpose: the fields of both have to end up in the one list
    // that is read back.
    const std::int32_t first = prg_->RunCodeSize();
    ASSERT_TRUE(compile({"DEFINE NAME TYPE A SIZE 10", "DEFINE QTY TYPE R", "MOUNT RPT TYPE R", "\\R RPT", "-",
                         "TITLE", "NAME:      QTY:", "\\FIELDS", reportField("NAME", 7, 2), "\\FIELDS",
                         reportField("QTY", 17, 2), "\\\\", "QUIT"}))
        << ::testing::PrintToString(messages());
    FormatReader reader(consts(), formatLocation(first));
    const ReadFormat f = reader.report();
    EXPECT_TRUE(f.ended);
    EXPECT_THAT(f.lines, ::testing::ElementsAre("TITLE", "NAME:      QTY:"));
    // Row + 1 is the report line, column + 1 the character position.
    EXPECT_THAT(f.fields, ::testing::ElementsAre(ReadField{'F', prg_->FindFldByName("NAME"), 6, 1},
                                                 ReadField{'F', prg_->FindFldByName("QTY"), 16, 1}));
}

TEST_P(FormatRoundTrip, ReportWithoutFieldsEndsAfterItsLines) {
    const std::int32_t first = prg_->RunCodeSize();
    ASSERT_TRUE(compile({"MOUNT RPT TYPE R", "\\R RPT", "-", "ONE", "TWO", "\\\\", "QUIT"}));
    FormatReader reader(consts(), formatLocation(first));
    const ReadFormat f = reader.report();
    EXPECT_TRUE(f.ended);
    EXPECT_THAT(f.lines, ::testing::ElementsAre("ONE", "TWO"));
    EXPECT_TRUE(f.fields.empty());
}

TEST_P(FormatRoundTrip, MountWithoutItsFormatIsReported) {
    EXPECT_FALSE(compile({"MOUNT NONE TYPE S", "QUIT"}));
    EXPECT_THAT(messages(), ::testing::ElementsAre("You have a MOUNT command without a corresponding format: NONE"));
}

TEST_P(FormatRoundTrip, FormatAndMountCapacitiesAreCompileErrors) {
    // Each line of 90 characters takes 91 bytes once compiled, with its end byte.
    auto format = [](const std::string& name, std::size_t lines) {
        std::vector<std::string> src{"\\S " + name, "-"};
        for (std::size_t i = 0; i < lines; ++i) src.push_back(std::string(90, 'X'));
        src.push_back("\\\\");
        return src;
    };
    struct Case {
        const char* name;
        std::vector<std::string> source;
        std::string message;
    };
    std::vector<Case> cases;
    {
        std::vector<std::string> src;
        // The <= makes one more than allowed: F0 to F20 are 21 formats, and the message names the
        // one that went over.
        for (std::size_t i = 0; i <= lang::MaxFormatsPerProgram; ++i) {
            auto f = format("F" + std::to_string(i), 1);
            src.insert(src.end(), f.begin(), f.end());
        }
        cases.push_back({"21 formats", src, "A program may hold at most 20 formats: F20"});
    }
    {
        std::vector<std::string> src = format("ONE", 1);
        // Again one too many, 41 MOUNTs of a single format, so the format limit stays out of play.
        for (std::size_t i = 0; i <= lang::MaxMountsPerProgram; ++i) src.push_back("MOUNT ONE TYPE S");
        cases.push_back({"41 MOUNTs", src, "You have included too many MOUNT or REMOUNT commands in this program."});
    }
    {
        std::vector<std::string> src{"MOUNT BIG TYPE S"};
        // With 20000 bytes, 20000 / 91 + 1 is 220 lines, and their 20020 bytes of text alone pass
        // the limit.
        const auto f = format("BIG", lang::MaxCompiledFormatSize / 91 + 1);
        src.insert(src.end(), f.begin(), f.end());
        cases.push_back({"format over the MOUNT buffer", src, "A compiled format may hold at most 20000 bytes: BIG"});
    }
    for (auto& c : cases) {
        c.source.push_back("QUIT");
        EXPECT_FALSE(compile(c.source)) << c.name;
        // The expected message may come with others, so it is looked for anywhere in the list and
        // by its beginning.
        EXPECT_THAT(messages(), ::testing::Contains(::testing::StartsWith(c.message))) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, FormatRoundTrip, ::testing::Values(Style::Windows, Style::Old),
                         [](const auto& info) { return info.param == Style::Old ? "Old" : "Windows"; });

}  // namespace
}  // namespace qv::test
