#pragma once
// TSrcEditForm: the Program Editor. One tab per open text, each an editor with the
// language's colouring and the code templates; sources keep their bytes (CP1252 on disk,
// converted at the widget, saved back with a .bak of the old file).

#include "developer/editor/find_dialog.h"
#include "developer/editor/source_pages.h"
#include "developer/editor/source_store.h"
#include "developer/logic/code_templates.h"
#include "developer/logic/dev_settings.h"
#include "developer/logic/editor_look.h"
#include "developer/logic/source_text.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QCheckBox;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace qv::ui::dev {

class QelLexer;

// What the editor needs of the main form and the installation.
struct EditorEnvironment {
    std::string ExePath;
    std::string DfltPath;
    std::string IniPath;
    std::function<void(const std::string&)> setCurrentFileName;
    std::function<void(const std::string&)> addRecentSource;
    std::function<void(const std::string&)> setNextCompile;
    // Saving a screen's attached-source page saves its screen.
    std::function<bool(const std::string&)> saveScreenNamed;
    // The file-manager store; sources go there while it is in use.
    SourceStore* store = nullptr;
    // The current user's registry stand-in, which keeps the editor's look between runs
    // (none: the look starts from its defaults and is not kept).
    std::filesystem::path registryFile;
};

class TSrcEditForm final : public QWidget, public SourcePages {
public:
    explicit TSrcEditForm(EditorEnvironment env, QWidget* parent = nullptr);
    ~TSrcEditForm() override;

    // SourcePages
    int pageCount() const override;
    bool currentModified() const override;
    EditState editState() const override;
    bool OpenPage(const std::string& name) override;
    void OpenFromDialog() override;
    void OpenRecent(const std::string& entry) override;
    bool SavePage(const std::string& name) override;
    void SaveAs(const std::string& name) override;
    bool ClosePage() override;
    void PageChanged() override;
    void ApplySettings() override;
    // Keeps the model look (text styles and options) for the next run; false when the
    // registry stand-in could not be written.
    bool StoreLook() const;
    const EditorLook& look() const { return look_; }
    void ConvertRemarks() override;
    void Find() override;
    void FindNext() override;
    void Replace() override;
    void GotoLine() override;
    void ToggleBookmark(int number) override;
    void GotoBookmark(int number) override;
    bool HasBookmark(int number) const override;
    void Print() override;
    void Undo() override;
    void Redo() override;
    void Cut() override;
    void Delete() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;
    void InsertText(const std::string& text) override;
    std::vector<std::string> PageCaptions() const override;
    // The text of page `index` in CP1252, line by line.
    std::vector<std::string> pageLines(int index) const;
    // "Create Error List": the page of that name (opened without reading a file when there is
    // none) holds the lines; it is not written.
    void ShowErrorList(const std::string& name, const std::vector<std::string>& lines);

    // The dialogs' work, for the menus and for tests.
    bool findText(const QString& text, SearchOptions options = {});
    // Repeats the last find with its options.
    bool findAgain();
    // Replaces the selection when it is the text, then finds the next; whether it replaced.
    bool replaceOne(const QString& text, const QString& with, SearchOptions options);
    // Every match from the top; how many were replaced.
    int replaceAll(const QString& text, const QString& with, SearchOptions options = {});
    void gotoLine(int oneBased);
    bool FindPage(const std::string& name) override;
    std::string CurrentText() const override;
    void SetCurrentText(const std::string& text) override;
    void SetCurrentModified(bool modified) override;
    void CheckForLineInSrc();
    void insertTemplate(std::size_t index);
    void setFontSize(int size);
    void helpOnSelection();
    // F1: help on the selection, else on the word at the caret.
    void helpOnKeyword();
    void commandTreeActivated(QTreeWidgetItem* item);

    QsciScintilla* currentView() const;
    std::string currentFileName() const;
    QTabWidget* tabs() const { return tabs_; }
    QTreeWidget* commandTree() const { return tree_; }
    QCheckBox* commandTreeBox() const { return treeBox_; }
    QelLexer* lexer() const { return lexer_; }
    const std::vector<CodeTemplate>& modelTemplates() const { return templates_; }
    void reloadTemplates();
    const std::vector<CodeTemplate>& pageTemplates() const;
    QString statusText(int panel) const;

private:
    void openHelpPage(const std::string& page);
    struct Page;
    Page* current() const;
    void loadCommandTree();
    void updateStatus();
    bool saveToDisk(const std::string& name, const std::string& bytes);
    void freeWindowKeys(QsciScintilla& view) const;
    bool openPage(const std::string& name, bool madeErrorList);
    void openChosen(std::string name, bool sourceFilter);
    void runFindDialog(bool replacing);

    EditorEnvironment env_;
    QTabWidget* tabs_;
    QTreeWidget* tree_;
    QCheckBox* treeBox_;
    QComboBox* fontBox_;
    QLabel* panels_[3];
    QelLexer* lexer_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<CodeTemplate> templates_;
    SourceEditorSettings settings_;
    EditorLook look_;   // what every new page takes
    QString lastFind_;
    SearchOptions lastOptions_;
};

}  // namespace qv::ui::dev
