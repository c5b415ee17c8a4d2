/*
 * Turns the settings files and the regional values into the ready-to-use fields of one TSysData,
 * then opens its shared memory areas. Create drives the work: it loads the shared file and, when
 * one is named, a user file, passes them to ReadSettings, and calls CreateMemAreas afterwards
 * because the area size comes from the settings. Load errors, unreadable colours and area failures
 * are gathered as texts and shown together at the end, and the object still counts as created.
 * FreeMemAreas undoes CreateMemAreas and also runs from the destructor.
 */
#include "core/settings/sys_data.h"

#include "core/errors/error_report.h"
#include "platform/ipc/shared_memory.h"
#include "platform/settings/ini_file.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace qv::core {

TSysData* SysData = nullptr;

namespace {

constexpr std::string_view kSettingsFile = "QELPRO7.INI";

// The settings file of that name in dir, whatever its case on disk.
std::filesystem::path fileNoCase(const std::filesystem::path& dir, std::string_view name) {
    // With the error code passed in, a directory that cannot be opened gives an empty loop instead
    // of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                // toupper is undefined for negative values other than EOF, so bytes above 127 have
                // to become unsigned first.
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return e.path();
    }
    // Without a match the name is joined as given, so the caller still has a path to try.
    return dir / std::string(name);
}

// A failed load adds its error text to problems and yields an empty IniFile, so start-up goes on
// with the fallback given at each read.
platform::IniFile loadOrEmpty(const std::filesystem::path& file, std::vector<std::string>& problems) {
    auto ini = platform::IniFile::load(file);
    if (!ini) {
        problems.push_back(ini.error());
        return {};
    }
    return std::move(ini).value();
}

// Only the first byte counts: "Yes" gives 'Y', and an empty value gives the fallback.
char firstOr(const std::string& s, char fallback) { return s.empty() ? fallback : s.front(); }

// Keeps the low 8 bits of the number as a character code: 218 stays byte 218, 300 becomes 44.
char boxChar(const platform::IniFile& ini, std::string_view key, int fallback) {
    return static_cast<char>(static_cast<std::uint8_t>(ini.readInteger("QEL50", key, fallback)));
}

}  // namespace

RegionalValues regionalValuesFromLocale() {
    RegionalValues r;
    // A locale object of its own leaves the process's global locale untouched. If the environment
    // names a locale that does not exist, the fixed values are returned whole.
    locale_t loc = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return r;
    const auto info = [loc](nl_item item) -> std::string {
        const char* s = ::nl_langinfo_l(item, loc);
        return s ? std::string(s) : std::string();
    };
    if (const auto am = info(AM_STR); !am.empty()) r.AMSpec = am.front();
    if (const auto pm = info(PM_STR); !pm.empty()) r.PMSpec = pm.front();
    const std::string fmt = info(D_FMT);
    // The first day, month or year field decides the order, and the character right after it is
    // the separator. "%d.%m.%Y" stops at the first field with DateType 'D' and DateSeparator '.'.
    // Other conversions are passed over, and a field followed directly by '%' keeps '/'.
    for (std::size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        const char c = fmt[i + 1];
        if (c == 'm' || c == 'd' || c == 'y' || c == 'Y') {
            r.DateType = c == 'm' ? 'M' : c == 'd' ? 'D' : 'Y';
            if (i + 2 < fmt.size() && fmt[i + 2] != '%') r.DateSeparator = fmt[i + 2];
            break;
        }
    }
    // "-$": before the amount, "+kr": after it, ".": in place of the decimal point.
    if (const auto cur = info(CRNCYSTR); cur.size() > 1) r.DollarChr = cur[1];
    // The target is a single char, so a separator of several bytes, as UTF-8 locales can have,
    // keeps the default.
    if (const auto sep = info(THOUSEP); sep.size() == 1) r.CommaChr = sep.front();
    if (const auto dec = info(RADIXCHAR); dec.size() == 1) r.DecChr = dec.front();
    ::freelocale(loc);
    return r;
}

TSysData::TSysData() = default;

TSysData::~TSysData() { FreeMemAreas(); }

// Nothing here aborts: each problem leaves defaults or a missing area behind, and Successful is
// set in the end regardless.
void TSysData::Create(const SysDataInput& input) {
    std::vector<std::string> problems;
    const std::filesystem::path sharedFile = fileNoCase(input.iniPath, kSettingsFile);
    const platform::IniFile shared = loadOrEmpty(sharedFile, problems);
    // The user file replaces the shared one for display settings as a whole: a key it lacks takes
    // the built-in default, not the shared file's value. Its name is used as spelled, without the
    // case-blind search.
    if (!input.userConfigFile.empty()) {
        const platform::IniFile user = loadOrEmpty(input.iniPath / input.userConfigFile, problems);
        ReadSettings(user, shared, input.regional);
    } else {
        ReadSettings(shared, shared, input.regional);
    }
    // A hand-edited colour must not stop the start: one warning names every key kept at its default.
    if (!BadColorKeys.empty()) {
        std::string keys;
        for (const auto& k : BadColorKeys) keys += (keys.empty() ? "" : ", ") + k;
        problems.push_back("These colour settings could not be read and keep their defaults: " + keys);
    }
    // Must follow ReadSettings, which sets MemAreaSize.
    if (auto areas = CreateMemAreas(input.dfltPath)) problems.push_back(*areas);
    for (const auto& p : problems) DoWarnErrDirect(p);
    Successful = true;
}

// Colours, fonts, screen size and the box switches come from first; box characters, memory size,
// yes/no letters and the week start come from ini, so a user file cannot change those.
void TSysData::ReadSettings(const platform::IniFile& first, const platform::IniFile& ini, const RegionalValues& regional) {
    BadColorKeys.clear();
    // An absent key gives the fallback silently; an unreadable one also gives it but is listed in
    // BadColorKeys. With blackFallsBack, a value of 0 counts as not set: a NormalBkg of 0 becomes
    // clBtnFace, while an EnterText of 0 stays 0.
    const auto color = [&](std::string_view section, std::string_view key, TColor fallback, bool blackFallsBack) {
        TColor value = fallback;
        if (auto text = first.value(section, key)) {
            if (auto c = StringToColor(*text)) value = *c;
            else BadColorKeys.emplace_back(key);
        }
        return value == 0 && blackFallsBack ? fallback : value;
    };
    UseDefaultColors = first.readBool("QV5WIN", "Use Default Colors", true);
    NormalBkg = color("QV5WIN", "NormalBkg", clBtnFace, true);
    NormalText = color("QV5WIN", "NormalText", clBtnText, true);
    BoxBkg = color("QV5WIN", "BoxBkg", clWindow, true);
    BoxText = color("QV5WIN", "BoxText", clWindowText, true);
    EnterBkg = color("QV5WIN", "EnterBkg", clWindow, true);
    EnterText = color("QV5WIN", "EnterText", clBlack, false);
    DisplayBkg = color("QV5WIN", "DisplayBkg", clWindow, true);
    DisplayText = color("QV5WIN", "DisplayText", clBlack, false);
    MsgBkg = color("QV5WIN", "MsgBkg", clWindow, false);
    MsgText = color("Color", "MsgText", clBlack, false);
    WindowBkg = color("Color", "WindowBkg", clWindow, true);
    WindowText = color("Color", "WindowText", clBlack, false);
    MenuBkg = color("Color", "MenuBkg", clWindow, true);
    MenuText = color("Color", "MenuText", clBlack, false);
    ButtonBkg = color("Color", "ButtonBkg", clBtnFace, true);
    ButtonText = color("Color", "ButtonText", clBtnText, true);
    ChoiceBkg = color("Color", "ChoiceBkg", clHighlight, true);
    ChoiceText = color("Color", "ChoiceText", clHighlightText, true);
    EcolorBkg = color("Color", "EcolorBkg", clYellow, true);
    EcolorText = color("Color", "EcolorText", clBlack, false);
    ShadowBkg = color("Color", "ShadowBkg", clWindowFrame, false);
    ShadowText = color("Color", "ShadowText", clWindowText, false);
    UnderScoreMenuChr = first.readBool("Misc", "UnderScoreMenuChr", true);
    AllowGray = first.readBool("Misc", "AllowGray", false);
    InitCaption = first.readString("Misc", "InitCaption", "");

    // A screen of no rows or columns cannot be drawn: those fall back to the defaults.
    const std::int32_t rows = first.readInteger("QV5WIN", "Video Rows", 30);
    // 0 or -3 rows give 30, and 60 rows are cut to 50.
    VideoRows = rows < 1 ? 30 : std::min(rows, 50);
    const std::int32_t cols = first.readInteger("QV5WIN", "Video Cols", 80);
    VideoCols = cols < 1 ? 80 : std::min(cols, 132);
    const std::int32_t reg = first.readInteger("QV5WIN", "Font Size Reg", 9);
    // Sizes are stored negated: 9 becomes -9, and 0 counts as unset and also gives -9.
    FontSizeReg = -(reg == 0 ? 9 : reg);
    const std::int32_t inp = first.readInteger("QV5WIN", "Font Size Input", 9);
    FontSizeInp = -(inp == 0 ? 9 : inp);
    No3d = first.readBool("QV5WIN", "No3d", false);
    UseTerminalFont = first.readBool("QV5WIN", "UseTerminalFont", false);
    // Has to come before RowPixels and BorderOn, which both depend on the final No3d.
    if (UseTerminalFont) No3d = true;
    // The 3D look adds 5 pixels to each row: the default 12 gives 17, or 12 when No3d is set.
    RowPixels = first.readInteger("QV5WIN", "Row Pixels", 12) + (No3d ? 0 : 5);
    ColPixels = first.readInteger("QV5WIN", "Col Pixels", 8);
    TextSize = first.readInteger("QV5WIN", "Font Size Text", 0);
    ViewFormSize = first.readInteger("QV5WIN", "View Form Size", 2);
    ReduceScreenWidth = first.readBool("QV5WIN", "Reduce Scrn Wdth", false);
    ShadowWidth = first.readInteger("QV5WIN", "Shadow Width", 4);
    RemoveVertBox = first.readBool("QV5WIN", "Remove Vert Box Chr", false);
    RemoveAllVert = first.readBool("QV5WIN", "Remove All Box Chr", false);
    RemoveBoxCorners = first.readBool("QV5WIN", "Remove Box Corners", false);
    ConvertBoxLines = first.readBool("QV5WIN", "Convert Box Chr", false);
    const auto num = [&](std::string_view key) { return first.readInteger("QV5WIN", key, 0); };
    FormBkgColor = num("Form Bkg Color");
    FormFontColor = num("Form Font Color");
    DispBkgColor = num("Disp Bkg Color");
    DispFontColor = num("Disp Font Color");
    EntryBkgColor = num("Entry Bkg Color");
    EntryFontColor = num("Entry Font Color");
    MenuMainBkgColor = num("Menu Main Bkg Color");
    MenuMainTextColor = num("Menu Main Text Color");
    MenuSelBkgColor = num("Menu Selection Bkg Color");
    MenuSelTextColor = num("Menu Selection Text Color");
    WinMainBkgColor = num("Window Bkg Color");
    WinMainTextColor = num("Window Text Color");
    WinSelBkgColor = num("Window Selection Bkg Color");
    WinSelTextColor = num("Window Selection Text Color");
    BorderOn = !No3d;

    AMSpec = regional.AMSpec;
    PMSpec = regional.PMSpec;
    DateType = regional.DateType;
    DateSeparator = regional.DateSeparator;
    DollarChr = PrinterDollarChr = regional.DollarChr;
    CommaChr = regional.CommaChr;
    DecChr = regional.DecChr;

    ULC = boxChar(ini, "Upper Left Corner", 218);
    URC = boxChar(ini, "Upper Right Corner", 183);
    LLC = boxChar(ini, "Lower Left Corner", 212);
    LRC = boxChar(ini, "Lower Right Corner", 188);
    LVert = boxChar(ini, "Left Vertical", 179);
    RVert = boxChar(ini, "Right Vertical", 186);
    Uhorz = boxChar(ini, "Upper Horizontal", 196);
    LHorz = boxChar(ini, "Lower Horizontal", 205);
    // The value is clamped before it is narrowed to 16 bits, because 65536 would otherwise wrap to
    // 0 and switch the areas off. A negative size becomes 0, which means no areas.
    const std::int32_t kb = ini.readInteger("QEL50", "Extra Mem Area Size", 150);
    // More than 64 MB per area is no setting anyone means; it is cut there.
    MemAreaSize = static_cast<std::uint16_t>(std::clamp(kb, 0, 65535));
    Zed60Path = ini.readString("QEL50", "Pro 6 Path", "");
    Yes = firstOr(ini.readString("QEL50", "Yes", "Y"), 'Y');
    No = firstOr(ini.readString("QEL50", "No", "N"), 'N');
    WeekStart = ini.readInteger("QEL50", "WeekStart", 0);

    const auto c = [](int v) { return static_cast<char>(static_cast<std::uint8_t>(v)); };
    // The tables run from the upper left corner down the left side, along the bottom, up the right
    // side and back along the top. Corners therefore sit at the even positions, the verticals at 1
    // and 5, the horizontals at 3 and 7.
    CustomBox = {ULC, LVert, LLC, LHorz, LRC, RVert, URC, Uhorz};
    SingleLineBox = {c(218), c(179), c(192), c(196), c(217), c(179), c(191), c(196)};
    DoubleLineBox = {c(201), c(186), c(200), c(205), c(188), c(186), c(187), c(205)};
    // The removal switches change only the tables; ULC, LVert and the other single fields keep the
    // characters as read.
    for (BoxTable* t : {&SingleLineBox, &DoubleLineBox, &CustomBox}) {
        if (RemoveVertBox) (*t)[1] = (*t)[5] = ' ';
        if (RemoveAllVert) t->fill(' ');
        if (RemoveBoxCorners) (*t)[0] = (*t)[2] = (*t)[4] = (*t)[6] = ' ';
    }
    // Copied after the removals, so blanked positions carry over to the double-line table.
    // CustomBox is not converted.
    if (ConvertBoxLines) DoubleLineBox = SingleLineBox;
}

// Each area stands alone: one that fails adds its text and the loop goes on with the next.
std::optional<std::string> TSysData::CreateMemAreas(const std::string& dfltPath) {
    // Lets the method be called again without leaking the earlier areas.
    FreeMemAreas();
    MemAreaAllocated = 0;
    // The case of the directory is kept: two directories that differ only in case are two
    // data directories here.
    std::string name = dfltPath;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // Processes meet in the same area only if their dfltPath matches byte for byte after the outer
    // blanks are trimmed. The area number 1..4 is appended below.
    ExtraMemAreaName = name + "QV7RT_EMA";
    if (MemAreaSize == 0) return std::nullopt;
    // Widened before multiplying: 150 KB gives 153600 bytes, and the largest size, 65535 KB, gives
    // 67107840, which fits in 32 bits.
    MemAreaAllocated = static_cast<std::uint32_t>(MemAreaSize) * 1024u;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t mapped = platform::SharedMemory::mappedBytes(MemAreaAllocated);
    std::string problems;
    for (int i = 0; i < 4; ++i) {
        ExtraMemArea& area = ExtraMemArea_[static_cast<std::size_t>(i)];
        // The shared pages go over a page-aligned stretch of a block of our own, so programs
        // reach them through the address space like any other storage.
        area.place = AddressBlock(mapped + page);
        // The spare page in the block guarantees that the mapped bytes still fit after the start
        // is moved up to a page boundary, a shift of at most page - 1 bytes.
        if (!area.place) {
            problems += "There is no room for the extra memory area " + std::to_string(i + 1) + ". ";
            continue;
        }
        const auto host = reinterpret_cast<std::uintptr_t>(area.place.data());
        // Rounds up to the next page boundary: with 4096-byte pages, host 10000 gives 12288, a
        // shift of 2288.
        const std::uintptr_t aligned = (host + page - 1) / page * page;
        platform::SharedOpenOptions o;
        o.placeAt = reinterpret_cast<void*>(aligned);
        auto stream = platform::SharedMemory::open(ExtraMemAreaName + std::to_string(i + 1), MemAreaAllocated, o);
        if (!stream) {
            // Dropping the block leaves the area wholly empty, so memArea reports it as absent.
            area.place.reset();
            problems += stream.error() + " ";
            continue;
        }
        area.stream = std::move(stream).value();
        // Applies the same shift to the program-side address and skips the header, so loc points
        // at the first data byte.
        area.loc = area.place.addr() + static_cast<Addr>(aligned - host + platform::SharedMemory::HeaderBytes);
    }
    if (problems.empty()) return std::nullopt;
    // Each text ends in a blank as a divider; the last one is removed.
    problems.pop_back();
    return problems;
}

// May be called repeatedly or before any area exists, since resetting an empty area does nothing.
void TSysData::FreeMemAreas() {
    for (auto& area : ExtraMemArea_) {
        area.stream.reset();   // the private pages come back before the block is released
        area.place.reset();
        area.loc = 0;
    }
}

// An area exists exactly when its stream is set. The pointer leads into this object, and
// FreeMemAreas empties what it points to.
const ExtraMemArea* TSysData::memArea(int number) const {
    if (number < 1 || number > 4) return nullptr;
    const ExtraMemArea& a = ExtraMemArea_[static_cast<std::size_t>(number - 1)];
    return a.stream ? &a : nullptr;
}

}  // namespace qv::core
