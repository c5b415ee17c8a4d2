#pragma once
// Paints a laid-out page: every device draws through this one function, so the preview,
// the printer and PDF files show the same page.

#include "reports/engine/page.h"

class QPainter;

namespace qv::reports {

// Draws `page` with its top left corner at the painter's origin, `pixelsPerCoord` device
// pixels to a thousandth of a millimetre. The painter's state is restored afterwards.
void paintPage(QPainter& painter, const Page& page, double pixelsPerCoord);

}  // namespace qv::reports
