/*
 * Runs a program's form as a Qt window: the window holds a menu bar above a client area, and the
 * form object holds the stored property values and owns the components. Loading clears the old
 * components, applies the root's properties, creates the children depth first, checks references,
 * and only then lets components and form finish their setup. Work for the running program is
 * posted to the window as a message, comes back through its event handler into handleMessage, and
 * reaches the program through the shared hooks. The window is deleted later than the form, so the
 * link from window to form is cut when the form goes.
 */
#include "screens/forms/qel_form.h"

#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/trap_operations.h"
#include "platform/qt/window_registry.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/form_size_memory.h"
#include "screens/forms/form_menus.h"
#include "screens/forms/form_mouse_traps.h"
#include "screens/forms/menu_components.h"
#include "screens/objectrefs/object_refs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

// One set of hooks shared by all forms. A hook may be unset, so callers here test it before
// calling.
FormProgramHooks& formProgramHooks() {
    static FormProgramHooks hooks;
    return hooks;
}

// The Qt side of a form. It can outlive its form, because the form's destructor only schedules its
// deletion; form_ is null from then on and has to be tested before use.
class FormWindow final : public QWidget {
public:
    explicit FormWindow(TQELForm* form) : form_(form), bar_(new QMenuBar(this)), client_(new QWidget(this)) {
        client_->setAutoFillBackground(true);
        bar_->hide();
        // The handle stays registered for the whole life of the window, and posted messages carry
        // it.
        handle_ = platform::windowRegistry().add(this);
    }
    ~FormWindow() override { platform::windowRegistry().remove(handle_); }
    TQELForm* form() const { return form_; }
    // After this, window messages are swallowed and a close is accepted without a query.
    void detach() { form_ = nullptr; }
    QWidget* client() const { return client_; }
    QMenuBar* bar() const { return bar_; }
    platform::WindowHandle handle() const { return handle_; }
    // Height of the menu bar while it shows.
    int barHeight() const { return bar_->isHidden() ? 0 : bar_->sizeHint().height(); }
    // The window's client area at this size: the menu bar on top, the client below.
    void placeChildren() {
        // With a 640x480 window and a bar 22 high, the client gets 0,22 and 640x458. A window
        // shorter than its bar gives the client height 0 instead of a negative one. The bar counts
        // by its own hidden flag, so the sum also holds before the window is shown.
        const int h = barHeight();
        if (h > 0) bar_->setGeometry(0, 0, width(), h);
        client_->setGeometry(0, h, width(), std::max(0, height() - h));
    }
    // Set by release() and by the form's destructor; a close then goes through without asking the
    // program.
    bool releasing = false;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        placeChildren();
    }
    bool event(QEvent* e) override {
        // Messages are consumed here even when the form is gone, so late ones end without effect.
        if (e->type() == platform::WindowMessageEvent::eventType()) {
            if (form_) {
                auto* m = static_cast<platform::WindowMessageEvent*>(e);
                // handleMessage takes wparam by reference and sets it to -1 once the message is
                // taken. That mark lands in this local copy, not in the event.
                std::int64_t w = m->message().wparam;
                form_->handleMessage(m->message().message, w, m->message().lparam);
            }
            return true;
        }
        if (e->type() == QEvent::WindowActivate && form_ && formProgramHooks().activated) formProgramHooks().activated(*form_);
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (releasing || !form_) {
            e->accept();
            return;
        }
        // The close query may free the program and with it this form.
        const bool allow = formProgramHooks().closeQuery ? formProgramHooks().closeQuery(*form_) : true;
        // From here on only the event may be used, since form_ may have been freed during the
        // query. The window itself still exists because its deletion is deferred.
        if (allow)
            e->accept();
        else
            e->ignore();
    }

private:
    TQELForm* form_;
    QMenuBar* bar_;
    QWidget* client_;
    platform::WindowHandle handle_ = 0;
};

// Gives null both for an object that is not a form window and for a form window whose form has
// been destroyed.
TQELForm* formOfWindow(QObject* window) {
    auto* w = dynamic_cast<FormWindow*>(window);
    return w ? w->form() : nullptr;
}

namespace {

// Ignores the value passed in and rebuilds the font from the stored Font properties, so these may
// arrive in any order and each change gives a complete font.
void applyFormFont(StoredComponent& s, const StreamValue&) {
    auto& f = static_cast<TQELForm&>(s);
    QFont font = f.window()->font();
    font.setFamily(fontFamilyFor(f.textValue("Font.Name")));
    const auto h = f.intValue("Font.Height");
    // Either sign is taken as a pixel size: -11 and 11 both give 11 pixels. Zero leaves the size
    // as it was, since setPixelSize needs a positive number.
    if (h != 0) font.setPixelSize(static_cast<int>(h < 0 ? -h : h));
    const auto style = f.value("Font.Style").set;
    auto has = [&](const char* e) { return std::find(style.begin(), style.end(), std::string(e)) != style.end(); };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
    f.window()->setFont(font);
    const QColor c = colorOf(f.value("Font.Color"));
    if (c.isValid()) {
        QPalette p = f.window()->palette();
        p.setColor(QPalette::WindowText, c);
        f.window()->setPalette(p);
    }
}

void applyFormColor(StoredComponent& s, const StreamValue& v) {
    auto& f = static_cast<TQELForm&>(s);
    const QColor c = colorOf(v);
    // A value that yields no valid colour leaves the current background in place.
    if (!c.isValid()) return;
    QPalette p = f.window()->palette();
    p.setColor(QPalette::Window, c);
    f.window()->setPalette(p);
}

void applyCaption(StoredComponent& s, const StreamValue& v) {
    static_cast<TQELForm&>(s).window()->setWindowTitle(QString::fromStdString(toUtf8(v.bytes())));
}

int menuBarHeight(const TQELForm& f) { return f.menuBar()->isHidden() ? 0 : f.menuBar()->sizeHint().height(); }

// 0 Left, 1 Top, 2 Width, 3 Height, 4 ClientWidth, 5 ClientHeight.
ComponentProperty formGeometry(int which) {
    ComponentProperty p;
    // Static, so the setter can use it without capturing it and after formGeometry has returned.
    static const char* names[] = {"Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight"};
    p.set = [which](FormComponent& c, const StreamValue& v) {
        if (!v.isInteger()) return false;
        auto& f = static_cast<TQELForm&>(c);
        // The value is stored as given, even if negative; only the size handed to the window is
        // clamped to 0. fitClient later reads the stored client sizes.
        f.values[names[which]] = v;
        QWidget* w = f.window();
        const int n = static_cast<int>(v.integer);
        if (which == 0) w->move(n, w->y());
        if (which == 1) w->move(w->x(), n);
        if (which == 2) w->resize(std::max(n, 0), w->height());
        if (which == 3) w->resize(w->width(), std::max(n, 0));
        if (which == 4) w->resize(std::max(n, 0), w->height());
        // The window must be taller than its client by the bar: client height 400 with a bar of 22
        // gives 422. While the bar is hidden nothing is added, and fitClient makes up for it once
        // the menu is shown. The client width needs no such step, as the bar takes only height.
        if (which == 5) w->resize(w->width(), std::max(n, 0) + menuBarHeight(f));
        // Qt holds back the resize event of a hidden window, so the children are placed directly.
        // Otherwise reading ClientWidth or ClientHeight straight afterwards would give the old
        // size.
        if (which >= 2) static_cast<FormWindow*>(w)->placeChildren();
        return true;
    };
    // Reads the live window, not the stored value, so moves and resizes by the user are seen.
    p.get = [which](const FormComponent& c) {
        const auto& f = static_cast<const TQELForm&>(c);
        QWidget* w = f.window();
        switch (which) {
            case 0: return StreamValue::ofInteger(w->x());
            case 1: return StreamValue::ofInteger(w->y());
            case 2: return StreamValue::ofInteger(w->width());
            case 3: return StreamValue::ofInteger(w->height());
            case 4: return StreamValue::ofInteger(f.childHost()->width());
            default: return StreamValue::ofInteger(f.childHost()->height());
        }
    };
    return p;
}

}  // namespace

// Built once on first use and shared by all forms, so it holds only definitions and defaults.
// Entries with an apply function change the window when set.
const ComponentTable& TQELForm::table() {
    static const ComponentTable t = [] {
        ComponentTable t;
        t.add("Left", formGeometry(0));
        t.add("Top", formGeometry(1));
        t.add("Width", formGeometry(2));
        t.add("Height", formGeometry(3));
        t.add("ClientWidth", formGeometry(4));
        t.add("ClientHeight", formGeometry(5));
        t.add("Caption", storedProperty("Caption", StoredKind::Text, StreamValue::ofString("QELForm"), applyCaption));
        t.add("Color", storedProperty("Color", StoredKind::Color, StreamValue::ofIdent("clBtnFace"), applyFormColor));
        t.add("Font.Charset", storedProperty("Font.Charset", StoredKind::Any, StreamValue::ofIdent("DEFAULT_CHARSET"), applyFormFont));
        t.add("Font.Color", storedProperty("Font.Color", StoredKind::Color, StreamValue::ofIdent("clWindowText"), applyFormFont));
        t.add("Font.Height", storedProperty("Font.Height", StoredKind::Int, StreamValue::ofInteger(-11), applyFormFont));
        t.add("Font.Name", storedProperty("Font.Name", StoredKind::Text, StreamValue::ofString("Arial"), applyFormFont));
        t.add("Font.Pitch", storedProperty("Font.Pitch", StoredKind::Ident, StreamValue::ofIdent("fpDefault"), applyFormFont));
        t.add("Font.Style", storedProperty("Font.Style", StoredKind::Set, StreamValue::ofSet({}), applyFormFont));
        // From here on the entries have no apply function: setting one only stores it. The window
        // follows when other code reads the value, as ConvertPos does with ScreenPos.
        t.add("Position", storedProperty("Position", StoredKind::Ident, StreamValue::ofIdent("poDefault")));
        t.add("WindowState", storedProperty("WindowState", StoredKind::Ident, StreamValue::ofIdent("wsMinimized")));
        t.add("Visible", storedProperty("Visible", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("Enabled", storedProperty("Enabled", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("BorderIcons", storedProperty("BorderIcons", StoredKind::Set, StreamValue::ofSet({"biSystemMenu", "biMinimize", "biMaximize"})));
        t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSizeable")));
        t.add("BorderWidth", storedProperty("BorderWidth", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("FormStyle", storedProperty("FormStyle", StoredKind::Ident, StreamValue::ofIdent("fsNormal")));
        t.add("KeyPreview", storedProperty("KeyPreview", StoredKind::Bool, StreamValue::ofBool(false)));
        // Holds the name of a menu component. applyMenu looks it up after loading, because the
        // component may come later in the tree than the form's own properties.
        t.add("Menu", storedProperty("Menu", StoredKind::Reference, StreamValue::nil()));
        t.add("PopupMenu", storedProperty("PopupMenu", StoredKind::Reference, StreamValue::nil()));
        t.add("ActiveControl", storedProperty("ActiveControl", StoredKind::Reference, StreamValue::nil()));
        t.add("OldCreateOrder", storedProperty("OldCreateOrder", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("PixelsPerInch", storedProperty("PixelsPerInch", StoredKind::Int, StreamValue::ofInteger(96)));
        t.add("TextHeight", storedProperty("TextHeight", StoredKind::Int, StreamValue::ofInteger(14)));
        t.add("Scaled", storedProperty("Scaled", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("AutoScroll", storedProperty("AutoScroll", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("AutoSize", storedProperty("AutoSize", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("Icon.Data", storedProperty("Icon.Data", StoredKind::Binary, StreamValue::ofBinary("")));
        t.add("HelpFile", storedProperty("HelpFile", StoredKind::Text, StreamValue::ofString("")));
        t.add("HelpContext", storedProperty("HelpContext", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Hint", storedProperty("Hint", StoredKind::Text, StreamValue::ofString("")));
        t.add("ShowHint", storedProperty("ShowHint", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("Tag", storedProperty("Tag", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Cursor", storedProperty("Cursor", StoredKind::Ident, StreamValue::ofIdent("crDefault")));
        t.add("WindowMenu", storedProperty("WindowMenu", StoredKind::Reference, StreamValue::nil()));
        t.add("HorzScrollBar.Visible", storedProperty("HorzScrollBar.Visible", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("VertScrollBar.Visible", storedProperty("VertScrollBar.Visible", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("HorzScrollBar.Range", storedProperty("HorzScrollBar.Range", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("VertScrollBar.Range", storedProperty("VertScrollBar.Range", StoredKind::Int, StreamValue::ofInteger(0)));
        // The program's settings of the form.
        t.add("Modal_Result", storedProperty("Modal_Result", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("No_Refresh", storedProperty("No_Refresh", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("OnStart", storedProperty("OnStart", StoredKind::Text, StreamValue::ofString("")));
        t.add("OpenFiles", storedProperty("OpenFiles", StoredKind::Text, StreamValue::ofString("")));
        t.add("OnDisplayScreen", storedProperty("OnDisplayScreen", StoredKind::Text, StreamValue::ofString("")));
        t.add("OnClose", storedProperty("OnClose", StoredKind::Text, StreamValue::ofString("")));
        t.add("ScreenPos", storedProperty("ScreenPos", StoredKind::Ident, StreamValue::ofIdent("tpDesigned")));
        t.add("SpecifiedTop", storedProperty("SpecifiedTop", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("SpecifiedLeft", storedProperty("SpecifiedLeft", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("SourceFile", storedProperty("SourceFile", StoredKind::Text, StreamValue::ofString("")));
        t.add("RememberSize", storedProperty("RememberSize", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("RememberSizeDate", storedProperty("RememberSizeDate", StoredKind::Real, StreamValue::ofReal(core::StreamValueKind::Date, 0)));
        t.add("SourceAttached", storedProperty("SourceAttached", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("AttachedSourceCode", storedProperty("AttachedSourceCode", StoredKind::Text, StreamValue::ofString("")));
        return t;
    }();
    return t;
}

// The window is created before the form's constructor body runs. FormWindow's constructor only
// keeps the pointer and must not call into the form.
TQELForm::TQELForm() : StoredComponent("TQELForm", table()), window_(new FormWindow(this)) {
    // The form is its own form, so code that goes through a component's form pointer also works on
    // the root.
    form = this;
    // The class's own resource: what every form has before its file is read.
    window_->setWindowTitle(QStringLiteral("QELForm"));
    // The empty value is enough here, as applyFormFont reads the properties itself. applyFormColor
    // uses the value it is given, so it gets a real one.
    applyFormFont(*this, {});
    applyFormColor(*this, StreamValue::ofIdent("clBtnFace"));
    installLayoutWatcher(*this);
}

// The order matters: the size is stored while the window still has it, components go while their
// host widgets exist, and the window is detached before it is hidden, so events after that no
// longer reach the form. A form that was never shown stores no size.
TQELForm::~TQELForm() {
    if (shownOnce_) StoreFormSize(*this);
    forgetReference(static_cast<core::ProgramForm*>(this));
    clearComponents();
    window_->detach();
    window_->releasing = true;
    window_->hide();
    // The window may be inside one of its own events (a close, a message).
    window_->deleteLater();
}

void TQELForm::clearComponents() {
    // Cleared first so that these do not point at components freed below. Components are freed
    // newest first; create() adopts a parent before its children, so a child goes before its
    // parent.
    LastFld = PreFldHldr = nullptr;
    ActiveNavigator = nullptr;
    // Items first: menus and widgets are Qt objects whose owners go with the window.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) it->reset();
    components_.clear();
    // These are bare pointers to components that components_ owned, so they must go along with it.
    children.clear();
}

QWidget* TQELForm::window() const { return window_; }
QMenuBar* TQELForm::menuBar() const { return window_->bar(); }
// Both this and childHost() give the client area, not the window, so child positions start below
// the menu bar.
QWidget* TQELForm::widget() const { return window_->client(); }
QWidget* TQELForm::childHost() const { return window_->client(); }

bool TQELForm::enabled() const { return window_->isEnabled(); }
void TQELForm::enable() { window_->setEnabled(true); }
void TQELForm::bringToFront() {
    // A form that is not on screen stays as it is; this call never shows it.
    if (!window_->isVisible()) return;
    window_->raise();
    window_->activateWindow();
}

namespace {

constexpr std::pair<const char*, std::uint32_t> kBorderIcons[] = {
    {"biSystemMenu", 1}, {"biMinimize", 2}, {"biMaximize", 4}, {"biHelp", 8}};

}  // namespace

// Turns the stored names into bits: biSystemMenu with biMaximize gives 1 + 4 = 5. A name missing
// from the table adds nothing.
std::uint32_t TQELForm::borderIcons() const {
    std::uint32_t bits = 0;
    for (const std::string& name : value("BorderIcons").set)
            for (const auto& [n, bit] : kBorderIcons)
                if (core::sameName(name, n)) bits |= bit;
    return bits;
}

void TQELForm::setBorderIcons(std::uint32_t icons) {
    std::vector<std::string> names;
    for (const auto& [n, bit] : kBorderIcons)
        if (icons & bit) names.emplace_back(n);
    values["BorderIcons"] = StreamValue::ofSet(names);
    // CustomizeWindowHint switches off Qt's default title bar hints, so the flags below decide
    // which buttons appear.
    Qt::WindowFlags flags = window_->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowSystemMenuHint, icons & 1);
    // The other buttons need the system menu bit. With icons = 6 both minimise and maximise are
    // stored, but neither button is shown.
    flags.setFlag(Qt::WindowMinimizeButtonHint, (icons & 1) && (icons & 2));
    flags.setFlag(Qt::WindowMaximizeButtonHint, (icons & 1) && (icons & 4));
    flags.setFlag(Qt::WindowContextHelpButtonHint, (icons & 1) && (icons & 8));
    flags.setFlag(Qt::WindowCloseButtonHint, icons & 1);
    // setWindowFlags hides the window, so visibility has to be read before it and restored after
    // it.
    const bool shown = window_->isVisible();
    window_->setWindowFlags(flags);
    if (shown) window_->show();
}

void TQELForm::setStayOnTop() {
    values["FormStyle"] = StreamValue::ofIdent("fsStayOnTop");
    // Read before the flags change, because changing them hides the window.
    const bool shown = window_->isVisible();
    window_->setWindowFlags(window_->windowFlags() | Qt::WindowStaysOnTopHint);
    if (shown) window_->show();
}

// Searches the form's flat list, so components nested in others are found too. The form itself is
// not in the list; callers that accept its name test for it separately.
FormComponent* TQELForm::findComponent(std::string_view n) const {
    for (const auto& c : components_)
        if (core::sameName(c->name(), n)) return c.get();
    return nullptr;
}

// Takes ownership. The returned reference stays valid as the list grows, because the list holds
// pointers. The parent link is left to the caller.
FormComponent& TQELForm::adopt(std::unique_ptr<FormComponent> c) {
    c->form = this;
    components_.push_back(std::move(c));
    return *components_.back();
}

namespace {

// A posted routine that arrived while its poster still ran: posted again once it has ended.
struct DeferredRoutine {
    // Turns null when the window is deleted, so an entry can outlast its form.
    QPointer<QWidget> window;
    std::int32_t position;
    int depth;  // the routine depth when it was posted
};
// One list for all forms, as routine depth is not counted per form.
std::vector<DeferredRoutine>& deferredRoutines() {
    static std::vector<DeferredRoutine> list;
    return list;
}

// A routine ended: what waited for it is posted again.
void postDueRoutines(int routineDepth) {
    auto& list = deferredRoutines();
    // Due entries are taken out of the shared list before any is posted, and keep their order.
    std::vector<DeferredRoutine> due;
    for (auto it = list.begin(); it != list.end();) {
        // The counterpart of the wait test in handleMessage: an entry posted at depth 2 stays
        // while the depth is 2 or more and is due at 1 or 0.
        if (it->depth > routineDepth) {
            due.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& d : due)
        if (d.window) {
            auto* w = static_cast<FormWindow*>(d.window.data());
            // Posted with its original depth, so handleMessage checks again and can defer it once
            // more if the depth has risen by then.
            QCoreApplication::postEvent(w, new platform::WindowMessageEvent({w->handle(), kMsgDoRunRtn, d.position, d.depth}));
        }
}

}  // namespace

// A post from depth 2 waits while the depth is 2 or more. A post from depth 0 is raised to 1, so
// it waits for any routine running when it is handled.
void TQELForm::postAfterRoutine(std::int32_t position) {
    // lparam carries the poster's depth; 0 (clicks, timers) never waits.
    post(kMsgDoRunRtn, position, std::max(RoutineScope::depth(), 1));
}

void TQELForm::post(std::uint32_t message, std::int64_t wparam, std::int64_t lparam) {
    // Qt takes ownership of the event, which is why it is allocated here. The call returns at once
    // and the message is handled later from the event loop.
    QCoreApplication::postEvent(window_, new platform::WindowMessageEvent({window_->handle(), message, wparam, lparam}));
}

bool TQELForm::postChain(bool windowsStyle) {
    // The return value says only that the message was queued; the program name is read when it is
    // handled, not now.
    post(kMsgDoChainPrg, windowsStyle ? 1 : 0);
    return true;
}

// Dispatches a posted message. For messages that carry a routine position or an index, a wparam of
// -1 means already taken; it is set before the work starts, as the routine may let further events
// in.
void TQELForm::handleMessage(std::uint32_t message, std::int64_t& wparam, std::int64_t lparam) {
    auto& hooks = formProgramHooks();
    core::TPrgData* prg = core::PrgData;
    switch (message) {
        case kMsgQuitPrg:
            if (!prg) return;
            // A negative location means there is no close label, and the program is freed without
            // asking.
            if (ClosePrgLoc >= 0 && hooks.runWinPrgLoc) {
                hooks.runWinPrgLoc(ClosePrgLoc);
                if (hooks.checkBoolRetValue && !hooks.checkBoolRetValue()) {
                    // The close label refused: the program runs on and may quit again.
                    if (core::isLiveProgram(prg)) prg->QuitMsg = false;
                    return;
                }
            }
            // Tested again because the close label may have freed the program already.
            if (core::isLiveProgram(prg) && hooks.freeProgram) hooks.freeProgram(prg);
            return;
        case kMsgDoOnDisplay:
            // A display message that arrives while the display routine runs is dropped, not kept,
            // which stops the routine from starting itself again.
            if (wparam == -1 || InOnDisplay) return;
            {
                const std::int32_t pos = static_cast<std::int32_t>(wparam);
                wparam = -1;
                InOnDisplay = true;
                if (hooks.runWinPrgLoc) hooks.runWinPrgLoc(pos);
                InOnDisplay = false;
            }
            return;
        case kMsgDoChainPrg:
            if (wparam == -1 || !prg) return;
            {
                // Only the low byte counts: 1 selects the new style, 0 the old.
                const bool windows = (wparam & 0xFF) != 0;
                wparam = -1;
                // Copied before the hook runs, since starting another program may end this one and
                // take prg with it.
                const std::string target = prg->ChainProgramName;
                if (windows && hooks.runNewPrg) hooks.runNewPrg(target);
                if (!windows && hooks.runOldPrg) hooks.runOldPrg(target);
            }
            return;
        case kMsgCheckPre:
            if (wparam == -1) return;
            {
                const std::int64_t index = wparam;
                wparam = -1;
                CheckPre(*this, index);
            }
            return;
        case kMsgDoPopupMenu:
            if (prg && core::isLiveProgram(prg)) showPendingPopupMenu(*prg, *this);
            return;
        case kMsgDoRefresh:
            if (!noRefresh()) RefreshWinScreen();
            return;
        // Subtracting the client's screen origin makes the point relative to the form: 500,300
        // with the origin at 480,260 becomes 20,40.
        case 2104: case 2105: case 2106: case 2107: case 2108:
            // The controls' mouse messages, at screen positions.
            runFormMouseTrap(*this, message,
                             QPoint(static_cast<int>(wparam), static_cast<int>(lparam)) - childHost()->mapToGlobal(QPoint(0, 0)));
            return;
        case kMsgDoRunRtn:
            if (wparam == -1) return;
            {
                const std::int32_t pos = static_cast<std::int32_t>(wparam);
                wparam = -1;
                // The poster is still running, as can happen when it lets events be handled. The
                // routine is set aside until the depth falls below lparam; with lparam 0 it runs
                // at once.
                if (lparam > 0 && RoutineScope::depth() >= lparam) {
                    setRoutineEnded(postDueRoutines);
                    deferredRoutines().push_back({window_, pos, static_cast<int>(lparam)});
                    return;
                }
                if (hooks.runWinPrgLoc) hooks.runWinPrgLoc(pos);
            }
            return;
        default:
            return;
    }
}

void TQELForm::applyMenu() {
    QMenuBar* bar = window_->bar();
    const std::string menuName = value("Menu").kind == StreamValueKind::Ident ? value("Menu").text : std::string();
    // No name, an unknown name and a component that is not a menu all end the same way, with the
    // bar emptied and hidden.
    auto* menu = dynamic_cast<MenuComponent*>(menuName.empty() ? nullptr : findComponent(menuName));
    if (!menu) {
        bar->clear();
        bar->hide();
        return;
    }
    menu->fill(*bar);
    // The bar must be showing before fitClient, which counts its height only then.
    bar->show();
    fitClient();
    window_->placeChildren();
}

void TQELForm::loaded() { applyMenu(); }

// With a stored client height of 400 and a bar of 22 the window becomes 422 high. A dimension that
// was never set keeps the window's current size.
void TQELForm::fitClient() {
    // The client area keeps the size the stream gave it; the window grows by the menu bar.
    const int w = values.count("ClientWidth") ? static_cast<int>(intValue("ClientWidth")) : window_->width();
    const int h = values.count("ClientHeight") ? static_cast<int>(intValue("ClientHeight")) + window_->barHeight()
                                               : window_->height();
    if (window_->size() != QSize(w, h)) window_->resize(w, h);
    // Needed even when the size did not change, because the bar may have been shown or hidden
    // since the last placement.
    window_->placeChildren();
}

void TQELForm::ConvertPos() {
    const std::string pos = textValue("ScreenPos");
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed rectangle stands in when Qt reports no screen.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The three centre settings are treated alike, on the primary screen. For an area of 1920x1040
    // the centre is 959,519, so an 800x600 window goes to 559,219. Values not handled here leave
    // the window where it is.
    if (pos == "tpScreenCenter" || pos == "tpDesktopCenter" || pos == "tpMainFormCenter") {
        window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
    } else if (pos == "tpSpecified") {
        window_->move(static_cast<int>(intValue("SpecifiedLeft")), static_cast<int>(intValue("SpecifiedTop")));
    }
}

void TQELForm::showForm() {
    // A minimised form is shown normal.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    // Has to come before SetFormSize, or the designed client size would overwrite the remembered
    // one.
    fitClient();
    // The place and size the user left it in last time, once, over its designed ones.
    if (!shownOnce_) SetFormSize(*this);
    // Also tells the destructor that there is a size worth storing.
    shownOnce_ = true;
}

// Only hides the window and lets it close without a query. The form and its components stay until
// the destructor runs.
void TQELForm::release() {
    window_->releasing = true;
    window_->hide();
}

// --- loading ---------------------------------------------------------------------------------

namespace {

// A reference seen while loading, kept until the whole tree exists because it may name a component
// created later.
struct PendingReference {
    FormComponent* component;
    std::string property;
    std::string target;
};

// Serves a single load. It stops at the first failure with the message in error_, and what was
// built by then stays on the form until the next clearComponents.
class TreeLoader {
public:
    TreeLoader(TQELForm& form, std::string& error) : form_(form), error_(error) {}

    bool load(const core::StreamTree& tree) {
        form_.loading = true;
        form_.setName(tree.root.name);
        if (!apply(form_, tree.root)) return false;
        for (const auto& child : tree.root.children)
            if (!create(child, form_)) return false;
        // References name components anywhere on the form ("Form.Comp" names it from outside).
        for (const auto& ref : pending_) {
            // On a form named Main, "Main.Menu1" is checked as "Menu1". A name that still has a
            // dot belongs to another form and is accepted unchecked.
            std::string target = ref.target;
            if (auto dot = target.find('.'); dot != std::string::npos && core::sameName(target.substr(0, dot), form_.name()))
                target = target.substr(dot + 1);
            if (target.find('.') == std::string::npos && !form_.findComponent(target) && !core::sameName(target, form_.name())) {
                error_ = "Error reading " + ref.component->name() + "." + ref.property + ": Invalid property value";
                return false;
            }
        }
        // All flags are cleared before the first loaded() call, so a component that looks at
        // another finds it out of the loading state too.
        for (const auto& c : form_.components()) c->loading = false;
        form_.loading = false;
        for (const auto& c : form_.components()) c->loaded();
        // The form comes after its components, as its menu bar is filled from one of them. Layout
        // follows, because showing the bar can change the client's position and size.
        form_.loaded();
        layoutChildren(form_);
        for (const auto& c : form_.components()) layoutChildren(*c);
        return true;
    }

private:
    bool apply(FormComponent& c, const core::StreamObject& o) {
        for (const auto& p : o.properties) {
            const ComponentProperty* def = c.properties().find(p.name);
            switch (c.setProperty(p.name, p.value)) {
                case SetOutcome::Ok:
                    break;
                case SetOutcome::NoSuchProperty:
                    // An object without a name is reported by its class name.
                    error_ = "Error reading " + (o.name.empty() ? o.className : o.name) + "." + p.name + ": Property " + p.name +
                             " does not exist";
                    return false;
                case SetOutcome::BadValue:
                    error_ = "Error reading " + (o.name.empty() ? o.className : o.name) + "." + p.name + ": Invalid property value";
                    return false;
            }
            // References that hold no name, such as nil, need no check. The component pointer
            // stays valid because the form owns the component.
            if (def && def->reference && p.value.kind == StreamValueKind::Ident) pending_.push_back({&c, p.name, p.value.text});
        }
        return true;
    }

    bool create(const core::StreamObject& o, FormComponent& parent) {
        auto made = componentRegistry().create(o.className);
        if (!made) {
            error_ = "Class " + o.className + " not found";
            return false;
        }
        // Refused before the form adopts it, so the new component is freed on return. Unnamed
        // components may repeat.
        if (!o.name.empty() && form_.findComponent(o.name)) {
            error_ = "A component named " + o.name + " already exists";
            return false;
        }
        // Adopted before its properties are applied, so the form link and the name lookup already
        // work while they are set.
        FormComponent& c = form_.adopt(std::move(made));
        c.loading = true;
        c.setName(o.name);
        c.parent = &parent;
        parent.children.push_back(&c);
        if (QWidget* w = c.widget()) {
            // Widgets sit in the nearest parent that hosts widgets.
            FormComponent* host = &parent;
            while (host && !host->childHost()) host = host->parent;
            // A parent without a client widget is skipped and the search climbs towards the form,
            // whose client area is also the fallback.
            w->setParent(host ? host->childHost() : form_.childHost());
        }
        parent.childAdded(c);
        // Its own properties come before its children, so children are created in a parent that is
        // already set up.
        if (!apply(c, o)) return false;
        for (const auto& child : o.children)
            if (!create(child, c)) return false;
        return true;
    }

    TQELForm& form_;
    std::string& error_;
    std::vector<PendingReference> pending_;
};

}  // namespace

// Replaces the components but does not reset the form's own stored values: a property absent from
// the new tree keeps its earlier setting. On false, error holds the reason.
bool loadFormTree(TQELForm& form, const core::StreamTree& tree, std::string& error) {
    form.clearComponents();
    return TreeLoader(form, error).load(tree);
}

}  // namespace qv::ui
