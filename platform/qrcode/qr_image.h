#pragma once
// QR codes as image files: the symbol from libqrencode (byte mode, error correction M),
// drawn black on white with a quiet zone, each module a square of pixels, written as PNG
// or as a 24-bit BMP.

#include "platform/result.h"

#include <filesystem>
#include <string_view>

namespace qv::platform {

enum class ImageKind { Png, Bmp };

struct QrImageOptions {
    int marginModules = 4;   // quiet zone
    int pixelsPerModule = 8;
    ImageKind kind = ImageKind::Png;
};

// Written beside the target and renamed, so a failure leaves no half image.
Result<void> writeQrImage(const std::filesystem::path& file, std::string_view text, const QrImageOptions& options);

// The image writers as the run time's callers know them: module size in pixels, quiet zone
// in modules.
class TQRCode {
public:
    static Result<void> GeneratePngFile(const std::filesystem::path& file, std::string_view text, int pixelSize,
                                        int margin);
    static Result<void> GenerateBitmapFile(const std::filesystem::path& file, std::string_view text, int pixelSize,
                                           int margin);
};

}  // namespace qv::platform
