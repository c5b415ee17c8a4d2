#pragma once
// One QApplication for a test program, on the offscreen platform so no display is needed.
// It is made on first use and destroyed after the last test, before Qt's own globals go.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class QtAppEnvironment final : public ::testing::Environment {
public:
    static QApplication& app() {
        if (!instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qv-test";
            static char* argv[] = {name, nullptr};
            instance() = std::make_unique<QApplication>(argc, argv);
        }
        return *instance();
    }
    void TearDown() override { instance().reset(); }

private:
    static std::unique_ptr<QApplication>& instance() {
        static std::unique_ptr<QApplication> app;
        return app;
    }
};

inline QApplication& qtApp() { return QtAppEnvironment::app(); }

// Registered once per test program, so the application goes before the process exits.
inline ::testing::Environment* const qtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace qv::test
