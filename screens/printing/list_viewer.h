#pragma once
// The "List to Screen" viewer: the pages of a program's list file, page by page, with a
// page number to go to, a zoom, and printing of a page range on the current printer.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TForm12 : public QDialog {
public:
    TForm12(core::TPrgData& prg, std::string fileName, QWidget* parent = nullptr);

    // MaxPageNum := pages, page 1 shown; modal unless show is false (tests drive it shown).
    void Run(std::int32_t numPages, bool modal = true);

    std::int32_t CurrPageNum = 1, MaxPageNum = 1;
    bool WideReport = false;

    QToolButton *sbPrevious, *sbNext, *sbBegin, *sbEnd, *IncFont, *DecFont, *sbPrint, *sbExit;
    QLabel *Label1, *PageNum;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPlainTextEdit* ListBox;

    void sbNextClick() { SkipToPage(CurrPageNum + 1); }
    void sbPreviousClick() { SkipToPage(CurrPageNum - 1); }
    void sbBeginClick() { SkipToPage(1); }
    void sbEndClick() { SkipToPage(MaxPageNum); }
    void IncFontClick();
    void DecFontClick();
    void Button1Click();
    void sbPrintClick();

protected:
    // The print dialog: pages from..to of 1..max; false when cancelled.
    virtual bool askPageRange(std::int32_t max, std::int32_t& from, std::int32_t& to);
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SkipToPage(std::int32_t n);
    void GetPage();
    void ResetButtons();
    // The lines of page n (1-based), with form-feed lines left out; marker lines kept.
    std::vector<std::string> pageLines(std::int32_t n) const;
    void readFile();

    core::TPrgData& prg_;
    std::string fileName_;
    std::vector<std::vector<std::string>> pages_;
};

}  // namespace qv::ui
