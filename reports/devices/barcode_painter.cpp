/*
 * Turns a bar code command into a zint symbol and draws it with QPainter. Painting and the
 * encodability check share one encoding step, which returns null when no usable vector drawing
 * results. Painting clips to the command's box, fills the background, encodes, then either falls
 * back to the plain value or turns and scales the symbol to fill the box.
 */
#include "reports/devices/barcode_painter.h"

#include "reports/devices/qt_conversions.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace qv::reports {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Both EAN names map to one zint symbology, which settles the variant from the number of digits.
// The match is exact and case-sensitive, and an unknown name falls back to Code 39 instead of
// failing.
int zintSymbology(const std::string& name) {
    struct Entry {
        const char* name;
        int symbology;
    };
    static constexpr Entry table[] = {
        {"bcCodabar", BARCODE_CODABAR}, {"bcCode128", BARCODE_CODE128}, {"bcCode39", BARCODE_CODE39},
        {"bcEAN_13", BARCODE_EANX},     {"bcEAN_8", BARCODE_EANX},      {"bcInt2of5", BARCODE_C25INTER},
        {"bcPostnet", BARCODE_POSTNET}, {"bcUPC_A", BARCODE_UPCA},      {"bcUPC_E", BARCODE_UPCE},
        {"bcFIM", BARCODE_FIM},         {"bcCode93", BARCODE_CODE93},   {"bcEAN_128", BARCODE_GS1_128},
    };
    for (const auto& e : table)
        if (name == e.name) return e.symbology;
    return BARCODE_CODE39;  // the class's default symbology
}

// Encoded and laid out as vectors; null when zint refuses the value.
Symbol encode(const BarcodeCommand& b) {
    Symbol s(ZBarcode_Create());
    if (!s) return nullptr;
    s->symbology = zintSymbology(b.symbology);
    s->show_hrt = b.printHumanReadable ? 1 : 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    if (b.bearerBars) {
        s->output_options |= BARCODE_BIND;
        s->border_width = 2;
    }
    // This must run before the next step: it tests for plain Code 39, and switching to the
    // extended form first would lose the check digit.
    if (b.calcCheckDigit && (s->symbology == BARCODE_CODE39 || s->symbology == BARCODE_C25INTER)) s->option_2 = 1;
    if (s->symbology == BARCODE_CODE39 && b.autoEncode) s->symbology = BARCODE_EXCODE39;
    const auto* data = reinterpret_cast<const unsigned char*>(b.value.data());
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), data, static_cast<int>(b.value.size()), 0);
    // Codes below ZINT_ERROR are warnings and still count as success. The size checks also protect
    // the painter, which divides by the vector's width and height.
    if (rc >= ZINT_ERROR || !s->vector || s->vector->width <= 0 || s->vector->height <= 0) return nullptr;
    return s;
}

}  // namespace

// Tries a real encoding and throws the symbol away. The other command fields keep their defaults,
// so the answer depends on symbology and value alone.
bool barcodeEncodes(const std::string& symbology, const std::string& value) {
    BarcodeCommand b;
    b.symbology = symbology;
    b.value = value;
    return encode(b) != nullptr;
}

void paintBarcode(QPainter& painter, const BarcodeCommand& b) {
    const QRectF box(b.box.left, b.box.top, b.box.width, b.box.height);
    if (box.isEmpty()) return;
    painter.save();
    // Intersecting keeps the clip the caller already set, so a bar code cannot draw outside it.
    painter.setClipRect(box, Qt::IntersectClip);
    if (!b.transparent) painter.fillRect(box, qtColor(b.background));
    Symbol s = encode(b);
    if (!s) {
        painter.setPen(qtColor(b.font.color));
        painter.setFont(qtFont(b.font));
        painter.drawText(box, Qt::AlignCenter, qtText(b.value));
        painter.restore();
        return;
    }
    // Lay the symbol into the box, turned as the orientation says.
    const bool vertical = b.orientation == BarCodeOrientation::orTopToBottom ||
                          b.orientation == BarCodeOrientation::orBottomToTop;
    // Sides are swapped for a quarter turn because w and h are measured along the unturned symbol.
    // A box 200 wide and 50 high, read top to bottom, gives w = 50 and h = 200, and the turn about
    // the centre fits it back into the box.
    const double w = vertical ? box.height() : box.width();
    const double h = vertical ? box.width() : box.height();
    painter.translate(box.center());
    switch (b.orientation) {
        case BarCodeOrientation::orLeftToRight: break;
        case BarCodeOrientation::orRightToLeft: painter.rotate(180); break;
        case BarCodeOrientation::orTopToBottom: painter.rotate(90); break;
        case BarCodeOrientation::orBottomToTop: painter.rotate(270); break;
    }
    painter.translate(-w / 2, -h / 2);
    // The two scales are independent, so the symbol fills the box even where that changes its
    // proportions.
    const double sx = w / s->vector->width, sy = h / s->vector->height;
    const QColor bars = qtColor(b.barColor);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        painter.fillRect(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy),
                         r->colour == 8 ? qtColor(b.background) : bars);
    for (const zint_vector_circle* c = s->vector->circles; c; c = c->next) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c->colour ? qtColor(b.background) : bars);
        painter.drawEllipse(QPointF(c->x * sx, c->y * sy), c->diameter * sx / 2, c->diameter * sy / 2);
    }
    QFont font = qtFont(b.font);
    painter.setPen(qtColor(b.font.color));
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next) {
        // Qt refuses a pixel size of zero or less, so tiny symbols keep at least 1.
        font.setPixelSize(std::max(1, static_cast<int>(t->fsize * sy)));
        painter.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
        const double tw = painter.fontMetrics().horizontalAdvance(text);
        double x = t->x * sx;
        // Zint's x is the anchor of its alignment, while Qt draws from the left end. A text 40
        // wide anchored at 100 starts at 80 when centred, at 60 when right-aligned and at 100
        // otherwise.
        if (t->halign == 0) x -= tw / 2;
        else if (t->halign == 2) x -= tw;
        painter.drawText(QPointF(x, t->y * sy), text);
    }
    painter.restore();
}

}  // namespace qv::reports
