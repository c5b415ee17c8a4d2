#pragma once
// TCodeForm: the code template editor. It edits the installation's TEMPLATE.DB and hands the
// new set to the editor's model after each change; pages opened before keep their copy. Its
// testing area offers the templates as saved.

#include "developer/logic/code_templates.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QsciScintilla;

namespace qv::ui::dev {

class TCodeForm final : public QDialog {
public:
    // `settingsDir` holds the user's TEMPLATE.DB; `exeDir` the shipped one; `changed` runs
    // after each write.
    TCodeForm(std::string settingsDir, std::string exeDir, std::function<void()> changed, QWidget* parent = nullptr);

    void activate();   // (re)load the file into the list
    void choose(int index);
    void pressInsert();
    void pressDelete();
    void pressUpdate();

    QListWidget* list() const { return list_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* descriptionField() const { return description_; }
    QPlainTextEdit* codeField() const { return code_; }
    // An editor holding the templates as last saved, to try them with Ctrl+J.
    QsciScintilla* testingArea() const { return testing_; }
    void tryTemplate();
    const std::vector<CodeTemplate>& templates() const { return templates_; }
    std::filesystem::path file() const;

private:
    void write();
    void rebuildList();

    std::string settingsDir_, exeDir_;
    std::function<void()> changed_;
    std::vector<CodeTemplate> templates_;
    int chosen_ = -1;
    QListWidget* list_;
    QLineEdit* name_;
    QLineEdit* description_;
    QPlainTextEdit* code_;
    QsciScintilla* testing_;
    std::vector<CodeTemplate> saved_;   // what the testing area offers
};

}  // namespace qv::ui::dev
