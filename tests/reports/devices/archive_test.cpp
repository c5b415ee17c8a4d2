// Report archives: what is written reads back as the same pages, and a damaged file is
// refused with the reason, never read past its end.

#include "core/runfile/le_codec.h"
#include "reports/devices/archive_format.h"
#include "reports/devices/archive_reader.h"
#include "reports/devices/install_report_devices.h"
#include "reports/devices/qt_text_measure.h"
#include "reports/engine/report_engine.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// Compares whole pages by their encoded form: two pages count as equal when the archive would
// store the same bytes for them.
std::vector<std::uint8_t> bytesOf(const Page& page) { return encodeArchivePage(page); }

// The two helpers run the same report by two routes, one straight into a sink in memory and one
// through the installed archive device, so that the results can be set side by side.
class ReportArchive : public DeviceTest {
protected:
    // The pages as the engine lays them out in the devices' measure.
    static CollectingSink laidOut(const Report& report, Pipeline* rows) {
        CollectingSink sink;
        // A named object, so it lives until the function returns and covers the engine run below.
        // Measured otherwise, texts could break into other lines than in the file.
        ScopedQtMeasure measure;
        EXPECT_TRUE(engineRun(report, rows)(sink).ok());
        return sink;
    }
    std::filesystem::path write(const Report& report, Pipeline* rows, const char* name) {
        auto pages = reportOutput()->output(fileRequest(FileKind::Archive, dir.path() / name), engineRun(report, rows));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a path. The path comes back even when the output failed, and opening it then reports the
        // error.
        EXPECT_TRUE(pages.ok()) << pages.error();
        return dir.path() / name;
    }
};

TEST_F(ReportArchive, RoundTripGivesTheSamePagesAndDocument) {
    for (const char* name : {"order_list.rtm", "shipping_label.rtm"}) {
        auto report = loadDeviceTemplate(name);
        ASSERT_TRUE(report);
        auto rows = orderRows(75);
        const auto file = write(*report, rows.get(), "SAVED.RAF");
        // The same rows object feeds a second run here, so a run has to start at the first row
        // again, or the expected pages would lack the orders.
        const CollectingSink expected = laidOut(*report, rows.get());
        auto reader = ArchiveReader::open(file);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const ArchiveReader& archive = **reader;
        EXPECT_EQ(archive.document().documentName, expected.info.documentName) << name;
        EXPECT_EQ(archive.document().paperWidth, expected.info.paperWidth);
        EXPECT_EQ(archive.document().paperHeight, expected.info.paperHeight);
        // An ASSERT, because the loop counts the archive's pages and uses the same index in the
        // expected ones.
        ASSERT_EQ(archive.pageCount(), static_cast<int>(expected.pages.size())) << name;
        for (int i = 0; i < archive.pageCount(); ++i) {
            auto page = archive.page(i);
            ASSERT_TRUE(page.ok()) << page.error();
            // The bytes cover all that is encoded for a page; the texts compared after them show a
            // difference in words.
            EXPECT_EQ(bytesOf(*page), bytesOf(expected.pages[static_cast<std::size_t>(i)])) << name << " page " << i + 1;
            EXPECT_EQ(pageTexts(*page), pageTexts(expected.pages[static_cast<std::size_t>(i)]));
        }
    }
}

// A small archive of two pages, built as the writer builds one.
std::string twoPageArchive() {
    // These values fix the header's length, and firstPageAt() repeats them: change a name here and
    // it has to change there, or the offsets in the damage test point to the wrong bytes.
    DocumentInfo info{"Doc", "Default", 100000, 50000, Orientation::poLandscape, 1};
    std::string out;
    auto add = [&](const std::vector<std::uint8_t>& b) { out.append(b.begin(), b.end()); };
    add(encodeArchiveHeader(info));
    for (int n = 1; n <= 2; ++n) {
        Page page;
        page.absoluteNumber = page.pageNo = n;
        page.width = 100000;
        page.height = 50000;
        TextCommand t;
        t.box = t.clip = Box{1000, 1000, 50000, 5000};
        t.lines = {"line one", "line two"};
        t.lineHeight = 4000;
        page.commands.push_back(t);
        page.commands.push_back(LineCommand{0, 0, 1000, 1000});
        add(encodeArchivePage(page));
    }
    // The count has to equal the number of pages added above; the reader compares the two.
    add(encodeArchiveEnd(2));
    return out;
}

// Where the first page's record starts, and its length field.
std::size_t firstPageAt() {
    const auto header = encodeArchiveHeader(DocumentInfo{"Doc", "Default", 100000, 50000, Orientation::poLandscape, 1});
    return header.size();
}

// Overwrites four bytes in place, lowest byte first, so the length and all later offsets stay as
// they were. It needs four bytes from that position on; nearer the end the text would grow.
void putU32(std::string& s, std::size_t at, std::uint32_t v) {
    std::uint8_t b[4];
    platform::storeU32(b, v);
    s.replace(at, 4, reinterpret_cast<const char*>(b), 4);
}

TEST(ReportArchiveDamage, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = twoPageArchive();
    // The page's own length field stands here, four bytes long. The command count follows at page1
    // + 4 + 8 + 16 + 1, which is page1 + 29.
    const std::size_t page1 = firstPageAt();
    // Inside a page: absolute, page no (8), width, height (16), orientation (1), count (4).
    const std::size_t count1 = page1 + 4 + 8 + 16 + 1;
    // The kind byte of the first command, the text, at page1 + 33. Its box and clip take 64 bytes,
    // eight values of eight bytes, so the line count is at kind1 + 65 and the first line's length
    // at kind1 + 69. The byte at kind1 + 8 is the highest of the box's first value, so 0x7F there
    // makes that value huge.
    const std::size_t kind1 = count1 + 4;
    // Each case changes its own copy of the good archive, so no damage carries over to the next.
    // The closing record is eight bytes with the count in the last four: cutting eight removes it
    // whole, cutting four the count alone.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "not a report archive"},
        {"another file", "%PDF-1.4 not an archive", "not a report archive"},
        {"later version", [&] { auto s = good; s[5] = 2; return s; }(), "of version 2, which this program cannot read"},
        {"cut in the header", good.substr(0, 12), "damaged report archive: its document part"},
        {"cut inside a page", good.substr(0, page1 + 20), "page 1 runs past the end of the file"},
        {"cut before the end", good.substr(0, good.size() - 8), "ends before its last page"},
        {"no closing count", good.substr(0, good.size() - 4), "its closing page count is missing"},
        {"count does not match", [&] { auto s = good; putU32(s, s.size() - 4, 3); return s; }(),
         "its page count does not match its pages"},
        {"bytes after the end", good + "x", "there are bytes after its end"},
        {"page longer than the file", [&] { auto s = good; putU32(s, page1, 0x7FFFFFFF); return s; }(),
         "page 1 runs past the end of the file"},
        {"huge command count", [&] { auto s = good; putU32(s, count1, 0xFFFFFFFF); return s; }(),
         "a page claims more drawing commands than it holds"},
        {"unknown command", [&] { auto s = good; s[kind1] = 99; return s; }(), "an unknown drawing command 99"},
        {"huge line count", [&] { auto s = good; putU32(s, kind1 + 1 + 64, 0x40000000); return s; }(),
         "a text has more lines than its page holds"},
        {"text past its page", [&] { auto s = good; putU32(s, kind1 + 1 + 64 + 4, 5000); return s; }(),
         "a text runs past the end of its page"},
        {"length out of range", [&] { auto s = good; s[kind1 + 8] = '\x7F'; return s; }(), "a length is out of range"},
    };
    for (const auto& c : cases) {
        auto reader = ArchiveReader::fromBytes(c.bytes);
        // Damage may show on opening or only when a page is read, so the first error from either
        // place is kept. If nothing is refused the text stays empty, no message is found in it and
        // the case fails.
        std::string error = reader ? std::string() : reader.error();
        if (reader)
            for (int i = 0; i < (*reader)->pageCount() && error.empty(); ++i)
                if (auto page = (*reader)->page(i); !page) error = page.error();
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // The unchanged archive has to open, which shows that the refusals above come from the damage
    // and not from the way the archive was built.
    auto reader = ArchiveReader::fromBytes(good);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ((*reader)->pageCount(), 2);
    EXPECT_EQ((*reader)->document().orientation, Orientation::poLandscape);
}

TEST(ReportArchiveDamage, FuzzCorpusSeedReadsWhole) {
    // The seed of the fuzz corpus holds every kind of drawing command.
    auto reader = ArchiveReader::open(std::filesystem::path(QV_SOURCE_DIR) /
                                      "tests/reports/devices/corpus/archive_reader/two_pages.raf");
    ASSERT_TRUE(reader.ok()) << reader.error();
    ASSERT_EQ((*reader)->pageCount(), 2);
    std::vector<std::size_t> kinds;
    for (int i = 0; i < 2; ++i) {
        auto page = (*reader)->page(i);
        ASSERT_TRUE(page.ok()) << page.error();
        // index() is the position of the command's type in its variant, so reordering those types
        // changes the list expected below.
        for (const auto& c : page->commands) kinds.push_back(c.index());
    }
    // Taken over both pages in order, each of the kinds 0 to 5 occurs exactly once.
    EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ReportArchiveDamage, MissingFileOrFolderIsNamed) {
    TempDir dir;
    // One path does not exist, the other exists but is a folder; both have to give the same
    // message, word for word.
    for (const std::filesystem::path& file : {std::filesystem::path("/nonexistent/REPORT.RAF"), dir.path()}) {
        auto reader = ArchiveReader::open(file);
        ASSERT_FALSE(reader.ok()) << file;
        EXPECT_EQ(reader.error(), file.string() + " is not a file that can be read");
    }
}

}  // namespace
}  // namespace qv::test
