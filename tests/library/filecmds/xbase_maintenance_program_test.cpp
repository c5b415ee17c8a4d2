// CREATE_DBF, CONVERT_TO_DBF and RESTRUCTURE_DBF called from compiled programs against a
// dictionary whose keys have dotted and underscore names, ignore case, two segments, a
// descending order and a unique flag.

#include <unistd.h>

#include <filesystem>

#include "library/filecmds/do_open.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/xbase/table_library.h"
#include "file_program_fixture.h"
#include "language/functions/frame/function_table.h"
#include "library/functions/xbasefiles/xbase_file_functions.h"
#include "tests/data/dictionary/fixture_dictionary.h"

namespace qv::test {
namespace {

namespace xb = data::xbase;

// Describes ORDERS to the dictionary, before or after its change of structure. The first six
// fields and the keys are the same in both forms; just the last field differs, ORDQTY before and
// ORDNOTE after. The short names become the column names of the xBase table, so ORDDATE turns up
// there as ODATE.
data::DictFileDef ordersFile(bool restructured) {
    data::DictFileDef f;
    f.buffName = "ORDERS";
    f.fileName = "ORDERS";
    f.compCode = "B01";
    f.recType = 'B';
    f.location = "DATA";
    f.xbaseColumns = true;
    auto field = [](const char* name, char type, int size, int dec, const char* shortName) {
        data::DictFieldDef d;
        d.name = name;
        d.type = type;
        d.size = size;
        d.dec = dec;
        d.shortName = shortName;
        return d;
    };
    f.fields = {field("ORDDATE", 'D', 10, 0, "ODATE"), field("ORDNO", 'A', 6, 0, "ONO"), field("ORDNAME", 'A', 10, 0, "ONAME"),
                field("ORDOK", 'L', 1, 0, "OOK"),       field("ORDTIME", 'T', 8, 0, "OTIME"), field("ORDAMT", 'N', 9, 2, "OAMT")};
    f.fields.push_back(restructured ? field("ORDNOTE", 'A', 8, 0, "ONOTE") : field("ORDQTY", 'I', 5, 0, "OQTY"));
    // Entries with the same keyNum are segments of one key, in this order: key 2 is ORDNAME
    // followed by ORDDATE, and only its first segment ignores case. None of the keys uses the last
    // field, so they stay valid when it changes.
    f.segments = {{.keyName = "ORD.NO", .keyNum = 1, .field = "ORDNO", .unique = true},
                  {.keyName = "OR_CUST", .keyNum = 2, .field = "ORDNAME", .ignoreCase = true},
                  {.keyName = "OR_CUST", .keyNum = 2, .field = "ORDDATE"},
                  {.keyName = "ORDAMT_1", .keyNum = 3, .field = "ORDAMT", .descending = true},
                  {.keyName = "OKEY", .keyNum = 4, .field = "ORDOK"}};
    return f;
}

class XbaseMaintenanceProgram : public FileProgram {
protected:
    // Reads restructured_ at the moment of the call, so the same function describes the old
    // structure during set-up and the new one once the flag is set.
    data::DictionaryContent content() const override {
        auto c = fixtureContent();
        c.files.push_back(ordersFile(restructured_));
        return c;
    }
    void SetUp() override {
        FileProgram::SetUp();
        // The functions must be registered before a program that calls CREATE_DBF, CONVERT_TO_DBF
        // or RESTRUCTURE_DBF is run.
        lang::registerFunctionFrame(core::dispatch());
        lang::registerXbaseFileFunctions(core::dispatch());
        createKeyed(keyedOrders(), 64, {{4, 6, false}});
        // Defines OK and H once; the later programs of each test use them without a DEFINE of
        // their own.
        run({"DEFINE OK TYPE L", "DEFINE H TYPE R", "START: QUIT"});
    }
    // The path is made of the location, file name and company code given in ordersFile.
    std::filesystem::path keyedOrders() const { return dataDir() / "DATA" / "ORDERS.B01"; }
    std::filesystem::path table() const { return dataDir() / "DATA" / "ORDERS.DBF"; }

    // Three orders written into the keyed file by a program.
    void writeOrders() {
        // The values sit at the edges of their types: a negative amount, dates before 1900 and
        // after 2099, a time one second past midnight and the last second of a day, and a quantity
        // of zero. The names mix upper and lower case for the key that ignores it.
        run({"START: OPENV \"ORDERS\" FNUM H",
             "ORDNO = \"A1\"", "ORDNAME = \"smith\"", "ORDDATE = \"03/01/2024\"", "ORDOK = .T.", "ORDTIME = \"10:30:15\"",
             "ORDAMT = -12.5", "ORDQTY = 3", "SAVE @H NOCNF",
             "ORDNO = \"B2\"", "ORDNAME = \"Jones\"", "ORDDATE = \"12/31/1899\"", "ORDOK = .F.", "ORDTIME = \"00:00:01\"",
             "ORDAMT = 100", "ORDQTY = 7", "SAVE @H NOCNF",
             "ORDNO = \"C3\"", "ORDNAME = \"ADAMS\"", "ORDDATE = \"07/04/2100\"", "ORDOK = .T.", "ORDTIME = \"23:59:59\"",
             "ORDAMT = 0.25", "ORDQTY = 0", "SAVE @H NOCNF", "CLOSE @H", "QUIT"});
    }

    // A view of the table through its own CODE4, independent of the program's handles. When the
    // open fails d is null, so callers check it before they call rows(). The destructor's
    // code4initUndo also closes the table, which frees the files for the next step of a test.
    struct Table {
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = nullptr;
        explicit Table(const std::filesystem::path& p) { d = xb::d4open(c4, p.string()); }
        ~Table() { xb::code4initUndo(c4); }
        std::string col(const char* name) {
            xb::FIELD4* f = xb::d4field(d, name);
            if (!f) return "<none>";
            std::string s = xb::f4str(f);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            // Drops the leading spaces of right-aligned numbers, so "    3" becomes "3". For a
            // blank value the search finds nothing and returns npos; the min turns that into 0,
            // where substr would otherwise throw.
            return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
        }
        std::vector<std::string> rows(const std::vector<const char*>& cols) {
            std::vector<std::string> out;
            // Follows the selected tag, or record order when none is selected, and stops at the
            // first nonzero result, which the end of the table gives.
            for (int rc = xb::d4top(d); rc == 0; rc = xb::d4skip(d, 1)) {
                std::string r;
                // The bar is left out while the row is still empty, so the first column asked for
                // must not be blank or the bars no longer line up. The tests put ONO first.
                for (const char* c : cols) r += (r.empty() ? "" : "|") + col(c);
                out.push_back(r);
            }
            return out;
        }
    };

    bool restructured_ = false;
};

TEST_F(XbaseMaintenanceProgram, CreateMakesTheColumnsAndTagsTheDictionaryDescribes) {
    run({"START: OK = CREATE_DBF(\"ORDERS\", \"B01\", .F.)", "QUIT"});
    EXPECT_EQ(data::OpenResult(*prg_), 0);
    Table t(table());
    ASSERT_NE(t.d, nullptr);
    std::vector<std::string> cols;
    // Column numbers start at 1 in this library, hence the inclusive upper bound.
    for (int j = 1; j <= xb::d4numFields(t.d); ++j) {
        xb::FIELD4* f = xb::d4fieldJ(t.d, j);
        cols.push_back(xb::f4name(f) + " " + xb::f4type(f) + std::to_string(xb::f4len(f)) + "." + std::to_string(xb::f4decimals(f)));
    }
    EXPECT_EQ(cols, (std::vector<std::string>{"ODATE D8.0", "ONO C6.0", "ONAME C10.0", "OOK L1.0", "OTIME N8.0", "OAMT F9.2",
                                              "OQTY N5.0"}));
    std::vector<std::string> tags;
    for (xb::TAG4* g = xb::d4tagDefault(t.d); g; g = xb::d4tagNext(t.d, g))
        tags.push_back(xb::t4alias(g) + " " + xb::t4exprCB(g));
    // ORD.NO and OR_CUST lose the part up to the dot or underscore, while ORDAMT_1 keeps its whole
    // name. One segment that ignores case puts UPPER around the whole key, which leaves the digits
    // of DTOS unchanged. The descending order does not show in the expression; the convert test
    // checks it by walking the tag.
    EXPECT_EQ(tags, (std::vector<std::string>{
                        "NO ONO",
                        "CUST UPPER(ONAME+DTOS(ODATE))",
                        "ORDAMT_1 STR(OAMT,9,2)",
                        "OKEY IIF(OOK,\"T\",\"F\")",
                    }));
    // The table is registered under its xBase company code.
    EXPECT_EQ(data::GetFilelocVals(btrv->dictionary(), "ORDERS", "C01"), 0);
}

TEST_F(XbaseMaintenanceProgram, ConvertCopiesEveryRecordWithItsTypes) {
    writeOrders();
    run({"START: OK = CONVERT_TO_DBF(\"ORDERS\", \"B01\", .T., .F.)", "QUIT"});
    EXPECT_EQ(data::OpenResult(*prg_), 0);
    Table t(table());
    ASSERT_NE(t.d, nullptr);
    // Times are stored as seconds since midnight: 10:30:15 is 10 * 3600 + 30 * 60 + 15 = 37815,
    // and 23:59:59 is 86399.
    EXPECT_EQ(t.rows({"ONO", "ONAME", "ODATE", "OOK", "OTIME", "OAMT", "OQTY"}),
              (std::vector<std::string>{"A1|smith|20240301|Y|37815|-12.50|3", "B2|Jones|18991231|N|1|100.00|7",
                                        "C3|ADAMS|21000704|Y|86399|0.25|0"}));
    // The tags order as a user expects: descending amounts, names without case.
    xb::d4tagSelectP(t.d, xb::d4tagNext(t.d, xb::d4tagNext(t.d, xb::d4tagDefault(t.d))));
    // The third tag runs downwards through 100.00, 0.25 and -12.50.
    EXPECT_EQ(t.rows({"ONO"}), (std::vector<std::string>{"B2", "C3", "A1"}));
    xb::d4tagSelectP(t.d, xb::d4tagNext(t.d, xb::d4tagDefault(t.d)));
    // The second tag compares ADAMS, JONES and SMITH, which is the reverse of record order, so the
    // walk must really follow the tag.
    EXPECT_EQ(t.rows({"ONO"}), (std::vector<std::string>{"C3", "B2", "A1"}));
}

TEST_F(XbaseMaintenanceProgram, ConvertOfAnEmptyFileGivesAnEmptyTable) {
    run({"START: OK = CONVERT_TO_DBF(\"ORDERS\", \"B01\", .T., .F.)", "QUIT"});
    EXPECT_EQ(data::OpenResult(*prg_), 0);
    Table t(table());
    ASSERT_NE(t.d, nullptr);
    EXPECT_EQ(xb::d4recCountDo(t.d), 0);
}

class RestructureProgram : public XbaseMaintenanceProgram {
protected:
    // Leaves a converted table in the old structure beside a dictionary that describes the new
    // one, the state in which RESTRUCTURE_DBF has work to do.
    void convertThenChangeDictionary() {
        writeOrders();
        run({"START: OK = CONVERT_TO_DBF(\"ORDERS\", \"B01\", .T., .F.)", "QUIT"});
        ASSERT_EQ(data::OpenResult(*prg_), 0);
        // The dictionary changes: ORDQTY goes, ORDNOTE comes.
        data::CloseDictFiles(btrv->dictionary());
        // Must come before the rebuild, since content() looks at the flag when it is called.
        restructured_ = true;
        auto built = data::buildDictionary(root.path() / "dict", content(), oddColumnNames());
        ASSERT_TRUE(built.ok()) << built.error();
        std::string missing;
        // The programs look up files through this dictionary, so it has to be open again before
        // the next run.
        ASSERT_TRUE(data::OpenDictFiles(btrv->dictionary(), missing)) << missing;
    }
    // Judges by the table itself, not by OK: true means that it opens and has the new column. The
    // handle is closed on return, so it does not stand in the way of a second restructure.
    bool restructure() {
        run({"START: OK = RESTRUCTURE_DBF(\"ORDERS\", \"B01\")", "QUIT"});
        Table t(table());
        return t.d && xb::d4field(t.d, "ONOTE") != nullptr;
    }
    // Lists the extensions of files whose names begin with $R, the temporary ones, and ignores the
    // .MDX-lock files. They are sorted because a directory is read in no fixed order.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dataDir() / "DATA"))
            if (e.path().filename().string().rfind("$R", 0) == 0 && e.path().extension() != ".MDX-lock")
                out.push_back(e.path().extension().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::vector<std::string> kBefore = {"A1|smith|-12.50|<none>", "B2|Jones|100.00|<none>", "C3|ADAMS|0.25|<none>"};
};

TEST_F(RestructureProgram, KeepsTheDataOfColumnsThatStayAndAddsBlankOnes) {
    convertThenChangeDictionary();
    ASSERT_TRUE(restructure());
    Table t(table());
    EXPECT_EQ(t.rows({"ONO", "ONAME", "OAMT", "ONOTE", "OQTY"}),
              (std::vector<std::string>{"A1|smith|-12.50||<none>", "B2|Jones|100.00||<none>", "C3|ADAMS|0.25||<none>"}));
    EXPECT_TRUE(leftovers().empty());
    // Twice in a row in one directory: fresh temporary names each time.
    ASSERT_TRUE(restructure());
    EXPECT_TRUE(leftovers().empty());
}

// The replaced file operations are free functions without state of their own, so the count and the
// number of the call to fail live here. Each case sets both before it runs.
int gRenames = 0, gFailRename = 0;
bool failingRename(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Counts before it compares, so the first call is number 1 and a gFailRename of 0 fails none.
    // The failing call leaves its file untouched.
    if (++gRenames == gFailRename) return false;
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}
// Refuses the temporary files and reports false without touching them; other files are removed as
// usual.
bool failingRemove(const std::filesystem::path& p) { return p.filename().string().rfind("$R", 0) != 0 && std::filesystem::remove(p); }
bool plainRemove(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove(p, ec);
    // Removing a file that does not exist sets no error and so counts as success.
    return !ec;
}

TEST_F(RestructureProgram, FailuresLoseNothing) {
    convertThenChangeDictionary();
    // Opens the table afresh on each call and closes it on return, so every check sees the files
    // as they are at that point. A table that does not open gives the row "no table".
    auto values = [&] {
        Table t(table());
        if (!t.d) return std::vector<std::string>{"no table"};
        std::vector<std::string> r;
        for (auto& row : t.rows({"ONO", "ONAME", "OAMT", "ONOTE"})) {
            std::string squeezed;
            for (char c : row)
                if (c != ' ') squeezed += c;
            r.push_back(squeezed);
        }
        return r;
    };
    // The second rename (the index) fails: the table keeps its old structure and data.
    const lang::RestructureFileOps renameFails{failingRename, plainRemove};
    gRenames = 0;
    gFailRename = 2;
    lang::setRestructureFileOps(&renameFails);
    EXPECT_FALSE(restructure());
    EXPECT_EQ(values(), kBefore);
    EXPECT_TRUE(leftovers().empty());
    // The temporary files cannot be removed afterwards: the new table is whole, the copies stay.
    gRenames = 0;
    gFailRename = 3;
    const lang::RestructureFileOps removeFails{failingRename, failingRemove};
    lang::setRestructureFileOps(&removeFails);
    EXPECT_TRUE(restructure());
    EXPECT_EQ(values(), (std::vector<std::string>{"A1|smith|-12.50|", "B2|Jones|100.00|", "C3|ADAMS|0.25|"}));
    EXPECT_EQ(leftovers(), (std::vector<std::string>{".DBF", ".MDX"}));  // only copies, kept
    // The operations set above are local objects, so the pointer to them must not outlive this
    // test.
    lang::setRestructureFileOps(nullptr);
}

}  // namespace
}  // namespace qv::test
