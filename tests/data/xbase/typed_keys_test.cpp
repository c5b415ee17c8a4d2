// Keys that order by value (numbers with signs and decimals, dates across centuries), the
// whole expression grammar of tags and filters, and an index of the earlier layout.

#include <lmdb.h>

#include <fstream>

#include "data/xbase/julian_date.h"
#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

// Gives each test a ledger of seven rows under seven tags. The amounts mix signs and fractions and
// the dates run from 1899 to 2100, so an order by plain text would differ from one by value.
// Expected walks name a row by its REF and record number: D4 is record 4, with an amount of -100.
class XbaseTypedKeys : public XbaseTest {
protected:
    // order() walks this handle, so a test that closes and reopens the table has to store the new
    // handle here.
    DATA4* d = nullptr;

    // LEDG: REF C6, AMT N8.2, DUE D, OK L.
    void SetUp() override {
        const std::vector<FIELD4INFO> fields = {{"REF", 'C', 6, 0}, {"AMT", 'N', 8, 2}, {"DUE", 'D', 8, 0}, {"OK", 'L', 1, 0}};
        // AMT and AMTSTR hold the same amounts, once as a number and once as STR text, and must
        // walk alike. REFAMT joins text and number in one key. The last two tags have filters and
        // hold only the rows that pass.
        const std::vector<TAG4INFO> tags = {
            {"AMT", "AMT", "", 0, 0},
            {"AMTSTR", "STR(AMT,8,2)", "", 0, 0},
            {"AMTDESC", "AMT", "", 0, r4descending},
            {"DUE", "DUE", "", 0, 0},
            {"REFAMT", "REF+STR(AMT,8,2)", "", 0, 0},
            {"POSNEW", "AMT", "AMT > 0 .AND. DTOS(DUE) >= \"20000101\"", 0, 0},
            {"OKORBIG", "REF", "OK .OR. AMT >= 100", 0, 0},
        };
        d = d4create(lib.c4, path("LEDG.DBF"), fields, tags);
        ASSERT_NE(d, nullptr) << code4errorCode(lib.c4);
        struct Row { const char* ref; double amt; int y, m, dd; bool ok; };
        // REF "B" appears twice, with -3.25 and -0.5, so that the second part of the REFAMT key
        // has to decide between the two.
        const Row rows[] = {
            {"A", 12.5, 2024, 3, 1, false}, {"B", -3.25, 1899, 12, 31, true}, {"C", 0, 2000, 1, 1, false},
            {"D", -100, 2100, 6, 30, false}, {"E", 2.75, 1999, 12, 31, true}, {"F", 150, 1950, 7, 4, false},
            {"B", -0.5, 2000, 1, 2, true},
        };
        // The same buffer steps as the fixture's add(), written out because the columns differ.
        // The changed flag is cleared before the new buffer starts, so that nothing pending from
        // the row before is written.
        for (const auto& r : rows) {
            d4recall(d);
            d4changed(d, 0);
            d4appendStart(d, 0);
            d4blank(d);
            f4assign(d4field(d, "REF"), r.ref);
            f4assignDouble(d4field(d, "AMT"), r.amt);
            f4assignLong(d4field(d, "DUE"), julianFromYmd(r.y, r.m, r.dd));
            f4assign(d4field(d, "OK"), r.ok ? "T" : "F");
            ASSERT_EQ(d4append(d), r4success);
        }
    }

    // Selects the tag and walks it from top to end, giving REF, record number and a blank for each
    // row. The blank after the last row is part of the result, so expected strings end with one.
    // The tag stays selected and the current record has moved when it returns.
    std::string order(const char* tag) {
        EXPECT_EQ(d4tagSelectP(d, tagNamed(d, tag)), r4success) << tag;
        std::string out;
        for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1)) out += trimmed(f4str(d4field(d, "REF"))) + std::to_string(d4recNoLow(d)) + " ";
        return out;
    }
};

TEST_F(XbaseTypedKeys, WalksOrderByValue) {
    struct Case { const char* tag; const char* order; };
    // As plain text "   -0.50" sorts before "   -3.25", yet AMTSTR and REFAMT put B2 before B7,
    // the order of the values. POSNEW keeps only A1: E5 and F6 have positive amounts but dates
    // before 2000. F6 is in OKORBIG through its 150 alone, since its OK is false.
    const Case cases[] = {
        {"AMT", "D4 B2 B7 C3 E5 A1 F6 "},
        {"AMTSTR", "D4 B2 B7 C3 E5 A1 F6 "},
        {"AMTDESC", "F6 A1 E5 C3 B7 B2 D4 "},
        {"DUE", "B2 F6 E5 C3 B7 A1 D4 "},
        {"REFAMT", "A1 B2 B7 C3 D4 E5 F6 "},
        {"POSNEW", "A1 "},
        {"OKORBIG", "B2 B7 E5 F6 "},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.tag), c.order) << c.tag;
    // Walking backwards gives the same order reversed.
    ASSERT_EQ(d4tagSelectP(d, tagNamed(d, "AMT")), r4success);
    std::string back;
    for (int rc = d4bottom(d); rc == r4success; rc = d4skip(d, -1)) back += std::to_string(d4recNoLow(d));
    EXPECT_EQ(back, "6153724");
}

TEST_F(XbaseTypedKeys, SeeksOnNumbersDatesAndPrefixes) {
    struct Case { const char* tag; const char* key; int result; long recNo; };
    // A key that isn't there gives r4after and stops on the next row in tag order: 2.8 falls
    // between 2.75 and 12.5 and lands on record 1. Past the last key the result is r4eof and the
    // record number 0. Number keys match by value, so leading blanks and the sign of zero make no
    // difference.
    const Case cases[] = {
        {"AMT", "-3.25", r4success, 2},
        {"AMT", "   -3.25", r4success, 2},
        {"AMT", "-4", r4after, 2},      // between -100 and -3.25
        {"AMT", "-1000", r4after, 4},
        {"AMT", "0", r4success, 3},
        {"AMT", "-0", r4success, 3},
        {"AMT", "2.8", r4after, 1},
        {"AMT", "151", r4eof, 0},
        {"AMTSTR", " -100.00", r4success, 4},
        {"AMTDESC", "12.50", r4success, 1},
        {"AMTDESC", "13", r4after, 1},   // descending: after means smaller
        {"DUE", "18991231", r4success, 2},
        {"DUE", "19991231", r4success, 5},
        {"DUE", "2000", r4success, 3},   // a date prefix still seeks
        {"DUE", "21000701", r4eof, 0},
        {"REFAMT", "B", r4success, 2},   // a text prefix of a joined key
        {"REFAMT", "B     -0.50", r4success, 7},
        {"REFAMT", "B     -1", r4after, 7},
        {"REFAMT", "BB", r4after, 3},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(d4tagSelectP(d, tagNamed(d, c.tag)), r4success);
        EXPECT_EQ(d4seek(d, c.key), c.result) << c.tag << " '" << c.key << "'";
        EXPECT_EQ(d4recNoLow(d), c.recNo) << c.tag << " '" << c.key << "'";
    }
}

TEST_F(XbaseTypedKeys, ChangedValuesMoveInTheTag) {
    ASSERT_EQ(d4tagSelectP(d, tagNamed(d, "AMT")), r4success);
    ASSERT_EQ(d4go(d, 6), r4success);
    f4assignDouble(d4field(d, "AMT"), -200);
    // From 150 to -200 the row goes from last to first in AMT. It also has to leave OKORBIG, where
    // only the amount had kept it, so the write must test the filter again as well as replace the
    // key.
    ASSERT_EQ(d4write(d, 6), r4success);
    EXPECT_EQ(order("AMT"), "F6 D4 B2 B7 C3 E5 A1 ");
    EXPECT_EQ(order("OKORBIG"), "B2 B7 E5 ");
}

TEST_F(XbaseTypedKeys, ExpressionGrammar) {
    ASSERT_EQ(d4go(d, 1), r4success);  // A, 12.50, 2024-03-01, .F.
    struct Case { const char* expr; const char* text; };
    // Number results come as 20 characters with four decimals. A single = compares only as far as
    // the right-hand text reaches, while == also counts the blanks. Minus between texts moves the
    // left one's trailing blanks to the end, and between dates it counts days: 31 in January and
    // 29 in February make 60. CTOD of month 13 gives a blank date.
    const Case cases[] = {
        {"AMT > 10 .AND. REF = \"A\"", "T"},
        {"AMT > 10 .AND. .NOT. REF = \"A\"", "F"},
        {"AMT < 0 .OR. OK", "F"},
        {"(AMT < 0 .OR. .NOT. OK) .AND. DUE > CTOD(\"12/31/1999\")", "T"},
        {"AMT = 12.5", "T"},
        {"AMT # 12.5", "F"},
        {"AMT <> 12.5", "F"},
        {"AMT >= 12.5 .AND. AMT <= 12.5", "T"},
        {"REF = \"\"", "T"},           // a text begins with the empty one
        {"REF == \"A\"", "F"},         // REF is "A" and five blanks
        {"TRIM(REF) == \"A\"", "T"},
        {"\"A\" $ \"CAB\"", "T"},
        {"\"Z\" $ REF", "F"},
        {"REF < \"B\"", "T"},
        {"OK = .F.", "T"},
        {"VAL(\"  -2.5\") + AMT", "             10.0000"},
        {"AMT - 2.5", "             10.0000"},
        {"DTOS(DUE - 1)", "20240229"},
        {"DTOC(DUE)", "03/01/24"},
        {"DTOS(CTOD(\"02/29/2024\"))", "20240229"},
        {"DTOS(CTOD(\"13/01/2024\"))", "        "},
        {"DUE - CTOD(\"01/01/2024\")", "             60.0000"},
        {"\"AB  \" - \"C\"", "ABC  "},
        {"IIF(AMT > 0, \"plus\", \"minus\")", "plus"},
        {"STR(AMT,8,2) > \"       0\"", "T"},
    };
    for (const auto& c : cases) {
        EXPR4* e = expr4parse(d, c.expr);
        ASSERT_NE(e, nullptr) << c.expr;
        EXPECT_EQ(expr4str(e), c.text) << c.expr;
        expr4free(e);
    }
    // Mixed types, unknown functions and missing operands are refused at the parse, before any
    // record is read.
    for (const char* bad : {"AMT > \"1\"", "OK < .T.", "AMT .AND. OK", ".NOT. AMT", "AMT $ REF", "REF = ", "AMT >",
                            "AMT >< 1", "OK .OR.", "SQRT(AMT)", "VAL(AMT)", "CTOD(DUE)", "DTOC(REF)", "AMT - REF", "1 -"}) {
        EXPECT_EQ(expr4parse(d, bad), nullptr) << bad;
    }
}

TEST_F(XbaseTypedKeys, TablesCarryTheAnsiCodePageMark) {
    std::ifstream in(path("LEDG.DBF"), std::ios::binary);
    char header[32];
    in.read(header, 32);
    // Byte 29 of the 32-byte DBF header holds the code page mark.
    EXPECT_EQ(static_cast<unsigned char>(header[29]), 0x03);
}

TEST_F(XbaseTypedKeys, MoreTagsThanSlotsAreRefused) {
    std::vector<TAG4INFO> tags;
    for (int i = 0; i < 25; ++i) tags.push_back({"T" + std::to_string(i), "REF", "", 0, 0});
    const std::vector<FIELD4INFO> fields = {{"REF", 'C', 6, 0}};
    EXPECT_EQ(d4create(lib.c4, path("MANY.DBF"), fields, tags), nullptr);
    // With 25 tags the create is refused; one fewer is the most that fits, and the same file name
    // must then work.
    tags.pop_back();
    DATA4* ok = d4create(lib.c4, path("MANY.DBF"), fields, tags);
    ASSERT_NE(ok, nullptr);
    int n = 0;
    for (TAG4* t = d4tagDefault(ok); t; t = d4tagNext(ok, t)) ++n;
    EXPECT_EQ(n, 24);
}

TEST_F(XbaseTypedKeys, IndexOfTheEarlierLayoutIsRebuiltAtOpen) {
    // LMDB must not have the same file open twice in one process, so the table is closed before
    // the block below opens its index directly.
    d4close(d);
    d = nullptr;
    {
        // Mark the index as the earlier layout, as an index written before typed keys was.
        MDB_env* env = nullptr;
        ASSERT_EQ(mdb_env_create(&env), 0);
        // Named databases such as "meta" need this limit, and LMDB takes it only before the
        // environment is opened.
        mdb_env_set_maxdbs(env, 64);
        // MDB_NOSUBDIR because the index is a plain file and not a directory.
        ASSERT_EQ(mdb_env_open(env, path("LEDG.MDX").c_str(), MDB_NOSUBDIR, 0644), 0);
        MDB_txn* txn = nullptr;
        ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
        MDB_dbi meta;
        // Without MDB_CREATE a missing "meta" fails here and isn't quietly added.
        ASSERT_EQ(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        std::string k = "format", v = "QV-MDX 1";
        // The MDB_val pair only points into the two strings, which therefore have to live until
        // mdb_put returns.
        MDB_val mk{k.size(), k.data()}, mv{v.size(), v.data()};
        ASSERT_EQ(mdb_put(txn, meta, &mk, &mv, 0), 0);
        ASSERT_EQ(mdb_txn_commit(txn), 0);
        mdb_env_close(env);
    }
    d = d4open(lib.c4, path("LEDG.DBF"));
    ASSERT_NE(d, nullptr) << code4errorCode(lib.c4);
    EXPECT_EQ(order("AMT"), "D4 B2 B7 C3 E5 A1 F6 ");
    EXPECT_EQ(order("POSNEW"), "A1 ");
}

}  // namespace
}  // namespace qv::data::xbase::test
