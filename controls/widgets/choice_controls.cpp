/*
 * Implements a check box, radio button, combo box and page control, plus the property table of a
 * string list. The first three turn their state to and from text through valueText() and
 * setValueText(), and look at keys in event() before Qt's own handling. The page control passes
 * mouse actions and display requests on as posted messages, and holds back some page choices made
 * while loading until loaded() applies them. Each class builds its property table once and shares
 * it among its instances.
 */
#include "controls/widgets/choice_controls.h"

#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "language/values/number_text.h"
#include "platform/codepage/codepage.h"
#include "platform/qt/window_registry.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace qv::ui {
namespace {

constexpr KeySteps kCheckSteps{true, false, false, true, false};
constexpr KeySteps kRadioSteps{true, false, false, false, false};
constexpr KeySteps kComboSteps{false, true, false, true, true};

bool isPlainSpace(const QKeyEvent& k) { return k.key() == Qt::Key_Space && !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier)); }

}  // namespace

// The text is trimmed and upper-cased first, so "yes" and "t" are true. Anything not in the list
// is false, including empty text and numbers such as 2.
bool logicalFromText(const std::string& text) {
    std::string t = platform::cp1252ToUpper(std::string(lang::trim(text)));
    return t == "1" || t == "Y" || t == "T" || t == "TRUE" || t == ".T." || t == "YES";
}

// ---- check box

TQELCheckBox::TQELCheckBox(QWidget* parent) : FieldWidget(parent, kCheckSteps) {
    // Qt emits clicked for a user's click but not for setChecked(), so loading a value or writing
    // the Checked property runs neither handler.
    QObject::connect(this, &QCheckBox::clicked, this, [this] {
        if (OnClick) OnClick();
        CheckForOnChange();
    });
}

void TQELCheckBox::CheckForOnChange() {
    if (fOnChange && hasFocus()) fOnChange();
}

// Qt counts a grayed box as checked, so it gives the same text as a checked one and the third
// state is not kept in the text.
std::string TQELCheckBox::valueText() const { return lang::CvtLogicalToStr(isChecked() ? 1 : 0, 5); }
void TQELCheckBox::setValueText(const std::string& text) { setChecked(logicalFromText(text)); }

// Keys are taken here rather than in keyPressEvent() because QWidget::event() would otherwise use
// Tab to move the focus before keyDown() saw it. What is not taken here goes on to the base class.
bool TQELCheckBox::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (isPlainSpace(k)) {
            // Space toggles on the key down, whatever ReturnIsTab says, and goes no further.
            if (e->type() == QEvent::KeyPress && !k.isAutoRepeat()) {
                // toggle() does not emit clicked, so the two handlers are called by hand, in the
                // same order as for a mouse click.
                toggle();
                if (OnClick) OnClick();
                CheckForOnChange();
            }
            // The release and the auto-repeats are swallowed too; Qt's button would otherwise
            // react to them with a click of its own.
            return true;
        }
        if (e->type() == QEvent::KeyPress && keyDown(k)) return true;
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELCheckBox::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {false, true, true});
        TableBuilder<TQELCheckBox> b(t);
        b.boolean("Checked", [](const TQELCheckBox& c) { return c.isChecked(); }, [](TQELCheckBox& c, bool v) { c.setChecked(v); });
        b.text("Caption", [](const TQELCheckBox& c) { return fromQt(c.text()); }, [](TQELCheckBox& c, const std::string& v) { c.setText(toQt(v)); });
        b.boolean("AllowGrayed", [](const TQELCheckBox& c) { return c.isTristate(); }, [](TQELCheckBox& c, bool v) { c.setTristate(v); });
        // Any number other than 1 and 2 clears the box. Choosing cbGrayed also turns on Qt's
        // tristate mode, so AllowGrayed reads true afterwards.
        b.enumeration("State", {"cbUnchecked", "cbChecked", "cbGrayed"},
                      [](const TQELCheckBox& c) { return c.checkState() == Qt::Checked ? 1 : c.checkState() == Qt::PartiallyChecked ? 2 : 0; },
                      [](TQELCheckBox& c, int v) { c.setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked); });
        return t;
    }();
    return table;
}

// ---- radio button

TQELRadioButton::TQELRadioButton(QWidget* parent) : FieldWidget(parent, kRadioSteps) {
    QObject::connect(this, &QRadioButton::clicked, this, [this] {
        if (OnClick) OnClick();
    });
}

std::string TQELRadioButton::valueText() const { return lang::CvtLogicalToStr(isChecked() ? 1 : 0, 5); }
void TQELRadioButton::setValueText(const std::string& text) { setChecked(logicalFromText(text)); }

bool TQELRadioButton::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (isPlainSpace(k)) {
            if (e->type() == QEvent::KeyPress && !k.isAutoRepeat()) {
                // Toggled as a state, not as a group choice: a checked button can be cleared.
                bool exclusive = autoExclusive();
                // Qt refuses to clear the checked button of an auto-exclusive group, so
                // exclusivity is lifted for the change and its former value restored. While it is
                // off, checking this button does not clear its siblings either.
                setAutoExclusive(false);
                setChecked(!isChecked());
                setAutoExclusive(exclusive);
                if (OnClick) OnClick();
            }
            return true;
        }
        if (e->type() == QEvent::KeyPress && keyDown(k)) return true;
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELRadioButton::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {false, false, true});
        TableBuilder<TQELRadioButton> b(t);
        b.boolean("Checked", [](const TQELRadioButton& c) { return c.isChecked(); }, [](TQELRadioButton& c, bool v) { c.setChecked(v); });
        b.text("Caption", [](const TQELRadioButton& c) { return fromQt(c.text()); }, [](TQELRadioButton& c, const std::string& v) { c.setText(toQt(v)); });
        return t;
    }();
    return table;
}

// ---- combo box

TQELComboBox::TQELComboBox(QWidget* parent) : FieldWidget(parent, kComboSteps) {
    setStyle(0);
    // Unlike a button's clicked, this signal also fires when code moves the index, so property
    // writes can run OnChange.
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

void TQELComboBox::setStyle(int s) {
    style = s;
    setEditable(s == 0 || s == 1);
    // Qt creates the line edit when the box becomes editable and removes it otherwise, so tracking
    // is set after setEditable() and again on each change of style.
    if (lineEdit()) lineEdit()->setMouseTracking(true);
}

std::string TQELComboBox::valueText() const { return fromQt(currentText()); }

// The match is exact, case included. With items Red and Blue, "Blue" selects index 1, while "blue"
// is put in the edit line of an editable box and clears the selection of a list-only one.
void TQELComboBox::setValueText(const std::string& text) {
    int i = findText(toQt(text));
    if (i >= 0) setCurrentIndex(i);
    else if (isEditable()) setEditText(toQt(text));
    else setCurrentIndex(-1);
}

// Item numbers count from 1: 3 selects index 2, and 0 gives index -1, no selection. Numbers
// outside 0 to count(), and any number on an empty box, are ignored.
void TQELComboBox::SetItemNumber(int n) {
    if (count() > 0 && n >= 0 && n <= count()) setCurrentIndex(n - 1);
}

void TQELComboBox::DoDropBox(bool open) {
    // The focus moves at once, and only when opening. The posted step is tied to this box, so it
    // is dropped if the box is destroyed first.
    if (open) setFocus(Qt::OtherFocusReason);
    // Posted, as the platform's request is, so it takes effect after the current handler.
    QTimer::singleShot(0, this, [this, open] {
        if (open) showPopup();
        else hidePopup();
    });
}

bool TQELComboBox::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (keyDown(k)) return true;
        // Enter moves on only with the list closed; with it open the key falls through to the base
        // class. DoMarkEnter, when set, takes the place of postTab().
        if ((k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) && core().ReturnIsTab && !view()->isVisible()) {
            if (core().DoMarkEnter) core().DoMarkEnter(core().FSGridPtr);
            else postTab();
            return true;
        }
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELComboBox::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        TableBuilder<TQELComboBox> b(t);
        b.lines("Items",
                [](const TQELComboBox& c) {
                    std::vector<std::string> out;
                    for (int i = 0; i < c.count(); ++i) out.push_back(fromQt(c.itemText(i)));
                    return out;
                },
                [](TQELComboBox& c, const std::vector<std::string>& v) {
                    c.clear();
                    for (const auto& s : v) c.addItem(toQt(s));
                    // Qt may select the first item when an empty box is filled, so the selection
                    // is taken back to none.
                    c.setCurrentIndex(-1);
                });
        b.integer("ItemIndex", [](const TQELComboBox& c) { return c.currentIndex(); }, [](TQELComboBox& c, std::int64_t v) {
            if (v >= -1 && v < c.count()) c.setCurrentIndex(static_cast<int>(v));
        });
        b.integer("ItemNumber", [](const TQELComboBox& c) { return c.GetItemNumber(); },
                  [](TQELComboBox& c, std::int64_t v) { c.SetItemNumber(static_cast<int>(v)); });
        // Works as a command: writing opens or closes the list, and reading gives false even while
        // it is open.
        b.boolean("DropDown", [](const TQELComboBox&) { return false; }, [](TQELComboBox& c, bool v) { c.DoDropBox(v); });
        b.integer("DropDownPrgLoc", [](const TQELComboBox& c) { return c.DropDownPrgLoc; },
                  [](TQELComboBox& c, std::int64_t v) { c.DropDownPrgLoc = static_cast<std::int32_t>(v); });
        b.enumeration("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, [](const TQELComboBox& c) { return c.charCase; },
                      [](TQELComboBox& c, int v) { c.charCase = v; });
        b.enumeration("Style", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"},
                      [](const TQELComboBox& c) { return c.style; }, [](TQELComboBox& c, int v) { c.setStyle(v); });
        b.text("Text", [](const TQELComboBox& c) { return c.valueText(); }, [](TQELComboBox& c, const std::string& v) { c.setValueText(v); });
        b.integer("SelectStart", [](const TQELComboBox& c) { return c.lineEdit() ? c.lineEdit()->cursorPosition() : 0; },
                  [](TQELComboBox& c, std::int64_t v) {
                      if (c.lineEdit()) c.lineEdit()->setCursorPosition(static_cast<int>(v));
                  });
        b.boolean("Sorted", [](const TQELComboBox& c) { return c.sorted; }, [](TQELComboBox& c, bool v) {
            c.sorted = v;
            if (v) c.model()->sort(0);
        });
        return t;
    }();
    return table;
}

// ---- page control

TQELPageControl::TQELPageControl(QWidget* parent) : QTabWidget(parent) {
    setMouseTracking(true);
    QObject::connect(this, &QTabWidget::currentChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

std::string TQELPageControl::GetActivePageName() const {
    const QWidget* page = currentWidget();
    return page ? fromQt(page->objectName()) : std::string();
}

// Case is ignored and the first match wins. An unknown name leaves the current page as it is.
void TQELPageControl::SetActivePageName(const std::string& name) {
    const std::string wanted = platform::cp1252ToUpper(name);
    for (int i = 0; i < count(); ++i)
        if (platform::cp1252ToUpper(fromQt(widget(i)->objectName())) == wanted) {
            setCurrentIndex(i);
            return;
        }
}

// Applies the choices that ActivePage and TabIndex stored while loading. A stored name wins, and
// the index is not tried even if that name matches no page; an index out of range is ignored. Both
// are then reset, so a second call changes nothing.
void TQELPageControl::loaded() {
    if (!pendingPage_.empty()) SetActivePageName(pendingPage_);
    else if (pendingIndex_ >= 0 && pendingIndex_ < count()) setCurrentIndex(pendingIndex_);
    pendingPage_.clear();
    pendingIndex_ = -1;
}

// The platform's order: top, bottom, left, right.
int TQELPageControl::tabPositionIndex() const {
    switch (tabPosition()) {
        case QTabWidget::South: return 1;
        case QTabWidget::West: return 2;
        case QTabWidget::East: return 3;
        default: return 0;
    }
}

void TQELPageControl::setTabPositionIndex(int position) {
    static constexpr QTabWidget::TabPosition kPositions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East};
    if (position >= 0 && position < 4) setTabPosition(kPositions[position]);
}

// Together with event() this hands a request outward: the message goes to the parent, or to the
// page control holding the parent sheet, whose own event() repeats the step with the same label
// location. Without a parent the request is dropped.
void TQELPageControl::DoOnDisplay(std::int64_t labelLocation) {
    QWidget* parent = parentWidget();
    if (!parent) return;
    QWidget* target = parent;
    // On a tab sheet the message goes on to the page control that holds the sheet.
    if (QWidget* outer = pageControlOfSheet(parent)) target = outer;
    postTo(handleFor(target), msg::Trap, labelLocation, 0);
}

bool TQELPageControl::event(QEvent* e) {
    if (e->type() == platform::WindowMessageEvent::eventType()) {
        auto& m = static_cast<platform::WindowMessageEvent&>(*e);
        if (m.message().message == msg::Trap) {
            DoOnDisplay(m.message().wparam);
            return true;
        }
    }
    return QTabWidget::event(e);
}

// Reports a mouse action to the form in screen coordinates. Any button but the right one counts as
// left. Other event types leave m at 0 and post nothing, which covers the double-click that Qt's
// default handler passes to mousePressEvent().
void TQELPageControl::postMouse(QMouseEvent& e) {
    std::uint32_t m = 0;
    if (e.type() == QEvent::MouseMove) m = msg::MouseMove;
    else if (e.type() == QEvent::MouseButtonPress) m = e.button() == Qt::RightButton ? msg::RightDown : msg::LeftDown;
    else if (e.type() == QEvent::MouseButtonRelease) m = e.button() == Qt::RightButton ? msg::RightUp : msg::LeftUp;
    if (!m) return;
    QPoint p = mapToGlobal(e.position().toPoint());
    postTo(formHandleFor(this), m, p.x(), p.y());
}

void TQELPageControl::mousePressEvent(QMouseEvent* e) {
    postMouse(*e);
    QTabWidget::mousePressEvent(e);
}
void TQELPageControl::mouseReleaseEvent(QMouseEvent* e) {
    postMouse(*e);
    QTabWidget::mouseReleaseEvent(e);
}
void TQELPageControl::mouseMoveEvent(QMouseEvent* e) {
    postMouse(*e);
    QTabWidget::mouseMoveEvent(e);
}

const PropertyTable& TQELPageControl::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELPageControl> b(t);
        b.integer("PageIndex", [](const TQELPageControl& c) { return c.currentIndex(); },
                  [](TQELPageControl& c, std::int64_t v) { c.setCurrentIndex(static_cast<int>(v)); });
        b.integer("ActivePageIndex", [](const TQELPageControl& c) { return c.currentIndex(); },
                  [](TQELPageControl& c, std::int64_t v) { c.setCurrentIndex(static_cast<int>(v)); });
        b.text("PageName", [](const TQELPageControl& c) { return c.GetActivePageName(); },
               [](TQELPageControl& c, const std::string& v) { c.SetActivePageName(v); });
        // While loading, the name is only stored for loaded(), and reading gives back the stored
        // name. PageIndex and ActivePageIndex above act at once in either case.
        b.text("ActivePage", [](const TQELPageControl& c) { return c.loading() ? c.pendingPage_ : c.GetActivePageName(); },
               [](TQELPageControl& c, const std::string& v) {
                   if (c.loading()) c.pendingPage_ = v;
                   else c.SetActivePageName(v);
               });
        b.integer("TabIndex", [](const TQELPageControl& c) { return c.loading() ? c.pendingIndex_ : c.currentIndex(); },
                  [](TQELPageControl& c, std::int64_t v) {
                      if (c.loading()) c.pendingIndex_ = static_cast<int>(v);
                      else c.setCurrentIndex(static_cast<int>(v));
                  });
        b.enumeration("TabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"}, [](const TQELPageControl& c) { return c.tabPositionIndex(); },
                      [](TQELPageControl& c, int v) { c.setTabPositionIndex(v); });
        b.integer("ChangePrgLoc", [](const TQELPageControl& c) { return c.ChangePrgLoc; },
                  [](TQELPageControl& c, std::int64_t v) { c.ChangePrgLoc = static_cast<std::int32_t>(v); });
        return t;
    }();
    return table;
}

const PropertyTable& TQELStrList::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELStrList> b(t);
        // The list is read and replaced as a whole, and no handler runs on a write.
        b.lines("Lines", [](const TQELStrList& c) { return c.Lines; }, [](TQELStrList& c, const std::vector<std::string>& v) { c.Lines = v; });
        return t;
    }();
    return table;
}

}  // namespace qv::ui
