/*
 * Turns a form name into a loaded form: finds the stream in the file-manager store or on disk,
 * deciphers it when the program's forms are enciphered, parses it into a component tree and loads
 * that tree into the form. Only then is source attached to the form compiled into the program, and
 * the result of that compile becomes the result of the load. A stream that is found on disk but
 * does not load has its reason written to stderr and the trace before the box shows, since the box
 * text is fixed.
 */
#include "screens/forms/form_files.h"

#include "core/cipher/decrypt_routines.h"
#include "core/errors/error_report.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "core/streams/text_stream.h"
#include "core/trace/trace_log.h"
#include "data/dbfile/btrv.h"
#include "data/store/file_mgr_store.h"
#include "language/compiler/rt_compiler.h"
#include "platform/files/whole_file.h"
#include "platform/paths/path_resolver.h"
#include "platform/paths/windows_name.h"
#include "screens/forms/qel_form.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace qv::ui {

namespace fs = std::filesystem;

namespace {

void box(std::string_view prefix, const std::string& name, std::string_view caption) {
    core::DoErrMsgBox(std::string(prefix) + name, std::string(caption), true);
}

// Why a stream did not load: the box keeps its fixed text, so the reason goes to the
// error output and the trace file.
void reportReason(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "form %s: %s\n", name.c_str(), reason.c_str());
    core::TraceLog& trace = core::traceLog();
    if (trace.on()) trace.writeLine(" *** ERROR *** form " + name + ": " + reason);
}

// An empty base means the current directory. The name must resolve to a regular file, so a
// directory of that name counts as missing, and the error-code overload makes an unreadable path a
// miss instead of an exception.
std::optional<fs::path> existingFile(const std::string& name, const fs::path& base) {
    if (name.empty()) return std::nullopt;
    platform::PathSettings settings;
    settings.base = base.empty() ? fs::current_path() : base;
    settings.defaultRoot = settings.base.root_path();
    const auto resolved = platform::PathResolver(settings).resolve(name);
    if (!resolved) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*resolved, ec)) return std::nullopt;
    return *resolved;
}

// A location outside the constant area gives an empty string instead of a read past its end.
// Trailing spaces are padding of the constant and would otherwise become part of the pass phrase.
std::string trimmedConstant(core::TPrgData& prg, std::int32_t loc) {
    if (loc < 0 || loc >= prg.ConstSize()) return {};
    std::string s = prg.GetString('C', loc);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The attached source: compiled once per version of the form file (the marker label names
// the file and its date).
bool compileAttachedSource(core::TPrgData& prg, TQELForm& form, const std::string& fileName, const std::string& stamp) {
    if (!form.boolValue("SourceAttached")) return true;
    std::string marker = bareName(fileName);
    // Pads or cuts the bare name to exactly 14 characters so the stamp starts at a fixed place:
    // ORDERS gets eight spaces, and a ten-digit stamp then makes a marker of 24 characters.
    marker.resize(14, ' ');
    marker += stamp;
    if (marker.size() > 32) marker.resize(32);
    std::string upper = marker;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Zero means no such label. A marker already present shows that this version's source was
    // compiled into the program before, so loading the form again adds no second copy.
    if (prg.GetLabelNumByName(upper) != 0) return true;
    if (!lang::RTCompileFull) return false;
    core::TLabelStruct label{};
    for (char& ch : marker) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The label name is length-prefixed: the count goes in byte 0 and the characters follow
    // without a terminator. The cut to 32 above bounds the copy.
    label.Name[0] = static_cast<std::uint8_t>(marker.size());
    std::memcpy(label.Name + 1, marker.data(), marker.size());
    prg.AddToLabels(label);
    lang::RTCompileFull->strCompSource.clear();
    std::istringstream lines(form.textValue("AttachedSourceCode"));
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the line feed leaves the carriage return of a CR LF ending on the line, so
        // it is taken off before the compiler sees it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lang::RTCompileFull->strCompSource.push_back(line);
    }
    return lang::RTCompileFull->RTCompileCode(prg, fileName);
}

// The time of last change in whole seconds, used only to tell versions apart, so the clock's epoch
// does not matter. If the time cannot be read the stamp is empty and the marker is the name alone.
std::string fileStamp(const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return {};
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    return std::to_string(secs);
}

}  // namespace


bool CheckAndLoadForm(core::TPrgData& prg, std::string_view formName, TQELForm& form) {
    if (formName.empty()) return true;
    const auto& settings = core::runTimeSettings();
    std::string name(formName);
    // A Windows path with a drive and root, a network path or a path absolute here is used as
    // it stands; any other name is in the data directory.
    const bool rooted = name.find(":\\") != std::string::npos || name.find("\\\\") != std::string::npos || name.front() == '/';
    if (!rooted) name = settings.DfltPath.empty() ? name : (fs::path(settings.DfltPath) / name).string();
    const bool enciphered = prg.FormsEncrypted();
    name = platform::changeWindowsExtension(name, enciphered ? "DCY" : "DFM");
    const std::string phrase = enciphered ? trimmedConstant(prg, prg.FormEncryptPhraseLoc()) : std::string();

    std::string bytes;
    std::string stamp;
    // With the store in use its answer is final: a form missing there, or one that does not load,
    // shows the store's box and the disk is not searched.
    if (core::FileMgrInUse && data::Btrv) {
        auto& cb = data::Btrv->dictionary();
        bool ok = data::FindMgrFile(cb, name) && data::LoadStreamFromCBFld(cb, bytes);
        if (ok && enciphered) ok = core::DecryptFormStream(bytes, phrase);
        if (ok) {
            auto tree = core::readComponentStream(bytes);
            std::string error = tree.ok() ? std::string() : tree.error();
            if (tree.ok() && loadFormTree(form, *tree, error)) return compileAttachedSource(prg, form, name, "store");
            reportReason(name, error);
        }
        box(form_text::kStoreFailed, name, form_text::kStoreCaption);
        return false;
    }

    // The search goes from the resolved name to the directory of the current program and then to
    // the settings' IniPath. The two later tries use the file name alone, because the name may
    // already carry the data directory.
    std::optional<fs::path> file = existingFile(name, settings.DfltPath);
    if (!file) {
        const std::string part = platform::windowsFileName(name);
        if (!prg.CurrentPrgName.empty()) file = existingFile(part, fs::path(prg.CurrentPrgName).parent_path());
        if (!file && !settings.IniPath.empty()) file = existingFile(part, settings.IniPath);
    }
    if (!file) {
        box(form_text::kNotFound, name, form_text::kNotFoundCaption);
        return false;
    }
    stamp = fileStamp(*file);
    if (enciphered) {
        // Cleared first so that a value left by an earlier form cannot choose between the two
        // boxes below.
        core::DecryptSuccess = false;
        const bool deciphered = core::DecryptFormFile(*file, phrase, bytes);
        std::string error = "the pass phrase does not fit";
        // This reason stands only when deciphering fails; once the bytes are deciphered, the
        // parser's or loader's error replaces it.
        if (deciphered) {
            auto tree = core::readComponentStream(bytes);
            error = tree.ok() ? std::string() : tree.error();
            if (tree.ok() && loadFormTree(form, *tree, error)) return compileAttachedSource(prg, form, name, stamp);
        }
        reportReason(name, error);
        box(core::DecryptSuccess ? form_text::kEncryptedFailed : form_text::kMismatch, name, form_text::kLoadFormCaption);
        return false;
    }
    auto read = platform::readWholeFile(*file);
    std::string error = read ? std::string() : std::string("the file cannot be read");
    if (read) {
        auto tree = core::readComponentStream(*read);
        error = tree.ok() ? std::string() : tree.error();
        if (tree.ok() && loadFormTree(form, *tree, error)) return compileAttachedSource(prg, form, name, stamp);
    }
    reportReason(name, error);
    box(form_text::kException, name, form_text::kExceptionCaption);
    return false;
}

}  // namespace qv::ui
