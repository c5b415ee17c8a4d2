// What the developer's compile takes from the shared compiler: the place of every report, the
// debug words and source names, the QUIT after the main source, directives wherever they
// stand, missing files as errors, whole dictionary files, and the buffer limits.
#include <gmock/gmock.h>

#include <cstring>

#include "core/runfile/le_codec.h"
#include "library/compiledict/installed_dictionary.h"
#include "data/dictionary/dictionary_builder.h"
#include "developer/compile/compile_driver.h"
#include "developer/compile/core_program_compiler.h"
#include "language/vocabulary/vocabulary.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

namespace qv::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps each report for the test to read. fatalStop() returns false, so the reporter itself never
// asks the compile to end, and errors can pile up.
class CollectingReporter final : public CompileReporter {
public:
    void compileError(std::string_view message, std::string_view detail, bool warning, std::string_view source,
                      int line) override {
        all.push_back({std::string(message), std::string(detail), warning, std::string(source), line});
    }
    bool fatalStop() const override { return false; }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : all) t.push_back(m.message + m.detail);
        return t;
    }
    std::vector<CompileMessage> all;
};

// One command record as the run time reads it in a debug program.
struct Record {
    std::uint16_t cmd;
    std::uint8_t exit;
    std::uint16_t line;
    std::uint16_t source;
    bool operator==(const Record&) const = default;
};
// GoogleTest finds this by its name and argument type and uses it in failure texts. Without the
// plus, the 8-bit exit would print as a character.
void PrintTo(const Record& r, std::ostream* os) {
    *os << "{cmd " << r.cmd << " exit " << +r.exit << " line " << r.line << " src " << r.source << "}";
}

// The keyword must be in the vocabulary, as the entry is dereferenced at once.
std::uint16_t cmdNum(const char* keyword) { return lang::findCommandEntry(keyword)->Num; }

class CompilerHooks : public ::testing::Test {
protected:
    // Calls the compiler directly, without a driver, so tests can look at the image and the raw
    // reports. Debug is on by default because records() needs the debug words.
    CompiledProgram compile(const std::string& name, bool debug = true) {
        CoreProgramCompiler compiler(settings);
        compiler.setPathResolver(platform::PathResolver(platform::PathSettings{{}, dir.path(), dir.path()}));
        if (dict) compiler.setDictionary(dict);
        ProgramSource src;
        src.programName = (dir.path() / name).string();
        src.sourceFile = dir.path() / name;
        src.debug = debug;
        return compiler.compile(src, reporter);
    }
    // Goes through the driver for what only it gives here: page lines, error files and the run
    // result. The same settings go to the compiler and to the driver's options; the dictionary is
    // not passed on.
    CompileRunResult drive(const std::string& name) {
        CoreProgramCompiler compiler(settings);
        compiler.setPathResolver(platform::PathResolver(platform::PathSettings{{}, dir.path(), dir.path()}));
        DriverOptions o;
        o.settings = settings;
        o.saveErrorFiles = saveErrors;
        CompileDriver driver(compiler, listener, o);
        auto r = driver.compile((dir.path() / name).string());
        page = driver.pageLines();
        return r;
    }
    static std::vector<Record> records(const core::RunFileImage& image) {
        std::vector<Record> out;
        for (const auto& p : image.code) {
            // The debug words follow a command's operands in the spec segment. With SLPtr 10 and
            // SLSize 6, the line is read at 16 and the source number at 18, two bytes each. An
            // image compiled without debug has no such words, so it must not be passed in.
            const std::size_t at = static_cast<std::size_t>(p.SLPtr) + p.SLSize;
            EXPECT_LE(at + 4, image.spec.size());
            // EXPECT_LE only records the failure and goes on, so the loop has to stop here before
            // reading past the end.
            if (at + 4 > image.spec.size()) break;
            out.push_back({p.CmdNum, p.Exit, core::loadU16(image.spec.data() + at), core::loadU16(image.spec.data() + at + 2)});
        }
        return out;
    }
    int count(const std::string& text) const { return static_cast<int>(std::count(page.begin(), page.end(), text)); }

    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    test::TempDir dir;
    lang::CompilerSettings settings;
    // Not owned: a test that sets it must keep the installed dictionary alive until its compile is
    // done.
    const lang::CompileDictionary* dict = nullptr;
    CollectingReporter reporter;
    CompileListener listener;
    bool saveErrors = false;
    std::vector<std::string> page;
};

TEST_F(CompilerHooks, DebugWordsCarryLineAndSourceNumberAndTheQuitEndsTheMainSource) {
    dir.write("MAIN.SRC",
              "#INC COMMON\r\n"
              "DEFINE N TYPE N SIZE 5\r\n"
              "N = 1 + \\\r\n"
              "  2\r\n"
              "GOSUB SUB1\r\n");
    dir.write("COMMON.SRC", "; the routine\r\nSUB1: N = 2\r\nRET\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    ASSERT_EQ(p.status, CompiledProgram::Status::Compiled);
    ASSERT_TRUE(reporter.all.empty()) << ::testing::PrintToString(reporter.texts());
    const std::uint16_t eq = p.image.code.at(0).CmdNum;
    EXPECT_THAT(records(p.image), ElementsAre(Record{eq, 0, 4, 0},                       // continued: its last line
                                              Record{cmdNum("GOSUB"), 0, 5, 0},
                                              Record{cmdNum("QUIT"), 254, 5, 0},         // after the main source
                                              Record{eq, 0, 2, 1}, Record{cmdNum("RET"), 0, 3, 1}));
    EXPECT_THAT(p.image.prgNames, ElementsAre("MAIN.SRC", "COMMON.SRC"));
}

TEST_F(CompilerHooks, NormalCompileStoresNoDebugWords) {
    dir.write("MAIN.SRC", "DEFINE N TYPE N SIZE 5\r\nN = 1\r\n");
    const CompiledProgram p = compile("MAIN.SRC", false);
    ASSERT_EQ(p.image.code.size(), 2u);
    std::size_t operands = 0;
    // The two commands are the assignment and the added QUIT. Debug words would add four bytes per
    // command, making spec larger than the operands together.
    for (const auto& r : p.image.code) operands += r.SLSize;
    EXPECT_EQ(p.image.spec.size(), operands);
    EXPECT_EQ(p.image.code.back().Exit, 254);
    EXPECT_TRUE(p.image.prgNames.empty());
}

TEST_F(CompilerHooks, NestedIncludesAreNamedInRegistrationOrder) {
    dir.write("MAIN.SRC", "#INC ONE\r\n#LIB TOOLS\r\nGOSUB LIBSUB\r\n");
    dir.write("ONE.SRC", "#INC TWO\r\nRET\r\n");
    dir.write("TWO.SRC", "RET\r\n");
    dir.write("TOOLS.LIB", ":LIBSUB\r\nLIBSUB: RET\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    ASSERT_TRUE(reporter.all.empty()) << ::testing::PrintToString(reporter.texts());
    // Numbers follow the order in which sources are registered, not the nesting: MAIN.SRC brings
    // in ONE.SRC and TOOLS.LIB before ONE.SRC is read and names TWO.SRC. So the library is source
    // 2 and TWO.SRC is 3, yet the library's code is last.
    EXPECT_THAT(p.image.prgNames, ElementsAre("MAIN.SRC", "ONE.SRC", "TOOLS.LIB", "TWO.SRC"));
    // The library routine's RET is line 2 of source 2.
    EXPECT_EQ(records(p.image).back(), (Record{cmdNum("RET"), 0, 2, 2}));
}

TEST_F(CompilerHooks, ErrFilesHoldTheRealLinesOfMainSourceAndInclude) {
    saveErrors = true;
    dir.write("ORDERS.SRC",
              "#INC COMMON\r\n"
              "DEFINE N TYPE N SIZE 5\r\n"
              "N = NOSUCH\r\n"
              "L1: N = 1\r\n"
              "L1: N = 2\r\n"
              "GOSUB \\\r\n"
              "  MISSING\r\n");
    dir.write("COMMON.SRC", "RET\r\n#BOGUS\r\n");
    const auto r = drive("ORDERS.SRC");
    EXPECT_EQ(r.errorsCaption, CaptionErrors);
    const std::string main = (dir.path() / "ORDERS.SRC").string();
    const std::string dup = "Line# 5 in " + main + "\r\nDuplicate Label: L1\r\n\r\n";
    const std::string bogus = "Line# 2 in COMMON.SRC\r\nInvalid Compiler Directive: BOGUS\r\n\r\n";
    // The checks after the source loops report the place of the first use.
    const std::string label = "Line# 7 in " + main + "\r\nLabel not found within code: MISSING\r\n\r\n";
    // The field name is padded with blanks to 15 characters: NOSUCH and nine blanks.
    const std::string field = "Line# 3 in " + main +
                              "\r\nThis field was used in the program.  It must be either DEFINEd or in the Data "
                              "Dictionary: NOSUCH         \r\n\r\n";
    // The duplicate label comes first since the main source is read to its end before the include.
    // COMMON.ERR stops at its own latest report; ORDERS.ERR also gets the later label and field
    // checks and so holds all four.
    EXPECT_EQ(dir.read("COMMON.ERR"), dup + bogus);
    EXPECT_EQ(dir.read("ORDERS.ERR"), dup + bogus + label + field);
}

TEST_F(CompilerHooks, DirectivesInAnIncludeShapeTheHeader) {
    dir.write("MAIN.SRC", "#FORMNOTTOP\r\n#INC SETUP\r\nDEFINE N TYPE N SIZE 5\r\nN = 1\r\n");
    dir.write("SETUP.SRC", "#TDATA 500\r\n#MAINMENU\r\n#FORCERWN\r\n#FORMSENCRYPTED \"Secret Phrase\"\r\n#DONTCOMPILE\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    ASSERT_EQ(p.status, CompiledProgram::Status::Compiled) << "#DONTCOMPILE in an include is ignored";
    EXPECT_TRUE(reporter.all.empty()) << ::testing::PrintToString(reporter.texts());
    EXPECT_EQ(p.image.pci.TempFldSize, 500);
    EXPECT_TRUE(p.image.pci.MainMenuPrg);
    EXPECT_TRUE(p.windowsStyle);
    EXPECT_TRUE(p.forceRun);
    ASSERT_TRUE(p.image.pci.WinFormsEncrypted);
    // The location is an offset into the constants. The letter A is expected there and the phrase
    // four bytes on: with an offset of 100, its 13 characters lie at 104 to 116. The bounds are
    // checked first, so that a bad offset fails the test instead of reading outside.
    const std::int32_t loc = p.image.pci.WinEncryptLoc;
    ASSERT_GE(loc, 0);
    ASSERT_LE(static_cast<std::size_t>(loc) + 4 + 13, p.image.constants.size());
    EXPECT_EQ(p.image.constants[static_cast<std::size_t>(loc)], 'A');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.image.constants.data()) + loc + 4, 13), "Secret Phrase");
}

TEST_F(CompilerHooks, DontCompileInTheMainSourceSkipsEveryLaterPass) {
    // The undefined field and the missing label would each bring a report if the later passes ran,
    // so their absence is what the test looks for.
    dir.write("MAIN.SRC", "#INC NOFILE\r\n#DONTCOMPILE\r\nX = UNDEFINED\r\nGOTO NOWHERE\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    EXPECT_EQ(p.status, CompiledProgram::Status::NotCompiled);
    // Only what came before the directive: the missing include.
    EXPECT_THAT(reporter.texts(), ElementsAre(HasSubstr("NOFILE.SRC could not be found")));
}

TEST_F(CompilerHooks, MissingIncludeIsACompileErrorAndTakesNoSourceNumber) {
    dir.write("MAIN.SRC", "DEFINE N TYPE N SIZE 5\r\n#INC NOFILE\r\n#INC COMMON\r\nGOSUB SUB1\r\n");
    dir.write("COMMON.SRC", "SUB1: N = 2\r\nRET\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text;
    ASSERT_EQ(reporter.all.size(), 1u);
    EXPECT_EQ(reporter.all[0].message + reporter.all[0].detail,
              "The file: NOFILE.SRC could not be found in either the Source Path or in the Library Path.");
    EXPECT_FALSE(reporter.all[0].warning);
    EXPECT_EQ(reporter.all[0].line, 2);
    // NOFILE.SRC is left out of the names, and COMMON.SRC takes number 1. A gap here would shift
    // the source number in the debug records of the sources that follow.
    EXPECT_THAT(p.image.prgNames, ElementsAre("MAIN.SRC", "COMMON.SRC"));
    EXPECT_EQ(records(p.image).back(), (Record{cmdNum("RET"), 0, 2, 1}));
}

// The program uses CUSTNAME alone, yet CUSTNO and BALANCE must be in the image as well.
TEST_F(CompilerHooks, OneDictionaryFieldBringsInItsWholeFile) {
    data::DictionaryContent content;
    data::DictFileDef cust;
    cust.buffName = "CUST";
    cust.fileName = "CUSTOMER";
    cust.compCode = "B01";
    auto field = [](const char* name, char type, int size, int dec = 0, bool upcase = false) {
        data::DictFieldDef f;
        f.name = name;
        f.type = type;
        f.size = size;
        f.dec = dec;
        f.upcase = upcase;
        return f;
    };
    cust.fields = {field("CUSTNO", 'R', 10), field("CUSTNAME", 'A', 30, 0, true), field("BALANCE", 'N', 12, 2)};
    data::DictKeySegmentDef key;
    key.keyName = "CUSTNO";
    key.field = "CUSTNO";
    cust.segments = {key};
    content.files.push_back(cust);
    test::TempDir dictDir;
    ASSERT_TRUE(data::buildDictionary(dictDir.path(), content).ok());
    std::string failed;
    auto installed = data::InstalledDictionary::open(dictDir.path(), failed);
    ASSERT_TRUE(installed) << failed;
    dict = &installed->lookups();

    dir.write("MAIN.SRC", "DEFINE COPY TYPE A SIZE 30\r\nCOPY = CUSTNAME\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    ASSERT_TRUE(reporter.all.empty()) << ::testing::PrintToString(reporter.texts());
    std::map<std::string, core::TFldSpec> fields;
    for (const auto& f : p.image.fields) {
        // Field names have a fixed width of 15 with trailing blanks; these are cut so that the map
        // can be asked for plain names.
        std::string n(f.Name, 15);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        fields[n] = f;
    }
    for (const char* name : {"CUSTNO", "CUSTNAME", "BALANCE"}) {
        ASSERT_TRUE(fields.count(name)) << name;
        EXPECT_TRUE(fields[name].FileFld) << name;
        EXPECT_EQ(+fields[name].FBuffNum, 11) << name;
    }
    EXPECT_EQ(+fields["CUSTNO"].KeyNum, 1);
    // CUSTNAME's 30 bytes and 4 more in front of it make 34, although CUSTNO is defined with size
    // 10.
    EXPECT_EQ(+fields["BALANCE"].Pos, 34u);
    EXPECT_EQ(+fields["BALANCE"].Dec, 2);
    EXPECT_EQ(std::string(p.image.buffers[0].Name, 8), "CUST    ");
    EXPECT_FALSE(fields["COPY"].FileFld);
}

TEST_F(CompilerHooks, FullBuffersNameTheirBufferAndEndTheRunOnce) {
    struct Case {
        std::int32_t runCode, specCode;
        const char* message;
    };
    std::string source = "DEFINE N TYPE N SIZE 5\r\n";
    for (int i = 0; i < 150; ++i) source += "N = 1\r\n";
    // One limit is small in each case and the other is 99, so each case aims at one buffer.
    for (const Case c : {Case{2, 99, "The Run Code Buffer is too small."},
                         Case{99, 1, "The Compiled Code Buffer is too small."}}) {
        settings.runCodeSize = c.runCode;
        settings.compiledCodeSize = c.specCode;
        dir.write("BIG.SRC", source);
        const auto r = drive("BIG.SRC");
        EXPECT_EQ(r.label, ResultLabel::Fatal) << c.message;
        // Later assignments would hit the same limit again; a count of 1 shows that the compile
        // ends at the first overflow.
        EXPECT_EQ(count(c.message), 1) << c.message;
        EXPECT_EQ(count("Fatal error during compilation process."), 1) << c.message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "BIG.RUN"));
    }
}

TEST_F(CompilerHooks, FullLabelTableIsReportedWithTheLabel) {
    settings.numberOfLabels = 3;   // entry 0 is never filled: two labels fit
    dir.write("MAIN.SRC", "DEFINE N TYPE N SIZE 5\r\nA1: N = 1\r\nA2: N = 2\r\nA3: N = 3\r\n");
    const CompiledProgram p = compile("MAIN.SRC");
    ASSERT_EQ(reporter.all.size(), 1u) << ::testing::PrintToString(reporter.texts());
    EXPECT_THAT(reporter.all[0].message, HasSubstr("Number of Labels"));
    EXPECT_EQ(reporter.all[0].detail, "A3");
    EXPECT_EQ(reporter.all[0].line, 4);
    EXPECT_EQ(p.image.labels.size(), 2u);
}

}  // namespace
}  // namespace qv::ui
