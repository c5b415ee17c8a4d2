// The compile driver's end state and its lines, with a scripted compiler behind it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "developer/compile/compile_driver.h"
#include "developer/compile/run_file_output.h"
#include "tests/support/temp_dir.h"

namespace qv::ui {
namespace {

struct Report {
    std::string message, detail;
    bool warning = false;
    // Left empty, it means the program being compiled: compile() then reports under the program
    // name it was given. Set it to place a report in an include.
    std::string source;
    int line = 0;
};

// Compiles each program by its script: the reports it makes and the outcome.
class ScriptedCompiler final : public ProgramCompiler {
public:
    // The defaults describe a clean compile without Windows style. Member order matters, because
    // ForceRunBelongsToItsOwnProgram fills a Script by position: reports, status, win, mainForm,
    // forceRun.
    struct Script {
        std::vector<Report> reports;
        CompiledProgram::Status status = CompiledProgram::Status::Compiled;
        bool win = false, mainForm = false, forceRun = false;
    };
    std::map<std::string, Script> scripts;   // by file name
    std::vector<std::string> compiled;
    std::map<std::string, std::string> storedTexts;   // what a store handed over, by file name

    CompiledProgram compile(const ProgramSource& s, CompileReporter& r) override {
        const std::string name = std::filesystem::path(s.programName).filename().string();
        compiled.push_back(name);
        // Only programs read from a store are noted here. One that arrives without text shows up
        // as the marker, so it can't pass for one whose text is empty.
        if (s.fromStore) storedTexts[name] = s.storedText.value_or("<missing>");
        CompiledProgram out;
        // A name without a script gets a default one inserted by the map, so a test needs to
        // script only the programs that deviate from a clean compile.
        const Script& sc = scripts[name];
        for (const auto& rep : sc.reports)
            r.compileError(rep.message, rep.detail, rep.warning, rep.source.empty() ? s.programName : rep.source, rep.line);
        out.status = sc.status;
        out.windowsStyle = sc.win;
        out.hasMainForm = sc.mainForm;
        out.forceRun = sc.forceRun;
        // StoreListsReadsAndKeepsThePrograms builds its comparison image with these same two
        // values. Change them in both places, or its byte-for-byte check fails.
        out.image.pci.NumTempFlds = 60;
        out.image.pci.ProType[0] = 'Q';
        return out;
    }
};

struct RecordingListener final : CompileListener {
    std::vector<std::string> started, boxes;
    std::vector<std::pair<std::string, bool>> lines;
    void programStarted(const std::string& n) override { started.push_back(n); }
    void pageLine(const std::string& t, bool large) override { lines.emplace_back(t, large); }
    void messageBox(const std::string& t, const std::string& c) override { boxes.push_back(c + "|" + t); }
};

class Driver : public ::testing::Test {
protected:
    // Builds a new driver from the options as they stand now, so a test sets them before the call.
    // The compiler and listener are shared by all runs of one test and keep collecting. An empty
    // pattern goes through unchanged; joined to the directory it would no longer be an empty name.
    CompileRunResult run(const std::string& pattern) {
        CompileDriver d(compiler, listener, options);
        auto r = d.compile(pattern.empty() ? pattern : (dir.path() / pattern).string());
        page = d.pageLines();
        return r;
    }
    test::TempDir dir;
    ScriptedCompiler compiler;
    RecordingListener listener;
    DriverOptions options;
    std::vector<std::string> page;
};

const Report hardError{"Label not found within code: ", "NOWHERE", false, "", 4};
const Report warning{"You may be returning a value in an IF/RET command.  ", "5", true, "", 2};

// Each row gets its own directory, compiler and listener, so neither files nor reports carry over
// from the row before. Programs are named A and B because the driver takes them in name order,
// which decides which of them is the last.
TEST_F(Driver, ResultTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<Report>>> programs;
        const char* caption;
        ResultLabel label;
        bool run;
    };
    const Case cases[] = {
        {"clean", {{"A.SRC", {}}}, CaptionNoErrors, ResultLabel::Complete, true},
        {"warnings only", {{"A.SRC", {warning}}}, CaptionWarnErrors, ResultLabel::Warnings, true},
        {"hard error", {{"A.SRC", {hardError, warning}}}, CaptionErrors, ResultLabel::Errors, false},
        // Caption, label and Run follow the last program; the earlier one's errors stay listed.
        {"error then clean", {{"A.SRC", {hardError}}, {"B.SRC", {}}}, CaptionWarnErrors, ResultLabel::Warnings, true},
        {"clean then error", {{"A.SRC", {}}, {"B.SRC", {hardError}}}, CaptionErrors, ResultLabel::Errors, false},
        {"warning then clean", {{"A.SRC", {warning}}, {"B.SRC", {}}}, CaptionWarnErrors, ResultLabel::Warnings, true},
    };
    for (const auto& c : cases) {
        test::TempDir d;
        ScriptedCompiler comp;
        RecordingListener l;
        for (const auto& [n, reps] : c.programs) {
            d.write(n, "QUIT\r\n");
            comp.scripts[n].reports = reps;
        }
        CompileDriver driver(comp, l, DriverOptions{});
        const auto r = driver.compile((d.path() / "*.SRC").string());
        EXPECT_EQ(r.errorsCaption, c.caption) << c.name;
        EXPECT_EQ(r.label, c.label) << c.name;
        EXPECT_EQ(r.runAllowed, c.run) << c.name;
        EXPECT_EQ(r.programs.size(), c.programs.size()) << c.name;
        // File and run permission agree here because no row is Windows style;
        // WindowsProgramWithoutMainFormIsNotRunnable shows a case where the file exists and the
        // run is refused.
        EXPECT_EQ(std::filesystem::exists(r.runFileName), c.run) << c.name;
    }
}

TEST_F(Driver, PatternCompilesInNameOrderWithHeadersSeparatedByTwoEmptyLines) {
    for (const char* n : {"C.SRC", "A.SRC", "B.SRC", "NOTES.TXT"}) dir.write(n, "x");
    options.displayErrorsOnly = false;
    options.displayFinalSpecs = false;
    options.dateTime = [] { return std::pair<std::string, std::string>{"01/02/2024", "10:30"}; };
    run("*.SRC");
    EXPECT_EQ(compiler.compiled, (std::vector<std::string>{"A.SRC", "B.SRC", "C.SRC"}));
    ASSERT_GE(page.size(), 8u);
    EXPECT_EQ(page[0], "Compiling: " + (dir.path() / "A.SRC").string());
    EXPECT_EQ(page[1], "Date: 01/02/2024  Time: 10:30");
    EXPECT_TRUE(listener.lines[0].second);
    // With two header lines and three empty entries, indexes 0 to 4 belong to A.SRC and the next
    // header starts at 5.
    EXPECT_EQ(page[2], "");
    EXPECT_EQ(page[3], "");
    EXPECT_EQ(page[4], "");
    EXPECT_EQ(page[5], "Compiling: " + (dir.path() / "B.SRC").string());
}

// All three runs share one listener, which is why the last box is the one examined. PROG finds
// PROG.SRC by the default extension, an empty name gives a box without a caption, and a pattern
// that matches nothing gives a fatal one.
TEST_F(Driver, NameWithoutExtensionAndEmptyName) {
    dir.write("PROG.SRC", "x");
    run("PROG");
    EXPECT_EQ(compiler.compiled, std::vector<std::string>{"PROG.SRC"});
    run("");
    EXPECT_EQ(listener.boxes.back(), std::string("|") + driver_msg::NoFileName);
    run("NOSUCH*.SRC");
    EXPECT_EQ(listener.boxes.back(), std::string("Fatal Error|") + driver_msg::NoPrograms);
}

// The program compiles and its .RWN file is written, but the run is refused: Windows style needs a
// main form or a forced run.
TEST_F(Driver, WindowsProgramWithoutMainFormIsNotRunnable) {
    dir.write("REP.SRC", "x");
    compiler.scripts["REP.SRC"].win = true;
    auto r = run("REP.SRC");
    EXPECT_EQ(r.runFileName.filename(), "REP.RWN");
    EXPECT_TRUE(std::filesystem::exists(r.runFileName));
    EXPECT_FALSE(r.runAllowed);
}

TEST_F(Driver, ForceRunBelongsToItsOwnProgram) {
    dir.write("A.SRC", "x");
    dir.write("B.SRC", "x");
    // By position: Windows style, no main form, forced to run. If the force flag carried over from
    // A.SRC, B.SRC would become runnable and the expectation would fail.
    compiler.scripts["A.SRC"] = {{}, CompiledProgram::Status::Compiled, true, false, true};
    compiler.scripts["B.SRC"].win = true;   // #WINREPORT only
    EXPECT_FALSE(run("*.SRC").runAllowed);
}

TEST_F(Driver, CancelledCompileEndsTheRun) {
    dir.write("A.SRC", "x");
    dir.write("B.SRC", "x");
    compiler.scripts["A.SRC"].status = CompiledProgram::Status::Cancelled;
    const auto r = run("*.SRC");
    EXPECT_EQ(compiler.compiled, std::vector<std::string>{"A.SRC"});
    EXPECT_EQ(r.label, ResultLabel::Fatal);
    EXPECT_FALSE(r.runAllowed);
    EXPECT_NE(std::find(page.begin(), page.end(), "Fatal error during compilation process."), page.end());
}

TEST_F(Driver, MissingMainSourceIsAHardErrorAndStopsTheRun) {
    dir.write("A.SRC", "x");
    dir.write("B.SRC", "x");
    // The file is on the disk; only the scripted status says it is missing. No report is scripted
    // either, so the errors caption has to come from the status.
    compiler.scripts["A.SRC"].status = CompiledProgram::Status::SourceMissing;
    const auto r = run("*.SRC");
    EXPECT_EQ(compiler.compiled.size(), 1u);
    EXPECT_EQ(r.errorsCaption, CaptionErrors);
    EXPECT_FALSE(r.runAllowed);
}

TEST_F(Driver, ErrorFilesForMainSourceAndInclude) {
    dir.write("ORDERS.SRC", "x");
    options.saveErrorFiles = true;
    const std::string main = (dir.path() / "ORDERS.SRC").string();
    compiler.scripts["ORDERS.SRC"].reports = {
        {"First: ", "A", false, main, 3},
        {"Warned: ", "", true, main, 5},
        {"In include: ", "B", false, "COMMON.SRC", 7},
    };
    run("ORDERS.SRC");
    const std::string first = "Line# 3 in " + main + "\r\nFirst: A\r\n\r\n";
    const std::string warned = "Line# 5 in " + main + "\r\nWarned: \r\n\r\n";
    EXPECT_EQ(dir.read("ORDERS.ERR"), first + warned);
    EXPECT_EQ(dir.read("COMMON.ERR"), first + warned + "Line# 7 in COMMON.SRC\r\nIn include: B\r\n\r\n");
}

TEST_F(Driver, WarningsOffDropsThemEntirely) {
    dir.write("W.SRC", "x");
    options.saveErrorFiles = true;
    options.settings.includeWarnings = false;
    compiler.scripts["W.SRC"].reports = {warning};
    const auto r = run("W.SRC");
    EXPECT_EQ(r.errorsCaption, CaptionNoErrors);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "W.ERR"));
    EXPECT_TRUE(r.runAllowed);
}

TEST_F(Driver, EditorCompileWritesNoFiles) {
    options.saveErrorFiles = true;
    compiler.scripts["FORMSOURCE_MAIN"].reports = {hardError};
    CompileDriver d(compiler, listener, options);
    const std::vector<std::string> text{"QUIT"};
    // The caller's text replaces a file: nothing named FORMSOURCE_MAIN exists on the disk. A hard
    // error with the error file option on would otherwise leave an .ERR file behind, so the empty
    // directory shows that passing text turns that off.
    const auto r = d.compile((dir.path() / "FORMSOURCE_MAIN").string(), &text);
    EXPECT_FALSE(r.runAllowed);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Driver, FinalSpecsLines) {
    dir.write("A.SRC", "x");
    compiler.scripts["A.SRC"].reports = {warning};
    run("A.SRC");
    auto it = std::find(page.begin(), page.end(), "Final Specs:");
    ASSERT_NE(it, page.end());
    ASSERT_GE(page.end() - it, 9);
    EXPECT_EQ(it[1], "Run Code segment size (bytes):\t\t         8");
    EXPECT_EQ(it[5], "Number of Fields: \t\t\t         0");
    EXPECT_EQ(it[7], "Number of Warning Errors: \t\t         1");
    EXPECT_EQ(it[8], "Number of Fatal Errors: \t\t\t         0");
}

// A file-manager store of entries by name, each with its type.
struct MapStore final : CompileStore {
    std::map<std::string, std::pair<std::string, std::string>> entries;   // name -> type, bytes
    std::vector<std::string> entriesOfType(const std::string& type) override {
        std::vector<std::string> out;
        for (const auto& [name, e] : entries)
            if (e.first == type) out.push_back(name);
        return out;
    }
    // An unknown name gives no value, which differs from an entry with empty bytes.
    std::optional<std::string> load(const std::string& name) override {
        const auto it = entries.find(name);
        if (it == entries.end()) return std::nullopt;
        return it->second.second;
    }
    bool save(const std::string& name, const std::string& type, std::string_view bytes) override {
        entries[name] = {type, std::string(bytes)};
        return true;
    }
    bool remove(const std::string& name) override {
        entries.erase(name);
        return true;
    }
};

// Switches the working directory for a scope and puts the old one back at its end. Run file names
// from a store have no directory, so disk copies are looked for in the working directory; the
// store test must point that at its temp dir for the stale ORDERS.RUN to be found.
class CurrentDir {
public:
    explicit CurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST_F(Driver, StoreListsReadsAndKeepsThePrograms) {
    MapStore store;
    for (const char* n : {"ORDERS.SRC", "OPEN.SRC", "STOCK.SRC"}) store.entries[n] = {"SRC", std::string("text of ") + n};
    store.entries["OLD.LIB"] = {"LIB", "library"};
    store.entries["ORDERS.DFM"] = {"DFM", "form"};
    // The name's file part in upper case, trimmed; the store's entries have no directory.
    const std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
        {"", {"OPEN.SRC", "ORDERS.SRC", "STOCK.SRC"}},
        {"o*", {"OPEN.SRC", "ORDERS.SRC"}},
        {"/some/dir/orders", {"ORDERS.SRC"}},
        {" stock.src ", {"STOCK.SRC"}},
        {"*.LIB", {}},
        {"NONE", {}},
    };
    // For example, /some/dir/orders loses its directory, becomes ORDERS and finds ORDERS.SRC.
    // *.LIB finds nothing although OLD.LIB exists, since only entries of type SRC count as
    // programs.
    for (const auto& [name, expected] : lists) EXPECT_EQ(CompileDriver::programList(name, &store), expected) << name;

    // Compiled from the store, the run files go there; old disk copies are removed, nothing is
    // written to the disk, and a program with errors stores nothing and loses its old entry.
    CurrentDir here(dir.path());
    dir.write("ORDERS.RUN", "stale");
    store.entries["OPEN.RUN"] = {"RUN", "stale"};
    compiler.scripts["OPEN.SRC"].reports = {hardError};
    compiler.scripts["STOCK.SRC"].win = true;
    compiler.scripts["STOCK.SRC"].mainForm = true;
    options.store = &store;
    CompileDriver d(compiler, listener, options);
    const auto r = d.compile("*");
    EXPECT_EQ(compiler.compiled, (std::vector<std::string>{"OPEN.SRC", "ORDERS.SRC", "STOCK.SRC"}));
    EXPECT_EQ(compiler.storedTexts["ORDERS.SRC"], "text of ORDERS.SRC");
    EXPECT_FALSE(store.entries.count("OPEN.RUN"));
    ASSERT_TRUE(store.entries.count("ORDERS.RUN"));
    EXPECT_EQ(store.entries["ORDERS.RUN"].first, "RUN");
    // The stored bytes are the ones the disk would have got.
    core::RunFileImage image;
    image.pci.NumTempFlds = 60;
    image.pci.ProType[0] = 'Q';
    ASSERT_TRUE(writeRunFile(dir.path() / "SAME.RUN", image, false).ok);
    EXPECT_EQ(store.entries["ORDERS.RUN"].second, test::readFile(dir.path() / "SAME.RUN"));
    ASSERT_TRUE(store.entries.count("STOCK.RWN"));
    EXPECT_EQ(store.entries["STOCK.RWN"].first, "RWN");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ORDERS.RUN"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "STOCK.RWN"));
    // OPEN.SRC failed, but STOCK.SRC comes last and has Windows style with a main form, so the run
    // is allowed and its run file name, without a directory, is the result.
    EXPECT_TRUE(r.runAllowed);
    EXPECT_EQ(r.runFileName, "STOCK.RWN");
}

}  // namespace
}  // namespace qv::ui
