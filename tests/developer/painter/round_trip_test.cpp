// A screen painted in qelpro7 and run by the real programs: fields of the example's customer
// file placed from the dictionary, a grid of the same file, a button, the source made and its
// stubs written by the developer; the program around the stubs compiled by qvcompile with
// #WINFORM and run by qv7runtime, whose events file types into the painted entries and
// presses the painted button, which saves a record.
#include "tests/developer/painter/painter_fixture.h"

#include "developer/editor/src_edit_form.h"
#include "platform/files/whole_file.h"
#include "tests/support/run_time_process.h"

#include <fstream>

namespace qv::test {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return text;
    return text.replace(at, from.size(), to);
}

TEST_F(PainterTest, PaintedScreenRunsInTheRunTimeAndSavesARecord) {
    open();
    menu("&New");
    ASSERT_EQ(painter().pageCount(), 1);
    EXPECT_EQ(designed().name(), "EditForm1");
    EXPECT_EQ(form().currentFileName(), "New Screen");
    host.scriptFile((app / "CUSTP.DFM").string());
    menu("Save &As");
    ASSERT_TRUE(std::filesystem::exists(app / "CUSTP.DFM"));
    EXPECT_EQ(painter().pages()->tabText(0), "CUSTP");
    EXPECT_EQ(form().currentFileName().toStdString(), (app / "CUSTP.DFM").string());

    // Three fields of the customer file, placed in one column by a right click.
    chooseFields("CUSTOMER", {"CUSTNO", "CUSTNAME", "CUSTDISC"});
    menu("Add File Fields to Screen");
    EXPECT_EQ(text("EditForm1", "Caption"), "");   // the form itself is not a component
    EXPECT_EQ(designed().textValue("Caption"), "Auto add fields to screen - Num remain: 3");
    EXPECT_FALSE(painter().palette()->isEnabled());
    click(QPoint(16, 16), Qt::RightButton);
    EXPECT_EQ(designed().textValue("Caption"), "New Screen");
    EXPECT_TRUE(painter().palette()->isEnabled());
    struct Placed {
        const char* label;
        const char* entry;
        const char* cls;
        int width;   // size x height x 0.7 (text) or 0.6 (numbers, then 5 more)
    } placed[] = {
        {"lblCUSTNO", "entCUSTNO", "TQELENTER", 59},
        {"lblCUSTNAME", "entCUSTNAME", "TQELENTER", 294},
        {"lblCUSTDISC", "entCUSTDISC", "TQELNumEnter", 81},
    };
    int top = 16;
    for (const auto& p : placed) {
        ASSERT_NE(component(p.entry), nullptr) << p.entry;
        EXPECT_EQ(component(p.label)->className(), "TLabel");
        EXPECT_EQ(component(p.entry)->className(), p.cls);
        EXPECT_EQ(prop(p.entry, "Height"), 21) << p.entry;
        EXPECT_EQ(prop(p.entry, "Width"), p.width) << p.entry;
        EXPECT_EQ(prop(p.entry, "Top"), top) << p.entry;
        EXPECT_EQ(prop(p.label, "Top"), top) << p.label;
        EXPECT_EQ(prop(p.entry, "Left"), 16 + prop(p.label, "Width") + 5) << p.entry;
        EXPECT_EQ(text(p.label, "Caption"), std::string(p.label).substr(3) + ":");
        EXPECT_EQ(text(p.entry, "FieldName"), std::string(p.entry).substr(3));
        top += 21 + 10;
    }
    EXPECT_EQ(text("entCUSTDISC", "DisplayFormat"), "");   // two decimals keep the format
    EXPECT_EQ(prop("entCUSTDISC", "DecimalPlaces"), 2);

    // A grid with a column per field, below the entries.
    chooseFields("CUSTOMER", {});
    menu("Add Grid and Columns to Screen");
    ui::FormComponent* grid = component("dgCUSTOMER");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->className(), "TQELDataGrid");
    EXPECT_GE(prop("dgCUSTOMER", "Top"), top - 10);
    const auto columns = grid->getProperty("Columns").value_or(core::StreamValue{});
    std::vector<std::string> headers, masks;
    for (const auto& item : columns.items)
        for (const auto& p : item.properties) {
            if (p.name == "Header") headers.push_back(p.value.bytes());
            if (p.name == "EditMask") masks.push_back(p.value.bytes());
        }
    EXPECT_EQ(headers, (std::vector<std::string>{"CUSTNO", "CUSTNAME", "CUSTDISC"}));
    EXPECT_EQ(masks, (std::vector<std::string>{"", "", "0.00;-0.00"}));

    place("TButton", QPoint(420, 16));
    ASSERT_NE(component("Button1"), nullptr);
    EXPECT_EQ(prop("Button1", "Left"), 424);   // on the grid of 8
    EXPECT_EQ(prop("Button1", "Top"), 16);

    // The source: made, opened and given the form's stubs by the developer; then the button's.
    menu("Create Basic Source File");
    const auto srcFile = app / "CUSTP.SRC";
    ASSERT_TRUE(std::filesystem::exists(srcFile));
    EXPECT_EQ(designed().textValue("SourceFile"), "CUSTP.SRC");
    EXPECT_EQ(designed().textValue("OpenFiles"), "CUSTP.OnOpenFiles");
    EXPECT_EQ(designed().textValue("OnClose"), "CUSTP.OnClose");
    click(QPoint(prop("Button1", "Left") + 5, 20));
    EXPECT_EQ(painter().SelectedComponent()->name(), "Button1");
    painter().DsgnrAllowPopup();
    QAction* events = painter().popupMenu()->actions().at(0);
    EXPECT_EQ(events->text(), "Add Object Events: Button1");
    events->trigger();
    // Renamed in the inspector: its label in the loaded source follows.
    ASSERT_TRUE(painter().inspector()->setPropertyText("Name", "btnSave"));
    menu("&Save");   // the screen
    EXPECT_FALSE(painter().modified());
    form().programEditorCommand();
    menu("&Save");   // its source
    form().screenEditorCommand();
    std::string source = platform::readWholeFile(srcFile).value_or("");
    for (const char* stub : {"  CUSTP.OnOpenFiles:", "  CUSTP.OnStart:", "  CUSTP.OnClose:", "  btnSave.Click:"})
        EXPECT_NE(source.find(stub), std::string::npos) << stub << "\n" << source;

    // The program a developer writes around the stubs.
    source = replaced(source, "#WinForm CUSTP", "#WinForm CUSTP\r\n\r\nDEFINE HC TYPE R");
    source = replaced(source, "  CUSTP.OnOpenFiles:\r\n    Ret", "  CUSTP.OnOpenFiles:\r\n  OPENV \"CUSTOMER.DBF\" FNUM HC\r\n    Ret");
    source = replaced(source, "  btnSave.Click:\r\n    Ret",
                      "  btnSave.Click:\r\n  TRACE START \"CUSTP.LOG\"\r\n  TRACE WRITE CUSTNO\r\n  TRACE WRITE CUSTNAME\r\n"
                      "  SAVE @HC NOCNF NOCLR ERR NOT_SAVED\r\n  TRACE WRITE \"Saved\"\r\n  QUIT\r\n  NOT_SAVED:\r\n    Ret");
    std::ofstream(srcFile, std::ios::binary | std::ios::trunc) << source;
    const auto compiled = runProcess({QVCOMPILE_EXE, "--dict", "DICT", "CUSTP.SRC"}, app);
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err << source;
    std::ofstream(app / "CUSTP.EVENTS") << "type entCUSTNO C009\ntype entCUSTNAME Painted Co\ntype entCUSTDISC 7\nclick btnSave\n";
    const auto ran = runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:CUSTP.RWN"}, app,
                                {{"QV7_FORM_EVENTS", (app / "CUSTP.EVENTS").string()}});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::string table = platform::readWholeFile(app / "CUSTOMER.DBF").value_or("");
    EXPECT_EQ(traceLines(app / "CUSTP.LOG"), (std::vector<std::string>{"C009", "Painted Co", "Saved"})) << ran.err;
    EXPECT_NE(table.find("C009Painted Co" + std::string(10, ' ') + "  7.00"), std::string::npos) << ran.err << source;
}

}  // namespace
}  // namespace qv::test
