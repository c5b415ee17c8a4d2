#pragma once
// The source editor's model look: the text styles (in the highlighter's order) and the option
// set that every new page takes. It is kept in the registry stand-in from one run of the
// developer to the next; the settings file's margin line and five styles go over it when the
// settings are applied.

#include "developer/highlight/qel_tokenizer.h"
#include "developer/logic/dev_settings.h"
#include "platform/settings/registry_store.h"

#include <array>
#include <string_view>

namespace qv::ui::dev {

struct EditorStyle {
    unsigned rgb = 0;                      // 0xRRGGBB
    unsigned background = kNoBackground;   // 0xRRGGBB, or the memo's own
    bool bold = false, italic = false, underline = false;
};

struct EditorOptions {
    bool marginLine = true;     // the line at column 80
    bool gutter = true;         // the line numbers at the left
    bool thumbTracking = true;  // the text follows a dragged scroll bar at once
    bool colorSyntax = true;    // pages other than error lists are coloured
};

struct EditorLook {
    std::array<EditorStyle, kStyleCount> styles;
    EditorOptions options;
};

inline constexpr std::string_view kEditorLookKey = "Software\\Velmor\\QEL Pro 7\\SrcEditFormDCPropStore1";

EditorLook defaultEditorLook();
// The settings file's values over `look`.
void applySourceEditorSettings(EditorLook& look, const SourceEditorSettings& settings);
// What the store holds over `look`: a value it lacks (or cannot read) keeps `look`'s.
EditorLook readEditorLook(const platform::RegistryStore& store, EditorLook look);
// Into the store (not saved yet).
void writeEditorLook(platform::RegistryStore& store, const EditorLook& look);

}  // namespace qv::ui::dev
