#pragma once
// The editor's Find and Replace dialog: the text, the replacement (Replace only), match case,
// whole words and the direction. Find closes on its first find; Replace stays open, says what
// each step did, and counts what it replaced.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv::ui::dev {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool forward = true;
};

// What the dialog's buttons ask of the editor; each answers the outcome to show.
struct FindActions {
    std::function<QString()> findNext;
    std::function<QString()> replace;
    std::function<QString()> replaceAll;
};

class TFindDialog final : public QDialog {
public:
    enum class Kind { Find, Replace };
    TFindDialog(Kind kind, const QString& text, SearchOptions options, FindActions actions, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QString text() const;
    QString replacement() const;
    SearchOptions options() const;
    // Shows the outcome of the last step.
    void report(const QString& message);

    QLineEdit* findEdit() const { return find_; }
    QLineEdit* replaceEdit() const { return replace_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QRadioButton* backwardButton() const { return backward_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* replaceButton() const { return replaceOne_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }
    QLabel* outcomeLabel() const { return outcome_; }

private:
    Kind kind_;
    FindActions actions_;
    QLineEdit* find_;
    QLineEdit* replace_ = nullptr;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* backward_;
    QPushButton* findNext_;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    QLabel* outcome_;
};

}  // namespace qv::ui::dev
