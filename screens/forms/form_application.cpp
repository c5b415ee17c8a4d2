/*
 * Creates the QApplication on demand, pumps its events while programs run and destroys it at the
 * end. ensureFormApplication has to come before runFormsUntilDone, which returns true at once when
 * there is no application, and endFormApplication comes last. On each pass the loop asks a
 * NobodyWatch whether to give up, which it judges from the events file's state and a steady clock.
 */
#include "screens/forms/form_application.h"

#include "platform/qt/gui_start.h"
#include "screens/forms/form_event_script.h"
#include "screens/forms/form_help_key.h"
#include "screens/forms/form_key_preview.h"
#include "screens/forms/form_mouse_traps.h"
#include "screens/forms/user_activity.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>

#include <cstdlib>
#include <memory>

namespace qv::ui {

namespace {
// Filled only by ensureFormApplication. An application created elsewhere leaves it null, and
// endFormApplication then does nothing.
std::unique_ptr<QApplication>& ownApplication() {
    static std::unique_ptr<QApplication> app;
    return app;
}
}  // namespace

bool formsAvailable() {
    if (QApplication::instance()) return true;
    // A variable that is set but empty counts as not set.
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* e = std::getenv(v); e && *e) return true;
    return false;
}

bool ensureFormApplication() {
    if (QApplication::instance()) return true;
    if (!formsAvailable()) return false;
    // QApplication keeps references to argc and argv, so they must outlive it; locals would
    // dangle.
    static int argc = 1;
    static char name[] = "qv7runtime";
    static char* argv[] = {name, nullptr};
    platform::provideRuntimeDirectory();
    ownApplication() = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return true;
}

namespace {
// Long enough for a program that closes its own form; short enough that nobody waits on a run
// that cannot end.
constexpr std::chrono::seconds kNobodyGrace{3};
}  // namespace

// The grace must be one unbroken stretch: a call with no waiting program, with scripted steps or
// with a playing events file resets the clock to -1. If the stretch starts at 10000, a call at
// 13000 still gives false and one at 13001 gives true.
bool NobodyWatch::leftAlone(int waitingPrograms, bool scripted, bool onForms) {
    const auto script = formEventScriptState();
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (waitingPrograms <= 0 || scripted || script == FormEventScript::Playing) {
        aloneSince_ = -1;
        return false;
    }
    if (aloneSince_ < 0) aloneSince_ = now;
    if (now - aloneSince_ <= std::chrono::milliseconds(kNobodyGrace).count()) return false;
    if (!onForms) {
        std::fputs("qv7runtime: the program waits for an answer, and there is nobody to give one; the run stops.\n",
                   stderr);
        return true;
    }
    std::fputs(script == FormEventScript::Ended
                   ? "qv7runtime: the events file has ended and the program's form is still open; "
                     "the run stops.\n"
                   : "qv7runtime: the program waits on its form, and there is nobody to use it "
                     "(QV7_FORM_EVENTS names a file of steps for it); the run stops.\n",
               stderr);
    return true;
}

bool runFormsUntilDone(int (*runningPrograms)()) {
    if (!QCoreApplication::instance()) return true;
    installFormKeyPreview();
    installFormMouseTraps();
    installFormHelpKey();
    installUserActivityWatch();
    startFormEventScript();
    // Wakes the loop now and then, so that an events file's end is seen while nothing happens.
    QTimer wake;
    wake.start(100);
    NobodyWatch nobody;
    bool answered = true;
    while (runningPrograms() > 0) {
        if (nobody.leftAlone(runningPrograms())) {
            answered = false;
            break;
        }
        // Blocks until an event comes, so without the wake timer an idle program would not get
        // back to leftAlone and its grace could not run out.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Repeated processEvents calls outside a running event loop do not carry out deleteLater, so
    // those deletions are flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered;
}

void endFormApplication() {
    if (!ownApplication()) return;
    // Pending deletions may hold widgets, which must be destroyed while the application still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ownApplication().reset();
}

}  // namespace qv::ui
