#pragma once
// The part of every field control that meets Qt: entering and leaving with the entry colour
// and font, the shared key steps, mouse messages to the form and the activating click.
// Each widget class holds one and forwards its event handlers to it.

#include "controls/editcore/field_core.h"
#include "controls/editcore/property_table.h"
#include "platform/host.h"

#include <QFont>
#include <QPalette>
#include <QPointer>

#include <functional>
#include <string>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace qv::ui {

class FieldControl : public PropertyHolder {
public:
    FieldControl(QWidget& widget, KeySteps steps) : widget_(widget), steps_(steps) {}

    FieldCore& core() { return core_; }
    const FieldCore& core() const { return core_; }
    QWidget& widget() { return widget_; }
    const QWidget& widget() const { return widget_; }

    // The events of the platform base that the form assigns by name.
    std::function<void()> OnEnter, OnExit, OnChange, OnClick;

    // The value compared for FldModified, and the value as the binder moves it: text in
    // the value layer's form for the field type the class shows.
    virtual std::string entryValue() const = 0;
    virtual std::string valueText() const { return entryValue(); }
    virtual void setValueText(const std::string& text) = 0;
    bool FldModified() const { return entered_ && entryValue() != valueAtEntry_; }

    // Links the control to a grid as its fast-search editor (nullptr unlinks).
    virtual void SetFSGridPtr(QWidget* grid);

    // Forwarded from the widget. Each returns true when the event was consumed.
    void enter();
    void leave();
    // Focus changes inside the form enter and leave; a window, pop-up or menu bar taking the focus
    // away and giving it back does not.
    void focusIn(Qt::FocusReason reason);
    void focusOut(Qt::FocusReason reason);
    bool inside() const { return inside_; }
    // Called from OnExit when the form refuses the exit (a failed validity check): the control
    // stays entered, the focus comes back to it, and the controls it passed on the way are
    // neither entered nor left.
    void keepFocus();
    bool keyDown(QKeyEvent& event);
    bool mouse(QMouseEvent& event);
    // The first click on an unfocused control only focuses it.
    bool activatingClick(QMouseEvent& event);

    bool mouseActivation = false;    // the class takes the activating-click rule
    // The edit's AutoSelect: its whole text is selected when the focus comes to it.
    bool AutoSelect = true;
    // Selects the whole text of an edit with AutoSelect on that has no selection yet.
    void selectWholeText();
    // Focus arrives before the press that caused it: remember a focus the mouse gave.
    void noteFocusIn(Qt::FocusReason reason) { focusByMouse_ = reason == Qt::MouseFocusReason; }
    // Where a trap's 2027 goes: the enclosing form (the time picker differs).
    virtual platform::WindowHandle trapTarget() const;

protected:
    // The class's own work when entered (before the form's enter handling) and when left
    // (before the form's exit handling sees the value).
    virtual void entering() {}
    virtual void leaving() {}
    void setKeySteps(KeySteps steps) { steps_ = steps; }
    // Returns as Tab: a Tab key-down posted to the control itself.
    void postTab();

private:
    QWidget& widget_;
    KeySteps steps_;
    FieldCore core_;
    bool entered_ = false;
    std::string valueAtEntry_;
    QPalette savedPalette_;
    QFont savedFont_;
    bool swapped_ = false;
    bool focusByMouse_ = false;
    bool inside_ = false;
    bool keptFocus_ = false;
};

// The rows of a field control class: the shared set, FldModified and the widget basics
// (Text, Enabled, Visible, Hint, ShowHint, TabStop, Font, Color).
// AutoSelect, for the classes on the platform's edit.
void addAutoSelectRow(PropertyTable& table);
void addFieldControlRows(PropertyTable& table, CommonRows rows);

}  // namespace qv::ui
