#pragma once
// Pages and single drawing commands as pictures, through the page painter, and pictures as
// the bytes of an image file.

#include "reports/engine/page.h"

#include <QImage>

#include <optional>
#include <string>

namespace qv::reports {

// The page on white paper, `dpi` pixels an inch.
QImage pagePicture(const Page& page, int dpi);
// What the command draws inside `box`, on white unless the command is transparent.
QImage commandPicture(const DrawCommand& command, const Box& box, int dpi);

// The picture as a file of `format` ("PNG", "BMP", "TIFF", "JPEG"); `bits` 8 makes it a
// picture of 256 colours where the format has palettes. Nothing when it cannot be encoded.
std::optional<std::string> encodePicture(const QImage& picture, const char* format, int bits);

}  // namespace qv::reports
