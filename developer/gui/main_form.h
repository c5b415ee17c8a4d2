#pragma once
// TForm1: the developer's main window. Its children (screen painter, source editor,
// dictionary viewer) are pages of one stacked area, each always filling it; the main form
// switches between them, routes the shared commands and starts the other programs.

#include "developer/logic/dev_settings.h"
#include "developer/logic/dict_view.h"
#include "developer/logic/program_starts.h"
#include "developer/logic/recent_list.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;

namespace qv::ui::dev {

class TCompScrn;
class TSPFrm;
class Tfilelookupform;
class TDictForm;
class SourcePages;
class TSrcEditForm;
class TDict2;
class TCryptoForm;
class DictSourceStore;

enum class DevMode { None, ScreenPainter, ProgramEditor, DataDictionary };
const char* modeName(DevMode mode);

inline constexpr const char* kDeveloperTitle = "Velmor QEL Vantage 7ix";

struct DeveloperStart {
    std::string ExePath;      // all with trailing separators
    std::string DfltPath;
    std::string IniPath;
    std::string workingDir;
    DeveloperSettings settings;
    std::filesystem::path registryFile;   // the current user's registry stand-in
};

class TForm1 final : public QMainWindow {
public:
    TForm1(DeveloperStart start, DictView& dict);
    ~TForm1() override;

    // Mode commands.
    void SetMode(DevMode mode);
    void screenEditorCommand();
    void programEditorCommand();
    void dataDictionaryCommand();
    DevMode mode() const { return mode_; }
    QString modeText() const;
    QString currentFileName() const;
    void setCurrentFileName(const QString& name);

    // Program commands.
    void compileCommand();
    void buildCommand();
    void runCommand();
    void runRecent(const std::string& name);
    bool StartRuntime(const std::string& program);
    void RunUtilityProgram(const std::string& runFile);
    void reportEditorCommand();
    void startTool(ToolProgram tool);
    void executeCommand();
    void encryptCommand();

    RecentList& screenHistory() { return screens_; }
    RecentList& sourceHistory() { return sources_; }
    RecentList& runHistory() { return runs_; }
    // The Open button's drop-down: the recent sources or screens of the current mode.
    QMenu* openMenu() const { return openMenu_; }
    void saveHistories();

    TDictForm* dictForm() const { return dictForm_; }
    TSrcEditForm* srcEditForm() const { return srcEdit_; }
    void codeTemplateEditorCommand();
    void lookupFieldCommand();
    void setLookupHook(std::function<void(TDict2&)> hook) { lookupHook_ = std::move(hook); }
    std::string LookupFieldName;
    std::string MRUSourceName;   // the recent source chosen last from the Open drop-down
    QMenu* menuNamed(const QString& title) const;
    QAction* actionNamed(const QString& text) const;
    const DeveloperStart& start() const { return start_; }
    StartContext startContext() const;
    bool fileMgrInUse() const { return fileMgrInUse_; }
    DictSourceStore* sourceStore() const { return store_.get(); }

    // For tests: called with the Encrypt dialog once it is up (it runs modally).
    void setEncryptHook(std::function<void(TCryptoForm&)> hook) { encryptHook_ = std::move(hook); }
    // For tests: called with the field choice of the screen options once it is up (it runs modally).
    void setFieldChoiceHook(std::function<void(Tfilelookupform&)> hook) { fieldChoiceHook_ = std::move(hook); }
    TSPFrm* screenPainter() const { return painter_; }
    void addFileFieldsCommand(bool grid);
    void createBasicSourceCommand();
    // For tests: called with the compile screen once it is up (it runs modally).
    void setCompileHook(std::function<void(TCompScrn&)> hook) { compileHook_ = std::move(hook); }
    // The source pages (the Program Editor's child); set by the editor when it is built.
    void setSourcePages(SourcePages* pages) { sourcePages_ = pages; }

    std::string nextCompileProgram;
    std::string compileProgramName;

protected:
    // Every source page is closed first, each asking about unsaved changes; a page the user
    // keeps keeps the developer open.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void rebuildRunMenu();
    void rebuildOpenMenu();
    // Opening the Edit menu: each item enabled as the current page allows.
    void updateEditMenu(QMenu* edit);
    QAction* add(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> run);

    DeveloperStart start_;
    DictView& dict_;
    DevMode mode_ = DevMode::None;
    bool screenModeEntered_ = false;
    bool sourceModeEntered_ = false;
    bool buildPending_ = false;
    bool fileMgrInUse_ = false;
    int lookupFileIndex_ = 0;   // the lookup dialog shows the file chosen last time
    QStackedWidget* stack_;
    QWidget* emptyPage_;
    QWidget* screenPage_;
    QWidget* sourcePage_;
    TDictForm* dictForm_;
    QLabel* modePanel_;
    QLabel* filePanel_;
    QMenu* bookmarks_ = nullptr;
    QMenu* screenOptions_ = nullptr;
    QAction* convertRemarks_ = nullptr;
    QMenu* runMenu_ = nullptr;
    QMenu* openMenu_ = nullptr;
    // The Direct Open box's entries, read from the registry at its first showing and kept for
    // the next ones.
    std::optional<std::vector<std::string>> directOpenItems_;
    RecentList screens_{kScreenFileHistory};
    RecentList sources_{kSourceFileHistory};
    RecentList runs_{kRunFileHistory};
    std::function<void(TCompScrn&)> compileHook_;
    std::function<void(Tfilelookupform&)> fieldChoiceHook_;
    TSPFrm* painter_ = nullptr;
    std::function<void(TDict2&)> lookupHook_;
    std::function<void(TCryptoForm&)> encryptHook_;
    std::string encryptName_, encryptPhrase_;   // the Encrypt dialog's last input and phrase
    std::unique_ptr<DictSourceStore> store_;
    SourcePages* sourcePages_ = nullptr;
    TSrcEditForm* srcEdit_ = nullptr;
};

// The program's wiring: the working directory, the settings file, the dictionary. A start
// that cannot go on has shown its message; `form` is then empty and `exitCode` set.
struct DeveloperApp {
    std::unique_ptr<DictView> dict;
    std::unique_ptr<TForm1> form;
    int exitCode = 0;
};

// `args` without the program name; `exeDir` the executable's directory; `registryFile` the
// current user's registry stand-in.
DeveloperApp startDeveloper(const std::vector<std::string>& args, const std::string& exeDir,
                            const std::filesystem::path& registryFile);

}  // namespace qv::ui::dev
