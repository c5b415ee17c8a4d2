// The screen painter's rules on names and program text, and its tables.
#include "developer/painter/painter_tables.h"
#include "developer/painter/source_stubs.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::ui::dev {
namespace {

// The cleaned name is the one looked up: entCUST-NO is not in the set, but it becomes entCUST_NO,
// which is taken, as is entCUST_NO1, so the result is entCUST_NO2. A cleaned name that is free,
// such as ent_NAME, gets no number.
TEST(PainterNames, MakeComponentNameReplacesOddCharactersAndNumbersTakenNames) {
    const std::set<std::string> taken = {"entCUST_NO", "entCUST_NO1", "lblA"};
    auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"entCUST-NO", "entCUST_NO2"},   // the number replaces the one before, it does not accumulate
        {"ent NAME", "ent_NAME"},
        {"lblA", "lblA1"},
        {"col\xE9t\xE9", "col_t_"},     // code-page letters are not ASCII letters
        {"dgORDERS.DBF", "dgORDERS_DBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeComponentName(c.text, isTaken), c.name) << c.text;
}

// Letter case does not matter, and a label may follow other text as long as a blank stands before
// it, as in the GOTO line. Entry1.Post is not found inside MyEntry1.Post because a letter precedes
// it there.
TEST(PainterSource, LabelExistsOnlyAtLineStartOrAfterABlank) {
    const std::vector<std::string> lines = {"  Button1.Click:", "GOTO X.Pre: ", "MyEntry1.Post:", "aEntry1.Disp:"};
    struct Case {
        const char* label;
        bool exists;
    } cases[] = {{"BUTTON1.CLICK", true}, {"X.Pre", true}, {"MyEntry1.Post", true}, {"Entry1.Post", false}, {"Entry1.Disp", false}};
    for (const auto& c : cases) EXPECT_EQ(LabelExists(lines, c.label), c.exists) << c.label;
}

// The name is replaced before a dot, inside single quotes, inside double quotes and before a
// blank, whatever its letter case. Nothing is asked of the character in front of a dotted name, so
// MyEnter1.Text changes too. A name that ends the line or runs on into another letter stays as it
// was.
TEST(PainterSource, RenameChangesOnlyTheFourForms) {
    std::vector<std::string> lines = {"ENTER1.PRE:",           "X = GET_OBJ_PROP('Enter1', \"Enter1\")", "GOSUB Enter1 ",
                                      "R = MyEnter1.Text",     "R = Enter1",                              "R = Enter1x",
                                      "no mention here"};
    RenameInSource(lines, "Enter1", "entNAME");
    const std::vector<std::string> expected = {"entNAME.PRE:",          "X = GET_OBJ_PROP('entNAME', \"entNAME\")", "GOSUB entNAME ",
                                               "R = MyentNAME.Text",    "R = Enter1",                                "R = Enter1x",
                                               "no mention here"};
    EXPECT_EQ(lines, expected);
}

// Pre and Post return True while Change and Disp end in a plain Ret. The second appendStubs call
// must find the four labels already on the page and leave it unchanged.
TEST(PainterSource, StubsOfAControlAreWrittenOnce) {
    std::vector<std::string> page = {"#WinForm ORDERS", ""};
    const auto events = componentEvents({"TQELENTER", "entNAME", {}, {}});
    appendStubs(page, events);
    const std::vector<std::string> expected = {"#WinForm ORDERS", "",      "  entNAME.Pre:",  "    Ret True", "",
                                               "  entNAME.Change:",       "    Ret",         "",          "  entNAME.Post:",
                                               "    Ret True",            "",                "  entNAME.Disp:", "    Ret", ""};
    EXPECT_EQ(page, expected);
    appendStubs(page, events);
    EXPECT_EQ(page, expected);
}

TEST(PainterSource, GridColumnsGetTheirOwnLayoutAndSayWhenTheyExist) {
    const auto events = componentEvents({"TQELDataGrid", "dgORD", {"colNO", "", "colQTY"}, {}});
    // The unnamed middle column yields no events, so two columns count: 7 + 2 x 5 = 17. The grid's
    // own events fill 0 to 6, colNO starts at 7, and 16 is the last event of colQTY.
    ASSERT_EQ(events.size(), 7u + 10u);   // the grid's seven, five per named column
    EXPECT_EQ(events[1].label, "dgORD.Delete");
    EXPECT_TRUE(events[1].retTrue);
    EXPECT_EQ(events[7].label, "colNO.PRE");
    EXPECT_TRUE(events[7].blankBefore);
    EXPECT_EQ(events[16].label, "colQTY.Click");
    std::vector<std::string> page;
    appendStubs(page, events);
    // Repeating the call is what produces the notes counted below: one for each of the ten column
    // events, and none for the grid's own seven.
    appendStubs(page, events);
    std::size_t already = 0;
    // Searching backwards from position 0 can only match at the start of the line, so this adds 1
    // for each line that begins with the note's text.
    for (const auto& l : page) already += l.rfind("    //The Event: ", 0) == 0;
    EXPECT_EQ(already, 10u);
    EXPECT_NE(std::find(page.begin(), page.end(), "    //The Event: colQTY.POST already exists"), page.end());
    // Column stubs indent their body by six blanks, where those of a plain control use four.
    EXPECT_NE(std::find(page.begin(), page.end(), "      Ret True"), page.end());
}

TEST(PainterSource, ClassesWithAndWithoutEvents) {
    struct Case {
        const char* cls;
        std::vector<std::string> labels;
    } cases[] = {
        {"TQELComboBox", {"c.Pre", "c.Change", "c.Post", "c.Disp", "c.DropDown"}},
        {"TQELNumEnter", {"c.Pre", "c.Change", "c.Post", "c.Disp", "c.Click"}},
        {"TQELNavigator", {"c.AfterChange", "c.Cancel", "c.Change", "c.Delete", "c.Refresh", "c.Save"}},
        {"TButton", {"c.Click"}},
        {"TBitBtn", {"c.Click"}},
        {"TRtnTimer", {"c.Call"}},
        {"TAlarmClock", {"c.Ring"}},
        {"TQELPageControl", {"c.Change"}},
        {"TMainMenu", {"File1.Click", "Exit1.Click"}},
        {"TShape", {}},
        {"TBevel", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> labels;
        // Every class gets the same menu items, yet only TMainMenu turns them into labels; its own
        // name c appears in none of them.
        for (const auto& e : componentEvents({c.cls, "c", {}, {"File1", "Exit1"}})) labels.push_back(e.label);
        EXPECT_EQ(labels, c.labels) << c.cls;
        // hasEvents sees just the class name and must agree with whether componentEvents gave a
        // list, so a class added to one has to be added to the other.
        EXPECT_EQ(hasEvents(c.cls), !c.labels.empty()) << c.cls;
    }
}

// Names match in any letter case. The numbered families are bounded: series 36 and point 36 are
// still hidden, while series 37, point 0 and label 37 fall outside and stay visible.
TEST(PainterTables, HiddenPropertiesAndTheirFamilies) {
    struct Case {
        const char* name;
        bool hidden;
    } cases[] = {
        {"Tag", true},          {"tag", true},          {"ClickPrgLoc", true},      {"ZoomY", true},
        {"DataValueS1P1", true}, {"DataValueS36P36", true}, {"DataValueS37P1", false}, {"DataValueS1P0", false},
        {"SeriesColor12", true}, {"PointLabel36", true}, {"PointLabel37", false},   {"BarStyle", false},
        {"FieldName", false},   {"Caption", false},     {"Left", false},            {"ChartKind01", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isHiddenProperty(c.name), c.hidden) << c.name;
}

TEST(PainterTables, CategoriesHintsAndPalette) {
    EXPECT_EQ(categoryOf("fieldname"), "QEL Pro");
    EXPECT_EQ(categoryOf("SpecifiedLeft"), "Position");
    EXPECT_EQ(categoryOf("RememberSize"), "Position");
    EXPECT_EQ(categoryOf("MasterFile"), "Master-Slave");
    EXPECT_EQ(categoryOf("EntryBGColor"), "Entry");
    EXPECT_EQ(categoryOf("Caption"), "");
    EXPECT_EQ(hintOf("NoAdd"), "Don't allow any new records/lines in this grid.");
    EXPECT_EQ(hintOf("Caption"), "");
    std::size_t lines = 0;
    // Each category counts as one heading line plus its properties, so adding either one changes
    // the total of 55.
    for (const auto& c : inspectorCategories()) lines += 1 + c.properties.size();
    EXPECT_EQ(lines, 55u);
    std::vector<std::string> pages;
    std::size_t classes = 0;
    for (const auto& p : palettePages()) {
        pages.push_back(p.name);
        classes += p.classes.size();
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"Data", "Form", "Additional", "ZIP", "Charts"}));
    // The sum is 54; a class added to or removed from the palette needs its term adjusted here.
    EXPECT_EQ(classes, 15u + 20u + 15u + 1u + 3u);
}

}  // namespace
}  // namespace qv::ui::dev
