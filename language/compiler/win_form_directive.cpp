// #WINFORM: the form is read once at compile time so that every field its controls and grid
// columns are bound to is declared (or found in the dictionary) before the program runs.
#include "core/cipher/decrypt_routines.h"
#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "core/streams/text_stream.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"
#include "language/compiler/stored_sources.h"
#include "platform/files/whole_file.h"
#include "platform/paths/windows_name.h"

#include <algorithm>
#include <cctype>

namespace qv::lang {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// FieldName of the object itself and of the items of its collections (a grid's columns).
void boundFields(const core::StreamObject& o, std::vector<std::string>& out) {
    for (const core::StreamProperty& p : o.properties) {
        if (core::sameStreamName(p.name, "FieldName")) out.push_back(p.value.bytes());
        if (p.value.kind != core::StreamValueKind::Collection) continue;
        for (const core::StreamCollectionItem& item : p.value.items)
            for (const core::StreamProperty& ip : item.properties)
                if (core::sameStreamName(ip.name, "FieldName")) out.push_back(ip.value.bytes());
    }
    for (const core::StreamObject& child : o.children) boundFields(child, out);
}

}  // namespace

void TRTCompilerFull::LoadWinForm(std::string name) {
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    const bool developer = policy_.winReportHardErrors;
    const bool enciphered = directives_.formsPhrase.has_value();
    if (enciphered) name = platform::changeWindowsExtension(name, "DCY");
    else if (upper(name).find(".DFM") == std::string::npos) name += ".DFM";
    if (platform::splitWindowsName(name).directory.empty()) name = SourcePath + name;

    std::optional<std::string> bytes;
    if (core::FileMgrInUse) {
        bytes = readStoredSource(platform::windowsFileName(name));
    } else if (auto p = resolver_.resolve(name)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*p, ec)) bytes = platform::readWholeFile(*p);
    }
    if (!bytes) {
        // The run time's compiler keeps going past a missing enciphered form with a box.
        if (enciphered && !developer)
            core::DoErrMsgBox(std::string(rtcomp_msg::FormNotFound) + name, rtcomp_msg::ReportNotFoundCaption, true);
        else
            CompileError(rtcomp_msg::FormNotLoaded, name);
        return;
    }
    if (enciphered && !core::DecryptFormStream(*bytes, *directives_.formsPhrase)) {
        CompileError(rtcomp_msg::FormNotLoaded, name);
        return;
    }
    auto tree = core::readComponentStream(*bytes);
    if (!tree) {
        CompileError(rtcomp_msg::FormNotLoaded, name);
        return;
    }
    std::vector<std::string> fields;
    boundFields(tree->root, fields);
    for (const std::string& f : fields) CheckFieldName(f);
}

}  // namespace qv::lang
