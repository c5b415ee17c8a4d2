#pragma once
// What the screen painter offers and hides: the palette pages and their classes, the
// properties the inspector never shows, its categories and hints, and the settings it reads.

#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

struct PalettePage {
    const char* name;
    std::vector<const char*> classes;
};
const std::vector<PalettePage>& palettePages();

// True for the properties the inspector never shows, whatever the component.
bool isHiddenProperty(std::string_view name);

struct InspectorCategory {
    const char* name;
    std::vector<const char*> properties;
};
// In the inspector's order ("Position" appears twice, as it is given).
const std::vector<InspectorCategory>& inspectorCategories();
// The category of a property, or empty.
std::string categoryOf(std::string_view property);
// The hint of a property, or empty.
std::string hintOf(std::string_view property);

namespace painter_text {
inline constexpr const char* kCaption = "Screen Painter";
inline constexpr const char* kNewScreen = "New Screen";
inline constexpr const char* kOnlyDfm = "You can open .DFM files only in the screen editor.";
inline constexpr const char* kNotFound = "The file: ";
inline constexpr const char* kNotFoundTail = " cannot be found";
inline constexpr const char* kStoreLoad = "Error loading screen format from the File Manager.";
inline constexpr const char* kUnableToLoad = "Unable to load form: ";
inline constexpr const char* kSaveBeforeClose = "This form has been modified.  Do you want to save it before closing the program?";
inline constexpr const char* kSaveBeforeCloseCaption = "Save before close?";
inline constexpr const char* kAttachedModified =
    "This attached source code has been modified.  If you exit without saving the screen any changes made to the source code "
    "will be lost. Would you like to save the screen first?";
inline constexpr const char* kAttachedCaption = "Attached Source Code";
inline constexpr const char* kOpenTitle = "QEL Pro Screen Formats";
inline constexpr const char* kFilter = "Screen Formats (*.DFM)";
inline constexpr const char* kStoreChooseCaption = "Load screen format file from File Manager";
inline constexpr const char* kStoreSaveCaption = "Save DFM format file to File Manager";
inline constexpr const char* kDuplicateName = "A component named ";
inline constexpr const char* kDuplicateNameTail = " already exits.";
inline constexpr const char* kBoxCaption = "Velmor QEL Vantage 7ix";
inline constexpr const char* kUncheckAttached =
    "To remove attached source code, close the appropriate source edit page.  Then, when the screen is saved, this flag will "
    "be unchecked automatically.";
inline constexpr const char* kAutoAdd = "Auto add fields to screen - Num remain: ";
inline constexpr const char* kSaveFirst = "You must save this form before you can create the events for it in a source file.";
inline constexpr const char* kSourceNotLoaded1 = "The SourceFile: ";
inline constexpr const char* kSourceNotLoaded2 =
    " is not currently loaded in the source code editor.  Either clear the SourceFile property or load the source file in the "
    "editor and try again.";
inline constexpr const char* kChooseSource = "Choose Source File";
inline constexpr const char* kNoSourcesLoaded =
    "You must have one or more source files loaded in the editor before you can choose a source file here.";
inline constexpr const char* kChooseSourceHelp =
    "The source file must be currently loaded in the Source Editor before it will appear in this list.";
}  // namespace painter_text

}  // namespace qv::ui::dev
