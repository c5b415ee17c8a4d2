#include "screens/forms/picture_data.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdint>
#include <string_view>

namespace qv::ui {

namespace {

bool hasLength(const std::string& cls) {
    return cls == "TBitmap" || cls == "TJPEGImage" || cls == "TPngImage" || cls == "TPNGObject";
}

}  // namespace

QImage pictureImage(const std::string& data) {
    if (data.empty()) return {};
    const std::size_t n = static_cast<unsigned char>(data[0]);
    if (1 + n > data.size()) return {};
    const std::string cls = data.substr(1, n);
    std::string_view rest(data.data() + 1 + n, data.size() - 1 - n);
    if (hasLength(cls) && rest.size() >= 4) {
        const std::uint32_t len = static_cast<unsigned char>(rest[0]) | (static_cast<unsigned char>(rest[1]) << 8) |
                                  (static_cast<unsigned char>(rest[2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(rest[3])) << 24);
        if (len <= rest.size() - 4) rest = rest.substr(4, len);
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(rest.data()), static_cast<int>(rest.size()));
    return image;
}

std::string pictureData(const std::string& fileBytes) {
    QByteArray bytes(fileBytes.data(), static_cast<qsizetype>(fileBytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead() || reader.read().isNull()) return {};
    std::string cls = format == "bmp" ? "TBitmap" : format == "jpeg" || format == "jpg" ? "TJPEGImage"
                    : format == "png" ? "TPngImage" : format == "gif" ? "TGIFImage" : "TPicture";
    std::string data(1, static_cast<char>(cls.size()));
    data += cls;
    // Bitmaps and JPEG images carry their length; a PNG image is read to its end.
    if (cls == "TBitmap" || cls == "TJPEGImage") {
        const auto n = static_cast<std::uint32_t>(fileBytes.size());
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return data + fileBytes;
}

}  // namespace qv::ui
