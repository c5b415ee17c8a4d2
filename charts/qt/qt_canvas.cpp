/*
 * Implements the chart canvas and surfaces on a QImage. A surface owns the image and one
 * PainterCanvas, whose QPainter opens at the first drawing call and is ended before the image is
 * read, changed directly, replaced or saved. Shapes and texts take pen, brush and font from the
 * canvas fields at the moment of the call, so changing a field needs no further step. Chart texts
 * are converted from code page 1252 first.
 */
#include "charts/qt/qt_canvas.h"

#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <cmath>

namespace qv::ui::charts {
namespace {

QColor qcolor(TColor c) {
    const TColor r = resolveColor(c);
    return QColor(redOf(r), greenOf(r), blueOf(r));
}

QString qtext(std::string_view bytes) { return QString::fromStdString(platform::cp1252ToUtf8(bytes)); }

// Right and bottom are exclusive in Rect but inclusive in the two-point QRect, hence the - 1: {10,
// 10, 20, 20} covers pixels 10 to 19.
QRect qrect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

QPolygon qpoly(std::span<const Point> pts) {
    QPolygon p;
    for (const auto& pt : pts) p << QPoint(pt.x, pt.y);
    return p;
}

// Replays the steps in order on a region that starts empty. A Set drops what came before it, and
// an Intersect or Subtract with nothing before it leaves the region empty.
QRegion region(const ClipRegion& clip) {
    QRegion out;
    for (const auto& s : clip.steps) {
        QRegion r;
        switch (s.shape) {
        case ClipRegion::Shape::Rect: r = QRegion(qrect(s.box)); break;
        case ClipRegion::Shape::Ellipse: r = QRegion(qrect(s.box), QRegion::Ellipse); break;
        case ClipRegion::Shape::Polygon: r = QRegion(qpoly(s.points)); break;
        }
        switch (s.op) {
        case ClipRegion::Op::Set: out = r; break;
        case ClipRegion::Op::Union: out = out.united(r); break;
        case ClipRegion::Op::Intersect: out = out.intersected(r); break;
        case ClipRegion::Op::Subtract: out = out.subtracted(r); break;
        }
    }
    return out;
}

}  // namespace

// The work runs once and its result is kept, so a QGuiApplication must exist before the first
// call. Font files that are absent are skipped; the result is true whenever the family is known,
// even if the system supplied it.
bool loadChartFonts() {
    static const bool loaded = [] {
        for (const char* f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"})
            if (QFile::exists(f)) QFontDatabase::addApplicationFont(f);
        return QFontDatabase::families().contains("Liberation Sans");
    }();
    return loaded;
}

class QtSurface::PainterCanvas final : public Canvas {
public:
    explicit PainterCanvas(QImage& image) : image_(image) {}
    ~PainterCanvas() override { end(); }

    // Also drops the clip, so a clip set before the image is read no longer holds for later
    // drawing.
    void end() {
        if (painter_.isActive()) painter_.end();
        clip_.reset();
    }

    int textWidth(std::string_view text) override { return metrics().horizontalAdvance(qtext(text)); }
    int fontHeight() override { return metrics().height(); }
    int fontDescent() override { return metrics().descent(); }

    void line(Point a, Point b) override {
        if (!penReady()) return;
        // The last pixel stays out, as a device context draws lines.
        if (a == b) return;
        // Shortens the line by one step along its longer axis: (0, 0) to (10, 5) has len 10 and
        // ends at (9, 4.5). Equal points have returned above, so len is not zero.
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::max(std::fabs(dx), std::fabs(dy));
        prepare(false);
        painter().drawLine(QPointF(a.x, a.y), QPointF(b.x - dx / len, b.y - dy / len));
    }
    void polygon(std::span<const Point> pts) override {
        prepare(true);
        painter().drawPolygon(qpoly(pts));
    }
    void polyline(std::span<const Point> pts) override {
        if (!penReady()) return;
        prepare(false);
        painter().drawPolyline(qpoly(pts));
    }
    void ellipse(Rect box) override {
        prepare(true);
        painter().drawEllipse(qrect(box));
    }
    void rectangle(Rect box) override {
        prepare(true);
        painter().drawRect(qrect(box));
    }
    void fillRect(Rect box) override {
        if (brush.style == BrushStyle::Clear) return;
        QPainter& p = painter();
        // Fills do not go through prepare, so the raster operation an earlier shape may have left
        // on the painter is undone here.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(QRect(box.left, box.top, box.width(), box.height()), qcolor(brush.color));
    }
    void arc(Rect box, Point start, Point end) override {
        if (!penReady()) return;
        prepare(false);
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        // Qt angles run counter-clockwise with y up.
        const double a1 = std::atan2(-(start.y - cy), start.x - cx) * 180 / M_PI;
        const double a2 = std::atan2(-(end.y - cy), end.x - cx) * 180 / M_PI;
        // The arc runs counter-clockwise from start to end. From the top point to the bottom one,
        // a1 = 90 and a2 = -90 give -180, which becomes 180, the left half; equal angles give the
        // full ellipse. drawArc takes sixteenths of a degree.
        double span = a2 - a1;
        if (span <= 0) span += 360;
        painter().drawArc(qrect(box), static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround(span * 16)));
    }
    void textOut(int x, int y, std::string_view text) override {
        QPainter& p = painter();
        setFontPen(p);
        const QFontMetrics m = metrics();
        // With an ascent of 12 and y = 100, the baseline is 112 normally and 100 when baselineText
        // is set; the background then starts at 100 or at 88.
        const int baselineY = baselineText ? y : y + m.ascent();
        if (brush.style == BrushStyle::Solid) p.fillRect(QRect(x, baselineY - m.ascent(), m.horizontalAdvance(qtext(text)), m.height()), qcolor(brush.color));
        p.drawText(QPoint(x, baselineY), qtext(text));
    }
    void textOutAngle(int x, int y, int angleTenths, std::string_view text) override {
        QPainter& p = painter();
        setFontPen(p);
        p.save();
        p.translate(x, y);
        // Qt turns clockwise for positive angles, so the sign is flipped: 900 tenths becomes -90
        // degrees and the text reads upwards.
        p.rotate(-angleTenths / 10.0);
        p.drawText(QPoint(0, baselineText ? 0 : metrics().ascent()), qtext(text));
        p.restore();
    }
    void textRectEllipsis(Rect box, std::string_view text) override {
        QPainter& p = painter();
        setFontPen(p);
        const QFontMetrics m = metrics();
        const QString full = qtext(text);
        const QString t = m.horizontalAdvance(full) <= box.width() ? full : m.elidedText(full, Qt::ElideRight, std::max(0, box.width()));
        // Narrows the clip for this text alone; applyClip afterwards brings back the stored one.
        p.setClipRect(qrect(box), Qt::IntersectClip);
        p.drawText(QPoint(box.left, box.top + m.ascent()), t);
        applyClip();
    }
    void setClip(const ClipRegion* r) override {
        // Keeps a converted region, so the caller's ClipRegion may be a local that ends before the
        // next drawing call.
        if (r) clip_ = std::make_unique<QRegion>(region(*r));
        else clip_.reset();
        applyClip();
    }

    QPainter& painter() {
        if (!painter_.isActive()) {
            painter_.begin(&image_);
            // Shapes need hard pixels, while text is smoothed. A newly opened painter has no clip,
            // so the stored one is applied at the end.
            painter_.setRenderHint(QPainter::Antialiasing, false);
            painter_.setRenderHint(QPainter::TextAntialiasing, true);
            applyClip();
        }
        return painter_;
    }

private:
    QFont qfont() const {
        QFont f(QString::fromStdString(font.face));
        f.setPointSize(std::max(1, font.size));
        f.setBold(font.bold);
        f.setItalic(font.italic);
        f.setUnderline(font.underline);
        f.setStrikeOut(font.strikeOut);
        f.setStyleStrategy(QFont::PreferDefault);
        return f;
    }
    // Measured against the image, so that widths follow the resolution of the device the text is
    // drawn on.
    QFontMetrics metrics() const { return QFontMetrics(qfont(), &image_); }
    bool penReady() const { return pen.style != PenStyle::Clear; }
    void applyClip() {
        if (!painter_.isActive()) return;
        if (clip_) painter_.setClipRegion(*clip_);
        else painter_.setClipping(false);
    }
    // Not and NotXor undo themselves when the same pixels are drawn a second time, which lets a
    // mark be removed by repeating it.
    void setMode(QPainter& p) {
        switch (pen.mode) {
        case PenMode::Copy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
        case PenMode::Not: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
        case PenMode::NotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
        }
    }
    void prepare(bool fill) {
        QPainter& p = painter();
        setMode(p);
        if (pen.style == PenStyle::Clear) {
            p.setPen(Qt::NoPen);
        } else {
            QPen qp(pen.mode == PenMode::Not ? QColor(Qt::white) : qcolor(pen.color));
            // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
            qp.setWidth(pen.width <= 1 ? 0 : pen.width);
            switch (pen.style) {
            case PenStyle::Dash: qp.setStyle(Qt::DashLine); break;
            case PenStyle::Dot: qp.setStyle(Qt::DotLine); break;
            case PenStyle::DashDot: qp.setStyle(Qt::DashDotLine); break;
            case PenStyle::DashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
            default: qp.setStyle(Qt::SolidLine); break;
            }
            p.setPen(qp);
        }
        if (fill && brush.style == BrushStyle::Solid) p.setBrush(qcolor(brush.color));
        else p.setBrush(Qt::NoBrush);
    }
    void setFontPen(QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setFont(qfont());
        p.setPen(qcolor(font.color));
    }

    QImage& image_;
    QPainter painter_;
    std::unique_ptr<QRegion> clip_;
};

QtSurface::QtSurface(int width, int height, bool mask) : mask_(mask) {
    // A QImage without width or height is null and cannot be painted on, so the size is at least 1
    // by 1.
    image_ = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_ = std::make_unique<PainterCanvas>(image_);
}

// The painter has to end before the image it draws on is destroyed.
QtSurface::~QtSurface() { canvas_.reset(); }

// An unchanged size keeps the picture. Otherwise the surface starts white with a new canvas that
// takes over pen, brush and font, and a Canvas reference obtained earlier is no longer valid.
void QtSurface::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == image_.width() && height == image_.height()) return;
    const Pen pen = canvas_->pen;
    const Brush brush = canvas_->brush;
    const FontSpec font = canvas_->font;
    canvas_.reset();
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_ = std::make_unique<PainterCanvas>(image_);
    canvas_->pen = pen;
    canvas_->brush = brush;
    canvas_->font = font;
}

Canvas& QtSurface::canvas() { return *canvas_; }

const QImage& QtSurface::image() const {
    canvas_->end();
    return image_;
}

std::uint32_t QtSurface::pixel(int x, int y) const {
    const QImage& img = image();
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0xFFFFFF;
    const QRgb p = img.pixel(x, y);
    // A mask answers in grey with three equal channels: pure red has a qGray of 87 and comes back
    // as 0x575757.
    if (mask_) {
        const int g = qGray(p);
        return static_cast<std::uint32_t>(g << 16 | g << 8 | g);
    }
    return static_cast<std::uint32_t>(p & 0xFFFFFF);
}

void QtSurface::setPixel(int x, int y, std::uint32_t rgb) {
    canvas_->end();
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    image_.setPixel(x, y, 0xFF000000u | rgb);
}

void QtSurface::copyFrom(const Surface& source) {
    const auto* src = dynamic_cast<const QtSurface*>(&source);
    if (!src) return;
    // Qt allows one active painter per image, so the canvas painter must end before the local one
    // opens. The copy is not scaled.
    canvas_->end();
    const QImage& from = src->image();
    QPainter p(&image_);
    p.drawImage(0, 0, from);
}

std::unique_ptr<Surface> QtChartBackend::createSurface(int width, int height, bool mask) {
    return std::make_unique<QtSurface>(width, height, mask);
}

bool QtChartBackend::saveImage(const Surface& image, const std::string& fileName, std::string& error) {
    const auto* s = dynamic_cast<const QtSurface*>(&image);
    if (!s) {
        error = "The picture could not be made.";
        return false;
    }
    const QString name = QString::fromStdString(platform::cp1252ToUtf8(fileName));
    // A png suffix in any letter case gives PNG; every other name, with or without a suffix, is
    // written as BMP.
    const bool png = QFileInfo(name).suffix().compare("png", Qt::CaseInsensitive) == 0;
    if (!s->image().convertToFormat(QImage::Format_RGB888).save(name, png ? "PNG" : "BMP")) {
        error = "The picture " + fileName + " could not be saved.";
        return false;
    }
    return true;
}

QtChartBackend& chartBackend() {
    static QtChartBackend backend;
    loadChartFonts();
    return backend;
}

}  // namespace qv::ui::charts
