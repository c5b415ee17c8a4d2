#include "library/functions/qrcode/qrcode_function.h"

#include "core/interpreter/dispatch.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/qrcode/qr_image.h"

#include <filesystem>
#include <string>

namespace qv::lang {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// 324 QRCODE(file, text, margin, pixel size)
void rf_qrcode(TFuncOps& fo) {
    clearNumFld();
    const std::string name = trimmed(opString(fo, 1)), text = trimmed(opString(fo, 2));
    bool ok = false;
    auto path = data::dataPathResolver().resolve(name);
    std::error_code ec;
    if (!name.empty() && !text.empty() && path && !path->filename().empty() &&
        (path->parent_path().empty() || fs::is_directory(path->parent_path(), ec))) {
        platform::QrImageOptions o;
        o.marginModules = opInt(fo, 3) == 0 ? 4 : opInt(fo, 3);
        o.pixelsPerModule = opInt(fo, 4) == 0 ? 75 : opInt(fo, 4);
        // Exactly "BMP" after the dot makes a bitmap; anything else, lower case too, a PNG.
        const auto dot = name.find_last_of('.');
        o.kind = dot != std::string::npos && name.substr(dot + 1, 3) == "BMP" ? platform::ImageKind::Bmp
                                                                              : platform::ImageKind::Png;
        // An image left from an earlier call must not count as this one's.
        ok = platform::writeQrImage(*path, text, o).ok();
    }
    SaveLogical(ok, fo.RecvFld);
}

}  // namespace

void registerQrCodeFunction(core::Dispatch& tables) { tables.registerFunction(324, rf_qrcode); }

}  // namespace qv::lang

extern "C" void qv7_qrcode_functions(qv::core::Dispatch& tables) { qv::lang::registerQrCodeFunction(tables); }
