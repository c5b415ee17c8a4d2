#pragma once
// An event filter that watches every object of the application, installed once.

#include <QCoreApplication>
#include <QPointer>

namespace qv::ui {

template <class Filter>
void installApplicationFilter() {
    static QPointer<Filter> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed) return;
    installed = new Filter(app);
    app->installEventFilter(installed);
}

}  // namespace qv::ui
