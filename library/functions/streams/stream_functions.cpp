/*
 * Converts form files between their binary stream and text form. Both functions settle the two
 * file names, read the source whole, parse it into a tree and write that tree in the other form.
 * Names pass through the data path resolver, and failures leave as a RunError, so the receiving
 * field is set only on success.
 */
#include "library/functions/streams/stream_functions.h"

#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/files/whole_file.h"
#include "platform/paths/windows_name.h"

#include <fstream>

namespace qv::lang {

namespace {

// Takes off padding at the end, both blanks and zero bytes; leading blanks stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool hasExtension(const std::string& name) {
    const std::string file = platform::windowsFileName(name);
    // Only the file name part is searched, so that a dot in a directory name does not count as an
    // extension.
    return file.find('.') != std::string::npos;
}

std::filesystem::path hostPath(const std::string& name) {
    auto p = data::dataPathResolver().resolve(name);
    if (!p) throw core::RunError::direct(p.error());
    return *p;
}

std::string readFile(const std::string& name) {
    auto bytes = platform::readWholeFile(hostPath(name));
    if (!bytes) throw core::RunError::direct("Cannot open file " + name);
    return *bytes;
}

void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(hostPath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This one test covers opening, writing and flushing: a stream that failed to open stays in
    // the failed state, and the write before it does nothing.
    if (!out.flush()) throw core::RunError::direct("Cannot create file " + name);
}

}  // namespace

void rf_dfm_to_txt(TFuncOps& fo) {
    // The form's name goes through changeWindowsExtension whatever extension it has, while the
    // text file's own extension is kept and .txt is added only when there is none.
    const std::string form = platform::changeWindowsExtension(trimmed(opString(fo, 1)), "DFM");
    std::string text = trimmed(opString(fo, 2));
    if (!hasExtension(text)) text += ".txt";
    auto tree = core::readBinaryStream(readFile(form));
    // Parsing comes before writeFile, which truncates its target, so an invalid source leaves an
    // existing output file untouched.
    if (!tree) throw core::RunError::direct("Invalid stream format: " + form + ": " + tree.error());
    writeFile(text, core::writeTextStream(*tree));
    SaveLogical(true, fo.RecvFld);
}

void rf_txt_to_dfm(TFuncOps& fo) {
    std::string text = trimmed(opString(fo, 1));
    if (!hasExtension(text)) text += ".txt";
    const std::string form = platform::changeWindowsExtension(trimmed(opString(fo, 2)), "dfm");
    auto tree = core::readTextStream(readFile(text));
    if (!tree) throw core::RunError::direct("Invalid stream format: " + text + ": " + tree.error());
    writeFile(form, core::writeBinaryStream(*tree));
    SaveLogical(true, fo.RecvFld);
}

void registerStreamFunctions(core::Dispatch& tables) {
    tables.registerFunction(kDfmToTxtNumber, rf_dfm_to_txt);
    tables.registerFunction(kTxtToDfmNumber, rf_txt_to_dfm);
}

}  // namespace qv::lang
