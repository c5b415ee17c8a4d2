// Colours by name, the program's own settings store and the printer and colour choosers.

#include "library/functions/environment/settings_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/settings/program_ini.h"
#include "core/settings/sys_data.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace qv::lang {

namespace {

using core::TColor;

// Marks the value as a system colour and puts the colour's index in the low bits.
constexpr TColor systemColor(int index) { return core::clSystemColor | index; }

// A name's place in this list is its Windows system colour number, so the order must not change:
// "SCROLLBAR" is 0, "WINDOW" is 5, "BTNFACE" is 15. A name put in the middle would shift all those
// after it.
constexpr std::array<std::string_view, 21> kSystemColorNames = {
    "SCROLLBAR", "BACKGROUND", "ACTIVECAPTION", "INACTIVECAPTION", "MENU", "WINDOW", "WINDOWFRAME",
    "MENUTEXT", "WINDOWTEXT", "CAPTIONTEXT", "ACTIVEBORDER", "INACTIVEBORDER", "APPWORKSPACE", "HIGHLIGHT",
    "HIGHLIGHTTEXT", "BTNFACE", "BTNSHADOW", "GRAYTEXT", "BTNTEXT", "INACTIVECAPTIONTEXT", "BTNHIGHLIGHT"};

struct NamedColor {
    std::string_view name;
    TColor value;
};

// Values hold blue in the high byte and red in the low one: "RED" is 0x0000FF and "BLUE" is
// 0xFF0000. Two greys have a second name, "LTGRAY" for "SILVER" and "DKGRAY" for "GRAY".
constexpr std::array<NamedColor, 18> kFixedColors = {{{"BLACK", 0x000000},  {"MAROON", 0x000080},
                                                      {"GREEN", 0x008000},  {"OLIVE", 0x008080},
                                                      {"NAVY", 0x800000},   {"PURPLE", 0x800080},
                                                      {"TEAL", 0x808000},   {"GRAY", 0x808080},
                                                      {"SILVER", 0xC0C0C0}, {"RED", 0x0000FF},
                                                      {"LIME", 0x00FF00},   {"YELLOW", 0x00FFFF},
                                                      {"BLUE", 0xFF0000},   {"FUCHSIA", 0xFF00FF},
                                                      {"AQUA", 0xFFFF00},   {"LTGRAY", 0xC0C0C0},
                                                      {"DKGRAY", 0x808080}, {"WHITE", 0xFFFFFF}}};

// Looks the name up among the colours of the current settings. Before any settings are loaded, the
// start values of a default TSysData answer instead.
std::optional<TColor> settingsColor(std::string_view name) {
    static const core::TSysData fallback;
    const core::TSysData& s = core::SysData ? *core::SysData : fallback;
    // Built anew on each call, so a colour changed in the settings shows at once. "WINDOWTEXTSET"
    // and "MENUTEXTSET" carry their ending because "WINDOWTEXT" and "MENUTEXT" are system colours,
    // which ColorByName tries first.
    const std::array<NamedColor, 20> table = {{{"NORMALBKG", s.NormalBkg},     {"NORMALTEXT", s.NormalText},
                                               {"BOXBKG", s.BoxBkg},           {"BOXTEXT", s.BoxText},
                                               {"ENTERBKG", s.EnterBkg},       {"ENTERTEXT", s.EnterText},
                                               {"MSGBKG", s.MsgBkg},           {"MSGTEXT", s.MsgText},
                                               {"WINDOWBKG", s.WindowBkg},     {"WINDOWTEXTSET", s.WindowText},
                                               {"MENUBKG", s.MenuBkg},         {"MENUTEXTSET", s.MenuText},
                                               {"CHOICEBKG", s.ChoiceBkg},     {"CHOICETEXT", s.ChoiceText},
                                               {"BUTTONBKG", s.ButtonBkg},     {"BUTTONTEXT", s.ButtonText},
                                               {"ECOLORBKG", s.EcolorBkg},     {"ECOLORTEXT", s.EcolorText},
                                               {"SHADOWBKG", s.ShadowBkg},     {"SHADOWTEXT", s.ShadowText}}};
    for (const auto& c : table)
        if (c.name == name) return c.value;
    return std::nullopt;
}

// Strips the padding from operand text, so that section, entry and colour names compare by their
// real characters.
std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

void rf_win_color(TFuncOps& fo) { SaveRec(ColorByName(opText(fo, 1)), fo.RecvFld); }

// A bare name is kept in the data directory, as the program's other files are.
std::optional<std::filesystem::path> iniPath(const std::string& name) {
    // The name must not be empty, since its first character is looked at below; rf_ini checks that
    // before it calls. With a data directory of "/data", "APP.INI" becomes "/data/APP.INI". A name
    // starting with a single backslash counts as a full path here and is left alone.
    std::string full = name;
    if (name.find(":\\") == std::string::npos && name.find("\\\\") == std::string::npos && name.front() != '/' &&
        name.front() != '\\') {
        const std::string& dflt = core::runTimeSettings().DfltPath;
        if (!dflt.empty()) full = dflt + (dflt.back() == '/' || dflt.back() == '\\' ? "" : "/") + name;
    }
    auto resolved = data::dataPathResolver().resolve(full);
    if (!resolved) return std::nullopt;
    return *resolved;
}

// Operand 1 picks the action: 0 opens a store, 1 to 3 read a number, text or logical, 4 to 6 write
// one, 7 deletes a section and 8 closes. The store belongs to the program and stays between calls,
// so one opened by action 0 serves the calls after it.
void rf_ini(TFuncOps& fo) {
    core::TQELIni& ini = core::programIni(framePrg());
    const std::int32_t action = opInt(fo, 1);
    const std::string section = trimmedRight(opText(fo, 2));
    const std::string name = trimmedRight(opText(fo, 3));
    switch (action) {
    case 0: {
        // For this action operand 2 is a path and not a section, and operand 3 is a number: other
        // than 0 it means an INI file, 0 means the registry. An empty path opens nothing and gives
        // false.
        const std::string path = trimmedRight(opText(fo, 2));
        bool opened = false;
        if (!path.empty()) {
            if (opInt(fo, 3) != 0) {
                const auto host = iniPath(path);
                opened = host && ini.OpenIni(*host);
            } else {
                opened = ini.OpenReg(path);
            }
        }
        return SaveLogical(opened, fo.RecvFld);
    }
    // The last argument of the three reads is 0, empty text or false, and an entry that is not
    // there is meant to come back as that.
    case 1: return SaveRec(ini.ReadInt(section, name, 0), fo.RecvFld);
    case 2: return saveText(ini.ReadStr(section, name, ""), fo.RecvFld);
    case 3: return SaveLogical(ini.ReadBool(section, name, false), fo.RecvFld);
    // Operand 4, the value, is read in the write actions alone. True from actions 4 to 8 says that
    // the action was carried to the store, not what the store made of it.
    case 4: ini.WriteInt(section, name, opInt(fo, 4)); return SaveLogical(true, fo.RecvFld);
    case 5: ini.WriteStr(section, name, trimmedRight(opText(fo, 4))); return SaveLogical(true, fo.RecvFld);
    case 6: ini.WriteBool(section, name, opBool(fo, 4)); return SaveLogical(true, fo.RecvFld);
    case 7: ini.Delete(section); return SaveLogical(true, fo.RecvFld);
    case 8: ini.Close(); return SaveLogical(true, fo.RecvFld);
    // An unknown action touches nothing and answers false.
    default: return SaveLogical(false, fo.RecvFld);
    }
}

void rf_choose_windows_printer(TFuncOps& fo) {
    // A cancelled dialog becomes empty text, which is what the program receives.
    std::string chosen = platform::host().printerDialog().value_or(std::string{});
    std::string upper = chosen;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Cuts off the port: "Laser on Ne01:" becomes "Laser". The search runs on an upper-case copy
    // of the same length, so the position found there fits the original, whose spelling is kept.
    // The first " on " counts, and a name without one stays whole.
    if (const auto at = upper.find(" ON "); at != std::string::npos) chosen.resize(at);
    saveText(chosen, fo.RecvFld);
}

void rf_choose_windows_color(TFuncOps& fo) {
    // A cancelled dialog gives 0, the same value as black.
    SaveRec(static_cast<std::int32_t>(platform::host().colorDialog().value_or(0)), fo.RecvFld);
}

}  // namespace

// Case and trailing blanks do not matter, and characters after the 30th are ignored: "red  "
// becomes "RED" and gives 0x0000FF. System colours are tried first, then the settings, then the
// fixed list, so a name found earlier hides a later one. An unknown name gives 0, which is also
// the value of "BLACK".
TColor ColorByName(std::string_view text) {
    std::string name(text.substr(0, 30));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    name = trimmedRight(name);
    for (std::size_t i = 0; i < kSystemColorNames.size(); ++i)
        if (kSystemColorNames[i] == name) return systemColor(static_cast<int>(i));
    if (const auto c = settingsColor(name)) return *c;
    for (const auto& c : kFixedColors)
        if (c.name == name) return c.value;
    return 0;
}

// Called from registerEnvironmentFunctions, so these four numbers must stay clear of the ones used
// there.
void registerSettingsFunctions(core::Dispatch& tables) {
    tables.registerFunction(191, rf_win_color);
    tables.registerFunction(192, rf_ini);
    tables.registerFunction(193, rf_choose_windows_printer);
    tables.registerFunction(194, rf_choose_windows_color);
}

}  // namespace qv::lang
