/*
 * Holds the fixed tables behind the screen painter and answers questions about a property name:
 * whether to hide it, which category it belongs to and which hint it has. Each table is built on
 * the first call that needs it and then stays unchanged, so the references handed out remain valid
 * while the program runs. Lookups fold case on both sides with upper(), so the spelling in the
 * tables matters only for display. Hiding is decided first by a set of full names and then by a
 * few numbered families; categories and hints are found by a linear scan in which the first match
 * wins.
 */
#include "developer/painter/painter_tables.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace qv::ui::dev {

// The order here is the order a caller sees, for the pages as well as for the classes within a
// page. The entries are plain class name strings, so nothing at this point checks that such a
// class is registered.
const std::vector<PalettePage>& palettePages() {
    static const std::vector<PalettePage> pages = {
        {"Data", {"TQELENTER", "TQELNumEnter", "TQELComboEnter", "TQELDateEdit", "TQELTimeEdit", "TQELTimeEnter", "TQELDataGrid",
                  "TQELDGColTemplate", "TQELComboBox", "TQELCheckBox", "TQELRadioButton", "TQELNavigator", "TQELStrList",
                  "TQELMemo", "TDualListDialog"}},
        {"Form", {"TLabel", "TRxLabel", "TGradientLabel", "TImage", "TImageList", "TButton", "TGlyphBtn", "TClrButton",
                  "TSpeedButton", "TShape", "TBevel", "TQELPageControl", "TGroupBox", "TPanel", "TGradient", "TAnimate",
                  "TScrollBox", "TDCSplitPanel", "TDCFormFill", "TListBox"}},
        {"Additional", {"TMainMenu", "TPopupMenu", "TShellExe", "TSpinEdit", "TMemo", "TTrackBar", "TProgressBar", "TGauge",
                        "TStatusBar", "TToolBar", "TControlBar", "TRtnTimer", "TAlarmClock", "TQelBrowser", "TSigPad"}},
        {"ZIP", {"TZipMaster"}},
        {"Charts", {"TBarChart", "TLineChart", "TPieChart"}},
    };
    return pages;
}

namespace {

// The folding shared by the lookups in this file. It goes through code page 1252, not the C
// locale, so the result doesn't shift with the user's settings.
std::string upper(std::string_view s) { return platform::cp1252ToUpper(std::string(s)); }

// Names are folded as they go into the set, which is why a lookup must pass its name through
// upper() first; a mixed-case key such as "Kind" would never be found. A name listed twice does no
// harm, since the set keeps one.
const std::set<std::string>& hiddenNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const char* n : {
                 "Kind", "DateFormat", "ClickPrgLoc", "DispPrgLoc", "PostPrgLoc", "PrePrgLoc", "ValidPrgLoc", "ChangePrgLoc",
                 "AfterChgPrgLoc", "CancelPrgLoc", "RefreshPrgLoc", "DropDownPrgLoc", "DelPrgLoc", "SavePrgLoc", "Group",
                 "NoClickOn", "NoClickOff", "No_Refresh", "UseFile", "UseKeyNum", "MouseActions", "Date", "MaxDate", "MinDate",
                 "DateMode", "CalColors", "CalAlignment", "DragCursor", "DragMode", "DragKind", "BiDiMode", "Action",
                 "ParentBiDiMode", "IMEMode", "IMEName", "BeepOnError", "CheckOnExit", "HideSelection", "AllowGrayed",
                 "ParseInput", "OEMConvert", "AllocBy", "BkColor", "BlendColor", "DrawingStyle", "ImageType", "Masked",
                 "ShareImages", "AutoHotkeys", "AutoLineReduction", "AutoMerge", "OwnerDraw", "GroupIndex", "DockSite",
                 "FullRepaint", "Locked", "UseDockManager", "AutoPopup", "TrackButton", "MenuItem", "DefaultDrawing",
                 "goAlwaysShowEditor", "goThumbTracking", "goTabs", "goRangeSelect", "OldCreateOrder", "DefaultMonitor",
                 "FormStyle", "Position", "KeyPreview", "ObjectMenuItem", "PixelsPerInch", "PrintScale", "Scaled", "WindowMenu",
                 "ActivePage", "RingPrgLoc", "CallPrgLoc", "DotsColor", "Interval", "CurrentRow", "CurrentCol", "VisibleRows",
                 "MaxRows", "AttachGridActive", "ValidExprLoc", "ValidExprTyp", "GridFileHandle", "GridFileKeyNum", "ValidLabel",
                 "ValidUserEsc", "PrgDataHldr", "AMString", "PMString", "PreRetFalse", "RememberSizeDate", "AttachedSourceCode",
                 "EditPrgLoc", "FldModified", "Modal_Result", "DropDown", "ActiveControl", "AddArchiveOnly", "AddForceDos",
                 "AddDiskSpan", "AddDiskSpanErase", "AddForceDest", "AddFrom", "AddFromDate", "AddMove", "AddSafe",
                 "AddResetArchive", "AddSeparateDirs", "AddVolume", "AddZipTime", "BeginList", "CodePage", "DllDirectory",
                 "HowToDelete", "KeepFreeOnAllDisks", "KeepFreeOnDisk1", "MaxVolumeSize", "MinFreeVolumeSize", "PasswordReqCount",
                 "SFXCaption", "SFXCommandLine", "SFXDefaultDir", "SFXIcon", "SFXMessage", "SFXOptions", "SFXOverwriteMode",
                 "SFXPath", "SpanOptions", "Tag", "Trace", "UseDirOnlyEntries", "Verbose", "VersionInfo", "ZipContents",
                 "AddUpdate", "AddFreshen", "ConfirmErase", "ExtAddStoreSuffixes", "ExtrTest", "BitmapImagename",
                 "BitmapAntiAlias", "BitmapImageH", "BitmapImageW", "BitmapImageB", "BitmapString", "Savetobitmapbool",
                 "AddStoreSuffixes", "AddressBar", "OffLine", "FullScreen", "RegisterAsBrowser", "RegisterAsDropTarget", "Silent",
                 "Theatermode", "URL", "Annotate", "AsciiDataMode", "AutoKeyData", "DisplayAnnotate", "DisplayAnnotatePosX",
                 "DisplayAnnotatePosY", "DisplayAnnotateSize", "DisplayMode", "DisplayRotate", "DisplayRotateSave",
                 "DisplayTimeStamp", "DisplayTimeStampPosX", "DisplayTimeStampPosY", "DisplayTimeStampSize", "DisplayWindowMode",
                 "EncryptionMode", "ImageAnnotate", "ImageAnnotatePosX", "ImageAnnotatePosY", "ImageAnnotateSize",
                 "ImageTimeStamp", "ImageTimeStampPosX", "ImageTimeStampPosY", "ImageTimeStampSize", "DisplayPenWidth",
                 "ImageFileFormat", "ImageXSize", "ImageYSize", "JustifyMode", "JustifyX", "JustifyY", "Keystring",
                 "LcdCaptureMode", "OpaqueMode", "SaveSigInfo", "SigCompressionMode", "SigString", "TabletBaudRate",
                 "TabletClippingMode", "TabletComPort", "TabletComTest", "TabletFilterPoints", "TabletGraphic",
                 "TabletGraphicFile", "TabletInvisible", "TabletLcdMode", "TabletLogicalXSize", "TabletLogicalYSize",
                 "TabletMode", "TabletResolution", "TabletRotation", "TabletState", "TabletText", "TabletTextFile",
                 "ImagePenWidth", "TabletTimer", "TabletTimingAdvance", "TabletType", "TabletXStart", "TabletXStop",
                 "TabletYStart", "TabletYStop", "TimeStamp", "ZoomPower", "ZoomX", "ZoomY",
             })
            out.insert(upper(n));
        return out;
    }();
    return names;
}

// "<prefix><n>" with n from 1 to 36.
bool numbered(std::string_view name, std::string_view prefix, std::string_view& rest) {
    // The name must be longer than the prefix, so a bare "PointLabel" fails here, before any digit
    // is read. This test also keeps the name[prefix.size()] access further down inside the text.
    if (name.size() <= prefix.size() || upper(name.substr(0, prefix.size())) != upper(prefix)) return false;
    std::size_t at = prefix.size();
    int n = 0;
    std::size_t digits = 0;
    // Stops after three digits, which keeps n at 999 or less however long the digits run. Anything
    // after that is left for the caller in rest.
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && digits < 3) {
        n = n * 10 + (name[at] - '0');
        ++at;
        ++digits;
    }
    // A leading zero is refused, so "BarStyle07" doesn't count as "BarStyle7". A number cut off at
    // three digits can't slip through either: "BarStyle1234" gives n = 123, which is above 36.
    if (digits == 0 || name[prefix.size()] == '0' || n < 1 || n > 36) return false;
    // Set only on success; after a false return the caller's view keeps its former value. It
    // points into the caller's name and lives no longer than that text.
    rest = name.substr(at);
    return true;
}

}  // namespace

// Tries the full names first and then the numbered families, so a new series of numbered
// properties needs one more prefix here and not 36 more names in the set.
bool isHiddenProperty(std::string_view name) {
    if (hiddenNames().count(upper(name))) return true;
    std::string_view rest;
    // The rest must be empty for a match: "SeriesColor12" is hidden, while "SeriesColor12X" and
    // "SeriesColor37" are not.
    for (const char* family : {"PointLabel", "SeriesLabel", "ChartKind", "BarStyle", "SeriesColor"})
        if (numbered(name, family, rest) && rest.empty()) return true;
    // DataValueS<s>P<p>
    if (numbered(name, "DataValueS", rest)) {
        std::string_view tail;
        // Two numbers are read in turn. For "DataValueS2P5" the first call leaves "P5" and the
        // second leaves nothing, so it is hidden; "DataValueS2" leaves an empty rest, in which no
        // "P" is found, and stays visible.
        return numbered(rest, "P", tail) && tail.empty();
    }
    return false;
}

// A category may list a property that is hidden as well, "Group" for one. The two tables know
// nothing of each other, so a caller that shows properties has to ask isHiddenProperty too.
const std::vector<InspectorCategory>& inspectorCategories() {
    static const std::vector<InspectorCategory> categories = {
        {"QEL Pro", {"AllowedChrs", "DataColumns", "DfltValue", "BlankValue", "DispLabel", "FieldName", "Group", "NoAdd",
                     "NoClickOff", "NoClickOn", "OnDisplayScreen", "ProgramName", "ProgramStart", "StartAtEnd", "UpCase",
                     "ValidMsg", "ValidExpr", "ValidCheckOnExit", "OnClose", "OnStart", "OpenFiles", "PreLabel", "PostLabel",
                     "ValidLabel", "OnClickLabel", "OnChangeLabel", "FastSearchFld", "FastSearchType", "KeyTraps",
                     "KeyTrapHint", "AttachGrid", "HelpStatusBar", "HelpStatusBarMsg", "SourceFile", "StdKeyTraps",
                     "FocusOnObject", "SourceAttached", "NoAutoUpdate"}},
        {"Position", {"ScreenPos", "SpecifiedTop", "SpecifiedLeft"}},
        {"Events", {"OnClickLbl"}},
        {"Position", {"RememberSize"}},
        {"Master-Slave", {"LocalKeyName", "MasterFile", "MasterFieldList"}},
        {"Entry", {"EntryFont", "EntryUseDflt", "EntryBGColor"}},
    };
    return categories;
}

// Returns the name of the category, not its place in the list, so "ScreenPos" and "RememberSize"
// both give "Position" although they stand in different entries. If a property were listed under
// two categories, the earlier one would win.
std::string categoryOf(std::string_view property) {
    const std::string u = upper(property);
    for (const auto& c : inspectorCategories())
        for (const char* p : c.properties)
            if (upper(p) == u) return c.name;
    // A property without a category is a normal case, reported as an empty string.
    return {};
}

// The table is short, so its names are folded again on each call instead of being kept in a map.
// As with categories, an unknown property gives an empty string and no error.
std::string hintOf(std::string_view property) {
    static const std::pair<const char*, const char*> hints[] = {
        {"DfltValue", "Set field equal to this if it is blank or 0."},
        {"ValidMsg", "Display this msg if user makes wrong entry."},
        {"FieldName", "Enter the name of the field used in the program that corresponds to this object."},
        {"AllowedChrs", "Set of chrs the user can enter for this field."},
        {"DataColumns", "Columns for List grid.  Click on ellipsis to execute editor."},
        {"DispLabel", "Label name within program to be executed when the form is displayed."},
        {"StartAtEnd", "Start at the end of the grid instead of the beginning."},
        {"UpCase", "Force all characters entered to upper case when searching for a record/line in the grid."},
        {"NoAdd", "Don't allow any new records/lines in this grid."},
    };
    const std::string u = upper(property);
    for (const auto& [name, text] : hints)
        if (upper(name) == u) return text;
    return {};
}

}  // namespace qv::ui::dev
