/*
 * Shows a report text file one page at a time and prints a chosen range of it. The constructor
 * builds the dialog and has readFile split the file into pages_; Run then sets the page limit and
 * shows page 1. Moves to another page go through SkipToPage, which sets the current page before it
 * updates the buttons and fills the text box. Marker lines in the file are hidden on screen but
 * become printer controls when printed. The page limit comes from Run's caller, not from the file,
 * so pageLines has to cope with pages the file lacks.
 */
#include "screens/printing/list_viewer.h"

#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "core/program/prg_data.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>

namespace qv::ui {

namespace {

constexpr char kFormFeed = '\f';
constexpr unsigned char kMarker = 144;

// The marker may be the first or the second byte. The cast matters: where char is signed, byte 144
// reads as -112 and would never equal the constant.
bool isMarker(const std::string& l) {
    return (!l.empty() && static_cast<unsigned char>(l[0]) == kMarker) ||
           (l.size() > 1 && static_cast<unsigned char>(l[1]) == kMarker);
}

// The control a marker line names: the text after its marker bytes.
std::string markerName(const std::string& l) {
    // At most two marker bytes are skipped, so two markers followed by "PCMP" and blanks give
    // "PCMP".
    std::size_t i = 0;
    while (i < l.size() && i < 2 && static_cast<unsigned char>(l[i]) == kMarker) ++i;
    std::string n = l.substr(i);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
}

// Used for the display only; printed lines keep their trailing blanks.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TForm12::TForm12(core::TPrgData& prg, std::string fileName, QWidget* parent)
    : QDialog(parent), prg_(prg), fileName_(std::move(fileName)) {
    setWindowTitle(QStringLiteral("List to Screen"));
    setWindowState(Qt::WindowMaximized);
    auto tool = [this](const char* hint) {
        auto* b = new QToolButton(this);
        b->setToolTip(QString::fromLatin1(hint));
        b->setText(QString::fromLatin1(hint));
        // The buttons take no focus, so the scrolling keys stay with the text.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    sbBegin = tool("First Page");
    sbPrevious = tool("Previous Page");
    sbNext = tool("Next Page");
    sbEnd = tool("Last Page");
    IncFont = tool("Zoom In");
    DecFont = tool("Zoom Out");
    sbPrint = tool("Print");
    sbExit = tool("Exit");
    Label1 = new QLabel(QStringLiteral("Page #: "), this);
    PageNum = new QLabel(QStringLiteral("1 of 1"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMaximumWidth(60);
    Button1 = new QPushButton(QStringLiteral("Goto Page#"), this);
    // Otherwise Enter anywhere in the dialog could press this button, as Qt makes push buttons in
    // a dialog automatic defaults.
    Button1->setAutoDefault(false);
    ListBox = new QPlainTextEdit(this);
    ListBox->setReadOnly(true);
    // Report columns line up only when long lines are not folded.
    ListBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    // The size must be set in points: the zoom code reads pointSize(), which is -1 for a font
    // sized in pixels.
    f.setPointSize(10);
    ListBox->setFont(f);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{sbBegin, sbPrevious, sbNext, sbEnd, IncFont, DecFont, sbPrint,
                                                       sbExit, Label1, PageNum, Edit1, Button1})
        panel->addWidget(w);
    panel->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(ListBox);

    connect(sbNext, &QToolButton::clicked, this, [this] { sbNextClick(); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { sbPreviousClick(); });
    connect(sbBegin, &QToolButton::clicked, this, [this] { sbBeginClick(); });
    connect(sbEnd, &QToolButton::clicked, this, [this] { sbEndClick(); });
    connect(IncFont, &QToolButton::clicked, this, [this] { IncFontClick(); });
    connect(DecFont, &QToolButton::clicked, this, [this] { DecFontClick(); });
    connect(sbPrint, &QToolButton::clicked, this, [this] { sbPrintClick(); });
    connect(sbExit, &QToolButton::clicked, this, [this] { accept(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    readFile();
}

void TForm12::readFile() {
    // Starting with one empty page keeps back() valid below; a file that can't be opened shows as
    // that blank page.
    pages_.assign(1, {});
    std::ifstream in(fileName_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read as binary, so the CR of a CR LF ending is still there and would hide in
        // the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Whole lines, however long.
        if (!line.empty() && line[0] == kFormFeed) {
            // The form-feed line itself is not kept. A file ending in one therefore has an empty
            // last page.
            pages_.emplace_back();
            continue;
        }
        pages_.back().push_back(line);
    }
}

std::vector<std::string> TForm12::pageLines(std::int32_t n) const {
    // Pages count from 1. One outside the file comes back empty instead of failing.
    if (n < 1 || static_cast<std::size_t>(n) > pages_.size()) return {};
    return pages_[static_cast<std::size_t>(n - 1)];
}

void TForm12::Run(std::int32_t numPages, bool modal) {
    // At least 1, because SkipToPage clamps between 1 and this value and std::clamp needs its
    // bounds in order.
    MaxPageNum = std::max(numPages, 1);
    // Cleared before the first page is shown, since GetPage may set it at once.
    WideReport = false;
    SkipToPage(1);
    if (modal) exec();
    else show();
}

void TForm12::SkipToPage(std::int32_t n) {
    CurrPageNum = std::clamp(n, 1, MaxPageNum);
    ResetButtons();
    GetPage();
}

void TForm12::GetPage() {
    ListBox->clear();
    QStringList shown;
    for (const std::string& l : pageLines(CurrPageNum)) {
        // Once set, this stays for the rest of the run and makes printing offer compressed type.
        // It measures the line as stored, trailing blanks and marker lines included.
        if (l.size() > 80) WideReport = true;
        if (isMarker(l)) continue;
        shown << QString::fromStdString(platform::cp1252ToUtf8(rtrim(l)));
    }
    ListBox->setPlainText(shown.join(QLatin1Char('\n')));
    // Run fills the first page before the dialog is visible, so focus is left alone then.
    if (isVisible()) ListBox->setFocus();
}

void TForm12::ResetButtons() {
    sbPrevious->setEnabled(CurrPageNum > 1);
    sbBegin->setEnabled(CurrPageNum > 1);
    sbNext->setEnabled(CurrPageNum < MaxPageNum);
    sbEnd->setEnabled(CurrPageNum < MaxPageNum);
    const int size = ListBox->font().pointSize();
    // These limits match the clamps in IncFontClick and DecFontClick, sizes 2 to 36; a button goes
    // grey where its click would change nothing.
    DecFont->setEnabled(size > 2);
    IncFont->setEnabled(size <= 35);
    PageNum->setText(QString::number(CurrPageNum) + QStringLiteral(" of ") + QString::number(MaxPageNum));
}

void TForm12::IncFontClick() {
    QFont f = ListBox->font();
    const int s = f.pointSize();
    // Steps double above 15: 15 becomes 16, then 18. Going down, 16 becomes 14, so the sizes
    // passed on the way back can differ.
    f.setPointSize(std::min(s > 15 ? s + 2 : s + 1, 36));
    ListBox->setFont(f);
    ResetButtons();
}

void TForm12::DecFontClick() {
    QFont f = ListBox->font();
    const int s = f.pointSize();
    f.setPointSize(std::max(s > 15 ? s - 2 : s - 1, 2));
    ListBox->setFont(f);
    ResetButtons();
}

void TForm12::Button1Click() {
    bool ok = false;
    const int n = Edit1->text().trimmed().toInt(&ok);
    if (!ok) {
        platform::MessageBoxRequest box;
        box.caption = "Information";
        box.text = "Enter a page number in the box next to the button before you click on the button.";
        box.icon = platform::MsgIcon::Information;
        platform::host().showMessage(box);
        Edit1->clear();
        return;
    }
    // A number outside the report is ignored without a message; only text that is no number gets
    // the hint above.
    if (n >= 1 && n <= MaxPageNum) SkipToPage(n);
}

bool TForm12::askPageRange(std::int32_t max, std::int32_t& from, std::int32_t& to) {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // With a single page no range is offered, so the result is 1 to max. On cancel from and to are
    // left as they were.
    if (max > 1) {
        dialog.setMinMax(1, max);
        dialog.setFromTo(1, max);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    } else {
        dialog.setOptions({});
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        from = dialog.fromPage();
        to = dialog.toPage();
    } else {
        from = 1;
        to = max;
    }
    return true;
}

void TForm12::sbPrintClick() {
    std::int32_t from = 1, to = MaxPageNum;
    if (!askPageRange(MaxPageNum, from, to)) return;
    from = std::clamp(from, 1, MaxPageNum);
    // The end is clamped against the start already corrected, so a range of 5 to 3 prints page 5
    // alone.
    to = std::clamp(to, from, MaxPageNum);
    bool compressed = false;
    if (WideReport) {
        platform::MessageBoxRequest box;
        box.caption = "Print Info";
        box.text = "Print compressed?";
        box.buttons = platform::MsgButtons::YesNo;
        box.icon = platform::MsgIcon::Question;
        compressed = platform::host().showMessage(box) == platform::MsgResult::Yes;
    }
    // Output must go to the printer before the first control is sent; it is switched back to the
    // screen once the last one is out.
    core::SetPrtWhereVal(prg_, 'P');
    const bool laser = core::outputSettings(prg_).PrintLaser;
    if (laser) core::DoPrtChr(prg_, nullptr, "66LNS");
    if (compressed) core::DoPrtChr(prg_, nullptr, "PCMP");
    for (std::int32_t page = from; page <= to; ++page) {
        for (const std::string& l : pageLines(page)) {
            // A marker line asks for its control, not for its marker bytes on paper.
            if (isMarker(l)) core::DoPrtChr(prg_, nullptr, markerName(l));
            else {
                core::DisplayText(prg_, l);
                core::DisplayCRLF(prg_);
            }
            // Events are served after every line, so the window keeps painting during a long
            // print.
            platform::host().pumpEvents();
        }
        // The form-feed line after the page.
        if (static_cast<std::size_t>(page) < pages_.size()) core::DoFormFeed(prg_);
    }
    // The controls are undone in the reverse order of their setting, each under the same
    // condition.
    if (compressed) core::DoPrtChr(prg_, nullptr, "PREG");
    if (laser) core::DoPrtChr(prg_, nullptr, "60LNS");
    core::SetPrtWhereVal(prg_, 'S');
    SkipToPage(from);
}

void TForm12::keyPressEvent(QKeyEvent* event) {
    // Escape closes with the accepted result, like the Exit button; QDialog on its own would
    // reject.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qv::ui
