/*
 * Tests workbook reading, grid export and first-sheet conversion without the form. The readers are
 * given the same cells from several writers and checked by expectKinds, then fed damaged input
 * that must yield a reason. Exports and conversions are written to a temporary folder and read
 * back, by the project's own reader, by openpyxl or as raw bytes.
 */
#include "gridtools/workbook/conversion.h"
#include "gridtools/workbook/grid_export.h"
#include "gridtools/workbook/workbook.h"
#include "tests/gridtools/workbook/workbook_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::grid;

// The marker keeps a cell that is absent apart from one whose text is empty.
std::string textAt(const Sheet& s, std::uint32_t row, std::uint32_t col) {
    const Cell* c = s.at(row, col);
    return c ? c->text : "<none>";
}

// Here an absent cell counts as Empty, so use at() directly where the difference matters.
CellKind kindAt(const Sheet& s, std::uint32_t row, std::uint32_t col) {
    const Cell* c = s.at(row, col);
    return c ? c->kind : CellKind::Empty;
}

// Every fixture maker gives the same cells; only .xls Booleans differ (FreeXL reads them as
// the integers 0 and 1).
void expectKinds(const WorkbookRead& read, bool xls) {
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.book.sheets.size(), 2u);
    const Sheet& s = read.book.sheets[0];
    EXPECT_EQ(s.name, "Kinds");
    EXPECT_EQ(s.rows, 3u);
    EXPECT_EQ(s.cols, 28u);
    EXPECT_EQ(textAt(s, 0, 0), "Text");
    EXPECT_EQ(kindAt(s, 0, 0), CellKind::Text);
    EXPECT_EQ(textAt(s, 0, 1), "3.5");
    EXPECT_EQ(kindAt(s, 0, 1), CellKind::Number);
    EXPECT_EQ(textAt(s, 0, 2), "42");
    // For .xls only the text is compared: a Boolean arrives as the number 1, so there is no
    // Boolean kind to expect.
    if (xls) {
        EXPECT_EQ(textAt(s, 0, 3), "1");
    } else {
        EXPECT_EQ(textAt(s, 0, 3), "True");
        EXPECT_EQ(kindAt(s, 0, 3), CellKind::Boolean);
    }
    EXPECT_EQ(textAt(s, 0, 4), "2024-03-15");
    EXPECT_EQ(kindAt(s, 0, 4), CellKind::Date);
    // A null pointer is required, not a stored cell of kind Empty.
    EXPECT_EQ(s.at(0, 5), nullptr);   // empty cell
    EXPECT_EQ(textAt(s, 0, 6), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(s.at(1, 0), nullptr);   // empty row
    EXPECT_EQ(textAt(s, 2, 0), "row3");
    EXPECT_EQ(textAt(s, 2, 27), "wide");
    EXPECT_EQ(read.book.sheets[1].name, "Second");
    EXPECT_EQ(textAt(read.book.sheets[1], 0, 0), "other");
}

// The same text reaches the reader in different ways: through the shared string table in the first
// file and inside the cells in the second. The third comes from an independent writer.
TEST(XlsxReader, ReadsEveryCellKindFromEachWriter) {
    TempDir dir;
    writeKindsXlsx(dir.path() / "shared.xlsx", false);
    expectKinds(readXlsx(dir.path() / "shared.xlsx"), false);
    writeKindsXlsx(dir.path() / "inline.xlsx", true);
    expectKinds(readXlsx(dir.path() / "inline.xlsx"), false);
    ASSERT_TRUE(writeKindsWithOpenpyxl(dir.path() / "openpyxl.xlsx"));
    expectKinds(readXlsx(dir.path() / "openpyxl.xlsx"), false);
}

TEST(XlsReader, ReadsTheSameWorkbookInTheOldFormat) {
    TempDir dir;
    ASSERT_TRUE(writeKindsXls(dir.path() / "kinds.xls"));
    expectKinds(readXls(dir.path() / "kinds.xls"), true);
    // The same again as the importer reads it, in a child process.
    expectKinds(readWorkbook(dir.path() / "kinds.xls"), true);
}

TEST(WorkbookReader, ExtensionChoosesTheReaderInAnyCase) {
    TempDir dir;
    writeKindsXlsx(dir.path() / "a.XlSx", false);
    EXPECT_TRUE(readWorkbook(dir.path() / "a.XlSx").ok());
    // Any other extension, or none, goes to the .xls reader, which refuses a zip archive.
    std::filesystem::copy_file(dir.path() / "a.XlSx", dir.path() / "a");
    // The bytes are those of the workbook just read successfully, so only the name can cause this
    // failure.
    EXPECT_FALSE(readWorkbook(dir.path() / "a").ok());
}

TEST(XlsxReader, DamagedWorkbooksFailWithAReason) {
    TempDir dir;
    writeKindsXlsx(dir.path() / "good.xlsx", false);
    // The damaged cases are cut from a good file. A zip keeps its directory at the end, so half
    // the file lacks it, and overwriting the last 30 bytes destroys the end record, which takes at
    // least 22.
    const std::string good = readFile(dir.path() / "good.xlsx");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a zip", "hello, this is text"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"garbage tail", good.substr(0, good.size() - 30) + std::string(30, 'x')},
    };
    for (const auto& [name, bytes] : cases) {
        const auto read = readXlsxBytes(bytes);
        EXPECT_FALSE(read.ok()) << name;
    }
}

// Read in a child process, a damaged .xls ends with a reason and the caller goes on, whether
// the library refuses it or faults on it.
TEST(XlsReader, DamagedWorkbooksFailWithAReasonInTheChild) {
    TempDir dir;
    ASSERT_TRUE(writeKindsXls(dir.path() / "good.xls"));
    const std::string good = readFile(dir.path() / "good.xls");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a workbook", "hello, this is text"},
        {"truncated", good.substr(0, good.size() / 3)},
    };
    for (const auto& [name, bytes] : cases) {
        // The added .xls extension sends the bytes to the old format's reader.
        const auto file = dir.write(std::string(name) + ".xls", bytes);
        const auto read = readWorkbook(file);
        EXPECT_FALSE(read.ok()) << name;
        // The wording must be the same whatever the damage; the bytes decide only whether it
        // appears.
        EXPECT_NE(read.error.find("not a readable .xls workbook"), std::string::npos) << name << ": " << read.error;
    }
    // The library reads this one but leaks doing so: the leak ends with the child, so the
    // leak check at this test's exit stays quiet.
    EXPECT_TRUE(readWorkbook(std::filesystem::path(DAMAGED_XLS_DIR) / "leaks.xls").ok());
#if defined(__SANITIZE_ADDRESS__)
    // Files the fuzz target found: a stack over-read and a wild read inside the library, each
    // aborted or exited by the sanitizer, as its options say.
    for (const char* name : {"iconv-overread.xls", "wild-read.xls"}) {
        const auto faulting = readWorkbook(std::filesystem::path(DAMAGED_XLS_DIR) / name);
        // The text in brackets continues the usual reason when the reading itself broke down; how
        // it goes on depends on how the child ended, so only the start is compared.
        EXPECT_EQ(faulting.error.rfind("the file is not a readable .xls workbook (reading it ", 0), 0u)
            << name << ": " << faulting.error;
    }
#endif
}

// The whole part of a serial counts days and the fraction is the time: 45366.5 is half a day past
// 2024-03-15, hence 12:00:00. With no fraction, no time is shown.
TEST(WorkbookText, SerialDatesAndColumnNames) {
    EXPECT_EQ(serialDateText(45366), "2024-03-15");
    EXPECT_EQ(serialDateText(1), "1900-01-01");
    // From 1 January to 1 March 1900 is 59 real days, yet the serials 1 and 61 are 60 apart,
    // because the 1900 date system counts a 29 February that never was.
    EXPECT_EQ(serialDateText(61), "1900-03-01");
    EXPECT_EQ(serialDateText(45366.5), "2024-03-15 12:00:00");
    // The flag selects the 1904 date system, where serial 0 is the first day.
    EXPECT_EQ(serialDateText(0, true), "1904-01-01");
    // Numbers start at 1, unlike the zero-based cell columns. The letters act as digits from 1 to
    // 26 without a zero: 703 is 1*676 + 1*26 + 1, AAA, and 16384 is 24*676 + 6*26 + 4, XFD.
    const std::vector<std::pair<std::uint32_t, std::string>> names = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [n, name] : names) EXPECT_EQ(columnName(n), name) << n;
}

TEST(GridExport, ThreeByThreeReadsBackInOurReaderAndOpenpyxl) {
    TempDir dir;
    // Table cells are text, so the digits come back as '1' and not 1 in the dump, and the empty B3
    // is missing from it.
    const auto table = textTable({{"a", "b", "c"}, {"1", "2", "3"}, {"x", "", "z\xC3\xA9"}});
    ASSERT_TRUE(exportTable(table, ExportFormat::Xlsx, dir.path() / "out.xlsx").ok());
    const auto back = readXlsx(dir.path() / "out.xlsx");
    ASSERT_TRUE(back.ok()) << back.error;
    const Sheet& s = back.book.sheets.at(0);
    EXPECT_EQ(s.rows, 3u);
    EXPECT_EQ(s.cols, 3u);
    EXPECT_EQ(textAt(s, 1, 2), "3");
    EXPECT_EQ(textAt(s, 2, 2), "z\xC3\xA9");
    EXPECT_EQ(openpyxlDump(dir.path() / "out.xlsx", dir.path() / "dump.txt"),
              "Sheet1\nA1='a'\nB1='b'\nC1='c'\nA2='1'\nB2='2'\nC2='3'\nA3='x'\nC3='zé'\n");
}

TEST(GridExport, TextFormats) {
    TempDir dir;
    const auto table = textTable({{"a,b", "q\"t"}, {"\xC3\xA9", ""}});
    struct Case {
        ExportFormat format;
        const char* file;
        std::string expected;
    };
    // CSV doubles an inner quote and wraps the field, while the tab format writes both fields
    // bare. Both store é as the single byte E9, whereas JSON keeps its two UTF-8 bytes and turns
    // the empty cell into null.
    const std::vector<Case> cases = {
        {ExportFormat::Csv, "o.csv", "\"a,b\",\"q\"\"t\"\r\n\xE9,\r\n"},
        {ExportFormat::Tab, "o.txt", "a,b\tq\"t\r\n\xE9\t\r\n"},
        {ExportFormat::Json, "o.json", "[\n  [\"a,b\", \"q\\\"t\"],\n  [\"\xC3\xA9\", null]\n]\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(exportTable(table, c.format, dir.path() / c.file).ok());
        EXPECT_EQ(readFile(dir.path() / c.file), c.expected) << c.file;
    }
    ASSERT_TRUE(exportTable(table, ExportFormat::Html, dir.path() / "o.html").ok());
    EXPECT_NE(readFile(dir.path() / "o.html").find("<td>q&quot;t</td>"), std::string::npos);
    ASSERT_TRUE(exportTable(table, ExportFormat::Xml, dir.path() / "o.xml").ok());
    EXPECT_NE(readFile(dir.path() / "o.xml").find("<cell>a,b</cell>"), std::string::npos);
    EXPECT_FALSE(exportTable(table, ExportFormat::Csv, "").ok());
    // The parent folder does not exist, and the export must report that instead of creating it.
    EXPECT_FALSE(exportTable(table, ExportFormat::Xlsx, dir.path() / "missing" / "o.xlsx").ok());
}

TEST(Conversion, KeepsTypesAndRefusesDamage) {
    TempDir dir;
    writeKindsXlsx(dir.path() / "in.xlsx", false);
    ASSERT_TRUE(convertFirstSheet(dir.path() / "in.xlsx", dir.path() / "out.xlsx").ok());
    // Each check looks for one line of the dump, so the kinds are proved by their repr: a Boolean
    // that had become a number would read 1, not True.
    const std::string dump = openpyxlDump(dir.path() / "out.xlsx", dir.path() / "dump.txt");
    EXPECT_NE(dump.find("B1=3.5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("D1=True"), std::string::npos) << dump;
    EXPECT_NE(dump.find("E1=datetime.datetime(2024, 3, 15, 0, 0)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("AB3='wide'"), std::string::npos) << dump;

    dir.write("bad.xlsx", "PK\x03\x04 broken");
    EXPECT_FALSE(convertFirstSheet(dir.path() / "bad.xlsx", dir.path() / "bad-out.xlsx").ok());
    // A refused input must leave no output behind, not even an empty workbook.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad-out.xlsx"));
    EXPECT_FALSE(convertFirstSheet(dir.path() / "none.xlsx", dir.path() / "o.xlsx").ok());
    // The input is good here; the empty output path alone has to be refused.
    EXPECT_FALSE(convertFirstSheet(dir.path() / "in.xlsx", "").ok());
}

}  // namespace
}  // namespace qv::test
