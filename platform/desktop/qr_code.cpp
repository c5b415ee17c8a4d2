/*
 * Turns a text into a QR symbol and saves it as an image. Both public methods start with
 * rasterize, which has libqrencode build the symbol and paints it into one square grey raster; a
 * failure there is passed straight on. They differ in how they pack the pixels: PNG as filter
 * bytes, zlib data and checksummed chunks, BMP as padded 24-bit rows. Either way the whole file is
 * built in memory and given to writeFileAtomically as the last step.
 */
#include "platform/desktop/qr_code.h"

#include "platform/settings/ini_file.h"

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::platform {

namespace {

// The symbol as rows of dark (true) and light modules, margin included, scaled.
struct Raster {
    int size = 0;                 // pixels per side
    std::vector<std::uint8_t> px; // 0 black, 255 white, row by row
};

Result<Raster> rasterize(const std::string& text, int pixelSize, int margin) {
    if (text.empty()) return fail("A QR code needs a text.");
    // Sizes out of range are pulled in, not refused: 0 becomes 1 pixel, 100 becomes 64. With at
    // most 177 modules in a symbol, a side stays within (177 + 128) * 64 = 19520 pixels, so the
    // BMP sizes fit in 32 bits.
    pixelSize = std::clamp(pixelSize, 1, 64);
    margin = std::clamp(margin, 0, 64);
    // Version 0 lets the library pick the smallest symbol that fits. The length is passed along,
    // so zero bytes in the text are encoded too.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        QRcode_free);
    if (!code) return fail("The text cannot be put in a QR code: it is too long.");
    // The margin counts on both sides: 21 modules with margin 4 and pixelSize 10 give (21 + 8) *
    // 10 = 290 pixels.
    const int modules = code->width + 2 * margin;
    Raster r;
    r.size = modules * pixelSize;
    r.px.assign(static_cast<std::size_t>(r.size) * static_cast<std::size_t>(r.size), 255);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of a module byte is its colour; the others tell its role in the
            // symbol.
            if (!(code->data[y * code->width + x] & 1)) continue;
            for (int dy = 0; dy < pixelSize; ++dy)
                for (int dx = 0; dx < pixelSize; ++dx) {
                    const int px = (x + margin) * pixelSize + dx, py = (y + margin) * pixelSize + dy;
                    r.px[static_cast<std::size_t>(py) * static_cast<std::size_t>(r.size) + static_cast<std::size_t>(px)] = 0;
                }
        }
    return r;
}

void be32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void le16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// The length counts the data alone, but the CRC covers type and data, hence the joined body. An
// empty chunk still has a CRC, over its four letters.
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

Result<void> TQRCode::GeneratePngFile(const std::filesystem::path& file, const std::string& text, int pixelSize,
                                      int margin) {
    auto r = rasterize(text, pixelSize, margin);
    if (!r) return fail(r.error());
    const auto n = static_cast<std::size_t>(r->size);
    std::vector<std::uint8_t> raw;
    raw.reserve((n + 1) * n);
    for (std::size_t y = 0; y < n; ++y) {
        raw.push_back(0);   // no filter
        raw.insert(raw.end(), r->px.begin() + static_cast<std::ptrdiff_t>(y * n),
                   r->px.begin() + static_cast<std::ptrdiff_t>((y + 1) * n));
    }
    // packedSize goes in as the room available, enough for the worst case, and comes back as the
    // length used; the resize below drops the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return fail("The QR code image could not be compressed.");
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    be32(ihdr, static_cast<std::uint32_t>(n));
    be32(ihdr, static_cast<std::uint32_t>(n));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);   // 8-bit grey, deflate, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return writeFileAtomically(file, png);
}

Result<void> TQRCode::GenerateBitmapFile(const std::filesystem::path& file, const std::string& text, int pixelSize,
                                         int margin) {
    auto r = rasterize(text, pixelSize, margin);
    if (!r) return fail(r.error());
    const auto n = static_cast<std::uint32_t>(r->size);
    // BMP rows end on a multiple of 4 bytes: n = 290 gives 870 bytes of pixels and a stride of
    // 872.
    const std::uint32_t stride = (n * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = stride * n;
    std::string bmp = "BM";
    le32(bmp, 54 + dataSize);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    // A positive height means that rows are stored bottom up, which the loop below follows.
    le32(bmp, n);
    le32(bmp, n);
    le16(bmp, 1);
    le16(bmp, 24);
    le32(bmp, 0);
    le32(bmp, dataSize);
    le32(bmp, 2835);
    le32(bmp, 2835);
    le32(bmp, 0);
    le32(bmp, 0);
    for (std::uint32_t row = 0; row < n; ++row) {
        // Bottom row first.
        const std::uint32_t y = n - 1 - row;
        std::string line;
        for (std::uint32_t x = 0; x < n; ++x) line.append(3, static_cast<char>(r->px[y * n + x]));
        line.resize(stride, '\0');
        bmp += line;
    }
    return writeFileAtomically(file, bmp);
}

}  // namespace qv::platform
