#pragma once
// The picture data of an image component as forms store it: the graphic's class name as a
// short string, then (bitmaps and JPEG images) a 32-bit length and the file's bytes; other
// graphics the file's bytes straight away.

#include <QImage>

#include <string>

namespace qv::ui {

QImage pictureImage(const std::string& data);
// The picture data of an image file's bytes; empty when they hold no image we can show.
std::string pictureData(const std::string& fileBytes);

}  // namespace qv::ui
