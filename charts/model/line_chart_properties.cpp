/*
 * Builds the table through which a line chart's settings are read and written by name. The list is
 * created on the first call and shared by all charts of this class, so its entries hold no chart:
 * getters and setters receive one as an argument and treat it as a TLineChart. Numbered and
 * left/right settings are generated in loops, whose index is passed on to the chart's own indexed
 * accessors.
 */
#include "charts/model/line_chart.h"

#include <string>
#include <vector>

namespace qv::ui::charts {

const ChartPropertyList& TLineChart::properties() const {
    // The lambda fills the static list once, even if the first calls come from several threads.
    static const ChartPropertyList list = [] {
        ChartPropertyList l;
        using C = TLineChart;
        const std::vector<std::string> axis{"aoVisible", "aoLabel", "aoLine", "aoTick", "aoGrid"};
        addCountProperties(l);
        addLookProperties(l);
        addBitmapProperties(l);
        addFamilies(l, true);
        // Names run from BarStyle1 upward. n is captured by value because the lambdas run after
        // the loop has ended.
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "BarStyle" + std::to_string(n);
            d.kind = core::PropKind::Enumeration;
            // The setter casts the number to TBarStyle directly, so the names must follow the
            // order of that enum.
            d.members = {"bsBar", "bsCylinder", "bsPyramid", "bsCone"};
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{static_cast<int>(static_cast<C&>(c).barStyleProperty(n))}}; };
            d.set = [n](TSCMain& c, const PropValue& v) {
                const auto s = propInt(v);
                // A number outside the four names is dropped without an error, leaving the old
                // style in place.
                if (s >= 0 && s <= 3) static_cast<C&>(c).setBarStyleProperty(n, static_cast<TBarStyle>(s));
            };
            l.add(std::move(d));
        }
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "ChartKind" + std::to_string(n);
            d.kind = core::PropKind::Enumeration;
            // In the order of TNewChartKind, so 2 stands for ncArea in both directions.
            d.members = {"ncLine", "ncStair", "ncArea", "ncBar"};
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{static_cast<int>(static_cast<C&>(c).chartKindProperty(n))}}; };
            d.set = [n](TSCMain& c, const PropValue& v) {
                const auto s = propInt(v);
                if (s >= 0 && s <= 3) static_cast<C&>(c).setChartKindProperty(n, static_cast<TNewChartKind>(s));
            };
            l.add(std::move(d));
        }
        // The position goes to caption and SetCaption unchanged, so the order here must match the
        // one they use: ValueFormatLeft is 3.
        const char* captions[] = {"XCaption", "YLeftCaption", "YRightCaption", "ValueFormatLeft", "ValueFormatRight"};
        for (int i = 0; i < 5; ++i) {
            ChartProperty d;
            d.name = captions[i];
            d.kind = core::PropKind::Text;
            d.get = [i](TSCMain& c) { return PropValue{static_cast<C&>(c).caption(i)}; };
            d.set = [i](TSCMain& c, const PropValue& v) { static_cast<C&>(c).SetCaption(i, propText(v)); };
            l.add(std::move(d));
        }
        // The position doubles as the number setAxis expects, so YRightAxis has to stay at 2.
        const char* axes[] = {"XAxis", "YLeftAxis", "YRightAxis"};
        for (int i = 0; i < 3; ++i) {
            ChartProperty d;
            d.name = axes[i];
            d.kind = core::PropKind::Other;
            d.isSet = true;
            d.members = axis;
            d.get = [i](TSCMain& c) {
                // Inside this getter l is the chart, not the list being filled.
                auto& l = static_cast<C&>(c);
                return PropValue{std::int64_t{i == 0 ? l.XAxis : i == 1 ? l.YLeftAxis : l.YRightAxis}};
            };
            d.set = [i](TSCMain& c, const PropValue& v) { static_cast<C&>(c).setAxis(i, static_cast<TAxisOptions>(propInt(v))); };
            l.add(std::move(d));
        }
        // The names stand for separate bits, so the whole set travels as one integer.
        l.add(makeProp<C>("Options", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.Options()}}; },
                          [](C& c, const PropValue& v) { c.setOptions(static_cast<unsigned>(propInt(v))); },
                          {"coRotateXLabel", "coStaggerXLabel", "coHideWall", "coBarShade"}, true));
        // The colours are public fields; going through setColorProp adds the redraw request that a
        // plain assignment would miss.
        l.add(makeProp<C>("WallColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.WallColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.WallColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("XGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.XGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.XGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("YLeftGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.YLeftGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.YLeftGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("YRightGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.YRightGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.YRightGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("Percent3D", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.Percent3D()}}; },
                          [](C& c, const PropValue& v) { c.setPercent3D(static_cast<int>(propInt(v))); }));
        // Each pass adds an object entry followed by its parts under dotted names, such as
        // YLeftInitValue.Min.
        for (int a = 0; a < 2; ++a) {
            const std::string base = a == 0 ? "YLeftInitValue" : "YRightInitValue";
            // Returns a reference into the chart it is given, so setMin and the others change the
            // live object and not a copy.
            auto initOf = [a](TSCMain& c) -> TYInitValue& {
                auto& l = static_cast<C&>(c);
                return a == 0 ? l.YLeftInitValue() : l.YRightInitValue();
            };
            ChartProperty o;
            o.name = base;
            o.kind = core::PropKind::Object;
            // The object entry answers with its own name and gets no setter; changes go through
            // its parts.
            o.get = [base](TSCMain&) { return PropValue{base}; };
            l.add(std::move(o));
            // The limit is passed on as a float and read back as a double, so 0.1 returns as about
            // 0.1000000015.
            ChartProperty mn{base + ".Min", core::PropKind::Floating, [initOf](TSCMain& c) { return PropValue{double{initOf(c).Min()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setMin(static_cast<float>(propFloat(v))); }, {}, false};
            ChartProperty mx{base + ".Max", core::PropKind::Floating, [initOf](TSCMain& c) { return PropValue{double{initOf(c).Max()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setMax(static_cast<float>(propFloat(v))); }, {}, false};
            ChartProperty en{base + ".Enabled", core::PropKind::Boolean, [initOf](TSCMain& c) { return PropValue{std::int64_t{initOf(c).Enabled()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setEnabled(propInt(v) != 0); }, {}, false};
            l.add(std::move(mn));
            l.add(std::move(mx));
            l.add(std::move(en));
        }
        l.add(makeProp<C>("NVisiblePoint", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.NVisiblePoint()}}; },
                          [](C& c, const PropValue& v) { c.setNVisiblePoint(static_cast<int>(propInt(v))); }));
        l.add(makeProp<C>("LeftVisiblePoint", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.LeftVisiblePoint()}}; },
                          [](C& c, const PropValue& v) { c.setLeftVisiblePoint(static_cast<int>(propInt(v))); }));
        // Index 0 selects the left axis and 1 the right one, as in GetYLog.
        l.add(makeProp<C>("YLeftLogBase", core::PropKind::Floating, [](C& c) { return PropValue{double{c.GetYLog(0)}}; },
                          [](C& c, const PropValue& v) { c.SetYLog(0, static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YRightLogBase", core::PropKind::Floating, [](C& c) { return PropValue{double{c.GetYLog(1)}}; },
                          [](C& c, const PropValue& v) { c.SetYLog(1, static_cast<float>(propFloat(v))); }));
        // Assigned without a redraw, since the options are looked up when a hint or focus outline
        // is made and do not change the painted chart. The names are in bit order, from hoSeries
        // at bit 0 to hoFocus at bit 7.
        l.add(makeProp<C>("HintOptions", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.HintOptions}}; },
                          [](C& c, const PropValue& v) { c.HintOptions = static_cast<unsigned>(propInt(v)); },
                          {"hoSeries", "hoPoint", "hoValue", "hoOpenClose", "hoPercent", "hoStackedValue", "hoStackedPercent", "hoFocus"}, true));
        addEventProperties(l);
        return l;
    }();
    return list;
}

}  // namespace qv::ui::charts
