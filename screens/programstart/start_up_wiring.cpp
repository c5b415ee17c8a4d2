#include "screens/programstart/start_up_wiring.h"
#include "screens/programstart/data_server_logon.h"

#include "core/chaining/chain_commands.h"
#include "core/chaining/handle_storage.h"
#include "core/control/control_commands.h"
#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/program/program_seams.h"
#include "core/program/run_time_globals.h"
#include "core/traps/trap_operations.h"
#include "core/trace/trace_log.h"
#include "core/traps/trap_seams.h"
#include "core/memory/address_space.h"
#include "core/settings/sys_data.h"
#include "core/startform/startup_form.h"
#include "library/version3/version3_commands.h"
#include "library/output/print_commands.h"
#include "library/output/print_engine.h"
#include "core/services/printer_services.h"
#include "data/store/store_chooser.h"
#include "library/functions/windowless/windowless_functions.h"
#include "library/functions/xbasefiles/xbase_file_functions.h"
#include "core/services/screen_services.h"
#include "library/compiledict/dictionary_for_compiler.h"
#include "data/dbfile/btrv.h"
#include "data/dbfile/file_seams.h"
#include "library/fieldbridge/memo_fields.h"
#include "library/fieldbridge/record_transfer.h"
#include "library/fieldbridge/table_fields.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/errmsg_table.h"
#include "data/store/file_mgr_store.h"
#include "library/exportimport/export_import.h"
#include "library/filecmds/file_commands.h"
#include "library/filecmds/range_walk.h"
#include "language/values/date_time.h"
#include "platform/ipc/control_socket.h"
#include "language/values/external_fields.h"
#include "language/values/program_values.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/compiler/stored_sources.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/functions/charts/chart_functions.h"
#include "language/functions/dates/date_functions.h"
#include "library/functions/dbinfo/dbinfo_functions.h"
#include "library/functions/environment/environment_functions.h"
#include "library/functions/extlib/library_functions.h"
#include "language/functions/fields/field_functions.h"
#include "library/functions/files/file_functions.h"
#include "language/functions/frame/function_table.h"
#include "library/functions/integration/integration_functions.h"
#include "language/functions/numbers/numeric_functions.h"
#include "library/functions/paths/path_functions.h"
#include "library/functions/printing/printing_functions.h"
#include "language/functions/progstate/program_state_functions.h"
#include "library/functions/records/record_functions.h"
#include "library/functions/rtcompile/compile_functions.h"
#include "library/functions/strings/string_functions.h"
#include "library/functions/system/system_functions.h"
#include "library/functions/xbasefiles/xbase_file_functions.h"
#include "library/functions/objects/object_functions.h"
#include "library/functions/streams/stream_functions.h"
#include "library/reports/compile_template_fields.h"
#include "library/reports/report_commands.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/oldstyle/field_format.h"
#include "screens/oldstyle/memo_edit.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_functions.h"
#include "screens/oldstyle/screen_input.h"
#include "screens/oldstyle/oldstyle_commands.h"
#include "screens/programstart/program_runner.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/program_functions.h"
#include "screens/programstart/program_screen_services.h"
#include "screens/programstart/run_commands.h"
#include "screens/programstart/win_routines.h"
#include "screens/programstart/client_families.h"
#include "screens/programstart/windowed_entries.h"
#include "screens/programstart/windowed_part.h"
#include "platform/settings/ini_file.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qv::ui {

namespace fs = std::filesystem;

namespace {

struct Wiring {
    std::unique_ptr<ProgramStart> runner;
    std::unique_ptr<data::TBtrv> btrv;
    std::unique_ptr<data::TableFields> tableFields;
    std::unique_ptr<data::BtrvMemoFields> memoFields;
    std::unique_ptr<data::RecordTransferSeams> recordTransfer;
    std::unique_ptr<data::ErrmsgMessageTable> messages;
    std::unique_ptr<data::DictionaryForCompiler> compileDictionary;
    std::unique_ptr<core::TSysData> sysData;
    platform::ControlSocket control;
    bool dictionaryOpen = false;
    bool tablesFilled = false;
};

Wiring& wiring() {
    static Wiring w;
    return w;
}

platform::PathResolver resolverFor(const core::RunTimeSettings& s) {
    platform::PathSettings ps;
    ps.base = s.DfltPath.empty() ? fs::current_path() : fs::path(s.DfltPath);
    ps.defaultRoot = ps.base.root_path();
    return platform::PathResolver(ps);
}

// The settings file in the settings directory, whatever case it is stored in.
fs::path settingsFileIn(const std::string& iniPath) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(iniPath.empty() ? fs::path(".") : fs::path(iniPath), ec)) {
        std::string n = e.path().filename().string();
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (n == "QELPRO7.INI") return e.path();
    }
    return fs::path(iniPath) / "QELPRO7.INI";
}

// The handle storage of the data directory. A child without a parent's block runs without
// one; a first process of a limited installation gives way to the one already running.
core::StepResult openSharedBlock(bool first, const core::RunTimeSettings& s) {
    auto& w = wiring();
    core::setFormHandleStorage(nullptr);
    auto opened = core::HandleStorage::open(s.DfltPath);
    if (!opened) return core::StepResult::failure(opened.error());
    std::unique_ptr<core::HandleStorage> storage = std::move(opened).value();
    if (!first) {
        if (storage->original()) return core::StepResult::success();
    } else {
        const std::int32_t other = storage->firstProcess();
        if (s.LimitRuntime && !storage->original() && other > 0 && other != core::ownHandle() &&
            platform::processAlive(other)) {
            const auto minimised = platform::askProcess(other, "minimised");
            if (!minimised || *minimised == "yes")
                core::DoWarnErrDirect("You already have an instance of runtime executable for this path: " + s.DfltPath);
            else
                (void)platform::askProcess(other, "front");
            core::StepResult gaveWay = core::StepResult::failure("another run time has this data directory");
            gaveWay.reported = true;
            return gaveWay;
        }
        // Only a new block is cleared: the registrations of processes still running stay.
        if (storage->original()) storage->initSlots();
        storage->setFirstProcess(core::ownHandle());
    }
    core::setFormHandleStorage(std::move(storage));
    w.control.listen(core::answerControlRequest);
    return core::StepResult::success();
}

// `SysData`. QV7_FIXED_REGION in the environment keeps the regional values at their fixed
// defaults whatever the locale, so runs of the tests read the same everywhere.
core::StepResult createSysData(core::RunTimeSettings& s) {
    auto& w = wiring();
    core::SysData = nullptr;
    // The memory areas sit in the address space: a process that ends through exit() must
    // give them back before the address space goes (handlers run before older statics die).
    (void)core::addressSpace();
    static const bool released = std::atexit([] {
        core::SysData = nullptr;
        wiring().sysData.reset();
    }) == 0;
    (void)released;
    w.sysData = std::make_unique<core::TSysData>();
    core::SysDataInput in;
    in.iniPath = s.IniPath;
    in.userConfigFile = s.UserConfigFile;
    in.dfltPath = s.DfltPath;
    const char* fixed = std::getenv("QV7_FIXED_REGION");
    in.regional = fixed && *fixed ? core::RegionalValues{} : core::regionalValuesFromLocale();
    w.sysData->Create(in);
    core::SysData = w.sysData.get();
    s.SysDateType = w.sysData->DateType;
    s.SysDateSeparator = w.sysData->DateSeparator;
    lang::dateTimeSettings().DateType = w.sysData->DateType;
    lang::dateTimeSettings().DateSeparator = w.sysData->DateSeparator;
    return w.sysData->Successful ? core::StepResult::success() : core::StepResult::failure("system settings");
}

core::StepResult createDatabase(const core::RunTimeSettings& s) {
    copyRunTimeGlobals(s);
    data::setDataPathResolver(resolverFor(s));
    data::DataDictPath = s.DataDictPath;
    data::UseFileMgr = s.UseFileMgr;
    data::TBtrvSettings bs;
    bs.MultiUser = s.MultiUser;
    bs.UseCodeBase = s.UseCodeBase;
    bs.UseBtrvMemos = s.UseBtrvMemos;
    bs.CBTransProcActive = s.CBTransProcActive;
    bs.NumRetries = s.NumRetries;
    bs.MaxWriteGap = s.MaxWriteGap;
    bs.TimeBtwnRetry = s.TimeBtwnRetry;
    bs.DfltPath = s.DfltPath;
    if (!s.CompanyCode.empty()) bs.CompanyCode = s.CompanyCode;
    auto& w = wiring();
    w.btrv = std::make_unique<data::TBtrv>(bs);
    if (!w.btrv->FileMgrActive()) {
        w.btrv.reset();
        return core::StepResult::failure("the table library did not start");
    }
    data::Btrv = w.btrv.get();
    installDatabaseHooks(*w.btrv);
    // Fields bound to xBase columns read and write through the database object.
    // Memo fields of keyed files go to the shared memo file; the rest on to the table fields.
    w.tableFields = std::make_unique<data::TableFields>(*w.btrv, &ui::oldstyle::pictureFields());
    w.memoFields = std::make_unique<data::BtrvMemoFields>(*w.btrv, w.tableFields.get());
    lang::setExternalFields(w.memoFields.get());
    w.recordTransfer = std::make_unique<data::RecordTransferSeams>(*w.btrv);
    lang::setFieldCommandSeams(w.recordTransfer.get());
    return core::StepResult::success();
}

core::StepResult openMemoFile(const core::RunTimeSettings&) {
    auto& w = wiring();
    if (!w.btrv) return core::StepResult::failure("WBTRVMEMO.B");
    w.btrv->OpenBtrvMemoFile();
    // The object reports its own failure and carries on without keyed memos.
    if (!w.btrv->MemoFileOpen()) return core::StepResult::failure("WBTRVMEMO.B");
    return core::StepResult::success();
}

core::DictionaryResult openDictionary(const core::RunTimeSettings& s) {
    core::DictionaryResult r;
    auto& w = wiring();
    if (!w.btrv) {
        r.result = core::StepResult::failure(s.DataDictPath);
        return r;
    }
    data::DataDictPath = s.DataDictPath;
    std::string notFound;
    if (!data::OpenDictFiles(w.btrv->dictionary(), notFound)) {
        r.result = core::StepResult::failure(notFound);
        // Without its first table there is no dictionary; a later one missing is damage.
        const std::string first = "FILELOC.DBF";
        r.absent = notFound.size() >= first.size() && notFound.compare(notFound.size() - first.size(), first.size(), first) == 0;
        if (r.absent) w.btrv->setDictionaryAbsent(notFound);
        return r;
    }
    w.btrv->setDictionaryAbsent({});
    w.dictionaryOpen = true;
    w.messages = std::make_unique<data::ErrmsgMessageTable>(w.btrv->dictionary());
    core::setMessageTable(w.messages.get());
    r.fileManagerOpen = s.UseFileMgr;
    return r;
}

void closeDictionary() {
    auto& w = wiring();
    // Messages shown after the dictionary is gone still read their texts.
    core::setMessageTable(&data::builtInMessageTable());
    w.messages.reset();
    if (lang::RTCompileFull) lang::RTCompileFull->setDictionary(nullptr);
    w.compileDictionary.reset();
    w.dictionaryOpen = false;
    if (w.btrv) data::CloseDictFiles(w.btrv->dictionary());
}

// [Setup] LibraryPath: the directories (separated by ';') LOAD_DLL may load from; without
// it, the run time's own directory and its lib folder.
void readLibraryDirectories(const core::RunTimeSettings& s) {
    auto ini = platform::IniFile::load(settingsFileIn(s.IniPath));
    const std::string list = ini ? ini->readString("Setup", "LibraryPath", "") : std::string{};
    std::vector<fs::path> dirs;
    std::size_t from = 0;
    while (from <= list.size()) {
        const auto semi = std::min(list.find(';', from), list.size());
        std::string d = list.substr(from, semi - from);
        while (!d.empty() && d.back() == ' ') d.pop_back();
        while (!d.empty() && d.front() == ' ') d.erase(d.begin());
        if (!d.empty()) {
            const auto resolved = resolverFor(s).resolve(d);
            dirs.push_back(resolved ? *resolved : fs::path(d));
        }
        from = semi + 1;
    }
    if (dirs.empty()) lang::setLibraryDirectories({core::runTimeDirectory(), core::runTimeDirectory() / "lib"});
    else lang::setLibraryDirectories(std::move(dirs));
}

core::StepResult prepareCompiler(const core::RunTimeSettings& s) {
    copyRunTimeGlobals(s);
    readLibraryDirectories(s);
    lang::RTCompileFull = lang::TRTCompilerFull::Create(settingsFileIn(s.IniPath));
    if (!lang::RTCompileFull) return core::StepResult::failure("the compiler could not be created");
    lang::RTCompileFull->setPathResolver(resolverFor(s));
    lang::RTCompileFull->setSourcePath(s.DfltPath);
    // #WINREPORT reads the template's fields through the report model.
    reports::installReportTemplateReader();
    auto& w = wiring();
    if (w.btrv && w.dictionaryOpen) {
        w.compileDictionary = std::make_unique<data::DictionaryForCompiler>(w.btrv->dictionary());
        lang::RTCompileFull->setDictionary(w.compileDictionary.get());
    }
    return core::StepResult::success();
}

// The part's hooks into the runner, its view of the base form (with windows, every base
// form gets its view on the screen) and, once the tables are filled, its handlers.
void takeWindowedPart(WindowedPart& part) {
    // The part's own seams replace the ones that stood for them until it came in.
    core::setPrinterServices(&part.printer());
    core::setPrintUi(&part.printUi());
    data::setFileMgrDialog(&part.fileMgrDialog());
    lang::setConversionProgress(&part.conversionProgress());
    part.installHooks();
    part.installBaseFormView();
    if (wiring().tablesFilled) takeWindowedFamilies(core::dispatch(), part);
}

}  // namespace

void installDatabaseHooks(data::TBtrv& btrv) {
    data::BtrvHooks& hooks = btrv.hooks();
    // The lock and lock-exit traps of an open, the find traps.
    hooks.runTrap = [](core::TPrgData& prg, int trap) {
        if (!core::ChkTrap(prg, trap)) return false;
        core::DoTrap(prg, trap, false);
        return true;
    };
    // A file opened with an UPDATE condition saves its changed record when the condition
    // holds before the record is left; the record stays current so that the next find goes on
    // from it. A failed save is reported as SAVE reports it.
    hooks.saveRec = [&btrv](std::int32_t handle) {
        btrv.FStat = 0;
        if (!btrv.SaveRec(handle, true, false) && btrv.FStat != 0) btrv.FileError(0, handle, btrv.FStat, 0);
    };
    // Related files are read after every find; default F5..F9 traps find on the program's file.
    hooks.checkRelated = data::ReadRelatedFiles;
    core::setFileTrapAction(data::NavigationKeyAction);
}

void copyRunTimeGlobals(const core::RunTimeSettings& s) {
    core::FirstPrgMainMenu = s.FirstPrgMainMenu;
    core::DuringStartUpRun = s.DuringStartUpRun;
    core::AutoAddFlds = s.AutoAddFlds;
    core::ChainNoDelete = s.ChainNoDelete;
    core::ChainNoSave = s.ChainNoSave;
    core::TerminateApp = s.TerminateApp;
    core::FileMgrInUse = s.FileMgrInUse;
    core::MainMenuPrgActive = s.MainMenuPrgActive;
    core::BaseFormCntr = s.BaseFormCntr;
    core::traceLog().setSizeCap(static_cast<std::uint64_t>(s.MaxLogSize));
    if (!s.ExePath.empty()) core::setRunTimeDirectory(s.ExePath);
}

void fillDispatchTables() {
    core::Dispatch& tables = core::dispatch();
    // Every operand a command reads goes through the value layer's conversions.
    lang::installValueReader();
    // Ours first: a family that brings its own handler for one of these numbers wins.
    registerRunCommands(tables);
    core::registerControlCommands(tables);
    lang::registerExprCommands(tables);
    lang::registerFieldCommands(tables);
    data::registerFileCommands(tables);
    data::registerExportImportCommands(tables);
    core::registerVersion3Commands(tables);
    core::registerChainCommands(tables);
    core::registerPrintCommands(tables);
    ui::oldstyle::registerOldStyleCommands(tables);
    // The frame first: it puts a stand-in under every function number; groups replace them.
    lang::registerFunctionFrame(tables);
    lang::registerDbInfoFunctions(tables);
    registerClientFamily(tables, ClientFamily::Sql);
    registerClientFamily(tables, ClientFamily::Mail);
    lang::registerChartFunctions(tables);
    registerClientFamily(tables, ClientFamily::Ftp);
    lang::registerIntegrationFunctions(tables);
    registerClientFamily(tables, ClientFamily::QrCode);
    lang::registerSystemFunctions(tables);
    registerClientFamily(tables, ClientFamily::Keys);
    ui::oldstyle::registerScreenFunctions(tables);
    ui::oldstyle::registerMemoEdit(tables);
    lang::registerStringFunctions(tables);
    lang::registerDateFunctions(tables);
    lang::registerNumericFunctions(tables);
    lang::registerFileFunctions(tables);
    lang::registerFieldFunctions(tables);
    lang::registerRecordFunctions(tables);
    lang::registerProgramStateFunctions(tables);
    lang::registerEnvironmentFunctions(tables);
    lang::registerPathFunctions(tables);
    lang::registerPrintingFunctions(tables);
    lang::registerLibraryFunctions(tables);
    lang::registerCompileFunctions(tables);
    lang::registerXbaseFileFunctions(tables);
    lang::registerStreamFunctions(tables);
    lang::registerObjectFunctions(tables);
    ui::registerProgramFunctions(tables);
    // The forms' commands and functions and the data grid's: the windowed part's.
    registerWindowedFamilies(tables);
    // Designed reports: the bridge is the engine's; only printing loads the devices.
    reports::registerReportCommands(tables);
    lang::registerWindowlessFunctions(tables);
    wiring().tablesFilled = true;
    lang::installExpressionEvaluator();
    lang::installRTParseExpr();
}

void fillStartUpPieces(core::StartUpPieces& pieces) {
    pieces.fillDispatchTables = [] {
        fillDispatchTables();
        return core::StepResult::success();
    };
    pieces.openSharedBlock = openSharedBlock;
    pieces.runStartUpProgram = [](core::RunTimeSettings& s) {
        core::StartUpFormHooks hooks;
        hooks.runStartUpProgram = [&s](const fs::path& program) {
            copyRunTimeGlobals(s);
            programStart().RunNewPrg(program.string());
        };
        hooks.freeStartUpProgram = [&s] {
            programStart().freeAll();
            copyRunTimeGlobals(s);
        };
        auto r = core::StartUpFormCreate(s, hooks);
        copyRunTimeGlobals(s);
        return r;
    };
    pieces.createSysData = createSysData;
    pieces.createDatabase = createDatabase;
    pieces.openDictionary = openDictionary;
    pieces.closeDictionary = closeDictionary;
    pieces.openMemoFile = openMemoFile;
    pieces.prepareCompiler = prepareCompiler;
    installDataServerLogon(pieces);
}

void installProgramStart() {
    auto& w = wiring();
    if (!w.runner) w.runner = std::make_unique<ProgramStart>(core::runTimeSettings());
    setProgramStart(w.runner.get());
    setProgramRunner(w.runner.get());
    // The printer (drawn through Qt, raw through CUPS), the windows of printing, the
    // file-manager chooser and the conversion progress window: the windowed part's.
    installWindowedSeams();
    // Old-style screens answer for the base form and its windows; the rest (components of
    // forms by name, for the property functions and commands, and the routines of
    // Windows-style programs) is the forms layer's.
    static oldstyle::CellScreenServices screens(programScreenServices());
    core::setScreenServices(&screens);
    // Waits and entries of old-style programs take their keys from the base form.
    core::setTrapSeams(&oldstyle::screenTrapSeams());
    core::setProgramSeams(&programStartSeams());
    // With the store in use the compiler reads its sources from it.
    lang::setStoredSourceReader(+[](const std::string& name) -> std::optional<std::string> {
        if (!data::Btrv) return std::nullopt;
        return data::LoadFileBytes(data::Btrv->dictionary(), name);
    });
    // Until a dictionary opens, numbered messages read the texts its builder installs.
    core::setMessageTable(&data::builtInMessageTable());
    // An ending program's open transaction and files are the database object's business.
    data::installFileSeams();
    fillStartUpPieces(core::startUpPieces());
    // A batch run takes the windowed part when a program first needs it; a run with windows
    // and a program that links the part in take it now.
    setWindowedPartLoaded(takeWindowedPart);
    if (WindowedPart* part = loadedWindowedPart())
        takeWindowedPart(*part);
    else if (windowedPartInProcess())
        (void)windowedPart();
}

void closeProgramStart() {
    auto& w = wiring();
    core::setScreenServices(nullptr);
    core::setTrapSeams(nullptr);
    uninstallWindowedSeams();
    if (w.runner) w.runner->freeAll();
    // The base form and its view go before the application does.
    oldstyle::FreeBaseForm();
    closeDictionary();
    data::uninstallFileSeams();
    lang::setExternalFields(nullptr);
    lang::setFieldCommandSeams(nullptr);
    w.recordTransfer.reset();
    w.memoFields.reset();
    w.tableFields.reset();
    if (w.btrv) w.btrv->CloseAll();
    data::Btrv = nullptr;
    w.btrv.reset();
    lang::RTCompileFull.reset();
    core::SysData = nullptr;
    w.sysData.reset();
    w.control.stop();
    core::setFormHandleStorage(nullptr);
}

}  // namespace qv::ui
