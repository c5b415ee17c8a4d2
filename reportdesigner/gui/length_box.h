#pragma once
// A length typed in millimetres, kept in the report's thousandths of a millimetre.

#include "reports/model/units.h"

class QDoubleSpinBox;

namespace qv::ui::forge {

QDoubleSpinBox* millimetreBox(const char* objectName, reports::Coord value);
reports::Coord coordOf(const QDoubleSpinBox* box);

}  // namespace qv::ui::forge
