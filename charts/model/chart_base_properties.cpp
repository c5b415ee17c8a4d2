/*
 * Describes the base's published properties as named entries, each with a kind, a getter and a
 * setter, for chart types to collect in their own lists. The entries hold no chart: each function
 * receives the chart it should work on, so one list can serve many objects. Most writes pass
 * through the chart's or legend's setters, while the export settings, hint fields and event names
 * are stored directly. The functions are split into groups so that a chart type can choose which
 * to publish and in what order.
 */
#include "charts/model/chart_base.h"

namespace qv::ui::charts {


namespace {

// Booleans and enumerations also travel as integers through this helper, so a getter for a flag
// yields 0 or 1.
PropValue I(std::int64_t v) { return PropValue{v}; }
PropValue S(std::string v) { return PropValue{std::move(v)}; }
// Narrows a 64-bit property value to int; values outside the range of int do not survive.
int vi(const PropValue& v) { return static_cast<int>(propInt(v)); }

}  // namespace

// The first five entries only store settings, and writing BitmapString then uses them. A form must
// therefore write BitmapString last. After a successful export the name reads as empty and the
// sizes as 0, while a failed one keeps them.
void TSCMain::addBitmapProperties(ChartPropertyList& l) {
    using C = TSCMain;
    l.add(makeProp<C>("BitmapImagename", core::PropKind::Text, [](C& c) { return S(c.BitmapImagename); },
                      [](C& c, const PropValue& v) { c.BitmapImagename = propText(v); }));
    l.add(makeProp<C>("BitmapAntiAlias", core::PropKind::Text, [](C& c) { return S(c.BitmapAntiAlias); },
                      [](C& c, const PropValue& v) { c.BitmapAntiAlias = propText(v); }));
    l.add(makeProp<C>("BitmapImageH", core::PropKind::Integer, [](C& c) { return I(c.BitmapImageH); },
                      [](C& c, const PropValue& v) { c.BitmapImageH = vi(v); }));
    l.add(makeProp<C>("BitmapImageW", core::PropKind::Integer, [](C& c) { return I(c.BitmapImageW); },
                      [](C& c, const PropValue& v) { c.BitmapImageW = vi(v); }));
    l.add(makeProp<C>("BitmapImageB", core::PropKind::Integer, [](C& c) { return I(c.BitmapImageB); },
                      [](C& c, const PropValue& v) { c.BitmapImageB = vi(v); }));
    // Write-only: any write exports; reads give an empty text.
    l.add(makeProp<C>("BitmapString", core::PropKind::Text, [](C&) { return S(""); },
                      [](C& c, const PropValue& v) { c.SetBitmapString(propText(v)); }));
}

// Adds 36 by 36 = 1296 data values, 36 series labels, 36 point labels and, on request, 36 series
// colours: 1404 entries at most.
void TSCMain::addFamilies(ChartPropertyList& l, bool colorFamily) {
    for (int p = 1; p <= kMaxPoints; ++p)
        for (int s = 1; s <= kMaxSeries; ++s) {
            ChartProperty d;
            // Numbers are 1-based and not padded, as in DataValueS2P1. All series of point 1 come
            // first, then those of point 2.
            d.name = "DataValueS" + std::to_string(s) + "P" + std::to_string(p);
            d.kind = core::PropKind::Floating;
            // The indexes are captured by value, since the functions run long after the loop
            // variables are gone. The stored long double is reduced to double on the way out.
            d.get = [s, p](TSCMain& c) { return PropValue{static_cast<double>(c.dataValueProperty(s, p))}; };
            d.set = [s, p](TSCMain& c, const PropValue& v) { c.setDataValueProperty(s, p, propFloat(v)); };
            l.add(std::move(d));
        }
    for (int n = 1; n <= kMaxSeries; ++n) {
        ChartProperty d;
        d.name = "SeriesLabel" + std::to_string(n);
        d.kind = core::PropKind::Text;
        d.get = [n](TSCMain& c) { return PropValue{c.seriesLabelProperty(n)}; };
        d.set = [n](TSCMain& c, const PropValue& v) { c.setSeriesLabelProperty(n, propText(v)); };
        l.add(std::move(d));
    }
    // A chart type that passes false has no SeriesColor names at all, so looking one up fails
    // rather than being ignored.
    if (colorFamily)
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "SeriesColor" + std::to_string(n);
            d.kind = core::PropKind::Integer;
            // The braces reject a narrowing conversion at compile time, so each colour is sure to
            // fit the 64-bit value.
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{c.seriesColorProperty(n)}}; };
            d.set = [n](TSCMain& c, const PropValue& v) { c.setSeriesColorProperty(n, static_cast<TColor>(propInt(v))); };
            l.add(std::move(d));
        }
    for (int n = 1; n <= kMaxPoints; ++n) {
        ChartProperty d;
        d.name = "PointLabel" + std::to_string(n);
        d.kind = core::PropKind::Text;
        // Goes through the property accessors rather than the series store, like the other
        // families here.
        d.get = [n](TSCMain& c) { return PropValue{c.pointLabelProperty(n)}; };
        d.set = [n](TSCMain& c, const PropValue& v) { c.setPointLabelProperty(n, propText(v)); };
        l.add(std::move(d));
    }
}

// Writes call the setters and not the fields, because a changed count also affects the stored
// series and points.
void TSCMain::addCountProperties(ChartPropertyList& l) {
    using C = TSCMain;
    l.add(makeProp<C>("NSeries", core::PropKind::Integer, [](C& c) { return I(c.NSeries()); },
                      [](C& c, const PropValue& v) { c.setNSeries(vi(v)); }));
    l.add(makeProp<C>("NPoint", core::PropKind::Integer, [](C& c) { return I(c.NPoint()); },
                      [](C& c, const PropValue& v) { c.setNPoint(vi(v)); }));
}

void TSCMain::addLookProperties(ChartPropertyList& l) {
    using C = TSCMain;
    l.add(makeProp<C>("BorderWidth", core::PropKind::Integer, [](C& c) { return I(c.BorderWidth()); },
                      [](C& c, const PropValue& v) { c.setBorderWidth(vi(v)); }));
    l.add(makeProp<C>("TopCaption", core::PropKind::Text, [](C& c) { return S(c.TopCaption()); },
                      [](C& c, const PropValue& v) { c.setTopCaption(propText(v)); }));
    l.add(makeProp<C>("BottomCaption", core::PropKind::Text, [](C& c) { return S(c.BottomCaption()); },
                      [](C& c, const PropValue& v) { c.setBottomCaption(propText(v)); }));
    l.add(makeProp<C>("ForeColor", core::PropKind::Integer, [](C& c) { return I(c.ForeColor()); },
                      [](C& c, const PropValue& v) { c.setForeColor(static_cast<TColor>(propInt(v))); }));
    l.add(makeProp<C>("BackColor", core::PropKind::Integer, [](C& c) { return I(c.BackColor()); },
                      [](C& c, const PropValue& v) { c.setBackColor(static_cast<TColor>(propInt(v))); }));
    // Stands for the legend object as a whole: it reads as a fixed name and ignores writes. The
    // real settings follow under dotted names.
    l.add(makeProp<C>("Legend", core::PropKind::Object, [](C&) { return S("Legend"); }, [](C&, const PropValue&) {}));
    l.add(makeProp<C>("Legend.Alignment", core::PropKind::Enumeration, [](C& c) { return I(static_cast<int>(c.Legend().Alignment())); },
                      [](C& c, const PropValue& v) {
                          const int a = vi(v);
                          // An integer outside the enumeration is dropped silently and the old
                          // alignment stays. The names below must keep the order of
                          // TLegendAlignment, since their position is the value.
                          if (a >= 0 && a <= 3) c.Legend().setAlignment(static_cast<TLegendAlignment>(a));
                      },
                      {"laLeft", "laRight", "laTop", "laBottom"}));
    l.add(makeProp<C>("Legend.Color", core::PropKind::Integer, [](C& c) { return I(c.Legend().Color()); },
                      [](C& c, const PropValue& v) { c.Legend().setColor(static_cast<TColor>(propInt(v))); }));
    // Any number other than 0 counts as true, here and for the other flags.
    l.add(makeProp<C>("Legend.Frame", core::PropKind::Boolean, [](C& c) { return I(c.Legend().Frame()); },
                      [](C& c, const PropValue& v) { c.Legend().setFrame(propInt(v) != 0); }));
    l.add(makeProp<C>("Legend.Visible", core::PropKind::Boolean, [](C& c) { return I(c.Legend().Visible()); },
                      [](C& c, const PropValue& v) { c.Legend().setVisible(propInt(v) != 0); }));
    // No check is needed here, since setMaxWidth itself ignores values outside 0 to 50 and leaves
    // the legend unchanged.
    l.add(makeProp<C>("Legend.MaxWidth", core::PropKind::Integer, [](C& c) { return I(c.Legend().MaxWidth()); },
                      [](C& c, const PropValue& v) { c.Legend().setMaxWidth(vi(v)); }));
    l.add(makeProp<C>("AntiAlias", core::PropKind::Enumeration, [](C& c) { return I(static_cast<int>(c.AntiAlias())); },
                      [](C& c, const PropValue& v) {
                          const int a = vi(v);
                          // The upper limit is the last member of TAntiAlias, so a new member
                          // needs a higher limit and another name in the list below.
                          if (a >= 0 && a <= 2) c.setAntiAlias(static_cast<TAntiAlias>(a));
                      },
                      {"aaNone", "aaLo", "aaHi"}));
    l.add(makeProp<C>("Chart3D", core::PropKind::Boolean, [](C& c) { return I(c.Chart3D()); },
                      [](C& c, const PropValue& v) { c.setChart3D(propInt(v) != 0); }));
}

// Kept apart from the look group so that a chart type can leave it out.
void TSCMain::addValueFormatProperty(ChartPropertyList& l) {
    using C = TSCMain;
    l.add(makeProp<C>("ValueFormat", core::PropKind::Enumeration, [](C& c) { return I(static_cast<int>(c.ValueFormat())); },
                      [](C& c, const PropValue& v) {
                          const int a = vi(v);
                          // Accepts None = 0 to Currency = 5. Other numbers are ignored, so the
                          // cast cannot yield a value without a name.
                          if (a >= 0 && a <= 5) c.setValueFormat(static_cast<TValueFormat>(a));
                      },
                      {"None", "Exponent", "Fixed", "General", "Number", "Currency"}));
}

// Besides the four events, this group publishes the control's size and hint settings.
void TSCMain::addEventProperties(ChartPropertyList& l) {
    // Events hold the name of the routine a form binds to them.
    for (const char* name : {"OnClickOnChart", "OnGetHint", "OnChange", "OnAfterDraw"}) {
        ChartProperty d;
        d.name = name;
        d.kind = core::PropKind::Other;
        // Each function keeps its own copy of this string as the key into FEventNames.
        const std::string key = name;
        // Reading an event that was never bound adds an empty entry to the map, so even a read
        // changes the chart's state.
        d.get = [key](TSCMain& c) { return PropValue{c.FEventNames[key]}; };
        // Stores the routine's name only; the callable of the same name on the chart is not
        // touched.
        d.set = [key](TSCMain& c, const PropValue& v) { c.FEventNames[key] = propText(v); };
        l.add(std::move(d));
    }
    using C = TSCMain;
    // setBounds takes both sizes, so writing one passes the current value of the other.
    l.add(makeProp<C>("Width", core::PropKind::Integer, [](C& c) { return I(c.Width()); },
                      [](C& c, const PropValue& v) { c.setBounds(vi(v), c.Height()); }));
    l.add(makeProp<C>("Height", core::PropKind::Integer, [](C& c) { return I(c.Height()); },
                      [](C& c, const PropValue& v) { c.setBounds(c.Width(), vi(v)); }));
    // Written straight to the field. MouseMove checks it on each call, so a change takes effect
    // with the next move.
    l.add(makeProp<C>("ShowHint", core::PropKind::Boolean, [](C& c) { return I(c.ShowHint); },
                      [](C& c, const PropValue& v) { c.ShowHint = propInt(v) != 0; }));
    // CalcHint uses the same field, so a text written here lasts only until the mouse reaches an
    // area with a hint of its own.
    l.add(makeProp<C>("Hint", core::PropKind::Text, [](C& c) { return S(c.Hint); }, [](C& c, const PropValue& v) { c.Hint = propText(v); }));
}

}  // namespace qv::ui::charts
