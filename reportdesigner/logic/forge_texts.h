/*
 * Keeps the designer's wording in one place, together with a few fixed names that code compares or
 * stores. Constants are views of literals and cost no allocation; the functions join a directory,
 * file or template name into a new string.
 */
#pragma once
// The report designer's own texts, exactly as its users have always seen them.

#include <string>
#include <string_view>

namespace qv::ui::forge::text {

// Also the default caption of the start-up messages and the beginning of what caption() builds.
inline constexpr std::string_view kTitle = "Velmor QEL Vantage 7ix Report Designer";
inline constexpr std::string_view kNewReport = "New Report";
// The same mark that ForgeArgs tests for as a literal in the template and user positions, so the
// two must stay equal.
inline constexpr std::string_view kNoTemplate = "~~";
// Shown when the start line does not split into nine parameters.
inline constexpr std::string_view kWrongStart = "You must run this program from Velmor QEL Professional 7i";
// The user sees just this sentence; the reason for the failed logon goes to the error output.
inline constexpr std::string_view kNoServer = "The program cannot connect to the Server.";
inline constexpr std::string_view kStoreLoadFailed = "Error while trying to load the report format from the File Manager.";
inline constexpr std::string_view kNotInStore = "The file is not in the File Manager";
inline constexpr std::string_view kModified = "This report has been modified, do you want to save it before closing?";
inline constexpr std::string_view kStoreLoadCaption = "Load RTM file from File Manager";
inline constexpr std::string_view kStoreSaveCaption = "Save RTM format file to File Manager";
inline constexpr std::string_view kOpenTitle = "Open Report Format";
inline constexpr std::string_view kOpenFilter = "Report Format Files (RTM)|*.RTM";
inline constexpr std::string_view kSaveFilter = "Report Formats|*.RTM";
inline constexpr std::string_view kHelpDocument = "ReportDesigner.pdf";
inline constexpr std::string_view kHelpNote =
    "Not all sections apply. See Working with the Report Designer in the Intro and the ReportBuilder Fundamentals and "
    "Design sections to understand how to make cosmetic changes.  Developers should also refer to the development "
    "system documentation.";
inline constexpr std::string_view kLookupCaption = "Dictionary Lookup";
inline constexpr std::string_view kLookupHelp =
    "To find a dictionary listing for a file you must first choose a file name from the Data Files drop down box.  "
    "Click on the drop down arrow and choose one of the files listed.  You can start the search at any location by "
    "entering the first chrs of the file you are looking for.\r\n\r\nIf you have programs loaded in the source code "
    "editor you can also list defined fields in that program by choosing the program name in the Defined Fields drop "
    "down box.\r\n\r\nOnce you have a file listed, you can choose a field by clicking on the appropriate line and "
    "pressing ENTER or clicking on the OK button or double clicking on the row.";
inline constexpr std::string_view kMruSection = "RTM History";
// Stored in reports as their pipeline name. The preview answers to the same name, written there as
// a literal, and gives no pipeline for another, so a change here must be made there too.
inline constexpr std::string_view kPipelineName = "QELFile";
inline constexpr std::string_view kPrintCheck = "PrintCheck";

// The directory and the file name are parted by a space, not joined into a path.
inline std::string settingsMissing(std::string_view dir) {
    return "The file " + std::string(dir) + " QELPRO7.INI cannot be found. Please check your setup.";
}
// For a template named on the start line. The designer goes on without it after this message, and
// the trailing space belongs to the text.
inline std::string startTemplateMissing(std::string_view name) {
    return "The report format: " + std::string(name) + " could not be found. ";
}
inline std::string openMissing(std::string_view file) {
    return "The report format: " + std::string(file) + " does not exist.  Use New to create a new report format.";
}
inline std::string helpMissing(std::string_view path) { return "Not found: " + std::string(path); }
// Gives the title and "[dir]", then "-[name]" when a template name is passed; an empty name leaves
// the second bracket out.
inline std::string caption(std::string_view settingsDir, std::string_view templateName = {}) {
    std::string c = std::string(kTitle) + " [" + std::string(settingsDir) + "]";
    if (!templateName.empty()) c += "-[" + std::string(templateName) + "]";
    return c;
}

}  // namespace qv::ui::forge::text
