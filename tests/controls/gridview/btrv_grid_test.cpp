// The grid over the real database-file object and a keyed file of 1,000 records: it browses,
// edits a cell and saves it into the file, and refuses a duplicate key keeping what was typed.

#include "controls/gridview/data_grid.h"
#include "controls/widgets/qt_bridge.h"
#include "core/memory/address_space.h"
#include "tests/controls/widgets/controls_fixture.h"
#include "tests/data/dbfile/dbfile_fixture.h"

#include <QAbstractItemModelTester>

#include <cstdio>
#include <cstring>
#include <cstring>
#include <map>

namespace qv::test {
namespace {

using namespace qv::ui;

// The callbacks as a binding would fill them, over TBtrv and the program's fields.
class BtrvGridHost final : public GridHost {
public:
    // The file object and the program data are held by reference and must outlive the host. The
    // map gives the field number for each name a column may use.
    BtrvGridHost(data::TBtrv& b, core::TPrgData& prg, std::map<std::string, std::int32_t> fields)
        : b_(b), prg_(prg), fields_(std::move(fields)) {}

    // Every yes/no question from the grid is answered with true, so the program side vetoes
    // nothing in these tests.
    bool DoGetBool(char, std::int32_t) override { return true; }
    bool DoGetFileStatus(int which, std::int32_t h) override { return b_.GetFileStatus(which, h); }
    char DoGetFileType(std::int32_t h) override { return b_.GetFileType(h); }
    // The grid's three operands are dropped and empty ones passed on, so finds depend on the key
    // number and the record buffer alone.
    void DoFindRec(std::int32_t h, char type, std::int32_t errLine, std::int32_t recNum, bool noClear, bool noLock, bool keyOnly,
                   GridOperand, GridOperand, GridOperand, std::int32_t keyNum) override {
        b_.FindRec(h, type, errLine, recNum, noClear, noLock, keyOnly, {}, {}, {}, keyNum);
    }
    bool DoSaveRec(std::int32_t h, bool noClear, bool unlock) override { return b_.SaveRec(h, noClear, unlock); }
    void DoDeleteRec(std::int32_t h) override { b_.DelRec(h); }
    void DoClearRec(std::int32_t h, bool recNumOnly, bool noCheck) override { b_.ClearBuffer(h, recNumOnly, noCheck); }
    // Start values are ignored too: the move goes to the last record or the first one, without a
    // lock, and succeeds when the find returns 0.
    bool DoMoveStartValue(std::int32_t h, std::int32_t keyNum, GridOperand, GridOperand, GridOperand, bool atEnd, bool) override {
        return b_.FindRec(h, atEnd ? 'L' : 'F', 0, 0, false, true, false, {}, {}, {}, keyNum) == 0;
    }
    void DoPresetKey(std::int32_t, std::string_view) override {}
    void DoSetKeyValueCB(std::int32_t, std::int32_t, std::string_view) override {}
    std::int32_t GetBtrvStatus(std::int32_t) override { return b_.Status(); }
    void SetBtrvStatus(std::int32_t, std::int32_t v) override { b_.FStat = v; }
    std::int32_t GetTotalNumRecs(std::int32_t h) override { return b_.TotalNumRecs(h); }
    std::int32_t DoGetPosition(std::int32_t h) override { return b_.GetPosition(h); }
    std::int32_t DoGetPercentage(std::int32_t h) override { return b_.GetPercentage(h); }
    // A name missing from the map returns -1 and leaves the binding untouched. Otherwise loc
    // receives the field number, which the two value callbacks below use to find the bytes.
    std::int32_t DoFindWinFld(const std::string& name, GridFieldBinding& f) override {
        auto it = fields_.find(name);
        if (it == fields_.end()) return -1;
        f.typ = 'F';
        f.loc = it->second;
        f.dsize = prg_.GetFldSpec(it->second).Dsize;
        return 0;
    }
    // Fields have a fixed width in the program's memory, so trailing blanks and zero bytes are
    // cut; "Customer 2" then compares equal to the plain text.
    std::string DoGetWinString(char, std::int32_t loc, std::int32_t) override {
        const core::TFldSpec s = prg_.GetFldSpec(loc);
        auto bytes = core::addressSpace().bytes(s.Pos, static_cast<std::size_t>(s.Dsize));
        std::string text(bytes.begin(), bytes.end());
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        return text;
    }
    void DoRefreshWinScreen() override {}
    void DoRunWinPrgLoc(std::int32_t) override {}
    // The whole field is rewritten: longer text is cut at its size and shorter text is filled with
    // blanks, so nothing of the previous value remains behind it.
    void DoSaveFldValue(const GridFieldBinding& f, std::int32_t, const std::string& text) override {
        const core::TFldSpec s = prg_.GetFldSpec(f.loc);
        auto bytes = core::addressSpace().bytes(s.Pos, static_cast<std::size_t>(s.Dsize));
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    }
    // The element and list callbacks serve grids over arrays; this grid reads a file, so they do
    // nothing.
    std::string GetElement(const GridFieldBinding&, std::int32_t) override { return {}; }
    void PutElement(const GridFieldBinding&, std::int32_t, const std::string&) override {}
    std::int32_t GetListCntr() override { return 0; }
    void PutListCntr(std::int32_t) override {}
    void PutActiveCount(std::int32_t) override {}

private:
    data::TBtrv& b_;
    core::TPrgData& prg_;
    std::map<std::string, std::int32_t> fields_;
};

// A keyed file laid out as the fixture's CUSTOMER file, holding customers 00000001..00001000.
std::filesystem::path thousandCustomers() {
    // Declared before the path because the initializer below builds the file inside this
    // directory.
    static TempDir dir;
    static const std::filesystem::path path = [] {
        namespace rm = data::keyed;
        const auto p = dir.path() / "CUSTOMER.B01";
        // Records of 50 bytes with the key in the first 8; the buffer and the number format below
        // must agree with this.
        createKeyedFile(p, 50, 0, 8);
        rm::PositionBlock pb{};
        rm::ClientId client{};
        std::array<char, 255> name{};
        const std::string text = p.string();
        std::copy(text.begin(), text.end(), name.begin());
        std::uint8_t rec[50];
        std::uint32_t len = 0;
        EXPECT_EQ(rm::recordManagerCall(rm::op::Open, pb, rec, len, name.data(), 255, 0, client), 0);
        for (int i = 1; i <= 1000; ++i) {
            std::memset(rec, ' ', sizeof rec);
            char line[40];
            // Record 13 becomes "00000013Customer 13" followed by blanks. The leading zeros make
            // the byte order of the keys equal their numeric order, which the browsing test relies
            // on.
            std::snprintf(line, sizeof line, "%08dCustomer %d", i, i);
            std::memcpy(rec, line, std::strlen(line));
            len = sizeof rec;
            EXPECT_EQ(rm::recordManagerCall(rm::op::Insert, pb, rec, len, name.data(), 255, 0, client), 0);
        }
        rm::recordManagerCall(rm::op::Close, pb, rec, len, name.data(), 255, 0, client);
        return p;
    }();
    return path;
}

class BtrvGridTest : public DbFileTest {
protected:
    void SetUp() override {
        DbFileTest::SetUp();
        controlsApp();
        // The thousand records are written once per test program and copied into each
        // test's data directory; the grid then reads them through the database-file object.
        const auto file = root.path() / "data" / "DATA" / "CUSTOMER.B01";
        // A lock file left beside the fixture's own data file must not accompany the copy that
        // replaces it.
        std::filesystem::remove(file.string() + "-lock");
        std::filesystem::copy_file(thousandCustomers(), file, std::filesystem::copy_options::overwrite_existing);
        prg = &loadProgram();
        // The file is replaced before this call, never under an open handle. The handle returned
        // in h is what the grid and the finds below use.
        ASSERT_EQ(btrv->Open(prg, named("CUSTOMER"), h), data::kOpenOk);
        gridHost = std::make_unique<BtrvGridHost>(*btrv, *prg, std::map<std::string, std::int32_t>{{"CUSTNO", custNo}, {"CUSTNAME", custName}});
        form = std::make_unique<QWidget>();
        form->resize(400, 300);
        grid = new TQELDataGrid(form.get());
        grid->setGeometry(0, 0, 380, 2 + 24 + 18 * 10 + 2);
        grid->setGridHost(*gridHost);
        auto* c = grid->controller();
        // FieldName has to match a key of the host's map, or the column finds no field.
        c->columns.clear();
        for (const char* f : {"CUSTNO", "CUSTNAME"}) {
            GridColumn col;
            col.ColumnName = col.Header = col.FieldName = f;
            c->columns.push_back(col);
        }
        grid->setProp("GridFileHandle", PropValue::ofInt(h));
        grid->setProp("GridFileKeyNum", PropValue::ofInt(1));
        // In fatal mode an inconsistent row count or change signal from the model ends the test at
        // once.
        tester = std::make_unique<QAbstractItemModelTester>(&grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        form->show();
    }
    // The tester watches the model inside the grid, and the form owns the grid, so they go in that
    // order. The host and the open file are still alive while the grid is destroyed.
    void TearDown() override {
        tester.reset();
        form.reset();
        DbFileTest::TearDown();
    }
    // Only loc is filled in, as the callback reads nothing else from the binding.
    void put(std::int32_t field, const std::string& text) {
        GridFieldBinding f;
        f.loc = field;
        gridHost->DoSaveFldValue(f, 0, text);
    }
    // The name stored in the file for a customer number, read with a fresh find.
    std::string storedName(const std::string& no) {
        // The find may land on the wanted record or before it, so the loop steps on until the
        // number matches or the status is non-zero. This moves the file position and overwrites
        // the record buffer, so call it after the last grid action of a test.
        btrv->ClearBuffer(h, false, true);
        put(custNo, no);
        btrv->FindRec(h, 'F', 0, 0, false, true, false, {}, {}, {}, 1);
        while (btrv->Status() == 0 && gridHost->DoGetWinString('F', custNo, 0) != no)
            btrv->FindRec(h, 'N', 0, 0, false, true, false, {}, {}, {}, 1);
        return btrv->Status() == 0 ? gridHost->DoGetWinString('F', custName, 0) : "(missing)";
    }
    QString shown(int row, int col) { return grid->gridModel().index(row, col).data().toString(); }

    core::TPrgData* prg = nullptr;
    std::int32_t h = 0;
    std::unique_ptr<BtrvGridHost> gridHost;
    std::unique_ptr<QWidget> form;
    TQELDataGrid* grid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BtrvGridTest, BrowsesAThousandRecordsEditsACellAndSavesIt) {
    auto* c = grid->controller();
    c->goEditing = true;
    ASSERT_TRUE(c->PopulateGrid());
    // Asked of the controller, not worked out from the grid's height, so the checks below hold for
    // whatever number of rows fits.
    const int fit = c->maxRows();
    ASSERT_GE(fit, 5);
    EXPECT_EQ(grid->gridModel().rowCount(), fit);
    EXPECT_EQ(shown(0, 0), "00000001");
    c->DoGotoEnd();
    EXPECT_EQ(shown(fit - 1, 0), "00001000");
    EXPECT_EQ(c->scrollPosition(), 100);
    c->DoGotoRec(50);
    EXPECT_NE(shown(0, 0), "00000001");
    c->DoGotoTop();
    c->DoPageDown();
    // Controller rows count from 1 and model rows from 0, hence the minus one. If nine rows fit,
    // the page down from the top ends on 00000009.
    EXPECT_EQ(shown(c->row() - 1, 0), QString("%1").arg(fit, 8, 10, QChar('0')));
    // Edit the name of the current record and move on: it is saved in the file.
    const std::string no = fromQt(shown(c->row() - 1, 0));
    ASSERT_TRUE(c->SelectCell(1, c->row()));
    // This changes only the cell; the record is written when the line down leaves the row.
    ASSERT_TRUE(grid->gridModel().setData(grid->gridModel().index(c->row() - 1, 1), "Renamed Ltd", Qt::EditRole));
    c->DoLineDown();
    EXPECT_EQ(storedName(no), "Renamed Ltd");
}

TEST_F(BtrvGridTest, ADuplicateKeyIsRefusedAndTheRowShowsTheStoredRecord) {
    auto* c = grid->controller();
    c->goEditing = true;
    ASSERT_TRUE(c->PopulateGrid());
    ASSERT_TRUE(c->SelectCell(0, 2));
    // The row comes first here, while SelectCell above takes the column first; both address the
    // key of record 2.
    c->setCellText(2, 0, "00000001");
    c->DoLineDown();
    // The failed save keeps the grid on row 2, and the stored key replaces the refused one in the
    // display.
    EXPECT_EQ(c->row(), 2);
    EXPECT_EQ(shown(1, 0), "00000002");
    ASSERT_FALSE(host.boxes.empty());
    // Only the start of the message is compared, so the error number after it may vary.
    EXPECT_EQ(host.boxes.back().text.rfind("An error occured while trying to save the new record. Err: ", 0), 0u);
    EXPECT_EQ(storedName("00000002"), "Customer 2");
}

}  // namespace
}  // namespace qv::test
