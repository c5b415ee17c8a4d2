// qvchartgallery APPDIR OUTDIR: the example's sales (from APPDIR's tables, after a run of
// the example) as chart pictures in OUTDIR.
#include "charts/gallery/chart_gallery.h"
#include "charts/qt/qt_canvas.h"
#include "platform/qt/gui_start.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvchartgallery APPDIR OUTDIR\n");
        return 2;
    }
    qv::platform::provideRuntimeDirectory();
    QGuiApplication app(argc, argv);
    qv::ui::charts::loadChartFonts();
    std::vector<qv::ui::charts::Sale> sales;
    std::string error;
    if (!qv::ui::charts::readSales(argv[1], sales, error)) {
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
