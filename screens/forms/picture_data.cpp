/*
 * Converts between image files and the picture data in forms: pictureData puts a header before the
 * file's bytes, and pictureImage splits the header off and decodes the rest, giving a null image
 * on failure.
 */
#include "screens/forms/picture_data.h"

#include "core/streams/stored_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdint>

namespace qv::ui {

QImage pictureImage(const std::string& data) {
    const auto picture = core::splitStoredPicture(data);
    if (!picture) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(picture->bytes.data()), static_cast<int>(picture->bytes.size()));
    return image;
}

std::string pictureData(const std::string& fileBytes) {
    QByteArray bytes(fileBytes.data(), static_cast<qsizetype>(fileBytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    // The image is decoded only as a test; the bytes returned are the original ones.
    if (format.isEmpty() || !reader.canRead() || reader.read().isNull()) return {};
    std::string cls = format == "bmp" ? "TBitmap" : format == "jpeg" || format == "jpg" ? "TJPEGImage"
                    : format == "png" ? "TPngImage" : format == "gif" ? "TGIFImage" : "TPicture";
    // A length byte comes before the name: 7, then TBitmap.
    std::string data(1, static_cast<char>(cls.size()));
    data += cls;
    // Bitmaps and JPEG images carry their length; a PNG image is read to its end.
    if (cls == "TBitmap" || cls == "TJPEGImage") {
        const auto n = static_cast<std::uint32_t>(fileBytes.size());
        // Lowest byte first: 300 bytes are written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return data + fileBytes;
}

}  // namespace qv::ui
