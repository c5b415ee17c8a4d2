/*
 * Reads an application's invoices and draws them as PNG charts, plus a sheet of bare drawing
 * shapes. useInstallationServer has to run first, because openTable asks for server tables only
 * once a logon has put them in place; readSales then fills the list of Sale records and
 * writeGallery draws it. Charts are set up through their published properties as text, so a name
 * or value the chart refuses throws and ends the run. A picture that cannot be saved does not
 * throw but is missing from the returned list.
 */
#include "charts/gallery/chart_gallery.h"

#include "charts/model/bar_chart.h"
#include "charts/model/chart_factory.h"
#include "charts/model/line_chart.h"
#include "charts/model/pie_chart.h"
#include "charts/model/radar_chart.h"
#include "charts/model/solids.h"
#include "charts/qt/qt_canvas.h"
#include "core/cipher/cipher_phrases.h"
#include "core/startup/settings_reader.h"
#include "data/dbfile/file_back_ends.h"
#include "data/serverchoice/server_settings.h"
#include "data/serverdb/server_back_end.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"
#include "platform/settings/ini_file.h"

#include <cctype>
#include <map>
#include <memory>
#include <optional>

namespace qv::ui::charts {

namespace xb = data::xbase;

namespace {

// Only the space character counts, and a string of blanks becomes empty. Customer numbers from
// both tables pass through here, so a padded and an unpadded number meet as the same key in
// readSales.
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

// Adds the path to written only when the picture was saved. A chart without the BitmapString
// property is drawn onto a surface here; the others export themselves.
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
    // BitmapImagename has to be set before BeginSave starts the export; the outcome is then read
    // back from the chart.
    if (!c.lastExportError().empty()) return false;
    written.push_back(file);
    return true;
}

std::unique_ptr<TSCMain> chart(const char* cls, int w, int h) {
    auto c = createChart(cls, chartBackend());
    c->setBounds(w, h);
    return c;
}

// Saves the same chart twice, as stem-flat.png and stem-3d.png. Chart3D is left at True on return,
// and the cylinder picture in writeGallery, saved on its own afterwards, counts on that for its
// depth.
void both(TSCMain& c, const std::filesystem::path& dir, const std::string& stem, std::vector<std::filesystem::path>& written) {
    set(c, "Chart3D", "False");
    save(c, dir / (stem + "-flat.png"), written);
    set(c, "Chart3D", "True");
    save(c, dir / (stem + "-3d.png"), written);
}

// The installation's settings file in the application's folder, in any case.
std::optional<std::filesystem::path> settingsFileIn(const std::filesystem::path& appDir) {
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception, so it ends in nullopt like a folder without the file.
    for (const auto& entry : std::filesystem::directory_iterator(appDir, ec)) {
        std::string name = entry.path().filename().string();
        // toupper takes only unsigned char values and EOF, so the cast is needed for names with
        // bytes above 127.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "QELPRO7.INI") return entry.path();
    }
    return std::nullopt;
}

// The table through the database-file object's own back end, on the server when the process
// logged on to one, as a program's open takes it; nullptr when it does not open.
std::unique_ptr<data::XbaseBackEnd> openTable(xb::CODE4* c4, const std::filesystem::path& path) {
    auto table = std::make_unique<data::XbaseBackEnd>();
    // open answers 0 for success. The last argument is true once a logon has set the server
    // tables, so callers need not know where the table is read.
    if (table->open(c4, path.string(), false, xb::serverTables() != nullptr) != 0) return nullptr;
    return table;
}

}  // namespace

// Two cases need no logon and return true early: no settings file, or settings that choose no
// server. An unreadable file, a server choice without a server name and a failed connection give
// false with error filled.
bool useInstallationServer(const std::filesystem::path& appDir, std::string& error) {
    const auto settingsFile = settingsFileIn(appDir);
    if (!settingsFile) return true;
    auto ini = platform::IniFile::load(*settingsFile);
    if (!ini) {
        error = "cannot read " + settingsFile->string() + ": " + ini.error();
        return false;
    }
    core::setCipherPhrases(core::cipherPhrasesFrom(*ini));
    core::RunTimeSettings s;
    core::readSetupSettings(*ini, s);
    core::SharedReadSettings(*ini, s);
    if (!data::serverdb::serverChosen(s)) return true;
    if (s.sServer.empty()) {
        error = settingsFile->string() + " names a data server but no server to log on to ([User Options] CS Server Name)";
        return false;
    }
    const auto logon = data::serverdb::serverLogon(s, s.sServer, s.sProcessID, s.sUser, s.sPassword.reveal());
    std::string why;
    // A relative folder such as apps/../sales becomes a full path without dot steps, so the root
    // does not depend on the current directory. Symbolic links are not resolved.
    const std::string root = std::filesystem::absolute(appDir).lexically_normal().string();
    // The server's own words never hold the password.
    if (!data::serverdb::useServer(logon, root, why)) {
        error = "the server " + s.sServer + " did not connect: " + why;
        return false;
    }
    return true;
}

// Loads the customer names into a map first, then walks the invoices and swaps each customer
// number for its name. A customer table that does not open is no error, but an invoice table that
// does not open is. Records are appended to sales, which is not cleared first.
bool readSales(const std::filesystem::path& appDir, std::vector<Sale>& sales, std::string& error) {
    xb::CODE4* c4 = xb::code4init();
    if (!c4) {
        error = "the table library did not start";
        return false;
    }
    std::map<std::string, std::string> names;
    if (auto cust = openTable(c4, appDir / "CUSTOMER.DBF")) {
        xb::DATA4* d = cust->table();
        for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1))
            names[trimmed(xb::f4str(xb::d4field(d, "CUSTNO")))] = trimmed(xb::f4str(xb::d4field(d, "CUSTNAME")));
    }
    // Takes away any cause the customer table left behind, so that the one read below belongs to
    // the invoice table.
    xb::code4takeErrorCause(c4);
    auto inv = openTable(c4, appDir / "INVOICE.DBF");
    if (!inv) {
        const std::string cause = xb::code4takeErrorCause(c4);
        xb::code4initUndo(c4);
        error = "cannot open " + (appDir / "INVOICE.DBF").string() + (cause.empty() ? "" : ": " + cause);
        return false;
    }
    xb::DATA4* d = inv->table();
    for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1)) {
        Sale s;
        s.invoice = trimmed(xb::f4str(xb::d4field(d, "INVNO")));
        const std::string no = trimmed(xb::f4str(xb::d4field(d, "INVCUST")));
        // A number without a customer record stands for itself: 1007 with no match in names is
        // shown as customer 1007.
        s.customer = names.count(no) ? names[no] : no;
        s.total = xb::f4double(xb::d4field(d, "INVTOTAL"));
        sales.push_back(s);
    }
    // The table has to go before the library handle it was opened on, so it is released by hand
    // here and not at the end of the function.
    inv.reset();
    xb::code4initUndo(c4);
    return true;
}

// Sales are indexed from 0 but chart points and series from 1, hence the i + 1 in the property
// names. Values travel as text through std::to_string, which writes six decimals: 12.5 becomes
// 12.500000. A folder that cannot be created throws.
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
        // Totals are added up by name, so customers sharing a name form one slice. Invoices of 10
        // and 5 for North and 7 for South give two slices, 15 and 7, in the map's name order.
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
            // Invoices of 100, 50 and 25 give the points 100, 150 and 175, in the order the table
            // returned them.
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
        // With two sales the third spoke gets the label - and the value 0; with three or more
        // nothing is padded.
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
        // A new bar chart starts with three points of random sample values, and a series added
        // through NSeries is filled the same way, so all six values are set to 0.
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
        // This sheet bypasses the chart classes and calls the shared shape functions directly on a
        // canvas, which is painted white first.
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
