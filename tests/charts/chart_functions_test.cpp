// The chart functions as the start-up wiring registers them, run by a program against a real
// bar chart that a form publishes by name (the forms layer's object properties).
#include "charts/model/bar_chart.h"
#include "charts/qt/qt_canvas.h"
#include "language/expr/expr_code.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/charts/recording_canvas.h"
#include "tests/language/fieldcmds/field_program_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::lang::testing {
namespace {

// What a form gives the engine: its components' properties by object name.
class FormObjects final : public core::NullScreenServices {
public:
    core::PropertyTable table;
    // Reads and writes both go straight to the table, and the table's outcome is handed back
    // unchanged, so an unknown object name is reported by the table and not here.
    core::PropOutcome GetObjectPropValue(std::string_view o, std::string_view p, core::TProperty& v) override {
        return table.getProperty(o, p, v);
    }
    // The three setters differ only in the type of the value; the overload of setProperty that
    // matches it does the work.
    core::PropOutcome SetObjectProp(std::string_view o, std::string_view p, std::int32_t v) override { return table.setProperty(o, p, v); }
    core::PropOutcome SetObjectProp_2(std::string_view o, std::string_view p, double v) override { return table.setProperty(o, p, v); }
    core::PropOutcome SetObjectProp_3(std::string_view o, std::string_view p, std::string_view v) override {
        return table.setProperty(o, p, v);
    }
};

// Builds a program of built-in calls, runs it, and lets the tests look at the chart itself. The
// name lookup goes through the screen services, so the chart is reached as a form's component
// would be.
class ChartFunctions : public FieldProgramTest {
protected:
    ChartFunctions() : objectsScope_(objects) {
        ui::fillDispatchTables();
        // Comes after the wiring fills the tables, so that the probe is what stays registered for
        // the quit command.
        core::registerCommand(core::QuitCmdNum, quitProbe);
        chart.publishTo(objects.table, "SalesChart");
    }
    std::int32_t tmp(int n) const { return n * b.fieldSpecSize(); }
    // Wraps one built-in call in an expression: the result goes to the temporary at tmp(1), and
    // command 15 names the target field and the expression's code. A failed ASSERT_TRUE returns
    // from this helper alone, so the test goes on without that command.
    void call(std::int32_t target, std::uint16_t function, std::vector<OperandRef> operands) {
        ExprCodeWriter w;
        w.header(tmp(1));
        ASSERT_TRUE(w.builtin(function, operands, tmp(1)));
        w.end();
        const auto code = b.constTyped('A', 0, static_cast<std::uint16_t>(w.size()), w.bytes());
        cmd(15, ops().ref('F', target).ref('X', code));
    }
    OperandRef text(const std::string& s) { return {'C', alpha(s)}; }
    OperandRef whole(std::int32_t v) { return {'C', num(v)}; }

    ui::charts::test::RecordingBackend backend;
    ui::charts::TBarChart chart{backend};
    FormObjects objects;
    // Declared after objects, which it refers to, so it is built later and destroyed first.
    core::ScopedScreenServices objectsScope_;
};

TEST_F(ChartFunctions, SettersReachTheChartsPublishedProperties) {
    // Two series and four points make room for the highest indexes used below, series 2 and point
    // 4.
    chart.setNSeries(2);
    chart.setNPoint(4);
    std::vector<std::int32_t> ok;
    for (int i = 0; i < 6; ++i) ok.push_back(b.field("OK" + std::to_string(i), 'L', 3));
    call(ok[0], 275, {text("SALESCHART"), whole(2), whole(255)});
    // The value is built with constNum because whole() takes an integer and would cut 99.5 to 99.
    call(ok[1], 276, {text("saleschart"), whole(1), whole(3), OperandRef{'C', b.constNum(99.5)}});
    call(ok[2], 277, {text("SalesChart"), whole(1), text("North")});
    call(ok[3], 278, {text("SalesChart"), whole(4), text("Q4")});
    // No object was published under this name, so the result is false, the 0 that ends the list
    // below.
    call(ok[4], 275, {text("OtherChart"), whole(1), whole(1)});
    call(ok[5], 280, {text("SalesChart")});
    load();
    start();
    EXPECT_EQ(chart.sdGetColor(2), 255u);
    EXPECT_FLOAT_EQ(chart.sdGetValue(1, 3), 99.5f);
    EXPECT_EQ(chart.sdGetLabel(1), "North");
    EXPECT_EQ(chart.GetPointLabel(4), "Q4");
    const std::vector<int> got{bytes(ok[0])[0], bytes(ok[1])[0], bytes(ok[2])[0], bytes(ok[3])[0], bytes(ok[4])[0]};
    EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_TRUE(backend.saved.empty());  // the blank function does nothing
}

TEST_F(ChartFunctions, ImageSetsNameSmoothingAndSizesThenSaves) {
    const auto ok = b.field("OK", 'L', 3);
    const auto none = b.field("NONE", 'L', 3);
    call(ok, 279, {text("SalesChart"), text("SALES.BMP"), whole(3), whole(0), whole(640), whole(0)});
    call(none, 279, {text("SalesChart"), text(""), whole(1), whole(10), whole(10), whole(8)});
    load();
    start();
    EXPECT_EQ(bytes(ok)[0], 1);
    ASSERT_EQ(backend.saved.size(), 1u);
    EXPECT_EQ(backend.saved[0], "SALES.BMP 640x220");  // height 0: the control's own; no name: nothing saved
    // Both calls have run by now, so these properties show what the second one left, while
    // backend.saved still holds the first one's picture.
    EXPECT_EQ(chart.BitmapAntiAlias, "AAHi");
    EXPECT_EQ(chart.BitmapImagename, "");
}

}  // namespace
}  // namespace qv::lang::testing
