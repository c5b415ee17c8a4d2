#include "screens/forms/form_event_script.h"

#include "controls/gridview/data_grid.h"
#include "core/interpreter/interpreter_seams.h"
#include "controls/widgets/navigator.h"
#include "platform/files/whole_file.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/menu_components.h"
#include "screens/forms/qel_form.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace qv::ui {

namespace {

struct Step {
    std::string verb, name, arg;
    int line = 0;
};

std::vector<Step>& steps() {
    static std::vector<Step> s;
    return s;
}

// A key name with its modifiers in front ("Shift+Home", "Ctrl+End").
Qt::KeyboardModifiers modifiersOf(std::string& k) {
    Qt::KeyboardModifiers m;
    for (;;) {
        if (k.rfind("Shift+", 0) == 0) m |= Qt::ShiftModifier, k.erase(0, 6);
        else if (k.rfind("Ctrl+", 0) == 0) m |= Qt::ControlModifier, k.erase(0, 5);
        else if (k.rfind("Alt+", 0) == 0) m |= Qt::AltModifier, k.erase(0, 4);
        else return m;
    }
}

// Digits only: "F1x" or "12abc" is a typing slip, not F1 or 12.
std::optional<int> wholeNumber(std::string_view t) {
    int n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size() || n < 0) return std::nullopt;
    return n;
}

std::optional<int> keyOf(std::string k) {
    modifiersOf(k);
    if (k == "Tab") return Qt::Key_Tab;
    if (k == "Return") return Qt::Key_Return;
    if (k == "Escape") return Qt::Key_Escape;
    if (k == "Up") return Qt::Key_Up;
    if (k == "Down") return Qt::Key_Down;
    if (k == "Left") return Qt::Key_Left;
    if (k == "Right") return Qt::Key_Right;
    if (k == "Home") return Qt::Key_Home;
    if (k == "End") return Qt::Key_End;
    if (k == "PageUp") return Qt::Key_PageUp;
    if (k == "PageDown") return Qt::Key_PageDown;
    if (k == "Insert") return Qt::Key_Insert;
    if (k == "Delete") return Qt::Key_Delete;
    if (k == "Backspace") return Qt::Key_Backspace;
    if (k == "Space") return Qt::Key_Space;
    if (k.size() >= 2 && k[0] == 'F') {
        const auto n = wholeNumber(std::string_view(k).substr(1));
        if (n && *n >= 1 && *n <= 12) return Qt::Key_F1 + *n - 1;
    }
    return std::nullopt;
}

// Events the step's events cause (posted routines, refreshes) run before the next step.
constexpr int kSettleHops = 8;

FormEventScript& scriptState() {
    static FormEventScript state = FormEventScript::None;
    return state;
}

// How long a step waits for its part while the program is busy, before it is reported missing.
constexpr qint64 kPartWaitMs = 20000;

class Player final : public QObject {
public:
    Player() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    void customEvent(QEvent*) override {
        if (next_ >= steps().size()) {
            scriptState() = FormEventScript::Ended;
            deleteLater();
            return;
        }
        TQELForm* form = currentForm();
        // A box shown before any form (a form that could not be loaded, a message at the
        // start) takes the steps as a box over a form does: waiting for the form would wait
        // for ever.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && (!form || !form->window()->isVisible())) {
            answerBox(*box, steps()[next_++]);
            hops_ = kSettleHops;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        if (!form || !form->window()->isVisible()) {
            // The program has not shown its form yet (or is between forms).
            QTimer::singleShot(5, this, [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); });
            return;
        }
        if (form->window() != shown_) {
            // A form just shown settles (its first control entered) before a step acts on it.
            shown_ = form->window();
            hops_ = kSettleHops;
        }
        if (hops_ > 0) {
            --hops_;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        if (!typing_.isEmpty()) {
            // One key at a time, each settled before the next, as a person types.
            if (typingTo_) typeKey(*typingTo_, typing_.front());
            typing_.remove(0, 1);
            hops_ = kSettleHops;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        if (waitsForItsPart(*form, steps()[next_])) {
            QTimer::singleShot(20, this, [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); });
            return;
        }
        waiting_.invalidate();
        const Step step = steps()[next_++];
        // A dialog of the run time's own (not a form) takes the steps while it shows.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answerBox(*box, step);
        } else if (step.verb == "popup" || step.verb == "running") {
            runningMenu(step);
        } else if (step.verb == "activate") {
            activateWindow(step);
        } else if (step.verb == "close") {
            // The form's close box stays at hand while a dialog of the run time's own shows.
            run(*form, step);
        } else if (modal && (modal->objectName() == "DualListDialog" || modal->objectName() == "FMgrFrm" ||
                             modal->objectName() == "reportPreview"))
            runInDialog(*modal, step);
        else {
            form->window()->activateWindow();
            run(*form, step);
        }
        hops_ = kSettleHops;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

private:
    static void keyTo(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
    }
    static void namedKeyTo(QWidget* w, std::string name) {
        const Qt::KeyboardModifiers mods = modifiersOf(name);
        keyTo(w, *keyOf(name), {}, mods);
    }
    static void typeKey(QWidget& w, QChar ch) {
        // Printable ASCII keys are their upper-case codes.
        keyTo(&w, ch.unicode() < 128 ? static_cast<int>(ch.toUpper().unicode()) : static_cast<int>(Qt::Key_unknown), QString(ch));
    }
    // A step for a part that is not there while the program is still in a routine that lets
    // events through (the click's routine, before the dialog it opens shows) waits for it, as a
    // person waits for the window a click brings.
    bool waitsForItsPart(TQELForm& form, const Step& s) {
        if (!core::commandsLetEventsThrough() || s.name.empty() || QApplication::activeModalWidget()) return false;
        static const char* const named[] = {"click", "type", "append", "key", "text", "menu",
                                             "press", "move", "release", "slide", "grab", "hint"};
        if (std::find(std::begin(named), std::end(named), s.verb) == std::end(named)) return false;
        if (form.findComponent(s.name) ||
            QString::fromStdString(s.name).compare(QString::fromStdString(form.name()), Qt::CaseInsensitive) == 0)
            return false;
        if (!waiting_.isValid()) waiting_.start();
        return waiting_.elapsed() < kPartWaitMs;
    }

    static void clickOn(QWidget* w) {
        // A grid or memo takes clicks in its viewport, as a user's click lands there.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    static void answerBox(QMessageBox& box, const Step& s) {
        if (s.verb != "answer") {
            std::cerr << "events line " << s.line << ": a message box waits for an answer\n";
            return;
        }
        std::cerr << "events line " << s.line << ": the box says: " << box.text().toStdString() << "\n";
        for (QAbstractButton* b : box.buttons())
            if (b->text().remove('&').compare(QString::fromStdString(s.name), Qt::CaseInsensitive) == 0) {
                b->click();
                return;
            }
        std::cerr << "events line " << s.line << ": the box has no button " << s.name << "\n";
    }

    // The main form's pop-up menu of running programs.
    static void runningMenu(const Step& s) {
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Form1") main = w;
        QMenu* menu = main ? main->findChild<QMenu*>("RunPrgMenu") : nullptr;
        if (!menu) {
            std::cerr << "events line " << s.line << ": there is no pop-up menu of running programs\n";
            return;
        }
        if (s.verb == "popup") {
            const QPoint at(main->width() / 2, main->height() / 2);
            QCoreApplication::postEvent(main, new QContextMenuEvent(QContextMenuEvent::Mouse, at, main->mapToGlobal(at)));
            return;
        }
        const QString wanted = QString::fromStdString(s.name);
        for (QAction* a : menu->actions()) {
            const QString caption = a->text();
            const QString file = caption.mid(std::max(caption.lastIndexOf('/'), caption.lastIndexOf('\\')) + 1);
            if (file.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            menu->hide();
            // Queued, as a click would come: what it shows (a warning) must not hold up the steps.
            QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
            return;
        }
        std::cerr << "events line " << s.line << ": the pop-up menu of running programs has no " << s.name << "\n";
    }

    // What the window system sends when the user brings a window forward, which may arrive
    // late and for any form on screen.
    static void activateWindow(const Step& s) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().compare(QString::fromStdString(s.name), Qt::CaseInsensitive) == 0) {
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(w, &activate);
                return;
            }
        std::cerr << "events line " << s.line << ": there is no window " << s.name << "\n";
    }

    static void runInDialog(QWidget& dialog, const Step& s) {
        const QString name = QString::fromStdString(s.name);
        auto* w = dialog.objectName() == name ? &dialog : dialog.findChild<QWidget*>(name);
        if (!w) {
            std::cerr << "events line " << s.line << ": the dialog has no " << s.name << "\n";
            return;
        }
        if (s.verb == "click") {
            if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
            return;
        }
        if (s.verb == "key") {
            namedKeyTo(w, s.arg);
            return;
        }
        if (s.verb == "text") {
            std::cerr << "events line " << s.line << ": " << s.name << " shows " << shownText(*w).toStdString() << "\n";
            return;
        }
        if (s.verb == "select")
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                const auto found = list->findItems(QString::fromStdString(toUtf8(s.arg)), Qt::MatchExactly);
                for (QListWidgetItem* item : found) item->setSelected(true);
                if (found.isEmpty()) std::cerr << "events line " << s.line << ": " << s.name << " has no item " << s.arg << "\n";
                return;
            }
        std::cerr << "events line " << s.line << ": " << s.verb << " does not act on " << s.name << "\n";
    }

    static QString shownText(QWidget& w) {
        if (auto* label = qobject_cast<QLabel*>(&w)) return label->text();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(&w)) return spin->text();
        if (auto* combo = qobject_cast<QComboBox*>(&w)) return combo->currentText();
        if (auto* edit = qobject_cast<QLineEdit*>(&w)) return edit->text();
        return w.windowTitle();
    }

    void run(TQELForm& form, const Step& s) {
        if (s.verb == "close") {
            // Queued, as the window system's close comes: a box it shows must not hold up the steps.
            QMetaObject::invokeMethod(form.window(), &QWidget::close, Qt::QueuedConnection);
            return;
        }
        // The form's own name is its client area, for the mouse.
        if ((s.verb == "press" || s.verb == "move" || s.verb == "release") && !form.findComponent(s.name) &&
            QString::fromStdString(s.name).compare(QString::fromStdString(form.name()), Qt::CaseInsensitive) == 0) {
            pointer(form.childHost(), s);
            return;
        }
        FormComponent* c = form.findComponent(s.name);
        if (!c) {
            std::cerr << "events line " << s.line << ": the form has no component " << s.name << "\n";
            return;
        }
        if (s.verb == "menu") {
            if (auto* item = dynamic_cast<MenuItemComponent*>(c)) item->action()->trigger();
            return;
        }
        QWidget* w = c->widget();
        if (!w) {
            std::cerr << "events line " << s.line << ": " << s.name << " has no window\n";
            return;
        }
        if (s.verb == "press" || s.verb == "move" || s.verb == "release" || s.verb == "slide" || s.verb == "grab" ||
            s.verb == "hint") {
            pointer(w, s);
            return;
        }
        if (s.verb == "text") {
            // A grid shows the text of the editor open on its cell, else its own.
            QWidget* shown = w;
            if (auto* grid = dynamic_cast<TQELDataGrid*>(w))
                if (QWidget* ed = grid->currentEditor(); ed && ed->isVisible()) shown = ed;
            std::cerr << "events line " << s.line << ": " << s.name << " shows " << shownText(*shown).toStdString() << "\n";
            return;
        }
        if (s.verb == "click") {
            if (!s.arg.empty())
                if (auto* h = dynamic_cast<HolderComponent*>(c))
                    if (auto* nav = dynamic_cast<TQELNavigator*>(h->holder())) {
                        const auto b = wholeNumber(s.arg);
                        if (b && *b < kNavButtons) w = nav->button(*b);
                    }
            clickOn(w);
            return;
        }
        w->setFocus(Qt::TabFocusReason);
        if (s.verb == "type" || s.verb == "append") {
            // "type" keys into the control as it stands on entry (what it selects is its own
            // business), "append" goes to the end first (a memo's next line).
            if (s.verb == "append") {
                if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
                if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->moveCursor(QTextCursor::End);
            }
            typing_ = QString::fromStdString(toUtf8(s.arg));
            typingTo_ = w;
            return;
        }
        if (s.verb == "key") namedKeyTo(w, s.arg);
    }

    // A place given as "X,Y": a grid's cell (column X, row Y; row 0 is the heading), else a
    // pixel of the control (of its viewport for a scroll area). The widget that takes it.
    static QWidget* placeIn(QWidget* w, const Step& s, QPoint& at) {
        int x = 0, y = 0;
        char comma = 0;
        std::istringstream in(s.arg);
        if (!(in >> x >> comma >> y) || comma != ',') {
            std::cerr << "events line " << s.line << ": " << s.verb << " needs a place X,Y\n";
            return nullptr;
        }
        if (auto* grid = dynamic_cast<TQELDataGrid*>(w)) {
            if (y == 0) {
                QHeaderView* h = grid->horizontalHeader();
                at = QPoint(h->sectionViewportPosition(x) + h->sectionSize(x) / 2, h->viewport()->height() / 2);
                return h->viewport();
            }
            at = grid->visualRect(grid->gridModel().index(y - 1, x)).center();
            return grid->viewport();
        }
        at = QPoint(x, y);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
        return w;
    }

    static QScrollBar* barOf(QWidget* w) {
        if (auto* grid = dynamic_cast<TQELDataGrid*>(w)) return grid->positionBar();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->verticalScrollBar();
        return nullptr;
    }

    // The mouse held down on a control (press, move, release), a scroll thumb held (slide),
    // an image of the control (grab) and the hint it shows (hint).
    void pointer(QWidget* w, const Step& s) {
        if (s.verb == "slide") {
            QScrollBar* bar = barOf(w);
            if (!bar) {
                std::cerr << "events line " << s.line << ": " << s.name << " has no scroll bar\n";
                return;
            }
            // Held until the next release, moving as a dragged thumb moves.
            bar->setSliderDown(true);
            bar->setSliderPosition(*wholeNumber(s.arg));
            slid_ = bar;
            return;
        }
        if (s.verb == "grab") {
            if (s.arg.empty() || s.arg.find_first_of("/\\") != std::string::npos || s.arg.find("..") != std::string::npos) {
                std::cerr << "events line " << s.line << ": grab writes a plain file name beside the run\n";
                return;
            }
            if (!w->grab().save(QString::fromStdString(s.arg), "PNG"))
                std::cerr << "events line " << s.line << ": " << s.arg << " could not be written\n";
            return;
        }
        if (s.verb == "hint") {
            auto* grid = dynamic_cast<TQELDataGrid*>(w);
            QLabel* hint = grid ? grid->scrollHint() : nullptr;
            if (hint && hint->isVisible())
                std::cerr << "events line " << s.line << ": " << s.name << " hints " << hint->text().toStdString() << " on "
                          << hint->palette().color(QPalette::Window).name().toStdString() << "\n";
            else
                std::cerr << "events line " << s.line << ": " << s.name << " shows no hint\n";
            return;
        }
        if (s.verb == "release" && s.arg.empty()) {
            if (slid_) {
                slid_->setSliderDown(false);
                slid_ = nullptr;
                return;
            }
            if (!held_) return;
            mouseTo(held_, QEvent::MouseButtonRelease, heldAt_, Qt::NoButton);
            held_ = nullptr;
            return;
        }
        QPoint at;
        QWidget* target = placeIn(w, s, at);
        if (!target) return;
        if (s.verb == "press") {
            mouseTo(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
            held_ = target;
            heldAt_ = at;
            return;
        }
        // Moves and the release go to the widget that took the press, as a held mouse's do.
        QWidget* to = held_ ? held_.data() : target;
        if (to != target) at = to->mapFromGlobal(target->mapToGlobal(at));
        if (s.verb == "move") {
            mouseTo(to, QEvent::MouseMove, at, Qt::LeftButton);
            heldAt_ = at;
        } else {
            mouseTo(to, QEvent::MouseButtonRelease, at, Qt::NoButton);
            held_ = nullptr;
        }
    }

    static void mouseTo(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        const QPointF global = w->mapToGlobal(QPointF(at));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(at), global, button, buttons, Qt::NoModifier));
    }

    std::size_t next_ = 0;
    int hops_ = 0;
    QElapsedTimer waiting_;
    QPointer<QWidget> shown_;
    // The rest of a "type" or "append" step and the control it goes to.
    QString typing_;
    QPointer<QWidget> typingTo_;
    // The widget a pressed mouse holds and where it is; a scroll thumb held by slide.
    QPointer<QWidget> held_;
    QPoint heldAt_;
    QPointer<QScrollBar> slid_;
};

}  // namespace

bool parseFormEventScript(const std::string& text, std::string& error) {
    steps().clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Step s;
        s.line = n;
        std::istringstream words(line);
        words >> s.verb >> s.name;
        std::getline(words >> std::ws, s.arg);
        const bool ok = s.verb == "close" || s.verb == "popup" ||
                        (s.verb == "click" && !s.name.empty() && (s.arg.empty() || wholeNumber(s.arg))) ||
                        ((s.verb == "menu" || s.verb == "running" || s.verb == "answer" || s.verb == "activate") &&
                         !s.name.empty()) ||
                        (s.verb == "select" && !s.name.empty() && !s.arg.empty()) ||
                        ((s.verb == "type" || s.verb == "append") && !s.name.empty()) || (s.verb == "key" && keyOf(s.arg)) ||
                        ((s.verb == "press" || s.verb == "move" || s.verb == "grab") && !s.name.empty() && !s.arg.empty()) ||
                        (s.verb == "slide" && !s.name.empty() && wholeNumber(s.arg)) ||
                        ((s.verb == "release" || s.verb == "hint" || s.verb == "text") && !s.name.empty());
        if (!ok) {
            error = "events line " + std::to_string(n) + " is not understood: " + line;
            steps().clear();
            return false;
        }
        steps().push_back(std::move(s));
    }
    return true;
}

void startFormEventScript() {
    static bool started = false;
    const char* file = std::getenv("QV7_FORM_EVENTS");
    if (started || !file || !*file || !QCoreApplication::instance()) return;
    started = true;
    const auto text = platform::readWholeFile(file);
    std::string error;
    if (!text) {
        std::cerr << "the events file " << file << " cannot be read\n";
        scriptState() = FormEventScript::Failed;
        return;
    }
    if (!parseFormEventScript(*text, error)) {
        std::cerr << error << "\n";
        scriptState() = FormEventScript::Failed;
        return;
    }
    scriptState() = FormEventScript::Playing;
    new Player();
}

FormEventScript formEventScriptState() { return scriptState(); }

}  // namespace qv::ui
