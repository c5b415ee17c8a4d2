#pragma once
// The test QApplication with a fixed look, so that geometry and pixels do not depend on the
// machine: offscreen platform, 96 DPI, the Fusion style and the bundled Liberation fonts.

#include "tests/platform/qt/qt_app.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace qv::test {

inline QApplication& fixedGuiApp() {
    static bool done = false;
    if (!done) {
        qputenv("QT_FONT_DPI", "96");
        qputenv("QT_SCALE_FACTOR", "1");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QApplication& app = qtApp();
    if (!done) {
        done = true;
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationMono-Regular.ttf",
                                 "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"})
            QFontDatabase::addApplicationFont(QString("/usr/share/fonts/truetype/liberation2/") + file);
        QApplication::setFont(QFont("Liberation Sans", 9));
    }
    return app;
}

}  // namespace qv::test
