#include "reportdesigner/gui/length_box.h"

#include <QDoubleSpinBox>

namespace qv::ui::forge {

QDoubleSpinBox* millimetreBox(const char* objectName, reports::Coord value) {
    auto* s = new QDoubleSpinBox;
    s->setObjectName(objectName);
    s->setRange(0, 2000);
    // Three places: a thousandth of a millimetre is what the template keeps.
    s->setDecimals(3);
    s->setSuffix(" mm");
    s->setValue(static_cast<double>(value) / 1000.0);
    return s;
}

reports::Coord coordOf(const QDoubleSpinBox* box) { return static_cast<reports::Coord>(box->value() * 1000.0 + 0.5); }

}  // namespace qv::ui::forge
