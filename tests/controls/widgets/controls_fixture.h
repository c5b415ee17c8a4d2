#pragma once
// Offscreen widgets with a fixed style, DPI and bundled font, a form to post to, and a
// recording host that takes the posted messages and answers boxes.

#include "platform/qt/window_registry.h"
#include "tests/platform/qt/qt_app.h"
#include "tests/support/recording_host.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qv::test {

inline QApplication& controlsApp() {
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication& app = qtApp();
    static bool styled = false;
    if (!styled) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setFont(QFont("Liberation Sans", 8));
        styled = true;
    }
    return app;
}

class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() : scoped_(host) {
        controlsApp();
        QCursor::setPos(-1000, -1000);   // no hover left over from an earlier test
        form = std::make_unique<QWidget>();
        form->setProperty("qvForm", true);
        form->resize(400, 300);
        form->move(100, 200);
    }
    ~ControlsTest() override { form.reset(); }

    void showForm() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    platform::WindowHandle formHandle() const { return platform::windowRegistry().handleOf(form.get()); }
    // Messages posted with this number.
    std::vector<platform::WindowMessage> postedWith(std::uint32_t number) const {
        std::vector<platform::WindowMessage> out;
        std::copy_if(host.posted.begin(), host.posted.end(), std::back_inserter(out),
                     [number](const auto& m) { return m.message == number; });
        return out;
    }
    void settle() { QApplication::processEvents(); }

    RecordingHost host;
    std::unique_ptr<QWidget> form;

private:
    platform::ScopedHost scoped_;
};

}  // namespace qv::test
