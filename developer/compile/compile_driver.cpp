/*
 * Expands a name or pattern into a sorted program list, compiles the programs one after another
 * and works out the end state of the run. For a program, compileOneProgram hands a ProgramSource
 * and a fresh Reporter to the ProgramCompiler; messages flow back through the Reporter to the
 * page, the listener and the error list, and the resulting image goes to the disk or the store.
 * The flags fatalStop_ and errorsRecorded_ and the page span the whole run, so compile() resets
 * them first. The last program decides the caption and whether Run is offered.
 */
#include "developer/compile/compile_driver.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "core/runfile/run_file_writer.h"
#include "developer/compile/run_file_output.h"
#include "platform/paths/windows_name.h"

namespace qv::ui {
namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// char above 127 can have.
char up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Wildcards '*' and '?', without regard to case.
bool wildMatch(std::string_view pat, std::string_view s) {
    // Greedy match that remembers the latest '*' (star) and the text position where its stretch
    // ends (mark), so no recursion is needed. "A*B.SRC" against "AXBB.SRC": the '*' first takes
    // nothing, then "X", then "XB", after which "B.SRC" fits.
    std::size_t p = 0, i = 0, star = std::string_view::npos, mark = 0;
    while (i < s.size()) {
        if (p < pat.size() && (pat[p] == '?' || up(pat[p]) == up(s[i]))) {
            ++p;
            ++i;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = i;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest '*' swallows one more character and matching resumes just
            // behind it. Since mark grows with every retry, the loop ends.
            p = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    // Pattern text left over means the name was too short: "A?" against "A" leaves the '?' and
    // fails.
    return p == pat.size();
}

std::string rightAligned(long long v) {
    std::string s = std::to_string(v);
    // Pads to ten columns, so 1234 gets six blanks. The test also keeps the unsigned subtraction
    // from wrapping for longer numbers, which are printed in full.
    if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
    return s;
}

}  // namespace

const char* resultLabelText(ResultLabel label) {
    switch (label) {
        case ResultLabel::Complete: return "Compilation complete";
        case ResultLabel::Warnings: return "Compiled with warnings";
        case ResultLabel::Errors: return "Compiled with errors";
        case ResultLabel::Fatal: return "Fatal Error, Compilation Cancelled";
        case ResultLabel::None: break;
    }
    return "";
}

// CompileError of one program: lists, files and counts each report.
class CompileDriver::Reporter final : public CompileReporter {
public:
    Reporter(CompileDriver& d, bool fromEditor, std::filesystem::path sourceDir)
        : d_(d), fromEditor_(fromEditor), sourceDir_(std::move(sourceDir)) {}

    void compileError(std::string_view message, std::string_view detail, bool warning,
                      std::string_view sourceName, int line) override {
        // Once the run is fatally stopped, reports are neither listed nor counted. A caller that
        // wants its message shown must therefore report first and set fatalStop_ afterwards.
        if (d_.fatalStop_) return;
        // A warning dropped here leaves errorsRecorded_ alone, so a run with nothing but such
        // warnings still ends as "Compilation complete".
        if (warning && !d_.options_.settings.includeWarnings) return;
        CompileMessage m{std::string(message), std::string(detail), warning, std::string(sourceName), line};
        for (const auto& l : errorPageLines(m)) d_.addLine(l);
        d_.listener_.compileMessage(m);
        list_.add(m);
        // Each source's file holds the list as it stood at that source's last error.
        const auto known = std::find_if(errorSources_.begin(), errorSources_.end(),
                                        [&](const auto& e) { return e.first == m.sourceName; });
        // A length is stored instead of a copy of the list. If sources A, B and A report in turn,
        // adding one message each, A ends with 3 and B with 2.
        if (known == errorSources_.end()) errorSources_.emplace_back(m.sourceName, list_.messages().size());
        else known->second = list_.messages().size();
        if (warning) ++warnings;
        else ++hard;
        // Set for warnings too and kept for the rest of the run, so a single warning in the first
        // program rules out the "No &Errors" caption at the end.
        d_.errorsRecorded_ = true;
    }
    // The user's stop is polled here without being stored in fatalStop_, so messages reported
    // after the button was pressed are still recorded; compile() sets the flag when the run ends.
    bool fatalStop() const override { return d_.fatalStop_ || d_.listener_.stopRequested(); }
    lang::CompileProgress* progress() override { return &progress_; }

    int hard = 0;
    int warnings = 0;

    // The error files are written once, when the program's compile is over: writing them
    // after every error made a long list quadratic.
    void writeErrorFiles() {
        if (!d_.options_.saveErrorFiles || fromEditor_ || errorSources_.empty()) return;
        for (const auto& [source, count] : errorSources_) {
            const std::string text = list_.fileText(count);
            std::filesystem::path file = errorFileName(source);
            // An include registered without a directory sits beside the main source.
            if (!file.has_parent_path()) file = sourceDir_ / file;
            bool created = false;
            std::string reason;
            if (!replaceFileAtomically(file, text, created, &reason)) {
                d_.listener_.messageBox(std::string(TooManyErrorsMessage) + "\n" + file.string() + ": " + reason,
                                        driver_msg::FatalCaption);
                // A failed error file ends the run: the remaining error files are skipped,
                // compile() starts no further program, and Run is refused even if the run file was
                // already written.
                d_.fatalStop_ = true;
                return;
            }
        }
    }

private:
    class Progress final : public lang::CompileProgress {
    public:
        explicit Progress(CompileListener& l) : l_(l) {}
        void textStarted(int lines) override { l_.textStarted(lines); }
        void statementDone() override { l_.statementDone(); }
        // The return value carries the stop request back to the compiler, so a long format can be
        // interrupted between its lines.
        bool formatLineStored(int line) override {
            l_.formatLineStored(line);
            return l_.stopRequested();
        }

    private:
        CompileListener& l_;
    };

    // Source name and list length at its last error, in the order in which the sources first
    // reported.
    std::vector<std::pair<std::string, std::size_t>> errorSources_;

    CompileDriver& d_;
    bool fromEditor_;
    std::filesystem::path sourceDir_;
    ErrorList list_;
    Progress progress_{d_.listener_};   // after d_, which it reads
};

// The compiler, the listener and the store in the options are held without ownership and must
// outlive the driver.
CompileDriver::CompileDriver(ProgramCompiler& compiler, CompileListener& listener, DriverOptions options)
    : compiler_(compiler), listener_(listener), options_(std::move(options)) {}

void CompileDriver::addLine(const std::string& text, bool large) {
    page_.push_back(text);
    listener_.pageLine(text, large);
}

std::vector<std::string> CompileDriver::programList(std::string name, CompileStore* store) {
    // Such a name stands for editor text, so it gets no extension and no directory scan. compile()
    // applies the same test to set fromEditor; the two must agree.
    if (name.find("FORMSOURCE_") != std::string::npos) return {name};
    if (name.empty()) name = "*.SRC";
    // The dot is looked for in the file part alone, so a dotted directory does not count:
    // "A.B\PROG" becomes "A.B\PROG.SRC".
    if (platform::windowsFileName(name).find('.') == std::string::npos) name += ".SRC";
    if (store) {
        // Store entries have no directory: the name's file part, upper-cased and trimmed.
        std::string pattern = platform::windowsFileName(name);
        for (char& c : pattern) c = up(c);
        const auto b = pattern.find_first_not_of(' ');
        pattern = b == std::string::npos ? std::string() : pattern.substr(b, pattern.find_last_not_of(' ') - b + 1);
        std::vector<std::string> out;
        for (const auto& entry : store->entriesOfType("SRC"))
            if (wildMatch(pattern, entry)) out.push_back(entry);
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::filesystem::path pattern(name);
    std::filesystem::path dir = pattern.parent_path();
    const std::string filePattern = pattern.filename().string();
    std::vector<std::string> out;
    std::error_code ec;
    // An empty directory is scanned as "." while dir itself stays empty, so results read "X.SRC"
    // and not ".\X.SRC".
    const std::filesystem::path scan = dir.empty() ? std::filesystem::path(".") : dir;
    // With the error_code forms an unreadable directory gives an empty list instead of an
    // exception. A plain name takes this path too, so a missing file is reported by compile() as
    // no programs found.
    for (std::filesystem::directory_iterator it(scan, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code keeps one entry with an unreadable status from ending the scan, whose
        // condition tests ec.
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const std::string fn = it->path().filename().string();
        if (wildMatch(filePattern, fn)) out.push_back((dir / fn).string());
    }
    // The order matters beyond display: the last program supplies the caption and the run file
    // offered to Run.
    std::sort(out.begin(), out.end());
    return out;
}

void CompileDriver::writeFinalSpecs(const core::RunFileImage& image, int warnings, int hard) {
    if (!options_.displayFinalSpecs) return;
    addLine("");
    addLine("Final Specs:");
    // Temporary fields are left out: 12 fields with 5 temporary ones show 7. The signed cast lets
    // a larger NumTempFlds go negative, which max lifts to 0.
    const auto fields = std::max<long long>(0, static_cast<long long>(image.fields.size()) - image.pci.NumTempFlds);
    addLine(std::string("Run Code segment size (bytes):") + "\t\t" + rightAligned(image.pci.CodeSize));
    addLine(std::string("Compiled Code segment size (bytes):") + "\t" + rightAligned(image.pci.SpecSize));
    addLine(std::string("Constant segment size (bytes):") + "\t\t" + rightAligned(image.pci.ConstSize));
    addLine(std::string("Defined field segment size (bytes):") + "\t" + rightAligned(image.pci.DefFldSegSize));
    addLine(std::string("Number of Fields: ") + "\t\t\t" + rightAligned(fields));
    addLine(std::string("Number of Labels: ") + "\t\t\t" + rightAligned(static_cast<long long>(image.labels.size())));
    addLine(std::string("Number of Warning Errors: ") + "\t\t" + rightAligned(warnings));
    addLine(std::string("Number of Fatal Errors: ") + "\t\t\t" + rightAligned(hard));
}

// Sets cancelled and fills out for the caller, which reads the form flags from it. Source errors
// arrive through the reporter during the compile, so a status of Compiled does not mean
// error-free; reporter.hard decides that.
ProgramResult CompileDriver::compileOneProgram(const std::string& name, bool fromEditor,
                                               const std::vector<std::string>* editorText, bool& cancelled,
                                               CompiledProgram& out) {
    ProgramResult r;
    r.name = name;
    // A page that already has lines holds an earlier program's output, so two blank lines separate
    // them.
    if (!page_.empty()) {
        addLine("");
        addLine("");
    }
    if (!options_.displayErrorsOnly) {
        addLine("Compiling: " + name, true);
        // Calling an empty std::function would throw, so without a dateTime callback both texts
        // are blank.
        const auto [date, time] = options_.dateTime ? options_.dateTime() : std::pair<std::string, std::string>{};
        addLine("Date: " + date + "  Time: " + time, true);
        addLine("");
    }
    const std::filesystem::path program(name);
    Reporter reporter(*this, fromEditor, program.parent_path());
    ProgramSource source;
    source.programName = name;
    // A source found as "hello.src" is read under its own name.
    std::string ext = platform::splitWindowsName(name).extension;
    for (char& c : ext) c = up(c);
    source.sourceFile = ext == "SRC" ? name : platform::changeWindowsExtension(name, "SRC");
    source.debug = options_.settings.debugMode;
    // Without editor text, a "FORMSOURCE_" name is looked up as a file on the disk, because the
    // store is bypassed for editor compiles.
    if (fromEditor && editorText) source.editorText = *editorText;
    else if (options_.store && !fromEditor) source.storedText = options_.store->load(source.sourceFile.string());
    // Tells the compiler that an empty storedText means the store lacks the entry; otherwise it
    // would go on to read the disk.
    source.fromStore = options_.store != nullptr && !fromEditor;

    out = compiler_.compile(source, reporter);
    r.status = out.status;
    switch (out.status) {
        case CompiledProgram::Status::SourceMissing:
            // Reported before fatalStop_ is set, because the reporter discards whatever comes
            // after it.
            reporter.compileError(driver_msg::MainSourceMissing, name, false, name, 0);
            fatalStop_ = true;
            break;
        case CompiledProgram::Status::NotCompiled:
            addLine("");
            addLine(driver_msg::NotCompiled);
            break;
        case CompiledProgram::Status::Cancelled:
            // Just flagged here; compile() reports the cancellation and ends the run.
            cancelled = true;
            break;
        case CompiledProgram::Status::Compiled: {
            // Comes before the editor check because writeFinalSpecs prints the image's sizes for
            // editor compiles as well.
            core::completeRunFileSizes(out.image);
            // An editor compile leaves runFile empty and runFileWritten false.
            if (fromEditor) break;
            r.runFile = runFileNameFor(program, out.windowsStyle);
            // A stop requested during the compile is treated like an error, so its image is not
            // written out as a finished program.
            if (reporter.hard > 0 || reporter.fatalStop()) {
                // A program with errors never leaves its previous run file looking current,
                // on the disk or in the store.
                std::string reason;
                bool removed = removeOldRunFile(r.runFile, &reason);
                // The store entry is touched only after the disk copy is gone, and reason then
                // tells which of the two steps failed.
                if (removed && options_.store && !removeStoredRunFile(*options_.store, r.runFile.string())) {
                    removed = false;
                    reason = runfile_msg::StoreRefused;
                }
                if (!removed)
                    reporter.compileError(out.windowsStyle ? runfile_msg::CreateRwn : runfile_msg::CreateRun,
                                          r.runFile.string() + ": " + reason, false, name, 0);
                break;
            }
            // Written beside and renamed over the old one: a failed write keeps the old file.
            // With the store in use the program goes there, and an old disk copy is removed
            // so that it is never run in the stored one's place.
            RunFileWriteResult w;
            if (options_.store) {
                std::string reason;
                // If the old disk copy cannot be removed, nothing is stored, and the failure is
                // reported below as a hard error.
                if (!removeOldRunFile(r.runFile, &reason))
                    w = {false, out.windowsStyle ? runfile_msg::CreateRwn : runfile_msg::CreateRun, reason};
                else
                    w = storeRunFile(*options_.store, r.runFile.string(), out.image, out.windowsStyle);
            } else {
                w = writeRunFile(r.runFile, out.image, out.windowsStyle);
            }
            // A failed write raises the hard count, which keeps Run from being offered for this
            // program.
            if (w.ok) r.runFileWritten = true;
            else reporter.compileError(w.error, r.runFile.string() + ": " + w.reason, false, name, 0);
            break;
        }
    }
    // Must follow the switch, since run file failures reported there belong in the error files
    // too.
    reporter.writeErrorFiles();
    if (out.status == CompiledProgram::Status::Compiled) writeFinalSpecs(out.image, reporter.warnings, reporter.hard);
    r.hardErrors = reporter.hard;
    r.warnings = reporter.warnings;
    return r;
}

CompileRunResult CompileDriver::compile(const std::string& name, const std::vector<std::string>* editorText) {
    CompileRunResult result;
    // Leftover state would spoil the next run: with fatalStop_ still set, the loop would end at
    // once and messages would be dropped.
    page_.clear();
    errorsRecorded_ = false;
    fatalStop_ = false;
    if (name.empty()) {
        listener_.messageBox(driver_msg::NoFileName, "");
        return result;
    }
    const bool fromEditor = name.find("FORMSOURCE_") != std::string::npos;
    const std::vector<std::string> list = programList(name, options_.store);
    if (list.empty()) {
        listener_.messageBox(driver_msg::NoPrograms, driver_msg::FatalCaption);
        return result;
    }
    bool cancelled = false;
    // Overwritten by every program, so in the end it speaks for the last one compiled.
    bool lastRunnable = false;
    for (const auto& program : list) {
        if (fatalStop_ || listener_.stopRequested()) break;
        listener_.programStarted(program);
        CompiledProgram compiled;
        ProgramResult r = compileOneProgram(program, fromEditor, editorText, cancelled, compiled);
        if (cancelled) {
            // What escaped the passes ends the run; the remaining programs are not compiled.
            Reporter late(*this, true, {});
            late.compileError(driver_msg::FatalDuringCompile, {}, false, program, 0);
            r.hardErrors += late.hard;
            result.label = ResultLabel::Fatal;
        }
        // ForceRun belongs to the program that met #FORCERWN, not to the rest of the run.
        const bool mainForm = compiled.hasMainForm || compiled.forceRun;
        // A windows-style program also needs a main form or forceRun: without either, its run file
        // is written but Run is not offered.
        lastRunnable = r.status == CompiledProgram::Status::Compiled && r.hardErrors == 0 && !fromEditor &&
                       r.runFileWritten && (!compiled.windowsStyle || mainForm);
        result.runFileName = r.runFile;
        result.programs.push_back(std::move(r));
        // Leaves after the push, so the cancelled program still appears in the results.
        if (cancelled) break;
    }
    // A stop during a program, between programs or after the last: said once, at the end.
    if (listener_.stopRequested()) {
        // Even a stop noticed after the last program had compiled well refuses Run, through the
        // test on fatalStop_ below.
        fatalStop_ = true;
        addLine(driver_msg::UserExit);
        addLine("");
    }
    if (result.label != ResultLabel::Fatal) {
        // The caption follows the last program, which Run is offered for: an earlier
        // program's errors leave "Warn &Errors" (they stay listed on the errors page).
        const bool lastHard = !result.programs.empty() && result.programs.back().hardErrors > 0;
        // Example: the first of two programs has errors and the second none. errorsRecorded_ is
        // true but lastHard is false, so the label is Warnings, and Run can still be allowed for
        // the second.
        if (!errorsRecorded_) {
            result.errorsCaption = CaptionNoErrors;
            result.label = ResultLabel::Complete;
        } else if (lastHard) {
            result.errorsCaption = CaptionErrors;
            result.label = ResultLabel::Errors;
        } else {
            result.errorsCaption = CaptionWarnErrors;
            result.label = ResultLabel::Warnings;
        }
    }
    result.runAllowed = lastRunnable && !fatalStop_ && result.label != ResultLabel::Fatal;
    return result;
}

}  // namespace qv::ui
