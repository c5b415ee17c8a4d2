#pragma once
// Bar codes drawn from their value (zint encodes; we draw its bars as rectangles, so PDF
// output keeps them as vectors). A value its symbology cannot encode draws as plain text.

#include "reports/engine/page.h"

class QPainter;

namespace qv::reports {

// The painter draws in page units.
void paintBarcode(QPainter& painter, const BarcodeCommand& barcode);

// Whether zint can encode the value in the symbology ("bcCode39", ...).
bool barcodeEncodes(const std::string& symbology, const std::string& value);

}  // namespace qv::reports
