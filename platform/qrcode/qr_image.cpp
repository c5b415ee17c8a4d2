/*
 * Turns a text into a QR picture and puts it on disk. Both TQRCode entry points go through
 * generate() to writeQrImage(), which has libqrencode build the symbol, paints it enlarged into a
 * Raster and hands that to png() or bmp(). Each of these returns a complete image file as a
 * string, and the put and chunk helpers append to such a string, so they must be called in the
 * order of the file format. The finished bytes go to a neighbouring .part file that then takes the
 * target's name.
 */
#include "platform/qrcode/qr_image.h"

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

// PNG stores integers with the high byte first. Shifting by 24, 16, 8 and 0 gives that on a host
// of either byte order: 232 is appended as 00 00 00 E8.
void put32be(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put32le(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16le(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// The length counts the data alone while the checksum covers type and data, so the two are joined
// before the CRC is taken. Empty data gives length 0 and a CRC over the four letters, which is
// what IEND needs. Exactly four characters are read from `type`.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32be(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32be(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// One byte per pixel: 0 black, 1 white.
struct Raster {
    int size = 0;
    std::vector<std::uint8_t> white;
    // Rows lie one after another from the top; x and y must both be within 0 to size - 1.
    bool at(int x, int y) const { return white[static_cast<std::size_t>(y) * size + x] != 0; }
};

// Packs eight pixels into a byte, the leftmost in the highest bit. A width that is no multiple of
// 8 rounds up: 10 pixels take (10 + 7) / 8 = 2 bytes, and the last 6 bits stay 0.
Result<std::string> png(const Raster& r) {
    // 1-bit greyscale rows, each after its filter byte 0.
    const int rowBytes = (r.size + 7) / 8;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(r.size) * (rowBytes + 1));
    for (int y = 0; y < r.size; ++y) {
        raw += '\0';
        for (int bx = 0; bx < rowBytes; ++bx) {
            std::uint8_t b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = bx * 8 + bit;
                if (x < r.size && r.at(x, y)) b |= static_cast<std::uint8_t>(0x80 >> bit);
            }
            raw += static_cast<char>(b);
        }
    }
    // compressBound() gives the worst case to allocate; compress2() then overwrites packedSize
    // with the length really used, and the resize cuts off the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return fail("The image could not be compressed");
    packed.resize(packedSize);
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32be(ihdr, static_cast<std::uint32_t>(r.size));
    put32be(ihdr, static_cast<std::uint32_t>(r.size));
    // The explicit length is needed: built from the bare literal, the string would end at the
    // first zero byte.
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, greyscale, deflate, filter 0, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

std::string bmp(const Raster& r) {
    // BMP rows are padded to a multiple of 4 bytes: for 29 pixels, 87 + 3 = 90, and clearing the
    // two low bits gives 88. At the limit of 20000 pixels the whole picture takes 1,200,000,000
    // bytes, which still fits 32 bits.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(r.size) * 3 + 3) & ~3u;
    const std::uint32_t pixels = rowBytes * static_cast<std::uint32_t>(r.size);
    std::string out = "BM";
    put32le(out, 54 + pixels);
    put32le(out, 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32le(out, 54);
    put32le(out, 40);
    put32le(out, static_cast<std::uint32_t>(r.size));
    // A positive height tells readers that the rows run from the bottom up, so it must agree with
    // the loop below.
    put32le(out, static_cast<std::uint32_t>(r.size));
    put16le(out, 1);
    put16le(out, 24);
    put32le(out, 0);
    put32le(out, pixels);
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, 0);
    put32le(out, 0);
    for (int y = r.size - 1; y >= 0; --y) {  // bottom row first
        std::string row;
        for (int x = 0; x < r.size; ++x) row.append(3, r.at(x, y) ? '\xFF' : '\0');
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

}  // namespace

Result<void> writeQrImage(const std::filesystem::path& file, std::string_view text, const QrImageOptions& options) {
    if (text.empty()) return fail("There is no text for the QR code");
    const std::string data(text);
    // The length is passed along, so a zero byte in the text does not end it. Version 0 lets the
    // library pick the smallest symbol that holds the data.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code) return fail(std::string("The text cannot be made into a QR code: ") + std::strerror(errno));
    // Options out of range are corrected, not refused: a margin of -1 counts as 0, a scale of 0 as
    // 1.
    const int margin = std::max(options.marginModules, 0), scale = std::clamp(options.pixelsPerModule, 1, 200);
    const int modules = code->width + 2 * margin;
    // Checked before the raster is allocated, which at this limit takes 400 MB. A 21-module symbol
    // with the default options gives (21 + 8) * 8 = 232 pixels a side.
    if (static_cast<long long>(modules) * scale > 20000) return fail("The QR code image would be too large");
    Raster r;
    r.size = modules * scale;
    r.white.assign(static_cast<std::size_t>(r.size) * r.size, 1);
    for (int my = 0; my < code->width; ++my)
        for (int mx = 0; mx < code->width; ++mx) {
            // Only the lowest bit says whether a module is dark; libqrencode uses the others for
            // its own marks. Light modules and the margin need no work because the raster starts
            // out white. With margin 4 and scale 8, module (0, 0) fills pixels 32 to 39 both ways.
            if (!(code->data[my * code->width + mx] & 1)) continue;
            for (int py = 0; py < scale; ++py)
                for (int px = 0; px < scale; ++px)
                    r.white[static_cast<std::size_t>((my + margin) * scale + py) * r.size + (mx + margin) * scale + px] = 0;
        }
    std::string bytes;
    if (options.kind == ImageKind::Bmp) {
        bytes = bmp(r);
    } else {
        auto p = png(r);
        if (!p) return fail(p.error());
        bytes = std::move(*p);
    }
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write also leaves the stream in a failed state, so this one test covers
        // all three steps before the rename.
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            return fail("The image " + file.string() + " could not be written: " + std::strerror(errno));
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return fail("The image " + file.string() + " could not be written: " + ec.message());
    }
    return {};
}

namespace {
// The numbers go on as given; writeQrImage() brings them into range.
Result<void> generate(const std::filesystem::path& file, std::string_view text, int pixelSize, int margin,
                      ImageKind kind) {
    QrImageOptions o;
    o.pixelsPerModule = pixelSize;
    o.marginModules = margin;
    o.kind = kind;
    return writeQrImage(file, text, o);
}
}  // namespace

Result<void> TQRCode::GeneratePngFile(const std::filesystem::path& file, std::string_view text, int pixelSize,
                                      int margin) {
    return generate(file, text, pixelSize, margin, ImageKind::Png);
}

Result<void> TQRCode::GenerateBitmapFile(const std::filesystem::path& file, std::string_view text, int pixelSize,
                                         int margin) {
    return generate(file, text, pixelSize, margin, ImageKind::Bmp);
}

}  // namespace qv::platform
