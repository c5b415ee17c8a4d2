/*
 * Splits picture data into a copied class name and a view of the image bytes, which stays valid
 * only while the caller's data does.
 */
#include "core/streams/stored_picture.h"

#include "platform/bytes/byte_order.h"

#include <cstdint>

namespace qv::core {

std::optional<StoredPicture> splitStoredPicture(std::string_view data) {
    if (data.empty()) return std::nullopt;
    const std::size_t n = static_cast<unsigned char>(data[0]);
    if (1 + n > data.size()) return std::nullopt;
    StoredPicture picture{std::string(data.substr(1, n)), data.substr(1 + n)};
    const auto& cls = picture.className;
    const bool hasLength = cls == "TBitmap" || cls == "TJPEGImage" || cls == "TPngImage" || cls == "TPNGObject";
    if (hasLength && picture.bytes.size() >= 4) {
        const std::uint32_t len = platform::loadU32(reinterpret_cast<const std::uint8_t*>(picture.bytes.data()));
        // A number larger than what follows is not taken as a length, and the bytes stay whole,
        // those four included.
        if (len <= picture.bytes.size() - 4) picture.bytes = picture.bytes.substr(4, len);
    }
    return picture;
}

}  // namespace qv::core
