#pragma once
// Report values in Qt's terms: code-page 1252 texts, BGR colours and fonts sized in page
// units (thousandths of a millimetre), so text drawn under a painter scaled to page units
// has the metrics the layout measured.

#include "reports/model/report_classes.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QString>

#include <string_view>

namespace qv::reports {

QString qtText(std::string_view cp1252);
QColor qtColor(TColor color);
// The font with its pixel size in page units.
QFont qtFont(const Font& font);
// A page of that size with no margins, turned to landscape when it is wider than high.
QPageLayout qtPageLayout(Coord width, Coord height);

}  // namespace qv::reports
