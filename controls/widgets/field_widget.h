#pragma once
// The Qt side every field control class shares: focus in and out, mouse messages and the
// activating click forwarded to its FieldControl. Base is the Qt widget class.

#include "controls/widgets/field_control.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace qv::ui {

template <class Base>
class FieldWidget : public Base, public FieldControl {
public:
    FieldWidget(QWidget* parent, KeySteps steps) : Base(parent), FieldControl(static_cast<QWidget&>(*this), steps) {
        Base::setMouseTracking(true);
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        focusIn(e->reason());
    }
    void focusOutEvent(QFocusEvent* e) override {
        focusOut(e->reason());
        Base::focusOutEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        mouse(*e);
        if (activatingClick(*e)) return;
        Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        mouse(*e);
        Base::mouseReleaseEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        mouse(*e);
        Base::mouseMoveEvent(e);
    }
};

}  // namespace qv::ui
