/*
 * Editor looks are built in layers, each function replacing just the values it knows and leaving
 * the rest. Inside an EditorLook colours are 0xRRGGBB; the settings and the store hold them with
 * red and blue exchanged, so the small converters at the top sit on every path in or out. Styles
 * are matched by index in memory and by the name from defaultLook in the store. Reading and
 * writing build the same value names, so they must change together.
 */
#include "developer/logic/editor_look.h"

#include <string>

namespace qv::ui::dev {
namespace {

// The store keeps colours in the settings file's form: blue in the high byte.
std::int32_t windowsColor(unsigned rgb) {
    // Red and blue trade places and green stays: 0xFF8000 becomes 0x0080FF.
    return static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
// The exchange is its own inverse, so one function serves both directions; 16711680, which is
// 0xFF0000, comes back as 0x0000FF, blue.
unsigned rgbOf(std::int32_t windows) { return static_cast<unsigned>(windowsColor(static_cast<unsigned>(windows))); }

// -1 for the memo's own background.
std::int32_t storedBackground(unsigned rgb) { return rgb == kNoBackground ? -1 : windowsColor(rgb); }
// Any negative value counts as no background, not just -1.
unsigned backgroundOf(std::int32_t v) { return v < 0 ? kNoBackground : rgbOf(v & 0xFFFFFF); }

// Pairs a stored value name with the member it belongs to, so that reading and writing loop over
// one table and a new option needs one new row.
struct OptionName {
    const char* name;
    bool EditorOptions::*flag;
};
constexpr OptionName kOptions[] = {{"MarginLine", &EditorOptions::marginLine},
                                   {"Gutter", &EditorOptions::gutter},
                                   {"ThumbTracking", &EditorOptions::thumbTracking},
                                   {"ColorSyntax", &EditorOptions::colorSyntax}};

}  // namespace

EditorLook defaultEditorLook() {
    EditorLook look;
    for (int s = 0; s < kStyleCount; ++s) {
        const StyleLook& d = defaultLook(s);
        // The initializer is positional and relies on the member order of EditorStyle.
        look.styles[static_cast<std::size_t>(s)] = {d.rgb, d.background, d.bold, d.italic, d.underline};
    }
    return look;
}

// Background and underline have no counterpart in these settings and keep what look already had,
// as do styles outside the five.
void applySourceEditorSettings(EditorLook& look, const SourceEditorSettings& s) {
    look.options.marginLine = s.marginLine;
    const std::pair<int, const TextStyleSetting*> named[] = {
        {kReserved, &s.reserved}, {kOption, &s.option}, {kFunction, &s.function}, {kComment, &s.comment}, {kString, &s.string}};
    for (const auto& [index, setting] : named) {
        EditorStyle& style = look.styles[static_cast<std::size_t>(index)];
        style.rgb = rgbOf(static_cast<std::int32_t>(setting->color & 0xFFFFFF));
        style.bold = setting->bold;
        style.italic = setting->italic;
    }
}

// look is taken by value: the caller's copy stays as it was, and the filled one is returned.
EditorLook readEditorLook(const platform::RegistryStore& store, EditorLook look) {
    const std::string_view key = kEditorLookKey;
    for (int s = 0; s < kStyleCount; ++s) {
        EditorStyle& style = look.styles[static_cast<std::size_t>(s)];
        const std::string name = defaultLook(s).name;
        // The current colour is converted to the stored form to serve as fallback, so a missing
        // value converts back to the same colour.
        style.rgb = rgbOf(store.readInteger(key, name + ".Color", windowsColor(style.rgb)) & 0xFFFFFF);
        // kNoBackground makes the same round trip by way of -1.
        style.background = backgroundOf(store.readInteger(key, name + ".BackColor", storedBackground(style.background)));
        style.bold = store.readBool(key, name + ".Bold", style.bold);
        style.italic = store.readBool(key, name + ".Italic", style.italic);
        style.underline = store.readBool(key, name + ".Underline", style.underline);
    }
    for (const auto& o : kOptions) look.options.*o.flag = store.readBool(key, o.name, look.options.*o.flag);
    return look;
}

void writeEditorLook(platform::RegistryStore& store, const EditorLook& look) {
    const std::string_view key = kEditorLookKey;
    for (int s = 0; s < kStyleCount; ++s) {
        const EditorStyle& style = look.styles[static_cast<std::size_t>(s)];
        const std::string name = defaultLook(s).name;
        store.writeInteger(key, name + ".Color", windowsColor(style.rgb));
        store.writeInteger(key, name + ".BackColor", storedBackground(style.background));
        store.writeBool(key, name + ".Bold", style.bold);
        store.writeBool(key, name + ".Italic", style.italic);
        store.writeBool(key, name + ".Underline", style.underline);
    }
    for (const auto& o : kOptions) store.writeBool(key, o.name, look.options.*o.flag);
}

}  // namespace qv::ui::dev
