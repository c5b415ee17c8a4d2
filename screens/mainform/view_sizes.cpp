/*
 * Turns one of three view sizes into font and cell numbers, stores them in the settings file and
 * recognises the stored size again. writeViewSize takes its numbers from viewSizeValues, while
 * currentViewSize goes by the text font size alone, so the fonts 9, 16 and 18 must stay distinct
 * and the same in both.
 */
#include "screens/mainform/view_sizes.h"

#include "core/startup/settings_file_io.h"
#include "core/startup/startup_texts.h"
#include "platform/settings/ini_file.h"

namespace qv::ui {
namespace {
constexpr std::string_view kSection = "QV5Win";
}

ViewSizeValues viewSizeValues(ViewSize size) {
    switch (size) {
    case ViewSize::Small: return {9, 12, 8};
    case ViewSize::Medium: return {16, 18, 10};
    case ViewSize::Large: return {18, 24, 16};
    }
    // Reached only by a value outside the enumeration, which is treated as the small size.
    return {9, 12, 8};
}

std::filesystem::path viewSizeFile(const std::string& dfltPath) {
    if (auto found = core::findFileNoCase(dfltPath, core::startup_text::kSettingsFileName)) return *found;
    return std::filesystem::path(std::string(core::startup_text::kSettingsFileName));
}

platform::Result<void> writeViewSize(const std::filesystem::path& file, ViewSize size, int screenWidth) {
    auto ini = platform::IniFile::load(file);
    if (!ini) return platform::fail(ini.error());
    const auto v = viewSizeValues(size);
    bool ok = ini->writeInteger(kSection, "Font Size Reg", v.fontSize) &&
              ini->writeInteger(kSection, "Font Size Input", v.fontSize) &&
              ini->writeInteger(kSection, "Font Size Text", v.fontSize) &&
              ini->writeInteger(kSection, "Row Pixels", v.rowPixels) &&
              ini->writeInteger(kSection, "Col Pixels", v.colPixels);
    // Rows and columns are only ever lowered: 30 stored rows become 28, while 25 stay 25. Missing
    // entries count as 30 and 80, so 28 and 78 are written for them.
    if (ok && screenWidth == 640 && v.fontSize == 9) {
        if (ini->readInteger(kSection, "Video Rows", 30) > 28) ok = ok && ini->writeInteger(kSection, "Video Rows", 28);
        if (ini->readInteger(kSection, "Video Cols", 80) > 78) ok = ok && ini->writeInteger(kSection, "Video Cols", 78);
        ok = ok && ini->writeBool(kSection, "Reduce Scrn Width", true);
    }
    if (!ok) return platform::fail("a size could not be written");
    return core::saveSettingsFile(*ini, file);
}

std::optional<ViewSize> currentViewSize(const std::filesystem::path& file) {
    auto ini = platform::IniFile::load(file);
    if (!ini) return std::nullopt;
    // A missing entry reads as 0, which matches no size.
    switch (ini->readInteger(kSection, "Font Size Text", 0)) {
    case 9: return ViewSize::Small;
    case 16: return ViewSize::Medium;
    case 18: return ViewSize::Large;
    default: return std::nullopt;
    }
}

}  // namespace qv::ui
