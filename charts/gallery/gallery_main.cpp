// qvchartgallery APPDIR OUTDIR: the example's sales (from APPDIR's tables, after a run of
// the example, or from the database server its settings name) as chart pictures in OUTDIR.
#include "charts/gallery/chart_gallery.h"
#include "charts/qt/qt_canvas.h"
#include "platform/qt/gui_start.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: qvchartgallery APPDIR OUTDIR\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        std::fputs("Draws the example's sales (from APPDIR's tables, after a run of the example) and the chart\n"
                   "sheets as PNG pictures in OUTDIR, and prints each file's name. When APPDIR's QELPRO7.INI\n"
                   "keeps the data on a database server, the tables are read there, with its logon.\n"
                   "  --help     this text\n"
                   "  --version  the version\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qvchartgallery %s\n", QV_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    // It only draws pictures, so it needs no display: without one Qt would abort.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qv::platform::provideRuntimeDirectory();
    QGuiApplication app(argc, argv);
    qv::ui::charts::loadChartFonts();
    std::vector<qv::ui::charts::Sale> sales;
    std::string error;
    if (!qv::ui::charts::useInstallationServer(argv[1], error) || !qv::ui::charts::readSales(argv[1], sales, error)) {
        std::fprintf(stderr, "qvchartgallery: %s\n", error.c_str());
        return 1;
    }
    try {
        for (const auto& f : qv::ui::charts::writeGallery(sales, argv[2])) std::printf("%s\n", f.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvchartgallery: %s\n", e.what());
        return 1;
    }
    return 0;
}
