#pragma once
// QR-code image files (`TQRCode`): the symbol from libqrencode, written as PNG or as a
// 24-bit BMP, each module `pixelSize` pixels square, with `margin` modules of white around.

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace qv::platform {

class TQRCode {
public:
    static Result<void> GeneratePngFile(const std::filesystem::path& file, const std::string& text, int pixelSize,
                                        int margin);
    static Result<void> GenerateBitmapFile(const std::filesystem::path& file, const std::string& text, int pixelSize,
                                           int margin);
};

}  // namespace qv::platform
