#include "charts/gallery/chart_gallery.h"

#include "charts/model/bar_chart.h"
#include "charts/model/chart_factory.h"
#include "charts/model/line_chart.h"
#include "charts/model/pie_chart.h"
#include "charts/model/radar_chart.h"
#include "charts/model/solids.h"
#include "charts/qt/qt_canvas.h"
#include "data/xbase/table_library.h"

#include <map>

namespace qv::ui::charts {

namespace xb = data::xbase;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// Sets a property as a program or a form file would; a name the chart does not publish is
// a fault of the gallery.
void set(TSCMain& c, const std::string& name, const std::string& text) {
    if (!c.setPropertyText(name, text)) throw std::runtime_error("chart property not understood: " + name);
}

bool save(TSCMain& c, const std::filesystem::path& file, std::vector<std::filesystem::path>& written) {
    if (!c.properties().find("BitmapString")) {
        // The radar publishes no export properties: render it the way the export does.
        auto image = chartBackend().createSurface(1, 1, false);
        c.CopyToBitmap(*image, true, 0, 0, 0);
        std::string error;
        if (!chartBackend().saveImage(*image, file.string(), error)) return false;
        written.push_back(file);
        return true;
    }
    set(c, "BitmapImagename", file.string());
    set(c, "BitmapString", "BeginSave");
    if (!c.lastExportError().empty()) return false;
    written.push_back(file);
    return true;
}

std::unique_ptr<TSCMain> chart(const char* cls, int w, int h) {
    auto c = createChart(cls, chartBackend());
    c->setBounds(w, h);
    return c;
}

void both(TSCMain& c, const std::filesystem::path& dir, const std::string& stem, std::vector<std::filesystem::path>& written) {
    set(c, "Chart3D", "False");
    save(c, dir / (stem + "-flat.png"), written);
    set(c, "Chart3D", "True");
    save(c, dir / (stem + "-3d.png"), written);
}

}  // namespace

bool readSales(const std::filesystem::path& appDir, std::vector<Sale>& sales, std::string& error) {
    xb::CODE4* c4 = xb::code4init();
    if (!c4) {
        error = "the table library did not start";
        return false;
    }
    std::map<std::string, std::string> names;
    if (xb::DATA4* cust = xb::d4open(c4, (appDir / "CUSTOMER.DBF").string())) {
        for (int rc = xb::d4top(cust); rc == 0 && !xb::d4eof(cust); rc = xb::d4skip(cust, 1))
            names[trimmed(xb::f4str(xb::d4field(cust, "CUSTNO")))] = trimmed(xb::f4str(xb::d4field(cust, "CUSTNAME")));
        xb::d4close(cust);
    }
    xb::DATA4* inv = xb::d4open(c4, (appDir / "INVOICE.DBF").string());
    if (!inv) {
        xb::code4initUndo(c4);
        error = "cannot open " + (appDir / "INVOICE.DBF").string();
        return false;
    }
    for (int rc = xb::d4top(inv); rc == 0 && !xb::d4eof(inv); rc = xb::d4skip(inv, 1)) {
        Sale s;
        s.invoice = trimmed(xb::f4str(xb::d4field(inv, "INVNO")));
        const std::string no = trimmed(xb::f4str(xb::d4field(inv, "INVCUST")));
        s.customer = names.count(no) ? names[no] : no;
        s.total = xb::f4double(xb::d4field(inv, "INVTOTAL"));
        sales.push_back(s);
    }
    xb::d4close(inv);
    xb::code4initUndo(c4);
    return true;
}

std::vector<std::filesystem::path> writeGallery(const std::vector<Sale>& sales, const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> written;
    std::filesystem::create_directories(dir);
    const int n = static_cast<int>(sales.size());

    // Sales by invoice as bars.
    {
        auto c = chart("TBarChart", 480, 300);
        set(*c, "NSeries", "1");
        set(*c, "NPoint", std::to_string(std::max(1, n)));
        set(*c, "SeriesLabel1", "Sales");
        for (int i = 0; i < n; ++i) {
            set(*c, "PointLabel" + std::to_string(i + 1), "Invoice " + sales[static_cast<std::size_t>(i)].invoice);
            set(*c, "DataValueS1P" + std::to_string(i + 1), std::to_string(sales[static_cast<std::size_t>(i)].total));
        }
        set(*c, "TopCaption", "<center><b>Sales by invoice</b>");
        set(*c, "YCaption", "Total");
        set(*c, "Legend.Alignment", "laBottom");
        both(*c, dir, "sales-bar", written);
        set(*c, "BarStyle1", "bsCylinder");
        set(*c, "Options", "[coBarShade]");
        save(*c, dir / "sales-bar-cylinder-3d.png", written);
    }
    // Sales by customer as a pie (one slice per customer).
    {
        std::map<std::string, double> byCustomer;
        for (const auto& s : sales) byCustomer[s.customer] += s.total;
        auto c = chart("TPieChart", 480, 300);
        set(*c, "NSeries", std::to_string(std::max<std::size_t>(1, byCustomer.size())));
        int i = 1;
        for (const auto& [name, total] : byCustomer) {
            set(*c, "SeriesLabel" + std::to_string(i), name);
            set(*c, "DataValueS" + std::to_string(i) + "P1", std::to_string(total));
            ++i;
        }
        set(*c, "Options", "[coShowLabel,coShowPercent]");
        set(*c, "TopCaption", "<center><b>Sales by customer</b>");
        both(*c, dir, "sales-pie", written);
        set(*c, "ChartKind", "ckDoughnut");
        both(*c, dir, "sales-doughnut", written);
    }
    // The running total as a line.
    {
        auto c = chart("TLineChart", 480, 300);
        set(*c, "NPoint", std::to_string(std::max(1, n)));
        set(*c, "SeriesLabel1", "Running total");
        double run = 0;
        for (int i = 0; i < n; ++i) {
            run += sales[static_cast<std::size_t>(i)].total;
            set(*c, "PointLabel" + std::to_string(i + 1), sales[static_cast<std::size_t>(i)].invoice);
            set(*c, "DataValueS1P" + std::to_string(i + 1), std::to_string(run));
        }
        set(*c, "TopCaption", "<center><b>Running total of sales</b>");
        set(*c, "XCaption", "Invoice");
        set(*c, "YLeftCaption", "Total");
        set(*c, "Legend.Alignment", "laBottom");
        both(*c, dir, "sales-line", written);
        set(*c, "ChartKind1", "ncArea");
        both(*c, dir, "sales-area", written);
    }
    // Sales by invoice on a radar (needs three spokes at least).
    {
        auto c = chart("TRadarChart", 400, 300);
        set(*c, "NPoint", std::to_string(std::max(3, n)));
        set(*c, "SeriesLabel1", "Sales");
        for (int i = 0; i < std::max(3, n); ++i) {
            const double v = i < n ? sales[static_cast<std::size_t>(i)].total : 0;
            set(*c, "PointLabel" + std::to_string(i + 1), i < n ? sales[static_cast<std::size_t>(i)].invoice : "-");
            set(*c, "DataValueS1P" + std::to_string(i + 1), std::to_string(v));
        }
        set(*c, "TopCaption", "<center><b>Sales by invoice</b>");
        both(*c, dir, "sales-radar", written);
    }
    // The base alone: a bar chart without data shows its axes, legend and captions.
    {
        auto c = chart("TBarChart", 400, 260);
        set(*c, "NSeries", "2");
        for (int s = 1; s <= 2; ++s)
            for (int p = 1; p <= 3; ++p) set(*c, "DataValueS" + std::to_string(s) + "P" + std::to_string(p), "0");
        set(*c, "TopCaption", "<center><b>Top</b> caption <font color=\"#C00000\">in red</font>");
        set(*c, "BottomCaption", "<right><i>bottom caption</i>");
        set(*c, "XCaption", "Categories");
        set(*c, "YCaption", "Values");
        save(*c, dir / "base-empty.png", written);
    }
    // The primitives and solids.
    {
        auto sheet = chartBackend().createSurface(560, 300, false);
        Canvas& cv = sheet->canvas();
        cv.brush.color = clWhite;
        cv.fillRect({0, 0, 560, 300});
        cv.pen.color = clBlack;
        Bar(cv, 20, 20, 70, 70, clBlue, false);
        Bar3D(cv, 100, 30, 150, 80, 15, clRed, GetShadowColor(clRed), true, true);
        Line3D(cv, 180, 80, 260, 30, 12, clLime, GetShadowColor(clLime), false);
        const TMarkerStyle ms[] = {TMarkerStyle::msSquare, TMarkerStyle::msDiamond, TMarkerStyle::msUpTri, TMarkerStyle::msDownTri,
                                   TMarkerStyle::msRound};
        cv.brush.color = clTeal;
        for (int i = 0; i < 5; ++i) DrawMarker(cv, {300 + i * 30, 50}, ms[i], 8, i % 2 == 0);
        HBar(cv, 20, 130, 150, 160, 16, clBlue, GetShadowColor(clBlue), true, false, true);
        HCyl(cv, 20, 190, 150, 220, 16, clRed, true, false, true, true);
        HPyr(cv, 20, 240, 150, 270, THDirection::dRight, 16, 0, 0, clLime, GetShadowColor(clLime), false, true);
        HCone(cv, 200, 240, 330, 270, THDirection::dRight, 16, 0, 0, clFuchsia, false, true, true);
        Cyl(cv, 380, 130, 420, 270, 16, clNavy, true, false, true, true);
        Pyr(cv, 440, 130, 480, 270, TDDirection::dUp, 16, 0, 0, clOlive, GetShadowColor(clOlive), false, true);
        Cone(cv, 500, 130, 540, 270, TDDirection::dUp, 16, 0, 0, clPurple, false, true, true);
        std::string error;
        if (chartBackend().saveImage(*sheet, (dir / "primitives.png").string(), error)) written.push_back(dir / "primitives.png");
    }
    return written;
}

}  // namespace qv::ui::charts
