// The driver of the whole-source compiler: sources, include and library files, labels, the
// field check, and the messages.

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/cipher/decrypt_routines.h"
#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/label_links.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"
#include "language/compiler/stored_sources.h"
#include "language/source/statement_tokenizer.h"
#include "platform/codepage/source_text.h"
#include "platform/files/whole_file.h"
#include "platform/install/companion_files.h"
#include "platform/paths/windows_name.h"
#include "platform/settings/ini_file.h"

namespace qv::lang {

// Turns a whole source text into records, labels and fields of a program target, and reports what
// goes wrong on the way. RTCompileCode marks the target and runs CompileOneProgram, which cuts the
// text into statements and sends each through CompileLine, then settles what was left open in a
// fixed order: includes, labels, formats, fields. AddLib only registers and loads a file; includes
// are compiled in their own pass, library routines when CheckLabels meets a label nobody defined.
// SourceFileNum, SourceFileName and SourceFileLineNum hold the current position for each message,
// so a pass moves them before it compiles or reports. FatalError stops the loops and the later
// passes, while an ordinary error lets the compile go on and collect more.
std::unique_ptr<TRTCompilerFull> RTCompileFull;

namespace {

// The cast to unsigned char matters: code page letters above 127 may be negative as plain char,
// and toupper is undefined for such values.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A trailing carriage return is cut as well as blanks and tabs; a text of blanks alone gives an
// empty string.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// A line feed at the very end opens no further line: "a\r\nb\n" gives two lines, "a\n\nb" three,
// and an empty text none, which LoadSourceFile takes as a file without lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        auto end = nl == std::string_view::npos ? text.size() : nl;
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Takes the lines from `from` up to but not including `to`, and a `to` past the end is cut to the
// list's size. finish() has to come before the items are taken, as the splitter is told only there
// that no more lines follow.
std::vector<SourceItem> itemsOf(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    StatementSplitter sp;
    for (std::size_t i = from; i < to && i < lines.size(); ++i) sp.feed(lines[i]);
    sp.finish();
    return std::move(sp.items());
}

// Messages of a compile into a running program: each is shown; none ends the program.
class ShownCompileDiagnostics final : public Diagnostics {
public:
    void report(std::string_view message, std::string_view text, bool warning) override {
        core::DoErrMsgBox(std::string(message) + std::string(text), {}, warning);
    }
};

}  // namespace

// Routes the messages of the shared parts (tokenizer, expression compiler) through CompileError.
class CompileErrorSink final : public Diagnostics {
public:
    explicit CompileErrorSink(TRTCompilerFull& c) : c_(c) {}
    // The detour through CompileError gives these messages the current source position, counts
    // them as errors or warnings, and drops warnings when they are switched off.
    void report(std::string_view message, std::string_view text, bool warning) override {
        c_.CompileError(message, text, warning);
    }

private:
    TRTCompilerFull& c_;
};

namespace {

// What the expression compiler sees during a whole-source compile: names are declared as
// they are met and calls of routines become labels.
class SourceExprTarget final : public CompileTarget {
public:
    SourceExprTarget(TRTCompilerFull& c, ProgramTarget& t) : c_(c), t_(t) {}
    ProgramStyle style() const override { return t_.style(); }
    std::int32_t putConst(std::span<const std::uint8_t> entry) override { return t_.putConst(entry); }
    void dropConstTail(std::size_t bytes) override { t_.dropConstTail(bytes); }
    // The diagnostics argument stays unused: the compiler reports through its own CompileError.
    std::int32_t fieldNumber(std::string_view name, Diagnostics&) override { return c_.FindFieldComp(name); }
    // Asking is enough to create the label: an unknown name gets an undefined record that
    // CheckLabels must resolve later, so a routine may be called before its definition.
    // LookupLabel gives 0 for an empty name or a full table, and the name is then no function.
    std::optional<std::int32_t> userFunction(std::string_view name) override {
        const std::int32_t n = c_.LookupLabel(name, false);
        if (n <= 0) return std::nullopt;
        return n;
    }

private:
    TRTCompilerFull& c_;
    ProgramTarget& t_;
};

}  // namespace

TRTCompilerFull::TRTCompilerFull(CompilerSettings settings, CompilePolicy policy)
    : settings_(std::move(settings)), policy_(policy) {}

// Only the settings come from the file; the policy stays the constructor's default, that of the
// run time.
std::unique_ptr<TRTCompilerFull> TRTCompilerFull::Create(const std::filesystem::path& iniFile) {
    CompilerSettings s;
    if (auto ini = platform::IniFile::load(iniFile)) s = CompilerSettings::read(*ini);
    return std::make_unique<TRTCompilerFull>(s);
}

// The position reported is whatever the SourceFile fields hold at this moment, so a pass that
// reports after the source loops calls placeAt first. A suppressed warning returns before anything
// is counted, while a reported one sets ErrorsRecorded but does not make the compile fail.
void TRTCompilerFull::CompileError(std::string_view message, std::string_view text, bool warning) {
    if (warning && !settings_.includeWarnings) return;
    if (diag_) diag_->reportAt(message, text, warning, {SourceFileName, SourceFileLineNum, SourceFileNum});
    if (warning) ++NumberOfWarnErrors;
    else ++NumberOfHardErrors;
    ErrorsRecorded = true;
}

bool TRTCompilerFull::RTCompileCode(core::TPrgData& prg, std::string_view RTCompFormName) {
    PrgCompileTarget target(prg);
    ShownCompileDiagnostics diag;
    return RTCompileCode(target, diag, RTCompFormName);
}

// The target and the diagnostics belong to the caller and are held by pointer only for the length
// of the call. The result is false after a hard error, FatalError or an exception; warnings alone
// leave it true.
bool TRTCompilerFull::RTCompileCode(ProgramTarget& target, Diagnostics& diag, std::string_view RTCompFormName) {
    target_ = &target;
    diag_ = &diag;
    sink_ = std::make_unique<CompileErrorSink>(*this);
    exprTarget_ = std::make_unique<SourceExprTarget>(*this, target);
    NumberOfHardErrors = NumberOfWarnErrors = 0;
    ErrorsRecorded = false;
    cancelled_ = false;
    directives_ = {};
    SourceFileList.clear();
    // Each way out after this point goes through here, so the pointers to the caller's target and
    // diagnostics are cleared on success and failure alike.
    auto done = [&](bool ok) {
        ScreenLineArray.clear();
        LibraryList.clear();
        target_ = nullptr;
        diag_ = nullptr;
        return ok;
    };
    // This exit lies before target.mark(), so it leaves the target untouched and needs no
    // rollback. The message goes straight to diag and not through CompileError, hence the count by
    // hand.
    if (strCompSource.empty()) {
        diag.error(std::string(rtcomp_msg::NoSourceForm) + std::string(RTCompFormName), {});
        ++NumberOfHardErrors;
        return done(false);
    }
    // Starting from an empty set keeps constants of an earlier compile from reaching this one when
    // no constants file can be opened.
    UserConstants_ = UserConstants();
    if (!exePath_.empty()) {
        const auto file = platform::findCompanion("compilerconstants.txt", exePath_);
        // Without a companion found, the plain name in the same directory is tried; if that cannot
        // be opened either, the compile simply runs without user constants.
        std::ifstream in(file.value_or(exePath_ / "compilerconstants.txt"), std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            UserConstants_ = UserConstants::parse(ss.str());
        }
    }
    // The mark has to be set before the first record, label or field is added, because rollback
    // returns the target to this point.
    target.mark();
    bool ok = true;
    // The first two exception types do not derive from std::exception, so each needs a handler of
    // its own; without them they would leave this function with target_ and diag_ still set and
    // nothing rolled back.
    try {
        CompileOneProgram(RTCompFormName);
    } catch (const SpecCodeExcpt&) {
        ok = false;
    } catch (const LibExcpt&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        cancelled_ = true;
        if (policy_.reportCancelledCompile) {
            diag.error(rtcomp_msg::FatalDuringCompile, {});
            ++NumberOfHardErrors;
        }
    }
    // FatalError can be set without an exception, for example by a full label table, so it is
    // tested beside the error count.
    if (NumberOfHardErrors > 0 || FatalError || cancelled_) ok = false;
    if (!ok && policy_.rollbackOnError) target.rollback();
    return done(ok);
}

// Prepares the object for a new compile and needs target_ already set, because the label, field
// and procedure starting points are read from the target.
void TRTCompilerFull::InitCompilerValues() {
    SourceFileNum = 0;
    SourceFileLineNum = 0;
    SourceFileList.clear();
    LibraryList.clear();
    loadedFiles_ = 0;
    // Labels from this number on belong to the present compile. With 12 labels already in the
    // target it is 13, and CheckLabels and the duplicate test leave 1 to 12 alone.
    LabelStart = target_->labelCount() + 1;
    FatalError = DontCompile = InProc = MakeAllLoc = false;
    // Procedure numbers continue from the target's last one, so a second compile into the same
    // program does not use a number again.
    procNum_ = target_->lastProcNum();
    ActiveStructures.clear();
    FirstCase = false;
    ScreenList.clear();
    MountList.clear();
    ScreenLineArray.assign(1, std::string());   // entry 0 unused: lines count from 1
    // While this is negative, CheckFields has nothing to check and returns at once.
    FieldListCntr = -1;
    fieldStart_ = target_->fieldEnd();
    UDXFlag = true;
    UDFFlag = UDCFlag = false;
    WinPrg = Fmt3 = false;
    routinesTried_.clear();
    labelOrigins_.clear();
    fieldOrigins_.clear();
    directives_ = {};
}

// The order of the passes matters. Includes come before labels because they may define labels the
// main source uses; labels come before formats and fields because the library routines they pull
// in may bring further ones.
void TRTCompilerFull::CompileOneProgram(std::string_view name) {
    InitCompilerValues();
    SourceFileName = std::string(name);
    SourceFileList.push_back(SourceFileName);
    std::vector<SourceItem> items;
    {
        StatementSplitter sp;
        for (const auto& l : strCompSource) sp.feed(l);
        sp.finish();
        items = std::move(sp.items());
    }
    if (progress_) progress_->textStarted(static_cast<int>(strCompSource.size()));
    CompileItems(items, true);
    // Under this policy the passes are skipped, so unresolved labels and fields of the part
    // already compiled are not reported.
    if (DontCompile && policy_.dontCompileSkipsPasses) {
        target_->setLastProcNum(procNum_);
        return;
    }
    // The closing QUIT has to be added here, so that its record stands between those of the main
    // source and those of the includes and library routines compiled afterwards.
    if (policy_.appendLastQuit && !FatalError && !DontCompile) AppendLastQuit(static_cast<int>(strCompSource.size()));
    if (!FatalError) CheckIncludes();
    if (!FatalError) CheckLabels();
    // With no formats at all, every MOUNT still has to be reported as unmatched.
    if (!FatalError && (!ScreenList.empty() || !MountList.empty())) CompileScreenReportFormats();
    if (!FatalError) CheckFields();
    // Stored last, as includes and library routines may contain #PROC directives that raise the
    // number too.
    target_->setLastProcNum(procNum_);
}

// Compiles a bare QUIT as though it stood on the last line of the main source, but marks its
// record with LastQuitExit. The position is set back to source 0 first, so that a message names
// the main source. Without a QUIT entry in the command table nothing is added.
void TRTCompilerFull::AppendLastQuit(int lastLine) {
    static const TCmdStruct* quit = findCommandEntry("QUIT");
    if (!quit) return;
    SourceFileNum = 0;
    SourceFileName = SourceFileList.empty() ? std::string() : SourceFileList.front();
    SourceFileLineNum = lastLine;
    CompSpecLine(*quit, {"QUIT"}, 0);
    SaveSLComp(quit->Num, quit->Size, LastQuitExit);
}

// Compiles the statements of one source in order. DontCompile stops only the main source, whereas
// FatalError stops any. The closing check runs once per source, so a structure opened in one file
// cannot be closed in another.
void TRTCompilerFull::CompileItems(std::vector<SourceItem>& items, bool mainSource) {
    for (const auto& item : items) {
        if (FatalError || (mainSource && DontCompile)) break;
        CompileLine(item);
        if (progress_ && item.kind != SourceItem::Kind::Format) progress_->statementDone();
    }
    CheckOpenStructure();
}

// Only the innermost open structure is reported, however many are open. The list is then emptied
// so that the next source does not start inside a structure of this one.
void TRTCompilerFull::CheckOpenStructure() {
    if (ActiveStructures.empty() || FatalError) return;
    CompileError(rtcomp_msg::OpenStructure, ActiveStructures.back().Typ);
    ActiveStructures.clear();
}

void TRTCompilerFull::CompileLine(const SourceItem& item) {
    // A continued statement carries the number of its last line.
    SourceFileLineNum = item.lastLine > 0 ? item.lastLine : item.line;
    if (item.kind == SourceItem::Kind::Format) {
        SaveFormat(item);
        return;
    }
    if (isCommentStatement(item.text)) return;
    TokenSubstitution subst;
    // The callback is set only when constants exist, so otherwise the parser receives an empty one
    // and has nothing to replace.
    if (!UserConstants_.empty()) subst = [this](std::string& tok) { UserConstants_.ChkUserConstants(tok); };
    auto ps = parseStatement(item.text, *sink_, subst);
    if (!ps) return;
    // The label is defined before the command is compiled, since it takes the record count of this
    // moment as its address. Defined after it, the label would point behind its own statement.
    if (!ps->label.empty()) LookupLabel(ps->label, true);
    // A statement with a label alone makes no record; the label then points to the record of the
    // next command.
    if (ps->tokens.empty()) return;
    CompileCommand(std::move(ps->tokens), 0);
}

// Labels compare in upper case and by their first 32 characters, so longer names that differ only
// later are one label. A use returns the newest record of the name or adds an undefined one; a
// definition fills an undefined record or adds a new one behind the old. The result is 0 for an
// empty name, a refused duplicate or a full table.
std::int32_t TRTCompilerFull::LookupLabel(std::string_view rawName, bool defining) {
    std::string name = upper(rawName.substr(0, 32));
    if (name.empty()) return 0;
    ProgramTarget& t = *target_;
    const std::int32_t count = t.labelCount();
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (labelRecordName(t.label(i)) == name) {
            // The scan meets the oldest record of the name first; the links lead from there to the
            // record that counts now.
            found = followLabelLinks(i, count, [&t](std::int32_t k) { return t.label(k); });
            break;
        }
    }
    if (found > 0) {
        core::TLabelStruct rec = t.label(found);
        if (!defining) return found;
        // A negative ProgPtr marks a label that was used but not yet defined. Filling in the same
        // record lets the uses already compiled keep their label number.
        if (rec.ProgPtr < 0) {
            rec.LineNum = SourceFileLineNum;
            rec.ProgNum = SourceFileNum;
            // The record count is also the index the next record will get.
            rec.ProgPtr = t.codeCount();
            t.putLabel(found, rec);
            return found;
        }
        // Redefining a label from before this compile is allowed. With LabelStart 13 and label 5
        // already defined, a new definition becomes label 13 and 5 is linked to it, so later
        // lookups of the name give 13. Under this policy only a second definition within the same
        // compile is refused.
        if (policy_.duplicateLabelIsError && found >= LabelStart) {
            CompileError(rtcomp_msg::DuplicateLabel, name);
            return 0;
        }
    }
    core::TLabelStruct fresh{};
    setLabelRecordName(fresh, name);
    fresh.ProgNum = SourceFileNum;
    fresh.FirstUsed = 0;
    fresh.Previous = found;
    if (defining) {
        fresh.LineNum = SourceFileLineNum;
        fresh.ProgPtr = t.codeCount();
    } else {
        fresh.LineNum = 0;
        fresh.ProgPtr = -1;
    }
    // A number of 0 means the table took no more labels. This ends the compile, as later jumps
    // could not be given a target.
    const std::int32_t number = t.addLabel(fresh);
    if (number == 0) {
        CompileError(rtcomp_msg::TooManyLabels, name);
        FatalError = true;
        return 0;
    }
    // Kept only for a first use, so that CheckLabels can report the label where it was used; a
    // definition needs no such place.
    if (!defining) labelOrigins_[number] = {SourceFileNum, SourceFileLineNum};
    if (found > 0) {
        // The old record is linked only after the new one was accepted, so a full table leaves the
        // existing chain as it was.
        core::TLabelStruct old = t.label(found);
        old.FirstUsed = labelLinkTo(number);
        t.putLabel(found, old);
    }
    return number;
}

// Registers an include or library file and loads its lines, but compiles nothing. Names are not
// compared with earlier entries, so a file named twice is loaded and listed twice.
void TRTCompilerFull::AddLib(std::string_view rawName, char typ) {
    std::string name = trimmed(rawName);
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    // Thirty entries are accepted; the next one throws, which leaves all nested compiling at once
    // and ends in RTCompileCode. This limit also ends an include that names itself.
    if (LibraryList.size() >= 30) {
        CompileError(rtcomp_msg::TooManyLibs, name);
        FatalError = true;
        throw LibExcpt{};
    }
    const char* ext = typ == 'I' ? "SRC" : typ == 'i' ? "SCY" : typ == 'L' ? "LIB" : "LCY";
    TLibraryStruct lib;
    lib.Typ = typ;
    // The listed name keeps an extension given in the directive, while the file looked for is
    // named with the extension that belongs to the type.
    lib.Name = platform::splitWindowsName(name).extension.empty() ? name + "." + ext : name;
    const std::string fileName = platform::changeWindowsExtension(name, ext);
    bool missing = false;
    if (auto lines = LoadSourceFile(fileName, typ, missing)) lib.lines = std::move(*lines);
    // Reported as a compile error, a missing file takes no source number.
    if (missing && policy_.missingSourceIsError) return;
    // A file that was found but could not be used is still entered, with no lines, and keeps its
    // source number. An include without lines compiles to nothing, and a library without lines
    // matches no label.
    LibraryList.push_back(std::move(lib));
    // A file's source number is its place in LibraryList plus one, because entry 0 is the main
    // source: the first file registered gets entry 1.
    if (SourceFileList.size() < LibraryList.size() + 1) SourceFileList.resize(LibraryList.size() + 1);
    SourceFileList[LibraryList.size()] = LibraryList.back().Name;
}

// The first match wins: the name as given if it has a directory, then the source path, then the
// library directory. A bare name is tried by itself only when no source path is set. Both
// directories are joined to the name as plain text, so they must already end in a separator.
std::optional<std::filesystem::path> TRTCompilerFull::findSource(const std::string& name) {
    auto exists = [this](const std::string& n) -> std::optional<std::filesystem::path> {
        auto p = resolver_.resolve(n);
        if (!p) return std::nullopt;
        std::error_code ec;
        // The error code form keeps an unreadable path from throwing, which would cancel the
        // compile; a directory of that name does not count as a file.
        if (std::filesystem::is_regular_file(*p, ec)) return *p;
        return std::nullopt;
    };
    if (!platform::splitWindowsName(name).directory.empty())
        if (auto p = exists(name)) return p;
    if (!SourcePath.empty())
        if (auto p = exists(SourcePath + name)) return p;
    if (!settings_.libDirectory.empty())
        if (auto p = exists(settings_.libDirectory + name)) return p;
    if (SourcePath.empty() && platform::splitWindowsName(name).directory.empty())
        if (auto p = exists(name)) return p;
    return std::nullopt;
}

// An empty result has two kinds, told apart by `missing`. It is true only when no file was found;
// too many loads, a failed read or decryption, bad text and an empty file leave it false, and
// AddLib then still enters the file.
std::optional<std::vector<std::string>> TRTCompilerFull::LoadSourceFile(const std::string& name, char typ,
                                                                       bool& missing) {
    missing = false;
    // Attempts are counted, not successes, so a file that was not found uses up one of the 30 too.
    // The 31st is an ordinary error that does not set FatalError.
    if (++loadedFiles_ > 30) {
        CompileError(rtcomp_msg::TooManyLoaded, name);
        return std::nullopt;
    }
    // By policy a missing file is either a compile error, which makes the compile fail, or a
    // warning box that is not counted.
    const auto notFound = [&](const std::string& text) -> std::optional<std::vector<std::string>> {
        missing = true;
        if (policy_.missingSourceIsError) CompileError(text, {});
        else core::DoErrMsgBox(text, {}, true);
        return std::nullopt;
    };
    std::optional<std::string> raw;
    // With the file manager in use only the store is asked; the directories are not searched as a
    // fallback.
    if (core::FileMgrInUse) {
        raw = readStoredSource(name);
        if (!raw) return notFound(std::string(rtcomp_msg::FileNotFound1) + name + rtcomp_msg::FileNotInStore);
    } else {
        auto path = findSource(name);
        if (!path)
            return notFound(std::string(rtcomp_msg::FileNotFound1) + name + rtcomp_msg::FileNotFound2 +
                            rtcomp_msg::FileNotFound3);
        raw = platform::readWholeFile(*path);
        if (!raw) {
            CompileError(rtcomp_msg::LoadFailed, name);
            return std::nullopt;
        }
    }
    std::string text;
    if (typ == 'i' || typ == 'l') {
        if (!core::DecryptSource(*raw, text)) {
            CompileError(rtcomp_msg::LoadFailed, name);
            return std::nullopt;
        }
    } else {
        // An include written by a UTF-8 editor is converted as the main source is.
        platform::SourceText source = platform::sourceTextToCp1252(*raw);
        // One line that cannot be converted refuses the whole file, so no part of it is compiled.
        if (source.badLine > 0) {
            CompileError(rtcomp_msg::LoadFailed, name);
            return std::nullopt;
        }
        text = std::move(source.cp1252);
    }
    auto lines = splitLines(text);
    if (lines.empty()) {
        // An empty file is only a warning, so it does not make the compile fail.
        CompileError(rtcomp_msg::NoLines, name, true);
        return std::nullopt;
    }
    return lines;
}

void TRTCompilerFull::CheckIncludes() {
    // Includes named inside includes are compiled in a further pass.
    bool any = true;
    // The size is read afresh at each step, so files registered during a sweep are reached in it
    // as well. The outer loop ends after a sweep that found nothing left to compile.
    while (any && !FatalError) {
        any = false;
        for (std::size_t i = 0; i < LibraryList.size() && !FatalError; ++i) {
            if ((LibraryList[i].Typ != 'I' && LibraryList[i].Typ != 'i') || LibraryList[i].compiled) continue;
            // Set before compiling, so that the next sweep passes over this entry.
            LibraryList[i].compiled = true;
            any = true;
            SourceFileNum = static_cast<int>(i + 1);
            SourceFileName = LibraryList[i].Name;
            if (SourceFileList.size() <= i + 1) SourceFileList.resize(i + 2);
            SourceFileList[i + 1] = SourceFileName;
            const auto lines = LibraryList[i].lines;   // the list may grow while compiling
            auto items = itemsOf(lines, 0, lines.size());
            if (progress_) progress_->textStarted(static_cast<int>(lines.size()));
            CompileItems(items, false);
        }
    }
}

// Looks for a line that is exactly a colon and the label, without regard to case or outer blanks,
// and compiles what follows it. Libraries are searched in the order they were named, and the first
// match wins. True means a routine was compiled, not that it defined the label; CheckLabels tests
// that itself.
bool TRTCompilerFull::SearchLib(const std::string& label) {
    const std::string want = ":" + label;
    for (std::size_t i = 0; i < LibraryList.size(); ++i) {
        if (LibraryList[i].Typ != 'L' && LibraryList[i].Typ != 'l') continue;
        const auto lines = LibraryList[i].lines;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (upper(trimmed(lines[k])) != want) continue;
            // The routine runs to the next line that starts with a colon and has more after it, or
            // to the end of the file; a lone colon does not end it.
            std::size_t end = k + 1;
            while (end < lines.size()) {
                const std::string l = trimmed(lines[end]);
                if (l.size() > 1 && l[0] == ':') break;
                ++end;
            }
            SourceFileNum = static_cast<int>(i + 1);
            SourceFileName = LibraryList[i].Name;
            if (SourceFileList.size() <= i + 1) SourceFileList.resize(i + 2);
            SourceFileList[i + 1] = SourceFileName;
            StatementSplitter sp;
            // The line with the colon is not fed, so the routine's own text has to define the
            // label.
            for (std::size_t j = k + 1; j < end; ++j) sp.feed(lines[j]);
            sp.finish();
            // Physical line numbers of the routine count from its file's start.
            for (auto& item : sp.items()) {
                item.line += static_cast<int>(k + 1);
                if (item.lastLine > 0) item.lastLine += static_cast<int>(k + 1);
            }
            if (progress_) progress_->textStarted(static_cast<int>(lines.size()));
            CompileItems(sp.items(), false);
            return true;
        }
    }
    return false;
}

// Repeats because a library routine may itself use labels that are still undefined. Each pass goes
// over the labels that existed when it began; those a routine adds get higher numbers and wait for
// the next pass, which runs only if a routine was found.
void TRTCompilerFull::CheckLabels() {
    ProgramTarget& t = *target_;
    std::set<std::int32_t> reported;   // a later pass must not report a label again
    bool again = true;
    while (again && !FatalError) {
        again = false;
        const std::int32_t count = t.labelCount();
        for (std::int32_t n = LabelStart; n <= count && !FatalError; ++n) {
            core::TLabelStruct rec = t.label(n);
            if (rec.ProgPtr >= 0 || rec.FirstUsed > 0 || reported.count(n)) continue;
            const std::string name = labelRecordName(rec);
            // Each routine is compiled once: a routine that does not define its own label is
            // reported like a missing one instead of being compiled again and again.
            bool found = false;
            if (routinesTried_.insert(name).second) {
                found = SearchLib(name);
                if (found) again = true;
            }
            // Read again because compiling the routine may have filled in this very record.
            rec = t.label(n);
            if (found && rec.ProgPtr >= 0) continue;
            if (found) {
                // The routine defined a newer record of that name, or none at all.
                const std::int32_t newest = followLabelLinks(n, t.labelCount(), [&t](std::int32_t k) { return t.label(k); });
                if (newest != n && t.label(newest).ProgPtr >= 0) continue;
            }
            reported.insert(n);
            // Reported where it was first used.
            if (auto o = labelOrigins_.find(n); o != labelOrigins_.end()) placeAt(o->second);
            else placeAt({rec.ProgNum, 0});
            CompileError(name.find('(') != std::string::npos ? rtcomp_msg::LabelNotFoundParens
                                                              : rtcomp_msg::LabelNotFound,
                         name);
        }
    }
}

// A source number outside the list leaves the earlier name standing, while number and line are
// still changed.
void TRTCompilerFull::placeAt(const Origin& o) {
    SourceFileNum = o.source;
    SourceFileLineNum = o.line;
    if (o.source >= 0 && static_cast<std::size_t>(o.source) < SourceFileList.size())
        SourceFileName = SourceFileList[static_cast<std::size_t>(o.source)];
}

// Checks the fields from FieldListCntr on and gives memory to those that need it. It must come
// last, when no further source can declare a field that was first met undeclared.
void TRTCompilerFull::CheckFields() {
    if (FieldListCntr < 0) return;
    ProgramTarget& t = *target_;
    const std::int32_t end = t.fieldEnd();
    for (std::int32_t i = FieldListCntr; i < end; ++i) {
        core::TFldSpec f = t.field(i);
        const auto first = static_cast<std::uint8_t>(f.Name[0]);
        if (first == 5 || first == core::runfile::FreeSlotMark || first == 0) continue;
        // A type of 0 means the field was used but never declared. If the policy wants only the
        // first such field, the return also leaves the remaining fields without memory, which does
        // no harm to the result because the compile has already failed.
        if (f.Typ == 0) {
            if (auto o = fieldOrigins_.find(i); o != fieldOrigins_.end()) placeAt(o->second);
            CompileError(rtcomp_msg::FieldNotDefined, std::string_view(f.Name, 15));
            if (!policy_.reportEveryUndefinedField) return;
            continue;
        }
        // A file field gets no memory of its own: its Alloc is cleared and the allocation below is
        // passed over.
        if (f.FileFld) {
            f.Alloc = 0;
            t.putField(i, f);
            continue;
        }
        if (f.RdyToUse) continue;
        if (!t.allocateField(i)) {
            CompileError("Not enough memory for the field: ", std::string_view(f.Name, 15));
            FatalError = true;
            return;
        }
    }
}

// Carries out the directive in t[p], whose first character is skipped, with the next token as its
// argument, or an empty one if there is none. Words must already be in upper case to match.
// #FORMNOTTOP is known only if the policy accepts it, and is otherwise reported as invalid like
// any unknown word.
void TRTCompilerFull::SetCompilerDirective(const std::vector<std::string>& t, std::size_t p) {
    const std::string word = t[p].substr(1);
    const std::string arg = p + 1 < t.size() ? t[p + 1] : std::string();
    if (word == "UDX") UDXFlag = true;
    else if (word == "UDC") UDCFlag = true;
    else if (word == "UDF") UDFFlag = true;
    else if (word == "INC") AddLib(arg, 'I');
    else if (word == "INCX") AddLib(arg, 'i');
    else if (word == "LIB") AddLib(arg, 'L');
    else if (word == "LIBX") AddLib(arg, 'l');
    else if (word == "ADD_FLDS") {
    } else if (word == "TDATA") {
        // The whole argument must be a number: "12" is taken, while "12K" or no argument leaves
        // the value unset without a message.
        std::int32_t n = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
        if (ec == std::errc() && end == arg.data() + arg.size()) directives_.tdata = n;
    } else if (word == "MAINMENU") directives_.mainMenu = true;
    else if (word == "FORMSENCRYPTED") {
        std::string phrase = arg;
        if (phrase.size() >= 2 && (phrase.front() == '"' || phrase.front() == '\'') && phrase.back() == phrase.front())
            phrase = phrase.substr(1, phrase.size() - 2);
        // The constant is made before the phrase is moved into the directives, because the move
        // leaves the string without a dependable value.
        if (policy_.headerDirectives) directives_.formsPhraseLoc = alphaConst(phrase);
        directives_.formsPhrase = std::move(phrase);
    } else if (word == "WINFORM" || word == "WINREPORT" || word == "FORCERWN") {
        WinPrg = true;
        target_->windowsDirective();
        if (word == "WINFORM") {
            directives_.winForm = true;
            LoadWinForm(arg);
            // The first form named is the program's main form, by its file name alone.
            if (policy_.headerDirectives && directives_.winFormLoc < 0) {
                std::string name = arg;
                if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
                    name = name.substr(1, name.size() - 2);
                directives_.winFormLoc = alphaConst(platform::windowsFileName(name));
            }
        } else if (word == "WINREPORT") {
            directives_.winReport = true;
            LoadWinRept(arg);
        } else {
            directives_.forceRwn = true;
        }
    } else if (word == "FORMNOTTOP" && policy_.acceptFormNotTop) directives_.formNotTop = true;
    else if (word == "FMT") Fmt3 = true;
    else if (word == "PROC") {
        // The number only rises: #ENDP leaves the procedure but does not lower it, so the next
        // #PROC gets a new one.
        ++procNum_;
        InProc = true;
    } else if (word == "ENDP") InProc = false;
    else if (word == "ALL_LOC") MakeAllLoc = true;
    else if (word == "DONTCOMPILE") {
        // Counts only in the main source, number 0; in an include or library routine the directive
        // has no effect and raises no error.
        if (SourceFileNum == 0) DontCompile = directives_.dontCompile = true;
    } else CompileError(rtcomp_msg::InvalidDirective, word);
}

}  // namespace qv::lang
