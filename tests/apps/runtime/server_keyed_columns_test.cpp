// Keyed files on a MariaDB server with their fields as typed columns, through the real programs:
// moved there by qvdictbuild and back byte for byte (a record that is not values of its fields'
// types kept whole), found and saved there by a program, read by SQL, and a file on the server
// from before its fields were kept still found and saved.
#include "data/dictionary/file_description.h"
#include "data/keyed/record_manager.h"
#include "tests/apps/runtime/back_end.h"
#include "tests/apps/runtime/installation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <regex>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
namespace kd = data::keyed;

// Drives qvdictbuild and compiled programs against a test installation, then checks the logs and
// local files they leave and, by SQL, the server's tables. The KeyedColumns fixture builds ITEMS
// as a local file and holds two settings texts, with and without the server's logon; its tests
// fill the file locally, then bring it to the server. Field offsets come from the same description
// text the programs get, so raw records can be laid out by hand and inserted by in-process calls.
// Child programs follow the settings file, while in-process calls follow joinServerBackEnd and
// leaveServerBackEnd. The last two tests make their own Installation, whose tables start on the
// server.
std::string describeColumnsRun(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// Every type a keyed file's field may have, an array, and keys of each kind.
const char* const kItems = "FILE ITEMS KEYED BUFFER ITM COMPANY 01\n"
                           "  FIELD ITNO A 4 UPPER\n  FIELD ITNAME A 10\n  FIELD ITVAR V 6\n  FIELD ITBYTE B 3\n"
                           "  FIELD ITINT I 5\n  FIELD ITOK L 1\n  FIELD ITREF F 8\n  FIELD ITPRICE N 10 2\n"
                           "  FIELD ITDAY D 10\n  FIELD ITTIME T 8\n  FIELD ITPIC P 14\n  FIELD ITPACK O 9 2\n"
                           "  FIELD ITNOTE M 12\n  FIELD ITQTY I 5 ARRAY 3\n"
                           "  KEY ITKEY 1 ITNO UNIQUE\n  KEY ITNAMEKEY 2 ITNAME NOCASE\n  KEY ITPRICEKEY 3 ITPRICE DESCENDING\n"
                           "END\n";

// The records a program saves: plain values of every field.
const char* const kFill = "DEFINE H TYPE R\nOPENV \"ITEMS\" FNUM H\n"
                          "ITNO = \"A1\"\nITNAME = \"bob\"\nITVAR = \"v1\"\nITBYTE = 250\nITINT = 65535\nITOK = .T.\n"
                          "ITPRICE = 12.5\nITDAY = STOD(\"20240305\")\nITTIME = CTOT(\"13:05:30\")\n"
                          "ITQTY[1] = 1\nITQTY[3] = 3\nSAVE @H NOCNF\n"
                          "ITNO = \"A2\"\nITNAME = \"Alice\"\nITVAR = \"\"\nITBYTE = 0\nITINT = 0\nITOK = .F.\n"
                          "ITPRICE = 99.99\nITDAY = STOD(\"19991231\")\nITTIME = CTOT(\"00:00:01\")\n"
                          "ITQTY[1] = 0\nITQTY[3] = 0\nSAVE @H NOCNF\n"
                          "ITNO = \"A3\"\nITNAME = \"carol\"\nITVAR = \"v3\"\nITPRICE = 50\nITDAY = STOD(\"20000229\")\n"
                          "SAVE @H NOCNF\nCLOSE @H\nQUIT\n";

// Holds a local ITEMS file at the start of each test. A test fills it while the local settings are
// in force and calls toServer() before it moves the file.
class KeyedColumns : public ::testing::Test {
protected:
    // The order matters: the server settings are read before they are replaced, and the local ones
    // are in place before dictbuild runs, so that ITEMS.B01 is made in the installation's
    // directory and not on the server.
    void SetUp() override {
        // The installation starts on this machine; the server's logon is kept for later.
        serverIni = inst.settings();
        // From here the record calls made by this process itself work on local files, which
        // insert() and records() rely on.
        leaveServerBackEnd();
        // Cuts the text before the server section. Without such a section find gives npos, and
        // substr then keeps the whole text.
        localIni = serverIni.substr(0, serverIni.find("[Data Server]"));
        const auto at = localIni.find("Data Server=MariaDB\r\n");
        // 21 is the length of the line searched for: 19 characters and the CR LF pair.
        if (at != std::string::npos) localIni.erase(at, 21);
        inst.setSettings(localIni);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(serverIni, m, std::regex("Database=(\\w+)")));
        database = m[1].str();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before dictbuild reads it.
        std::ofstream(inst.path("FILES.TXT")) << kItems;
        const auto built = dictbuild({"--files", inst.path("FILES.TXT").string()});
        ASSERT_EQ(built.exitCode, 0) << describeColumnsRun(built);
        // Parses the very text given to dictbuild, so the offsets and the record length used by
        // record() and put() agree with the file just built.
        auto parsed = data::parseFileDescription(kItems);
        ASSERT_TRUE(parsed.ok());
        for (const auto& c : data::keyedFieldColumns(parsed.value().files[0])) columns[c.name] = c;
        recordLength = data::recordSizeOf(parsed.value().files[0]);
    }

    // Runs qvdictbuild with whatever settings the installation's file holds at the moment, so the
    // same call works locally or on the server depending on toServer(). The dictionary path goes
    // last, after the options.
    ProcessResult dictbuild(std::vector<std::string> args) const {
        std::vector<std::string> argv{QVDICTBUILD_EXE, "--settings", inst.path("QELPRO7.INI").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(inst.path("DICT").string());
        return runProcess(argv, inst.processOptions());
    }
    // The USE in front makes DATABASE() and the bare table names in the queries refer to the
    // installation's database. Results come back with tabs between columns, a line feed after each
    // row and NULL spelled out.
    std::string sql(const std::string& query) const { return serverAdmin("USE " + database + "; " + query); }
    // Changes the settings for programs started afterwards; the local file stays where it is until
    // a dictbuild call moves it.
    void toServer() const { inst.setSettings(serverIni); }

    // A record with every field zero (texts blank) but its number; then the field's bytes set.
    std::string record(const std::string& no) const {
        // Zero bytes are a valid start for the other types: the server later shows them as 0,
        // 0.00, 00:00:00.00 or, for the date, NULL.
        std::string r(std::size_t(recordLength), '\0');
        // Text fields are padded with blanks, so an untouched one reads as an empty string on the
        // server. This has to come before put(), which may write fewer bytes than the field has.
        for (const auto& [name, c] : columns)
            if (c.type == 'A' || c.type == 'V') std::memset(r.data() + c.offset, ' ', c.bytes);
        // A two-character number such as E1 fills half of the four-byte ITNO; the two blanks laid
        // above remain behind it.
        put(r, "ITNO", no);
        return r;
    }
    // Overwrites the start of a field and leaves the rest of it alone. Bytes beyond the field's
    // size are dropped, so a neighbour is not touched, and a field name missing from the
    // description throws out of columns.at.
    void put(std::string& r, const std::string& field, const std::string& bytes) const {
        const auto& c = columns.at(field);
        std::memcpy(r.data() + c.offset, bytes.data(), std::min<std::size_t>(bytes.size(), c.bytes));
    }

    // The file's records in their physical order, through this process's own calls.
    std::vector<std::string> records() const {
        // The position block ties the calls together: the one filled by Open has to be passed on
        // to the steps and to Close.
        kd::PositionBlock pos{};
        kd::ClientId client{};
        std::array<char, 255> key{};
        const std::string p = inst.path("ITEMS.B01").string();
        // The path goes into a zeroed buffer of 255 bytes, so it ends in a NUL as long as it is
        // shorter than that.
        std::copy(p.begin(), p.end(), key.begin());
        std::uint32_t len = 0;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in
        // a function that returns one.
        EXPECT_EQ(kd::recordManagerCall(kd::op::Open, pos, nullptr, len, key.data(), 255, 0, client), 0);
        std::vector<std::string> out;
        std::string buf(4096, '\0');
        // The first pass asks for the first record and the later ones for the next. The steps
        // follow no key, so the result shows the order of storage.
        for (auto op = kd::op::StepFirst;; op = kd::op::StepNext) {
            // The length goes in as the room in the buffer and comes out as the record's size, so
            // it has to be set again before every step.
            len = std::uint32_t(buf.size());
            // Any status but zero ends the loop, not just the end of the file; the caller's check
            // of the record count tells a short read from a complete one.
            if (kd::recordManagerCall(op, pos, buf.data(), len, key.data(), 255, 0, client) != 0) break;
            out.push_back(buf.substr(0, len));
        }
        kd::recordManagerCall(kd::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
        return out;
    }
    // Adds the rows in the order given, to the local file or to the server's table, whichever this
    // process is joined to at the time. A refused row is reported and the others still go in.
    void insert(const std::vector<std::string>& rows) const {
        kd::PositionBlock pos{};
        kd::ClientId client{};
        std::array<char, 255> key{};
        const std::string p = inst.path("ITEMS.B01").string();
        std::copy(p.begin(), p.end(), key.begin());
        std::uint32_t len = 0;
        // A failed ASSERT leaves insert() but not the test that called it.
        ASSERT_EQ(kd::recordManagerCall(kd::op::Open, pos, nullptr, len, key.data(), 255, 0, client), 0);
        // Each row is a copy, because the call takes a writable buffer and the caller's rows are
        // const.
        for (std::string r : rows) {
            len = std::uint32_t(r.size());
            std::array<char, 255> keyOut{};
            EXPECT_EQ(kd::recordManagerCall(kd::op::Insert, pos, r.data(), len, keyOut.data(), 255, 0, client), 0);
        }
        kd::recordManagerCall(kd::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
    }

    Installation inst;
    // The database name is taken from the settings and has to follow them: a test that joins the
    // server afresh must set it again before sql() is used.
    std::string serverIni, localIni, database;
    std::map<std::string, kd::FieldColumn> columns;
    int recordLength = 0;
};

// The eight bytes of the double as this machine stores them, so values such as -0.0 keep their
// exact bits, which a printed number might lose.
std::string ieee(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// Saved by a program and written byte by byte, every record goes to the server and back as it
// was; the ones whose bytes are values are typed columns there, the others kept whole.
TEST_F(KeyedColumns, EveryFieldTypeGoesToTheServerAndBackByteForByte) {
    // Runs with the local settings, so A1 to A3 are the first three records of the local file and
    // the hand-made ones follow them.
    const auto filled = inst.compileAndRun("FILL", kFill);
    ASSERT_EQ(filled.exitCode, 0) << describeColumnsRun(filled);
    // Edge values that are values, and bytes that are not.
    struct Case {
        const char* no;
        const char* field;
        std::string bytes;
        bool typed;
    };
    // Lengths are given explicitly because the bytes may hold NULs, at which a plain literal would
    // end. A date is day, month and a low-byte-first year: E8 07 is 0x07E8, or 2024, and E7 03 is
    // 999. A time runs from hundredths up to hours: 63 3B 3B 17 is 99, 59, 59, 23. X3 equals zero
    // as a number, but its bytes differ from those of plain 0, so it too has to be kept whole.
    const std::vector<Case> cases = {
        {"E1", "ITNAME", std::string("x\0y \x80\x81\x9D\xFF  ", 10), true},  // any byte but the blanks at the end
        {"E2", "ITPRICE", ieee(5e-324), true},
        {"E3", "ITPRICE", ieee(-1.0 / 3), true},
        {"E4", "ITDAY", std::string("\x1f\x0c\x0f\x27", 4), true},  // 9999-12-31
        {"E5", "ITTIME", std::string("\x63\x3b\x3b\x17", 4), true},  // 23:59:59.99
        {"E6", "ITPACK", std::string("\xE9\x99\x99\x99\x99", 5), true},
        {"E7", "ITREF", std::string("\x01\xff\x00\x7f\x80", 5), true},
        {"X1", "ITDAY", std::string("\x1e\x02\xe8\x07", 4), false},  // 30 February
        {"X2", "ITDAY", std::string("\x01\x01\xe7\x03", 4), false},  // the year 999
        {"X3", "ITPRICE", ieee(-0.0), false},
        {"X4", "ITPACK", std::string("\x1A\x00\x00\x00\x00", 5), false},
        {"X5", "ITTIME", std::string("\x00\x00\x00\x18", 4), false},  // hour 24
    };
    std::vector<std::string> written;
    // Each record differs from the blank one in its number and a single field, so a wrong result
    // points at one type.
    for (const Case& c : cases) {
        written.push_back(record(c.no));
        put(written.back(), c.field, c.bytes);
    }
    insert(written);
    // Read before the move, as the reference for the way back: 3 saved records and 12 written ones
    // make the 15 that both moves report.
    const std::vector<std::string> before = records();
    ASSERT_EQ(before.size(), 3 + cases.size());

    // The settings change after the local file is complete; a program started later would look for
    // ITEMS on the server.
    toServer();
    const auto moved = dictbuild({"--to-server"});
    ASSERT_EQ(moved.exitCode, 0) << describeColumnsRun(moved);
    EXPECT_NE(moved.out.find("ITEMS.B01 to the server: 15 records checked"), std::string::npos) << moved.out;

    // Other programs of the database read the fields as values of their types.
    EXPECT_EQ(sql("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'ITEMS_B01' AND COLUMN_NAME LIKE 'IT%' ORDER BY ORDINAL_POSITION"),
              "ITNO\tvarchar(4)\nITNAME\tvarchar(10)\nITVAR\tvarchar(6)\nITBYTE\ttinyint(3) unsigned\n"
              "ITINT\tsmallint(5) unsigned\nITOK\ttinyint(3) unsigned\nITREF\tvarbinary(5)\nITPRICE\tdouble\nITDAY\tdate\n"
              "ITTIME\ttime(2)\nITPIC\tvarbinary(14)\nITPACK\tdecimal(10,2)\nITNOTE\tvarbinary(12)\n"
              "ITQTY_1\tsmallint(5) unsigned\nITQTY_2\tsmallint(5) unsigned\nITQTY_3\tsmallint(5) unsigned\n");
    // A3 sets no time and shows 00:00:00.00, not the 00:00:01.00 of A2: the fields do not carry
    // over from one SAVE to the next. ITNO LIKE 'A%' leaves out the hand-made records.
    EXPECT_EQ(sql("SELECT ITNO, ITNAME, ITVAR, ITBYTE, ITINT, ITOK, ITPRICE, ITDAY, ITTIME, ITQTY_1, ITQTY_3 "
                  "FROM ITEMS_B01 WHERE ITNO LIKE 'A%' ORDER BY recno"),
              "A1\tbob\tv1\t250\t65535\t1\t12.5\t2024-03-05\t13:05:30.00\t1\t3\n"
              "A2\tAlice\t\t0\t0\t0\t99.99\t1999-12-31\t00:00:01.00\t0\t0\n"
              "A3\tcarol\tv3\t0\t0\t0\t50\t2000-02-29\t00:00:00.00\t0\t0\n");
    // E1 loses its two trailing blanks, so 8 of its 10 bytes show. A date of zero bytes reads as
    // NULL although its record is typed, so a NULL ITDAY alone does not mark a record kept whole;
    // qv_raw does. In E6 the nine digits after the first half byte, with two decimals, give
    // -9999999.99.
    EXPECT_EQ(sql("SELECT HEX(ITNAME), ITPRICE, ITDAY, ITTIME, ITPACK, HEX(ITREF) FROM ITEMS_B01 "
                  "WHERE ITNO LIKE 'E%' ORDER BY recno"),
              "7800792080819DFF\t0\tNULL\t00:00:00.00\t0.00\t0000000000\n"
              "\t5e-324\tNULL\t00:00:00.00\t0.00\t0000000000\n"
              "\t-0.3333333333333333\tNULL\t00:00:00.00\t0.00\t0000000000\n"
              "\t0\t9999-12-31\t00:00:00.00\t0.00\t0000000000\n"
              "\t0\tNULL\t23:59:59.99\t0.00\t0000000000\n"
              "\t0\tNULL\t00:00:00.00\t-9999999.99\t0000000000\n"
              "\t0\tNULL\t00:00:00.00\t0.00\t01FF007F80\n");
    // The others are kept whole as well, the value that is none NULL.
    EXPECT_EQ(sql("SELECT ITNO, LENGTH(qv_raw), ITDAY IS NULL, ITPRICE IS NULL, ITPACK IS NULL, ITTIME IS NULL "
                  "FROM ITEMS_B01 WHERE qv_raw IS NOT NULL ORDER BY recno"),
              fmt::format("X1\t{0}\t1\t0\t0\t0\nX2\t{0}\t1\t0\t0\t0\nX3\t{0}\t1\t1\t0\t0\n"
                          "X4\t{0}\t1\t0\t1\t0\nX5\t{0}\t1\t0\t0\t1\n",
                          recordLength));
    // Each key is an index of its uniqueness.
    EXPECT_EQ(sql("SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'ITEMS_B01' AND SEQ_IN_INDEX = 1 ORDER BY INDEX_NAME"),
              "i0\t0\ni1\t1\ni2\t1\nPRIMARY\t0\n");

    const auto back = dictbuild({"--from-server"});
    ASSERT_EQ(back.exitCode, 0) << describeColumnsRun(back);
    EXPECT_NE(back.out.find("ITEMS.B01 from the server: 15 records checked"), std::string::npos) << back.out;
    // Compares order as well as bytes. The bad values of X1 to X5 are NULL in their columns, so
    // they can come back only from qv_raw, and the blanks cut from E1 must be padded on again.
    EXPECT_EQ(records(), before);
}

// Finds in every direction and saves, by a program on the server: alike on a file with typed
// columns and on one made there before fields were kept (one binary column, and a catalogue
// without the fields), which stays so.
class KeyedFinds : public KeyedColumns, public ::testing::WithParamInterface<bool> {};

// Both layouts run the same program and must give the same log; just the preparation and the final
// look at the table differ.
TEST_P(KeyedFinds, FindAndSaveOnTheServer) {
    const bool typed = GetParam();
    const auto filled = inst.compileAndRun("FILL", kFill);
    ASSERT_EQ(filled.exitCode, 0) << describeColumnsRun(filled);
    // The typed case goes the normal way, through qvdictbuild; the other builds its table with
    // direct record calls, since the tool would make typed columns.
    if (typed) {
        toServer();
        const auto moved = dictbuild({"--to-server"});
        ASSERT_EQ(moved.exitCode, 0) << describeColumnsRun(moved);
    } else {
        // Made on the server as a build before typed columns made it: the layout alone.
        const std::vector<std::string> rows = records();
        std::string ini = localIni;
        // 9 is the length of the section heading with its CR LF, so the new line becomes the first
        // one in that section.
        ini.insert(ini.find("[Setup]\r\n") + 9, "Data Server=MariaDB\r\n");
        // Joins this process to the server, so that the Create and Insert calls below work there,
        // and adds the returned logon to the settings the program will read. The local rows were
        // read before this, while calls still went to the file.
        ini += joinServerBackEnd(inst.dir().string());
        inst.setSettings(ini);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(ini, m, std::regex("Database=(\\w+)")));
        // sql() must look in the database named by these new settings, not in the one SetUp noted.
        database = m[1].str();
        auto parsed = data::parseFileDescription(kItems);
        std::vector<std::uint8_t> spec = data::keyedCreateSpec(parsed.value().files[0]);
        // Keeps the 16 bytes for the file and 16 for each of the three one-field keys, 64 in all,
        // and cuts off what follows. The 3 has to change with the number of keys in kItems.
        spec.resize(16 + 16 * 3);
        kd::PositionBlock pos{};
        kd::ClientId client{};
        std::array<char, 255> key{};
        const std::string p = inst.path("ITEMS.B01").string();
        std::copy(p.begin(), p.end(), key.begin());
        std::uint32_t len = std::uint32_t(spec.size());
        ASSERT_EQ(kd::recordManagerCall(kd::op::Create, pos, spec.data(), len, key.data(), 255, 0, client), 0);
        // Goes to the server's table, because this process is still joined; it has to come before
        // leaveServerBackEnd().
        insert(rows);
        leaveServerBackEnd();
        // Takes the column out of the catalogue after Create has used it, so the program meets a
        // catalogue that does not know of fields.
        sql("ALTER TABLE qv_files DROP COLUMN fields");
        // With the local file out of the way the program can find its records on the server only.
        fs::rename(inst.path("ITEMS.B01"), inst.path("ITEMS.B01.before"));
    }
    // The fields of the record found for A1 are changed and saved, which updates it; the SAVE
    // after that, with ITNO A4, adds a fourth record. The value A21 matches no record, so the G
    // search has to land on the next key, A3.
    const auto r = inst.compileAndRun(
        "FINDS", "DEFINE H TYPE R\nDEFINE K TYPE A SIZE 4\nTRACE START \"FINDS.LOG\"\nOPENV \"ITEMS\" FNUM H\n"
                 "FINDV F FNUM H KEY ITNAMEKEY\nMORE:\nTRACE WRITE ITNAME\nFINDV N FNUM H KEY ITNAMEKEY ERR LAST\n"
                 "GOTO MORE\nLAST:\nFINDV L FNUM H KEY ITNAMEKEY\nTRACE WRITE ITNAME\n"
                 "FINDV P FNUM H KEY ITNAMEKEY\nTRACE WRITE ITNAME\n"
                 "K = \"A3\"\nFINDV M FNUM H KEY ITKEY VAL K\nTRACE WRITE ITNAME\n"
                 "K = \"A21\"\nFINDV G FNUM H KEY ITKEY VAL K\nTRACE WRITE ITNO\n"
                 "K = \"A1\"\nFINDV M FNUM H KEY ITKEY VAL K\nITNAME = \"Bobby\"\nITPRICE = 77.25\nSAVE @H NOCNF\n"
                 "ITNO = \"A4\"\nITNAME = \"dave\"\nITPRICE = 5\nSAVE @H NOCNF\n"
                 "FINDV F FNUM H KEY ITPRICEKEY\nDOWN:\nTRACE WRITE ITNO\nFINDV N FNUM H KEY ITPRICEKEY ERR DONE\n"
                 "GOTO DOWN\nDONE:\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describeColumnsRun(r);
    // Going forward by name gives Alice, bob, carol; then L gives carol, P bob, M carol and G A3.
    // The last four follow the descending price after the saves: A2 at 99.99, A1 at 77.25, A3 at
    // 50, A4 at 5.
    EXPECT_EQ(inst.logLines("FINDS.LOG"),
              (std::vector<std::string>{"Alice", "bob", "carol", "carol", "bob", "carol", "A3", "A2", "A1", "A3", "A4"}));
    if (typed) {
        // A 1 in the last column means that no whole copy is stored: the updated and the added
        // record are typed like the moved ones.
        EXPECT_EQ(sql("SELECT ITNO, ITNAME, ITPRICE, qv_raw IS NULL FROM ITEMS_B01 ORDER BY recno"),
                  "A1\tBobby\t77.25\t1\nA2\tAlice\t99.99\t1\nA3\tcarol\t50\t1\nA4\tdave\t5\t1\n");
    } else {
        // The comparison yields 1 for a row of full length, so the sum equals the count when no
        // record was cut short.
        EXPECT_EQ(sql("SELECT COUNT(*), SUM(LENGTH(rec) = " + std::to_string(recordLength) + ") FROM ITEMS_B01"), "4\t4\n");
        // The query names the column dropped during preparation, so it succeeds only if the
        // program has put it back; the NULL shows that this table was not converted.
        EXPECT_EQ(sql("SELECT fields IS NULL FROM qv_files WHERE name = 'ITEMS_B01'"), "1\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyedFinds, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TypedColumns" : "BinaryRecord"; });

// A changed description is taken by the file on the server: a field widened, one added, a key
// added, every record kept; the same description again changes nothing, and one that would cut
// values is refused with the server's table left as it was.
TEST_F(KeyedColumns, AChangedDescriptionIsTakenOnTheServer) {
    const auto filled = inst.compileAndRun("FILL", kFill);
    ASSERT_EQ(filled.exitCode, 0) << describeColumnsRun(filled);
    toServer();
    ASSERT_EQ(dictbuild({"--to-server"}).exitCode, 0);
    // ITNAME of that size, a field ITNEW after it and a key over ITVAR.
    auto describe = [&](int nameSize) {
        std::string text = kItems;
        // Starts from kItems on every call, so calls do not build on one another; 20 is the length
        // of the ITNAME line it replaces.
        text.replace(text.find("  FIELD ITNAME A 10\n"), 20,
                     "  FIELD ITNAME A " + std::to_string(nameSize) + "\n  FIELD ITNEW A 5\n");
        // The line feed is part of the search because DESCENDING, further up, contains END as
        // well.
        text.replace(text.find("END\n"), 4, "  KEY ITVARKEY 4 ITVAR\nEND\n");
        std::ofstream(inst.path("CHANGED.TXT")) << text;
        return dictbuild({"--files", inst.path("CHANGED.TXT").string()});
    };
    const std::string file = inst.path("ITEMS.B01").string();
    const auto grown = describe(16);
    ASSERT_EQ(grown.exitCode, 0) << describeColumnsRun(grown);
    EXPECT_NE(grown.out.find("Restructured " + file + " on the server: 3 records kept; the old file is kept as " + file +
                             ".old2"),
              std::string::npos)
        << grown.out;
    EXPECT_FALSE(fs::exists(file));
    // Key columns count from 0, so the fourth key is k3, with the six bytes of ITVAR.
    EXPECT_EQ(sql("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'ITEMS_B01' AND COLUMN_NAME IN ('ITNAME', 'ITNEW', 'k3') ORDER BY ORDINAL_POSITION"),
              "ITNAME\tvarchar(16)\nITNEW\tvarchar(5)\nk3\tvarbinary(6)\n");
    EXPECT_EQ(sql("SELECT ITNO, ITNAME, ITNEW, ITPRICE, qv_raw IS NULL FROM ITEMS_B01 ORDER BY recno"),
              "A1\tbob\t\t12.5\t1\nA2\tAlice\t\t99.99\t1\nA3\tcarol\t\t50\t1\n");
    // The program finds along the new key and saves the wider name.
    const auto r = inst.compileAndRun("WIDER", "DEFINE H TYPE R\nTRACE START \"WIDER.LOG\"\nOPENV \"ITEMS\" FNUM H\n"
                                               "FINDV L FNUM H KEY ITVARKEY\nTRACE WRITE ITNO\n"
                                               "ITNAME = \"Carol Christmas\"\nITNEW = \"new\"\nSAVE @H NOCNF\n"
                                               "TRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describeColumnsRun(r);
    EXPECT_EQ(inst.logLines("WIDER.LOG"), std::vector<std::string>{"A3"});
    EXPECT_EQ(sql("SELECT ITNAME, ITNEW FROM ITEMS_B01 WHERE ITNO = 'A3'"), "Carol Christmas\tnew\n");

    const auto again = describe(16);
    ASSERT_EQ(again.exitCode, 0) << describeColumnsRun(again);
    EXPECT_NE(again.out.find("Unchanged " + file), std::string::npos) << again.out;

    // Four characters hold bob but neither Alice nor Carol Christmas, so the whole change must be
    // refused. It runs after the save, so the check below also shows the wider name intact.
    const auto cut = describe(4);
    EXPECT_NE(cut.exitCode, 0);
    EXPECT_NE(cut.err.find("(nothing was changed)"), std::string::npos) << describeColumnsRun(cut);
    EXPECT_EQ(sql("SELECT ITNAME FROM ITEMS_B01 ORDER BY recno"), "bob\nAlice\nCarol Christmas\n");
    EXPECT_FALSE(fs::exists(file));
}

// The same for an xBase table made on the server: a column widened, one added, a tag added.
TEST(ServerTableChange, AChangedDescriptionIsTakenByATableOnTheServer) {
    Installation inst;
    // The fields go between PNO and the first key, the further keys after it, as the description
    // needs its fields ahead of the keys that name them.
    auto build = [&](const std::string& fields, const std::string& keys = "") {
        std::ofstream(inst.path("FILES.TXT")) << "FILE PEOPLE XBASE BUFFER PEOPLE\n  FIELD PNO A 4\n" + fields +
                                                     "  KEY PKEY 1 PNO UNIQUE\n" + keys + "END\n";
        return runProcess({QVDICTBUILD_EXE, "--settings", inst.path("QELPRO7.INI").string(), "--files",
                           inst.path("FILES.TXT").string(), inst.path("DICT").string()},
                          inst.processOptions());
    };
    ASSERT_EQ(build("  FIELD PNAME A 6\n").exitCode, 0);
    const auto saved = inst.compileAndRun("FILL", "DEFINE H TYPE R\nOPENV \"PEOPLE.DBF\" FNUM H\n"
                                                  "PNO = \"P1\"\nPNAME = \"bob\"\nSAVE @H NOCNF\n"
                                                  "PNO = \"P2\"\nPNAME = \"Alice\"\nSAVE @H NOCNF\nQUIT\n");
    ASSERT_EQ(saved.exitCode, 0) << describeColumnsRun(saved);
    // Adds PPAY without a value for the two saved records, which therefore read NULL there and not
    // 0.
    const auto changed = build("  FIELD PNAME A 12\n  FIELD PPAY N 8 2\n", "  KEY PNAMEKEY 2 PNAME NOCASE\n");
    ASSERT_EQ(changed.exitCode, 0) << describeColumnsRun(changed);
    EXPECT_NE(changed.out.find("Restructured " + inst.path("PEOPLE.DBF").string() + " on the server: 2 records kept"),
              std::string::npos)
        << changed.out;
    EXPECT_FALSE(fs::exists(inst.path("PEOPLE.DBF")));
    std::smatch m;
    // Needs a name of its own: the match keeps iterators into the string, and regex_search does
    // not accept a temporary.
    const std::string settings = inst.settings();
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("Database=(\\w+)")));
    const std::string db = m[1].str();
    EXPECT_EQ(serverAdmin("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + db +
                          "' AND TABLE_NAME = 'PEOPLE_DBF' AND COLUMN_NAME LIKE 'P%' ORDER BY ORDINAL_POSITION"),
              "PNO\tchar(4)\nPNAME\tchar(12)\nPPAY\tdecimal(8,2)\n");
    EXPECT_EQ(serverAdmin("SELECT PNO, PNAME, PPAY IS NULL FROM " + db + ".PEOPLE_DBF ORDER BY qv_recno"),
              "P1\tbob\t1\nP2\tAlice\t1\n");
    // The indexes carry the key numbers of the description, 1 and 2, unlike those of a keyed file,
    // which count from 0.
    EXPECT_EQ(serverAdmin("SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + db +
                          "' AND TABLE_NAME = 'PEOPLE_DBF' AND SEQ_IN_INDEX = 1 ORDER BY INDEX_NAME"),
              "PRIMARY\t0\nqv_k1_i\t0\nqv_k2_i\t1\n");
    // P2 is last by number and first by name, so both searches reach Alice by different indexes,
    // and the save then changes that record.
    const auto found = inst.compileAndRun("FOUND", "DEFINE H TYPE R\nTRACE START \"FOUND.LOG\"\nOPENV \"PEOPLE.DBF\" FNUM H\n"
                                                   "FINDV L FNUM H KEY PKEY\nTRACE WRITE PNAME\n"
                                                   "FINDV F FNUM H KEY PNAMEKEY\nTRACE WRITE PNAME\n"
                                                   "PNAME = \"Alice Smith\"\nPPAY = 9.5\nSAVE @H NOCNF\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(found.exitCode, 0) << describeColumnsRun(found);
    EXPECT_EQ(inst.logLines("FOUND.LOG"), (std::vector<std::string>{"Alice", "Alice"}));
    EXPECT_EQ(serverAdmin("SELECT PNAME, PPAY FROM " + db + ".PEOPLE_DBF WHERE PNO = 'P2'"), "Alice Smith\t9.50\n");
}

// Fields too wide together for one row of the server keep the file's records whole.
TEST(ServerKeyedWide, FieldsTooWideForARowKeepTheRecordWhole) {
    Installation inst;
    std::string text = "FILE WIDE KEYED BUFFER WID COMPANY 01\n  FIELD WNO A 4\n";
    // 40 fields of 255 bytes and the 4 of WNO make a record of 10204 bytes.
    for (int i = 1; i <= 40; ++i) text += "  FIELD WTEXT" + std::to_string(i) + " A 255\n";
    std::ofstream(inst.path("FILES.TXT")) << text + "  KEY WKEY 1 WNO UNIQUE\nEND\n";
    const auto built = runProcess({QVDICTBUILD_EXE, "--settings", inst.path("QELPRO7.INI").string(), "--files",
                                   inst.path("FILES.TXT").string(), inst.path("DICT").string()},
                                  inst.processOptions());
    ASSERT_EQ(built.exitCode, 0) << describeColumnsRun(built);
    // WTEXT40 is emptied before the search, so the word in the log must have been read back from
    // the server and is not left over from the assignment. Being the last field, it also shows
    // that the end of the record arrived.
    const auto r = inst.compileAndRun("WIDE", "DEFINE H TYPE R\nTRACE START \"WIDE.LOG\"\nOPENV \"WIDE\" FNUM H\n"
                                              "WNO = \"W1\"\nWTEXT40 = \"last\"\nSAVE @H NOCNF\nWTEXT40 = \"\"\n"
                                              "FINDV F FNUM H KEY WKEY\nTRACE WRITE WTEXT40\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describeColumnsRun(r);
    EXPECT_EQ(inst.logLines("WIDE.LOG"), std::vector<std::string>{"last"});
    std::smatch m;
    const std::string settings = inst.settings();
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("Database=(\\w+)")));
    // The whole record sits in the one column rec, with its full length of 4 + 40 * 255 bytes,
    // though most fields were left empty.
    EXPECT_EQ(serverAdmin("SELECT LENGTH(rec) FROM " + m[1].str() + ".WIDE_B01"), "10204\n");
}

}  // namespace
}  // namespace qv::test
