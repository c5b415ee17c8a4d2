// TRTCompilerFull: compiles a whole source (with its include and library files and embedded
// formats) into a program target. RTCompileFull is the run time's instance; it compiles into
// the running program. The developer's compiler configures the same class with its own
// target, policy and diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "language/compiler/compile_progress.h"
#include "language/compiler/compiler_settings.h"
#include "language/compiler/program_target.h"
#include "language/source/diagnostics.h"
#include "language/source/physical_lines.h"
#include "language/source/user_constants.h"
#include "language/vocabulary/vocabulary.h"
#include "platform/paths/path_resolver.h"

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

struct TLibraryStruct {
    std::string Name;
    char Typ = 'I';                       // 'I' include, 'i' enciphered, 'L' library, 'l' enciphered
    std::vector<std::string> lines;       // empty when the file could not be loaded
    bool compiled = false;                // includes: done
};

struct TStructHldr {
    std::string Typ;                      // the word that closes it
    std::int32_t Loc = -1;                // the open branch's jump field, -1 none
    std::int32_t LocHldr = 0;             // the exit-target field
    std::int32_t Run = 0;                 // record index of the head command
    int cases = 0;                        // SELECT: CASE branches seen
    std::vector<std::uint8_t> head;       // FOR: its operand block (the NEXT record copies it)
};

struct TScreenStruct {
    std::string Name;
    char Typ = 0;
    std::int32_t ElemNum = 0;             // ScreenList: first line; MountList: operand location
    std::int32_t Loc = 0;
};

class TRTCompilerFull {
public:
    explicit TRTCompilerFull(CompilerSettings settings = {}, CompilePolicy policy = CompilePolicy::runTime());
    // Reads "Compiler Settings" of the settings file (a missing file gives the defaults).
    static std::unique_ptr<TRTCompilerFull> Create(const std::filesystem::path& iniFile);

    // The source lines a caller hands over.
    std::vector<std::string> strCompSource;

    // Compiles strCompSource into the target. True when the compile ran to its end without a
    // hard error; after an error nothing of the compile stays in the target.
    bool RTCompileCode(ProgramTarget& target, Diagnostics& diag, std::string_view RTCompFormName);
    // The same into a running program, with each message shown in a box.
    bool RTCompileCode(core::TPrgData& prg, std::string_view RTCompFormName);

    void setDictionary(const CompileDictionary* dict) { dict_ = dict; }
    void setPathResolver(platform::PathResolver resolver) { resolver_ = std::move(resolver); }
    void setSourcePath(std::string path) { SourcePath = std::move(path); }
    // Where "compilerconstants.txt" is looked for.
    void setExePath(std::filesystem::path dir) { exePath_ = std::move(dir); }
    // Told where a whole-source compile is (not owned; nullptr: nobody watches).
    void setProgress(CompileProgress* progress) { progress_ = progress; }

    const CompilerSettings& settings() const { return settings_; }
    const CompilePolicy& policy() const { return policy_; }

    // What the directives of the last compile asked for (the developer writes its header
    // and chooses the run file's kind from them).
    struct CompileDirectives {
        bool dontCompile = false;        // #DONTCOMPILE in the main source
        bool forceRwn = false;           // #FORCERWN
        bool winForm = false;            // #WINFORM
        bool winReport = false;          // #WINREPORT
        bool mainMenu = false;           // #MAINMENU
        bool formNotTop = false;         // #FORMNOTTOP
        std::optional<std::int32_t> tdata;          // #TDATA n
        std::optional<std::string> formsPhrase;     // #FORMSENCRYPTED phrase
        std::int32_t formsPhraseLoc = -1;           // its constant, under the header policy
        std::int32_t winFormLoc = -1;               // the first #WINFORM's file name, likewise
    };
    const CompileDirectives& directives() const { return directives_; }
    // Entry 0 the main source, entry n the n-th include or library file as registered
    // (nested ones included): the names the source numbers of debug words refer to.
    const std::vector<std::string>& sourceFileList() const { return SourceFileList; }
    // The last compile failed as a whole (a buffer ran out, too many files, an exception):
    // nothing after the failing statement was compiled.
    bool compileCancelled() const { return cancelled_; }

    int NumberOfHardErrors = 0;
    int NumberOfWarnErrors = 0;
    bool ErrorsRecorded = false;

private:
    friend class CompileErrorSink;
    struct SpecCodeExcpt {};
    struct LibExcpt {};

    // Driver and sources.
    void InitCompilerValues();
    void CompileOneProgram(std::string_view name);
    void CompileItems(std::vector<SourceItem>& items, bool mainSource);
    void CompileLine(const SourceItem& item);
    void CheckOpenStructure();
    void CheckIncludes();
    void CheckLabels();
    bool SearchLib(const std::string& label);
    void CheckFields();
    void AddLib(std::string_view name, char typ);
    std::optional<std::vector<std::string>> LoadSourceFile(const std::string& name, char typ, bool& missing);
    std::optional<std::filesystem::path> findSource(const std::string& name);
    void SetCompilerDirective(const std::vector<std::string>& t, std::size_t p);
    // #WINREPORT (win_report_directive.cpp): the template's data fields as screen fields.
    void LoadWinRept(std::string name);
    // #WINFORM (win_form_directive.cpp): the fields the form's controls are bound to.
    void LoadWinForm(std::string name);
    void CheckFieldName(std::string_view text);

public:
    // Reporting: `text` is the offending source text; a warning is dropped when warnings are off.
    void CompileError(std::string_view message, std::string_view text, bool warning = false);
    // Label number of `name`; `defining`: the label is defined at the next record.
    std::int32_t LookupLabel(std::string_view name, bool defining);
    // Field index of `name`: the program's, the dictionary's, or a new undeclared one.
    std::int32_t FindFieldComp(std::string_view name);

private:
    // Commands (command_compiler.cpp).
    void CompileCommand(std::vector<std::string> t, std::size_t p);
    void CompSpecLine(const TCmdStruct& cmd, const std::vector<std::string>& t, std::size_t p);
    std::size_t DoComps(const TCStruct& entry, const std::vector<std::string>& t, std::size_t value,
                        std::string_view optionWord);
    void DoCompsDflt(const TCmdStruct& cmd);
    void SaveSLComp(std::uint16_t number, std::uint16_t size, std::uint8_t exit = 0);
    void AppendLastQuit(int lastLine);
    TParseResult expr(std::string_view text);
    TParseResult fieldRef(std::string_view text);
    std::int32_t listConst(std::string_view text, bool fields, bool chainWith);
    void putOperand(std::size_t at, TParseResult r);
    void putI32(std::size_t at, std::int32_t v);
    void putByte(std::size_t at, char c) { if (at < SpecLineHldr.size()) SpecLineHldr[at] = static_cast<std::uint8_t>(c); }
    std::int32_t alphaConst(std::string_view text);
    bool keyOperand(std::string_view name, std::uint8_t& keyNum, std::int32_t& buffer);
    // The file buffer's number; a full table is a compile error and gives 0.
    std::int32_t ChkFileBuff(std::string_view name);

    // Structures (structure_compiler.cpp).
    void CompSpecLineSpcl(const TCmdStruct& cmd, const std::vector<std::string>& t, std::size_t p);
    bool OpenStructure(std::string_view typ, std::string_view keyword);
    bool CloseStructure(std::string_view typ, std::string_view keyword);
    int CheckForStruct(std::string_view typ) const;
    void SetupElse(int level);
    void patchJump(std::int32_t location, std::int32_t recordIndex);
    void CompIfCmd(std::string_view word, bool firstForm, const std::vector<std::string>& t, std::size_t p);
    void CompOnCmd(const std::vector<std::string>& t, std::size_t p);
    void CompForCmd(const std::vector<std::string>& t, std::size_t p);
    void emitJump(std::uint16_t number, std::int32_t value);

    // DEFINE (define_compiler.cpp).
    void CompileDefine(const std::vector<std::string>& t, std::size_t p);
    std::int32_t FindFldMem(std::string_view name, std::int32_t proc) const;
    bool FindFldBtrv(std::string_view name, core::TFldSpec& out, std::string* bufferName = nullptr);
    core::TFldSpec dictFieldSpec(const CompileDictionary::Field& d);
    void AddDictFileFields(const std::string& bufferName);
    std::int32_t AddFldToList(const core::TFldSpec& spec);

    // Formats (format_compiler.cpp).
    void SaveFormat(const SourceItem& item);
    void LookupMount(std::string_view name, char typ, std::int32_t location);
    void CompileScreenReportFormats();
    std::optional<std::vector<std::uint8_t>> CompileScreen(const TScreenStruct& fmt);
    std::optional<std::vector<std::uint8_t>> CompileReport(const TScreenStruct& fmt);
    // Under #FMT: fields placed by "&" markers in the text, named in order in the field lines.
    std::optional<std::vector<std::uint8_t>> CompileMarkerFormat(const TScreenStruct& fmt);
    // A screen format's field count into its first two bytes, and its size word ahead when the
    // target wants one.
    std::vector<std::uint8_t> withScreenCount(std::vector<std::uint8_t> b, int count) const;

    CompilerSettings settings_;
    CompilePolicy policy_;
    const CompileDictionary* dict_ = nullptr;
    platform::PathResolver resolver_;
    std::filesystem::path exePath_;
    CompileProgress* progress_ = nullptr;
    UserConstants UserConstants_;

    ProgramTarget* target_ = nullptr;
    Diagnostics* diag_ = nullptr;
    std::unique_ptr<CompileTarget> exprTarget_;
    std::unique_ptr<Diagnostics> sink_;

    bool UDXFlag = true, UDCFlag = false, UDFFlag = false, WinPrg = false, Fmt3 = false;
    bool FatalError = false, DontCompile = false, InProc = false, MakeAllLoc = false;
    std::int32_t procNum_ = 0;
    std::string SourcePath;
    std::string SourceFileName;
    int SourceFileLineNum = 0;
    int SourceFileNum = 0;
    std::vector<std::string> SourceFileList;
    std::vector<TLibraryStruct> LibraryList;
    int loadedFiles_ = 0;
    std::int32_t LabelStart = 1;
    std::int32_t FieldListCntr = -1;
    std::int32_t fieldStart_ = 0;
    std::set<std::string> routinesTried_;
    bool libraryCompiled_ = false;

    std::vector<TStructHldr> ActiveStructures;
    bool FirstCase = false;

    std::vector<TScreenStruct> ScreenList;
    std::vector<TScreenStruct> MountList;
    std::vector<std::string> ScreenLineArray;

    CompileDirectives directives_;
    bool cancelled_ = false;
    // Where each label was first used and each field first met, for the checks after the
    // source loops: source number and line.
    struct Origin {
        int source = 0;
        int line = 0;
    };
    std::map<std::int32_t, Origin> labelOrigins_;
    std::map<std::int32_t, Origin> fieldOrigins_;
    void placeAt(const Origin& o);

    std::array<std::uint8_t, 256> SpecLineHldr{};
    char mountType_ = 0;
};

// The run time's compiler, created at the end of start-up.
extern std::unique_ptr<TRTCompilerFull> RTCompileFull;

}  // namespace qv::lang
