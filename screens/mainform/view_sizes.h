#pragma once
// The View menu's three sizes of the character-cell screens, written to section "QV5Win" of
// the settings file.

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qv::ui {

enum class ViewSize { Small, Medium, Large };

struct ViewSizeValues {
    int fontSize;
    int rowPixels;
    int colPixels;
};

ViewSizeValues viewSizeValues(ViewSize size);

// `<DfltPath>QELPRO7.INI` when it exists, else "QELPRO7.INI" in the working directory.
std::filesystem::path viewSizeFile(const std::string& dfltPath);

// Writes the size; `screenWidth` 640 with the small size also shrinks the screen to fit.
platform::Result<void> writeViewSize(const std::filesystem::path& file, ViewSize size, int screenWidth);

// The size item to check when the View menu opens ("Font Size Text"), if any.
std::optional<ViewSize> currentViewSize(const std::filesystem::path& file);

}  // namespace qv::ui
