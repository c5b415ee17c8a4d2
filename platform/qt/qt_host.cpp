/*
 * Carries out with Qt what a program asks of its host: boxes and dialogs, window messages, time,
 * child processes and window order, with X11 helpers for what Qt does not offer. Program text is
 * in code page 1252 and is converted by toQt() and fromQt() on its way in and out. Many methods
 * first look for an application object and give a plain answer without one. Boxes, dialogs and
 * sleeps run a nested event loop, so other handlers can run, and call this host again, before they
 * return.
 */
#include "platform/qt/qt_host.h"

#include "platform/file_dialog_filter.h"

#include "platform/codepage/codepage.h"
#include "platform/files/write_behind.h"
#include "platform/process/process.h"
#include "platform/qt/window_registry.h"
#include "platform/qt/x11_desktop.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QTimer>
#ifdef QV_HAVE_PRINT_SUPPORT
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>
#include <vector>

namespace qv::platform {
namespace {

QString toQt(std::string_view cp1252) { return QString::fromStdString(cp1252ToUtf8(cp1252)); }
std::string fromQt(const QString& text) { return utf8ToCp1252(text.toStdString()); }

struct ButtonDef {
    QMessageBox::StandardButton qt;
    const char* caption;   // the captions the system's boxes have always had
    MsgResult result;
};

// The first entry carries meaning: showMessage() makes it the default button, and without an
// application its result is the answer. The order does not fix the places on screen, which Qt
// chooses by button role and desktop style.
std::vector<ButtonDef> buttonsOf(MsgButtons buttons) {
    const ButtonDef ok{QMessageBox::Ok, "OK", MsgResult::Ok};
    const ButtonDef cancel{QMessageBox::Cancel, "Cancel", MsgResult::Cancel};
    const ButtonDef yes{QMessageBox::Yes, "&Yes", MsgResult::Yes};
    const ButtonDef no{QMessageBox::No, "&No", MsgResult::No};
    const ButtonDef retry{QMessageBox::Retry, "&Retry", MsgResult::Retry};
    const ButtonDef abort{QMessageBox::Abort, "&Abort", MsgResult::Abort};
    const ButtonDef ignore{QMessageBox::Ignore, "&Ignore", MsgResult::Ignore};
    switch (buttons) {
    case MsgButtons::Ok: return {ok};
    case MsgButtons::OkCancel: return {ok, cancel};
    case MsgButtons::YesNo: return {yes, no};
    case MsgButtons::YesNoCancel: return {yes, no, cancel};
    case MsgButtons::RetryCancel: return {retry, cancel};
    case MsgButtons::AbortRetryIgnore: return {abort, retry, ignore};
    }
    // Reached only by a value outside the enumeration; the list must not be empty, since
    // showMessage() takes its front.
    return {ok};
}

// What closing a box without a button means: Cancel where there is one, else the box's
// last choice (No, Ignore), else OK.
MsgResult escapeResult(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Ignore;
    default: return MsgResult::Cancel;
    }
}

QMessageBox::Icon iconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Empty parts are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
// qtFileFilter() relies on this, because a dropped part would shift descriptions against their
// patterns.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(sep, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

std::string qtFileFilter(std::string_view windowsFilter) {
    if (windowsFilter.empty()) return {};
    const auto parts = split(windowsFilter, '|');
    std::string out;
    // A last description without patterns is dropped: "A|*.a|B" has three parts and gives only the
    // entry for A.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const auto& pattern : split(parts[i + 1], ';')) {
            if (pattern.empty()) continue;
            std::string lower = pattern;
            // tolower() is undefined for negative values, which a plain char above 127 may be,
            // hence the cast.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!patterns.empty()) patterns += ' ';
            patterns += pattern;
            if (lower != pattern) patterns += ' ' + lower;
        }
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

// Without an application the text goes to standard error and the first button is the answer, for
// example Yes for YesNo. With echoMessages_ set, the text is printed and the box is shown as well.
MsgResult QtHost::showMessage(const MessageBoxRequest& request) {
    if (!QApplication::instance() || echoMessages_)
        std::fprintf(stderr, "[%s] %s\n", cp1252ToUtf8(request.caption).c_str(), cp1252ToUtf8(request.text).c_str());
    if (!QApplication::instance()) {
        return buttonsOf(request.buttons).front().result;
    }
    QMessageBox box(iconOf(request.icon), toQt(request.caption), toQt(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const auto defs = buttonsOf(request.buttons);
    std::vector<std::pair<QPushButton*, MsgResult>> made;
    for (const auto& def : defs) {
        QPushButton* button = box.addButton(def.qt);
        // Replaces the caption Qt would choose, which may be translated or worded for the desktop.
        button->setText(QString::fromLatin1(def.caption));
        made.emplace_back(button, def.result);
    }
    box.setDefaultButton(made.front().first);
    if (request.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // exec() blocks, so the hook is queued to run inside the box's own event loop, once that has
    // started. The lambda holds its own copy of the hook, and the box as context drops the call if
    // the box is gone first.
    if (boxHook_) {
        QPointer<QMessageBox> guard(&box);
        auto hook = boxHook_;
        QTimer::singleShot(0, &box, [guard, hook] {
            if (guard) hook(*guard);
        });
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // No match means that the box ended without one of its buttons, as when a hook calls reject().
    for (const auto& [button, result] : made)
        if (button == clicked) return result;
    return escapeResult(request.buttons);
}

void QtHost::beep(MsgIcon) {
    if (QApplication::instance()) QApplication::beep();
}

// The event is made with new because Qt's queue takes ownership and deletes it after delivery. The
// caller goes on before the receiver has seen it.
void QtHost::postMessage(const WindowMessage& message) {
    // Like posting to a window that no longer exists: the message is lost.
    if (QObject* receiver = windowRegistry().find(message.window))
        QCoreApplication::postEvent(receiver, new WindowMessageEvent(message));
}

// Delivery finishes before sendEvent() returns, so the event can live on the stack and carry the
// handler's answer back in `result`. An unknown window gives 0, which a handler may answer too.
std::int64_t QtHost::sendMessage(const WindowMessage& message) {
    QObject* receiver = windowRegistry().find(message.window);
    if (!receiver) return 0;
    WindowMessageEvent event(message);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result;
}

void QtHost::pumpEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::chrono::system_clock::time_point QtHost::now() { return std::chrono::system_clock::now(); }
std::chrono::steady_clock::time_point QtHost::monotonicNow() { return std::chrono::steady_clock::now(); }

void QtHost::sleepFor(std::chrono::milliseconds duration) {
    // A zero or negative duration does not wait; it gives pending events one turn.
    if (duration.count() <= 0) {
        pumpEvents();
        return;
    }
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(duration);
        return;
    }
    // The window thread sleeps with its events running, so windows still paint.
    QEventLoop loop;
    // The handlers that run meanwhile can change the caller's state, and a long one can stretch
    // the sleep beyond `duration`. Quitting the application ends this loop as well, so the sleep
    // can also be cut short.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

QtHost::QtHost() {
    // Lines a program gathered reach the disk whenever the window thread waits for the user,
    // so a file left open while a form sits idle is whole for any other reader.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        // This object is the context of the connection, so deleting it ends the flushing. As the
        // dispatcher's child it also goes when the dispatcher does. A host made before the
        // application finds no dispatcher and sets up no idle flush.
        idleFlush_ = new QObject(d);
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, idleFlush_.data(), [] { flushAllWrites(); });
    }
}

// Cuts the connection, so that the dispatcher does not go on flushing on behalf of a host that is
// gone.
QtHost::~QtHost() { delete idleFlush_.data(); }

// A failed start gives nullopt; the reason that spawnProcess() reports is not passed on.
std::optional<int> QtHost::startProcess(const ProcessRequest& request) {
    auto started = spawnProcess(request);
    if (!started) return std::nullopt;
    // Most starts are never waited for: the event loop collects them when they end.
    watchForEnd(*started);
    // The timer needs an event loop, so it is made at the first start that finds an application,
    // and then ticks every 500 ms. Each tick looks at all watched children, including those
    // started before the timer existed.
    if (!reaper_ && QCoreApplication::instance()) {
        reaper_ = std::make_unique<QTimer>();
        QObject::connect(reaper_.get(), &QTimer::timeout, [] { reapEndedChildren(); });
        reaper_->start(500);
    }
    return static_cast<int>(*started);
}

std::optional<std::string> QtHost::fileDialog(const FileDialogRequest& request) {
    // A hook answers before the application is looked for, so it works in a process without one.
    if (fileDialogHook_) return fileDialogHook_(request);
    if (!QApplication::instance()) return std::nullopt;
    const QString caption = toQt(request.caption);
    QString start = toQt(request.initialDirectory);
    // Directory and name are joined into one starting path: "/data" and "a.txt" give
    // "/data/a.txt". Without a directory the name stands alone.
    if (!request.initialName.empty()) start = start.isEmpty() ? toQt(request.initialName) : start + "/" + toQt(request.initialName);
    if (request.directory) {
        const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, start);
        if (dir.isEmpty()) return std::nullopt;
        return fromQt(dir);
    }
    const QString filter = toQt(qtFileFilter(request.filter));
    QString selected;
    const QString chosen =
        request.save ? QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, start, filter, &selected)
                     : QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, start, filter, &selected);
    if (chosen.isEmpty()) return std::nullopt;
    // The chosen filter is noted by its position, counted from 0: with "A (*.a);;B (*.b)",
    // choosing B notes 1. A filter that is not found gives -1, which is raised to 0. A cancelled
    // dialog has returned by now and notes nothing.
    noteChosenFilter(static_cast<int>(std::max<qsizetype>(0, filter.split(QStringLiteral(";;")).indexOf(selected))));
    return fromQt(chosen);
}

std::string QtHost::printerName() {
#ifdef QV_HAVE_PRINT_SUPPORT
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty()) return fromQt(name);
#endif
    // With no default printer, or built without print support, the answer is one blank, so a test
    // for an empty string does not detect this case.
    return " ";
}

namespace {

// Runs a modal dialog, handing it to the test hook once it is up.
int runDialog(QDialog& dialog, const std::function<void(QDialog&)>& hook) {
    if (hook) {
        QPointer<QDialog> guard(&dialog);
        QTimer::singleShot(0, &dialog, [guard, hook] {
            if (guard) hook(*guard);
        });
    }
    return dialog.exec();
}

}  // namespace

std::optional<std::string> QtHost::printerDialog() {
#ifdef QV_HAVE_PRINT_SUPPORT
    if (!QApplication::instance()) return std::nullopt;
    QPrinter printer;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // The dialog stores the user's choice in `printer`, so the name is read from there once it is
    // accepted. Nothing is printed here.
    if (runDialog(dialog, dialogHook_) != QDialog::Accepted) return std::nullopt;
    return fromQt(printer.printerName());
#else
    return std::nullopt;
#endif
}

std::optional<std::uint32_t> QtHost::colorDialog() {
    if (!QApplication::instance()) return std::nullopt;
    QColorDialog dialog(Qt::black, QApplication::activeWindow());
    if (runDialog(dialog, dialogHook_) != QDialog::Accepted) return std::nullopt;
    // Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023, or 0x0080FF. The alpha part is
    // dropped.
    const QColor c = dialog.selectedColor();
    // Programs keep colours with the red byte lowest.
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

// Without an application the text is printed and the call returns at once, without waiting for
// `delay`.
void QtHost::showAutoClosingMessage(const MessageBoxRequest& request, std::chrono::milliseconds delay) {
    if (!QApplication::instance()) {
        (void)showMessage(request);
        return;
    }
    QMessageBox box(iconOf(request.icon), toQt(request.caption), toQt(request.text), QMessageBox::Ok, nullptr);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A delay of zero or less sets no timer, so the box stays until the user closes it. The timer
    // is tied to the box and lapses if the user is quicker.
    if (delay.count() > 0) QTimer::singleShot(delay, &box, &QMessageBox::accept);
    if (boxHook_) {
        QPointer<QMessageBox> guard(&box);
        auto hook = boxHook_;
        QTimer::singleShot(0, &box, [guard, hook] {
            if (guard) hook(*guard);
        });
    }
    box.exec();
}

std::optional<Host::ScreenSize> QtHost::screenSize(bool fullScreenClient) {
    if (!QApplication::instance()) return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // availableGeometry() leaves out panels and task bars where the desktop reports them;
    // geometry() is the whole screen. Both are in Qt's scaled units: 3840 pixels at a factor of 2
    // count as 1920.
    const QRect r = fullScreenClient ? screen->availableGeometry() : screen->geometry();
    return ScreenSize{r.width(), r.height()};
}

namespace {

// Applies the task bar choice to each window once the window manager has it mapped.
class TaskbarWatch final : public QObject {
public:
    explicit TaskbarWatch(QObject* parent) : QObject(parent) {}
    bool off = false;

protected:
    // Installed on the application, this sees the events of all its widgets, so the tests pick out
    // windows: child widgets get Show events too. Returning false lets each event go on to its
    // target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow() && w->windowType() != Qt::Popup) {
            // The window may be closed before the queued call runs, hence the guard. `off` is
            // copied at the Show event; when the choice changes later, keepOffTaskbar() updates
            // the visible windows itself.
            QPointer<QWidget> guard(w);
            QTimer::singleShot(0, w, [guard, skip = off] {
                if (guard) (void)x11SetSkipTaskbar(*guard, skip);
            });
        }
        return false;
    }
};

}  // namespace

bool QtHost::keepOffTaskbar(bool off) {
    if (!QApplication::instance()) return true;
    if (!taskbarWatch_) {
        taskbarWatch_ = new TaskbarWatch(QApplication::instance());
        QApplication::instance()->installEventFilter(taskbarWatch_);
    }
    // The flag serves windows shown from now on, the loop below those already visible. The filter
    // is installed once and only its flag changes afterwards.
    static_cast<TaskbarWatch*>(taskbarWatch_.data())->off = off;
    bool ok = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup) ok = x11SetSkipTaskbar(*w, off) && ok;
    return ok;
}

bool QtHost::setCapsLock(bool on) { return QApplication::instance() && x11SetCapsLock(on); }
// A window of this application in front is none of another program's.
std::uint64_t QtHost::foregroundWindow() {
    if (!QApplication::instance()) return 0;
    const std::uint64_t active = x11ActiveWindow();
    // winId() would create a native window for a widget that has none yet, so the attribute is
    // tested first.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && static_cast<std::uint64_t>(w->winId()) == active) return 0;
    return active;
}
bool QtHost::makeWindowTopmost(std::uint64_t window) { return QApplication::instance() && x11SetAbove(window); }

// Only the order changes: the window keeps its place and size.
bool QtHost::placeActiveWindow(WindowPlace place) {
    if (!QApplication::instance()) return false;
    QWidget* w = QApplication::activeWindow();
    if (!w) return false;
    switch (place) {
    case WindowPlace::Top: w->raise(); break;
    case WindowPlace::Bottom: w->lower(); break;
    case WindowPlace::TopMost:
    case WindowPlace::NoTopMost: {
        const bool on = place == WindowPlace::TopMost;
        // Changing the flag makes Qt hide the window and set it up anew, so its geometry is put
        // back and show() is needed. If the flag already fits, this is skipped and the window is
        // only raised.
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
            const QRect g = w->geometry();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
            w->setGeometry(g);
            w->show();
        }
        w->raise();
        break;
    }
    }
    return true;
}

void QtHost::terminateApplication() {
    // Set before the check below, so it is recorded even when there is no application to end.
    terminated_ = true;
    // Queued, so the current event finishes first; it also ends a loop that starts later.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace qv::platform
