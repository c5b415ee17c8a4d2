/*
 * Turns a report into template bytes and writes them to disk, first copying an existing file aside
 * when asked; a copy that fails ends the save before the file is touched.
 */
#include "reportdesigner/logic/template_files.h"

#include "platform/settings/ini_file.h"
#include "reports/model/template_io.h"

namespace qv::ui::forge {

namespace fs = std::filesystem;

std::string templateBytes(const reports::Report& report) {
    const auto form = report.templateFormat == reports::TemplateFormat::ftASCII ? reports::TemplateForm::Text
                                                                                : reports::TemplateForm::Binary;
    return reports::saveTemplate(report, form);
}

fs::path backupPathOf(const fs::path& file) {
    fs::path b = file;
    // Only the last extension is swapped: "list.old.x" becomes "list.old.btm", and a name without
    // an extension gains one.
    b.replace_extension(".btm");
    return b;
}

platform::Result<void> saveTemplateFile(const reports::Report& report, const fs::path& file, bool keepBackup) {
    std::error_code ec;
    // A first save has nothing to keep, so it skips the copy.
    if (keepBackup && fs::exists(file, ec)) {
        fs::copy_file(file, backupPathOf(file), fs::copy_options::overwrite_existing, ec);
        if (ec) return platform::fail("The copy " + backupPathOf(file).string() + " could not be written: " + ec.message());
    }
    return platform::writeFileAtomically(file, templateBytes(report));
}

}  // namespace qv::ui::forge
