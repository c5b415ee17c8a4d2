/*
 * Drives the two routes by which code reaches a form: the current screen services object and a
 * table of named properties. The first test puts a recorder in place of the default services for
 * one block and follows the calls into it. The others share a fixture whose SetUp publishes
 * objects through getter and setter lambdas over the fixture's own fields, so a write through the
 * table can be checked in a plain variable and a read comes back as a typed TProperty. GoogleTest
 * builds a new fixture for each test, so no change carries over.
 */
#include "core/services/property_registry.h"
#include "core/services/screen_services.h"
#include "tests/support/recording_screen_services.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

TEST(ScreenServices, DefaultsToDoNothingAndScopedInstallRestores) {
    ScreenServices& before = screenServices();
    // The default printer name is one blank, not an empty string.
    EXPECT_EQ(before.GetPrinterName(), " ");
    // The default checks answer true, so code running without a screen goes on as if the input
    // were valid.
    EXPECT_TRUE(before.CheckValids());
    EXPECT_TRUE(before.GridValidCheck("GRID1"));
    PropKind kind{};
    EXPECT_EQ(before.GetObjectPropInfo("EDIT1", "Text", kind), PropOutcome::NoSuchObject);
    before.RefreshForm();
    before.RunWinPrgLoc(12);
    {
        test::RecordingScreenServices fake;
        // Declared after fake on purpose: locals are destroyed in reverse order, so the earlier
        // services are current again before the recorder goes away.
        ScopedScreenServices installed(fake);
        EXPECT_EQ(&screenServices(), &fake);
        std::vector<std::int32_t> ran;
        fake.onRunWinPrgLoc = [&](std::int32_t pos) { ran.push_back(pos); };
        screenServices().RunWinPrgLoc(12);
        screenServices().RunWinPrgLoc(-1);
        screenServices().RefreshSingleField('A', 154, 2);
        fake.checkValids = false;
        EXPECT_FALSE(screenServices().CheckValids());
        // The log holds the call with -1 as well, though the hook did not run for it; logging and
        // running are separate in the recorder.
        const std::vector<std::string> expected = {"RunWinPrgLoc 12", "RunWinPrgLoc -1",
                                                   "RefreshSingleField A 154 2", "CheckValids"};
        EXPECT_EQ(fake.calls, expected);
        EXPECT_EQ(ran, std::vector<std::int32_t>{12});  // a negative position runs nothing
    }
    EXPECT_EQ(&screenServices(), &before);
    // Null selects the default services again. screenServices() returns a reference, so there must
    // be an object behind it even then.
    setScreenServices(nullptr);
    EXPECT_EQ(screenServices().GetPrinterName(), " ");
}

// A form with an edit field and a chart, published the way components will publish them.
class Properties : public ::testing::Test {
protected:
    PropertyTable table;
    std::int64_t width = 100;
    std::string caption = "Customer";
    double value = 0;
    std::int64_t antiAlias = 0;
    std::string imageName = "CHART.BMP";
    std::vector<std::string> saved;
    std::int64_t color = 0;

    void SetUp() override {
        using V = PropertyTable::Value;
        // The setter reads one fixed alternative with std::get, which throws on any other, so the
        // table must convert or drop a value of another type before it calls the setter.
        table.publish("EDIT1", "Width", {PropKind::Integer, [&] { return V{width}; },
                                         [&](const V& v) { width = std::get<std::int64_t>(v); }});
        table.publish("EDIT1", "Text", {PropKind::Text, [&] { return V{caption}; },
                                        [&](const V& v) { caption = std::get<std::string>(v); }});
        // An empty setter makes the property read-only.
        table.publish("EDIT1", "Enabled", {PropKind::Boolean, [] { return V{std::int64_t{1}}; }, {}});
        // An Object property yields the name of another published object. Here it leads to
        // EDIT1.FONT, whose Color is published under that name below.
        table.publish("EDIT1", "Font", {PropKind::Object, [] { return V{std::string("EDIT1.FONT")}; }, {}});
        table.publish("EDIT1.FONT", "Color", {PropKind::Integer, [&] { return V{color}; },
                                              [&](const V& v) { color = std::get<std::int64_t>(v); }});
        table.publish("CHART1", "DataValueS1P2", {PropKind::Floating, [&] { return V{value}; },
                                                  [&](const V& v) { value = std::get<double>(v); }});
        table.publish("CHART1", "AntiAlias", {PropKind::Enumeration, [&] { return V{antiAlias}; },
                                              [&](const V& v) { antiAlias = std::get<std::int64_t>(v); }});
        // The setter ignores the value written: the write itself is the command to save. Clearing
        // imageName afterwards turns a repeated write into a no-op until a new name is set.
        table.publish("CHART1", "BitmapString", {PropKind::Text, [] { return V{std::string()}; },
                                                 [&](const V&) {
                                                     if (imageName.empty()) return;
                                                     saved.push_back(imageName);
                                                     imageName.clear();
                                                 }});
        table.publish("LOOP", "Self", {PropKind::Object, [] { return V{std::string("LOOP")}; }, {}});
    }
};

TEST_F(Properties, NamesMatchWithoutRegardToCase) {
    TProperty p;
    EXPECT_EQ(table.getProperty("edit1", "WIDTH", p), PropOutcome::Found);
    // Typ carries the kind as a letter. Integers and booleans arrive in Val, text in Str.
    EXPECT_EQ(p.Typ, 'I');
    EXPECT_EQ(p.Val, 100);
    EXPECT_EQ(table.getProperty("Edit1", "text", p), PropOutcome::Found);
    EXPECT_EQ(p.Typ, 'S');
    EXPECT_EQ(p.Str, "Customer");
    EXPECT_EQ(table.getProperty("EDIT1", "Enabled", p), PropOutcome::Found);
    EXPECT_EQ(p.Typ, 'B');
    EXPECT_EQ(p.Val, 1);
}

TEST_F(Properties, OutcomesTellWhatWasMissing) {
    PropKind kind{};
    EXPECT_EQ(table.propertyKind("EDIT1", "Width", kind), PropOutcome::Found);
    EXPECT_EQ(kind, PropKind::Integer);
    // The object is looked up before the property, so a known object with an unknown property
    // gives a different outcome from an unknown object.
    EXPECT_EQ(table.propertyKind("EDIT1", "Height", kind), PropOutcome::NoSuchProperty);
    EXPECT_EQ(table.propertyKind("EDIT9", "Width", kind), PropOutcome::NoSuchObject);
    EXPECT_EQ(table.setProperty("EDIT9", "Width", 5), PropOutcome::NoSuchObject);
    EXPECT_EQ(table.setProperty("EDIT1", "Height", 5), PropOutcome::NoSuchProperty);
    // Pins the number itself; an enumerator inserted ahead of NoProgram would fail here.
    EXPECT_EQ(static_cast<int>(PropOutcome::NoProgram), 3);
}

// The argument's type picks the setProperty overload: integer, floating or text. Found only says
// that the property exists, so each case also checks the variable to see whether the value was
// taken.
TEST_F(Properties, EachSetterOnlyTouchesItsKinds) {
    EXPECT_EQ(table.setProperty("EDIT1", "Width", 250), PropOutcome::Found);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(table.setProperty("EDIT1", "Text", 42), PropOutcome::Found);  // integer to text: its decimal text
    EXPECT_EQ(caption, "42");
    EXPECT_EQ(table.setProperty("CHART1", "AntiAlias", 2), PropOutcome::Found);
    EXPECT_EQ(antiAlias, 2);
    EXPECT_EQ(table.setProperty("CHART1", "DataValueS1P2", 7), PropOutcome::Found);  // not an integer kind
    EXPECT_EQ(value, 0.0);

    EXPECT_EQ(table.setProperty("CHART1", "DataValueS1P2", 3.25), PropOutcome::Found);
    EXPECT_EQ(value, 3.25);
    EXPECT_EQ(table.setProperty("EDIT1", "Width", 9.5), PropOutcome::Found);  // floating only
    EXPECT_EQ(width, 250);

    EXPECT_EQ(table.setProperty("EDIT1", "Text", std::string_view("Orders")), PropOutcome::Found);
    EXPECT_EQ(caption, "Orders");
    // Text is not parsed into a number: "300" leaves the width at the 250 set earlier.
    EXPECT_EQ(table.setProperty("EDIT1", "Width", std::string_view("300")), PropOutcome::Found);  // text only
    EXPECT_EQ(width, 250);

    EXPECT_EQ(table.setProperty("EDIT1", "Enabled", 0), PropOutcome::Found);  // read-only: unchanged, found
}

TEST_F(Properties, DottedNameReachesTheHeldObject) {
    // Resolved in two steps without regard to case: Font of EDIT1 gives the name EDIT1.FONT, then
    // Color is set on that object.
    EXPECT_EQ(table.setProperty("EDIT1", "font.color", 255), PropOutcome::Found);
    EXPECT_EQ(color, 255);
    // EDIT1.FONT was found but has no Size, so the missing part is the property and not the
    // object.
    EXPECT_EQ(table.setProperty("EDIT1", "Font.Size", 12), PropOutcome::NoSuchProperty);
    EXPECT_EQ(table.setProperty("EDIT1", "Width.Color", 1), PropOutcome::NoSuchProperty);  // not an object
    TProperty p;
    // Nine steps through an object that names itself. LOOP publishes no X, so the lookup has to
    // end with NoSuchProperty and must not circle.
    EXPECT_EQ(table.getProperty("LOOP", "Self.Self.Self.Self.Self.Self.Self.Self.Self.X", p),
              PropOutcome::NoSuchProperty);
}

TEST_F(Properties, WritingTheBitmapStringSavesOnceAndClearsTheName) {
    EXPECT_EQ(table.setProperty("CHART1", "BitmapString", std::string_view("go")), PropOutcome::Found);
    EXPECT_EQ(table.setProperty("CHART1", "BitmapString", std::string_view("go")), PropOutcome::Found);
    EXPECT_EQ(saved, std::vector<std::string>{"CHART.BMP"});
}

TEST_F(Properties, RemovedObjectIsGone) {
    table.removeObject("edit1");
    TProperty p;
    // NoSuchObject rather than NoSuchProperty: the object's entry is gone, not just its
    // properties.
    EXPECT_EQ(table.getProperty("EDIT1", "Width", p), PropOutcome::NoSuchObject);
}

}  // namespace
}  // namespace qv::core
