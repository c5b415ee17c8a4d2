#pragma once
// The picture data of an image component as component streams store it: the graphic's
// class name as a short string, then (bitmaps, JPEG and PNG images) a 32-bit length and the
// file's bytes; other graphics the file's bytes straight away.

#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

struct StoredPicture {
    std::string className;
    std::string_view bytes;  // the image file's bytes, inside the data handed in
};

// nullopt when the data is empty or its class name runs past the end.
std::optional<StoredPicture> splitStoredPicture(std::string_view data);

}  // namespace qv::core
