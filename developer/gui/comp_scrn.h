#pragma once
// TCompScrn: the compile screen. The user names a program or a pattern, presses Compile,
// watches the progress and the errors page, and may run what was compiled. The compiling
// itself is the compile driver's; this screen shows what its listener hears.

#include "developer/compile/compile_driver.h"
#include "developer/compile/core_program_compiler.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace qv::ui::dev {

struct CompileScreenSetup {
    std::filesystem::path settingsFile;   // IniPath + QELPRO7.INI
    std::string DfltPath;
    const lang::CompileDictionary* dictionary = nullptr;   // nullptr: the dictionary is not open
    bool displayErrorsOnly = true;
    bool displayFinalSpecs = true;
    bool saveErrorFiles = false;
    std::string exePath;
    // The file-manager store while it is in use (not owned): programs are compiled from it
    // and their run files put there.
    CompileStore* store = nullptr;
    // "Create Error List": shows the errors page's lines in the source editor under the name.
    std::function<void(const std::string& name, const std::vector<std::string>& lines)> showErrorList;
};

class TCompScrn final : public QDialog {
public:
    explicit TCompScrn(CompileScreenSetup setup, QWidget* parent = nullptr);
    ~TCompScrn() override;

    QLineEdit* nameEdit() const { return name_; }
    QPushButton* compileButton() const { return compile_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* exitButton() const { return exit_; }
    QTabWidget* pages() const { return pages_; }
    QTextEdit* errorPage() const { return errors_; }
    QProgressBar* progress() const { return progress_; }
    QComboBox* programList() const { return list_; }
    // "Compilation complete", "Compiled with warnings", "Compiled with errors", "Fatal Error, ..."
    QLabel* resultLabel(ResultLabel which) const;
    QString errorsCaption() const;

    void pressCompile();
    void pressRun();
    void pressUpdate();
    // Prints the errors page under the title "Errors".
    void pressPrintErrors();
    QPushButton* printErrorsButton() const { return printErrors_; }
    void pressCreateErrorList();
    QPushButton* createErrorListButton() const { return createErrorList_; }

    bool RunRequested = false;
    std::string RunFileName;
    int progressSteps = 0;   // how often the bar moved during the last compile

private:
    class Listener;
    void loadDefaults();
    void resetAfterEdit();
    void fillProgramList(const std::string& name);
    std::string typedName() const;

    CompileScreenSetup setup_;
    QTabWidget* pages_;
    QLineEdit* name_;
    QComboBox* list_;
    QProgressBar* progress_;
    QPushButton* compile_;
    QPushButton* run_;
    QPushButton* exit_;
    QPushButton* browse_;
    QPushButton* printErrors_;
    QPushButton* createErrorList_;
    QLabel* labels_[4];
    QTextEdit* errors_;
    QLineEdit* numbers_[6];
    QLineEdit* libDir_;
    QCheckBox* checks_[6];
    bool compiling_ = false;
    bool stop_ = false;
    bool editResets_ = false;
};

}  // namespace qv::ui::dev
