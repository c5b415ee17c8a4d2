/*
 * Renders a whole page or one command into a QImage through paintPage(), and encodes images as
 * file bytes in memory. Both renderers turn page units into pixels with the same dpi for the image
 * size and the painter scale, so the drawing fills the image.
 */
#include "reports/devices/page_picture.h"

#include "reports/devices/page_painter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace qv::reports {

namespace {

// Never less than 1, as an image without width or height cannot be painted on. At 96 dpi, 210000
// units are 793.7 pixels, rounded to 794.
int pixels(Coord length, int dpi) { return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * dpi / 25400.0))); }

}  // namespace

QImage pagePicture(const Page& page, int dpi) {
    QImage picture(pixels(page.width, dpi), pixels(page.height, dpi), QImage::Format_RGB32);
    picture.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    picture.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, page, dpi / 25400.0);
    return picture;
}

QImage commandPicture(const DrawCommand& command, const Box& box, int dpi) {
    QImage picture(pixels(box.width, dpi), pixels(box.height, dpi), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    Page only;
    // paintPage() clips to the page, so this one has to reach the far corner of the box.
    only.width = box.right();
    only.height = box.bottom();
    only.commands.push_back(command);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the box's corner to pixel 0, 0. The shift is in pixels because paintPage() scales
    // later.
    painter.translate(-static_cast<double>(box.left) * dpi / 25400.0, -static_cast<double>(box.top) * dpi / 25400.0);
    paintPage(painter, only, dpi / 25400.0);
    return picture;
}

std::optional<std::string> encodePicture(const QImage& picture, const char* format, int bits) {
    QImage image = picture;
    // JPEG has neither palette nor transparency, so it gets RGB32 even when 8 bits are asked for.
    // In other formats an alpha channel survives unless 8 bits are asked for.
    const bool palette = std::strcmp(format, "JPEG") != 0;
    if (bits == 8 && palette) image = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    else if (!palette || !picture.hasAlphaChannel()) image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace qv::reports
