#pragma once
// The developer's small dialogs: the key-traps editor, the Execute dialog, Direct Open with
// its recent-items box, and the Encrypt dialog.

#include "developer/logic/key_traps_codec.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace qv::platform {
class RegistryStore;
}

namespace qv::ui::dev {

class TKeyTrapsEditorForm final : public QDialog {
public:
    explicit TKeyTrapsEditorForm(const std::string& keyTraps, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    QPushButton* okButton() const { return ok_; }
    // The table as property text (labels upper-cased).
    std::string value() const;
    void appendRow();
    // Enter: the next cell to the right, else the first of the next row (a new one past the end).
    void advance();

private:
    QTableWidget* grid_;
    QPushButton* ok_;
};

// The ellipsis button of the KeyTraps property: the editor on `value`, the new text on OK.
bool editKeyTraps(std::string& value, QWidget* parent = nullptr);

// TMRUComboBox: a combo box of recent entries, newest first. Enter adds the typed text;
// choosing an entry moves it to the top. It reads its entries from the registry stand-in but
// never writes them back.
class TMRUComboBox final : public QComboBox {
public:
    explicit TMRUComboBox(QWidget* parent = nullptr);
    int Maximum = 5;
    std::string SaveName = "\\Software\\My Application";
    std::string SaveKey = "MRU Items";
    std::function<void(std::string&, bool&)> OnAdd;
    std::function<void(const std::string&)> OnAdded;      // a new entry was inserted
    std::function<void(const std::string&)> OnSelected;   // an entry became the first
    void Add(std::string item);
    // The values of SaveName\SaveKey, in their stored order.
    void Load(const platform::RegistryStore& store);
    std::vector<std::string> entries() const;
    void setMaximum(int maximum);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TexeForm final : public QDialog {
public:
    explicit TexeForm(QWidget* parent = nullptr);
    QLineEdit* executable() const { return exe_; }
    QLineEdit* parameters() const { return params_; }
    QPushButton* okButton() const { return ok_; }

private:
    void run();
    QLineEdit* exe_;
    QLineEdit* params_;
    QPushButton* ok_;
};

enum class DirectOpenMode { ScreenPainter, ProgramEditor };

class TDirectOpenForm final : public QDialog {
public:
    // `open` opens the file in the current mode's editor.
    TDirectOpenForm(DirectOpenMode mode, std::function<void(const std::string&)> open, QWidget* parent = nullptr);
    TMRUComboBox* box() const { return box_; }
    QLabel* errorLabel() const { return error_; }
    void pressOk();

private:
    DirectOpenMode mode_;
    std::function<void(const std::string&)> open_;
    TMRUComboBox* box_;
    QLabel* error_;
};

class SourceStore;

class TCryptoForm final : public QDialog {
public:
    // While `store` is in use the input is read from it and the output put into it, and
    // Browse shows its chooser instead of the open dialog.
    explicit TCryptoForm(SourceStore* store = nullptr, QWidget* parent = nullptr);
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* phraseBox() const { return phrase_; }
    QPushButton* encryptButton() const { return encrypt_; }
    QProgressBar* progress() const { return progress_; }
    // True when the output was written.
    bool encrypt();

private:
    SourceStore* store_;
    QLineEdit* name_;
    QLineEdit* phrase_;
    QPushButton* encrypt_;
    QProgressBar* progress_;
};

}  // namespace qv::ui::dev
