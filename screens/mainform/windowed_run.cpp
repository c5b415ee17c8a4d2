#include "screens/mainform/windowed_run.h"

#include "core/chaining/chain_commands.h"
#include "core/chaining/chain_services.h"
#include "core/chaining/handle_storage.h"
#include "core/startup/startup_plan.h"
#include "core/startup/startup_texts.h"
#include "platform/codepage/codepage.h"
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_sound.h"
#include "screens/forms/form_application.h"
#include "screens/forms/form_event_script.h"
#include "screens/forms/form_help_key.h"
#include "screens/forms/form_key_preview.h"
#include "screens/forms/form_mouse_traps.h"
#include "screens/forms/user_activity.h"
#include "screens/mainform/main_form.h"
#include "screens/mainform/small_forms.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"
#include "screens/programstart/program_runner.h"
#include "screens/programstart/run_time_app.h"
#include "screens/programstart/windowed_part.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace qv::ui {
namespace {

// With windows, sounds play and the wait cursor shows.
class WindowedChainServices final : public core::ChainServices {
public:
    bool playWave(const std::string& hostPath) override { return platform::playWaveFile(hostPath); }
    void setWaitCursor(bool wait) override {
        ChainServices::setWaitCursor(wait);
        platform::setApplicationWaitCursor(wait);
    }
};

// A request from another run time, answered on the main thread (where the windows are); a
// main thread that does not come to it in time counts as a "no".
std::string answerOnMainThread(const std::string& request) {
    QCoreApplication* context = QCoreApplication::instance();
    if (!context) return "no";
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> reply = answer->get_future();
    QMetaObject::invokeMethod(
        context,
        [answer, request] {
            std::vector<QWidget*> shown;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !(w->windowFlags() & Qt::Popup)) shown.push_back(w);
            if (request == "close") {
                // As QUIT_ALL: every program stops and the run ends after the current event.
                core::r_quit_all();
                answer->set_value("ok");
            } else if (request == "front") {
                QWidget* front = QApplication::activeWindow();
                if (!front && !shown.empty()) front = shown.back();
                if (front) {
                    if (front->isMinimized()) front->showNormal();
                    front->raise();
                    front->activateWindow();
                }
                answer->set_value("ok");
            } else if (request == "minimised") {
                const bool minimised =
                    std::none_of(shown.begin(), shown.end(), [](QWidget* w) { return !w->isMinimized(); });
                answer->set_value(minimised ? "yes" : "no");
            } else {
                answer->set_value("no");
            }
        },
        Qt::QueuedConnection);
    if (reply.wait_for(std::chrono::seconds(1)) != std::future_status::ready) return "no";
    return reply.get();
}

}  // namespace

int runWindows(int argc, char** argv) {
    platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(core::startup_text::kApplicationTitle.data()));
    platform::setProgramIdentity("qv7runtime", 'R');
    // Old-style programs get their base form on the screen now that there is one to show it on.
    if (WindowedPart* part = loadedWindowedPart()) part->installBaseFormView();
    // Where nobody sees the windows nobody presses keys either: an old-style wait with no
    // scripted key left ends its program, as in a batch run.
    const bool seen = platform::windowsSeen();
    if (!seen) oldstyle::setInteractive(false);
    platform::QtHost qtHost;
    qtHost.setEchoMessages(!seen);
    platform::ScopedHost scoped(qtHost);
    WindowedChainServices chainServices;
    core::setChainServices(&chainServices);
    struct Uninstall {
        ~Uninstall() { core::setChainServices(nullptr); }
    } uninstall;

    core::startUpPieces().logonDialog = [](core::RunTimeSettings& s) {
        TFLogon logon(s, core::serverConnection());
        return logon.exec() == QDialog::Accepted;
    };
    const auto outcome = startUpRunTime(argc, argv);
    if (outcome.ended) return outcome.exitCode;

    auto& runner = programRunner();
    TForm1 form(core::runTimeSettings(), runner, outcome.settingsFile);
    qtHost.setEndQuery([&form] { return form.EndApp(); });
    if (const auto& s = core::runTimeSettings(); !s.MainFormCaption.empty()) {
        form.setWindowTitle(QString::fromStdString(platform::cp1252ToUtf8(s.MainFormCaption)));
        QApplication::setApplicationDisplayName(QString::fromStdString(platform::cp1252ToUtf8(s.ApplicationTitle)));
        form.fitCaption();
    }
    // The first program's end closes the main form, and with it the run (after the event
    // that ended it; a hidden form's close does not end the loop by itself).
    runner.setMainFormCloser([&form] {
        QTimer::singleShot(0, &form, [&form] {
            if (form.close()) QCoreApplication::quit();
        });
    });
    struct ForgetCloser {
        ProgramRunner& r;
        ~ForgetCloser() { r.setMainFormCloser({}); }
    } forgetCloser{runner};
    // The other run times of the data directory: this one answers them from its windows, and
    // as the first one it asks them to close when it closes.
    core::setControlAnswers(answerOnMainThread);
    struct ForgetAnswers {
        ~ForgetAnswers() { core::setControlAnswers({}); }
    } forgetAnswers;
    form.setCloseOtherRuntimes([] {
        core::askOtherRunTimesToClose();
        return true;
    });
    form.showHint(outcome.showMainForm);
    if (outcome.showMainForm) form.show();
    // Then the default program runs; a process whose main form stays hidden ends with it.
    platform::host().postMessage({form.handle(), kRunDfltPrg, 0, 0});
    QTimer::singleShot(0, &form, [&form, &runner] {
        if (!form.isVisible() && runner.running().empty()) {
            form.close();
            QCoreApplication::quit();
        }
    });
    // A windowed run can be driven by an events file too (its forms and the main form's menu).
    installFormKeyPreview();
    installFormMouseTraps();
    installFormHelpKey();
    installUserActivityWatch();
    startFormEventScript();
    // Nor can anyone use the forms or answer a box: without an events file playing, programs
    // waiting on their forms (or a box) have a few seconds to end by themselves, then the run
    // stops.
    NobodyWatch nobody;
    bool leftAlone = false;
    QTimer watch;
    if (!seen) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Old-style programs end their own key waits; a box left open waits for ever too.
            // The main window alone is a form nobody uses too.
            const auto programs = runner.running();
            int onForms = programs.empty() && form.isVisible() ? 1 : 0;
            for (const auto& p : programs) onForms += p.oldStyle ? 0 : 1;
            // Keys of an old-style keys file reach no box.
            const bool boxOpen = QApplication::activeModalWidget() != nullptr;
            const bool keysLeft = !oldstyle::pendingInput().empty() && !boxOpen;
            if (leftAlone || !nobody.leftAlone(onForms + (boxOpen ? 1 : 0), keysLeft, onForms > 0)) return;
            leftAlone = true;
            core::r_quit_all();
            QCoreApplication::exit(1);
        });
        watch.start(100);
    }
    const int code = QApplication::exec();
    watch.stop();
    // Programs left on their forms (the run was stopped) and the base form go while their
    // widgets can.
    if (!runner.running().empty()) runner.freeAll();
    oldstyle::FreeBaseForm();
    qtHost.setEndQuery({});
    if (!qtHost.terminated() && form.isVisible()) form.close();
    return runner.firstStartFailed() || leftAlone ? 1 : code;
}

}  // namespace qv::ui
