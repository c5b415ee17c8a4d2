/*
 * Builds the compile dialog with its tabs and runs a compile from it. A press of Compile hands the
 * typed name to a CompileDriver and stays inside that call until the driver returns. Meanwhile the
 * driver reports to Listener, which writes straight into the dialog's widgets and lets window
 * messages through when asked about a stop. Exit pressed during that time only sets stop_, and the
 * dialog closes after the driver has come back. The result then decides which label shows and
 * whether Run takes over from Compile as the default button.
 */
#include "developer/gui/comp_scrn.h"

#include "developer/editor/printer_choice.h"
#include "developer/gui/popup_combo_box.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "platform/settings/ini_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ctime>

namespace qv::ui::dev {
namespace {

// Program strings are Windows-1252 bytes while Qt holds Unicode, so UTF-8 serves as the step
// between. Without it a byte such as 0xE9 (e acute) would not be valid UTF-8 and would show as a
// replacement character.
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

// Both texts come from one reading of the clock, so the date and the time cannot fall on different
// sides of midnight.
std::pair<std::string, std::string> nowTexts() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[32], h[32];
    std::strftime(d, sizeof d, "%d/%m/%Y", &tm);
    std::strftime(h, sizeof h, "%H:%M", &tm);
    return {d, h};
}

// Entry i here belongs to kNumberDefaults[i], to numbers_[i] and to the i-th label in the
// constructor, so a change of order must be made in all four.
const char* kNumberKeys[6] = {"Run Code Size", "Compiled Code Size", "Constant Buff Size",
                              "Screen Buff Lines", "Number of Fields", "Number of Labels"};
const int kNumberDefaults[6] = {99, 99, 99, 500, 600, 600};
// Tied by position to kCheckDefaults, checks_ and the check box labels in the constructor.
const char* kCheckKeys[6] = {"Include Warning Errors", "Compile in Debug Mode", "Display Final Specs",
                             "Display Errors Only", "Save Error Files", "Look in INI path"};
const bool kCheckDefaults[6] = {true, false, true, true, false, false};

// "Now Compiling/List:": dropped down, it shows the programs a Compile would take.
}  // namespace

// Being a nested class it may reach the dialog's private widgets. It keeps a plain reference,
// which holds because pressCompile creates it as a local of the dialog it serves.
class TCompScrn::Listener final : public CompileListener {
public:
    explicit Listener(TCompScrn& s) : s_(s) {}
    void programStarted(const std::string& name) override {
        s_.list_->setEditText(qt(name));
    }
    // A text of 10 lines gives the range 0 to 9. The max keeps an empty text from asking for a
    // maximum of -1.
    void textStarted(int lines) override {
        s_.progress_->setRange(0, std::max(0, lines - 1));
        s_.progress_->setValue(0);
    }
    // The screen repaints after each statement; window messages wait for a format line.
    void statementDone() override {
        // QProgressBar ignores a value outside its range, so the step is capped and the bar rests
        // at its end when there are more statements than lines.
        s_.progress_->setValue(std::min(s_.progress_->value() + 1, s_.progress_->maximum()));
        ++s_.progressSteps;
        // repaint draws at once, where update would wait for the event loop.
        s_.progress_->repaint();
    }
    // Sets the bar to the line itself instead of moving it on by one, so it can jump past lines
    // that held no statement.
    void formatLineStored(int line) override {
        s_.progress_->setValue(std::min(line, s_.progress_->maximum()));
        ++s_.progressSteps;
        s_.progress_->repaint();
    }
    void pageLine(const std::string& text, bool large) override {
        // The text is escaped before the span goes round it; otherwise a < or & in a message would
        // be read as markup.
        if (large) s_.errors_->append("<span style=\"font-size:12pt\">" + qt(text).toHtmlEscaped() + "</span>");
        else s_.errors_->append(qt(text).toHtmlEscaped());
    }
    void messageBox(const std::string& text, const std::string& caption) override {
        platform::host().showMessage({caption, text, platform::MsgButtons::Ok, platform::MsgIcon::Error});
    }
    bool stopRequested() override {
        // This lets a click on Exit arrive while pressCompile is still running, so a stop is
        // noticed only as often as the driver asks. Other events get in here too, which is why
        // pressCompile disables its buttons first.
        QApplication::processEvents();
        return s_.stop_;
    }

private:
    TCompScrn& s_;
};

TCompScrn::TCompScrn(CompileScreenSetup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup)) {
    setObjectName("CompScrn");
    setWindowTitle("Compiler");
    pages_ = new QTabWidget(this);
    auto* main = new QWidget;
    name_ = new QLineEdit(main);
    name_->setToolTip("Enter a general program name here including wildcards * or ?");
    browse_ = new QPushButton("...", main);
    auto* list = new PopupComboBox(main);
    // The hook belongs to PopupComboBox, so it is set through the local pointer before list_ keeps
    // the object as a plain QComboBox.
    list->beforePopup = [this] { fillProgramList(typedName()); };
    list_ = list;
    list_->setEditable(true);
    progress_ = new QProgressBar(main);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    compile_ = new QPushButton("&Compile", main);
    compile_->setDefault(true);
    run_ = new QPushButton("&Run Program", main);
    run_->setEnabled(false);
    exit_ = new QPushButton("E&xit", main);
    const char* labelTexts[4] = {"Compilation complete", "Compiled with warnings", "Compiled with errors",
                                 "Fatal Error, Compilation Cancelled"};
    auto* labelRow = new QHBoxLayout;
    // The order of the labels is relied on by resultLabel and pressCompile, which pick them by
    // index.
    for (int i = 0; i < 4; ++i) {
        labels_[i] = new QLabel(labelTexts[i], main);
        labels_[i]->hide();
        labelRow->addWidget(labels_[i]);
    }
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(browse_);
    auto* mainForm = new QFormLayout;
    mainForm->addRow("Program Name/Filter:", nameRow);
    mainForm->addRow("Now Compiling/List:", list_);
    mainForm->addRow("Compiling Process:", progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compile_);
    buttons->addWidget(run_);
    buttons->addWidget(exit_);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->addLayout(mainForm);
    mainLayout->addLayout(labelRow);
    mainLayout->addLayout(buttons);
    // The main page must stay at index 0 and the errors page at index 1, since tab changes,
    // captions and visibility are handled by those numbers.
    pages_->addTab(main, "&Main Screen");

    auto* errorsPage = new QWidget;
    errors_ = new QTextEdit(errorsPage);
    errors_->setReadOnly(true);
    printErrors_ = new QPushButton("Print Errors", errorsPage);
    createErrorList_ = new QPushButton("Create Error List", errorsPage);
    auto* errorsLayout = new QVBoxLayout(errorsPage);
    errorsLayout->addWidget(errors_);
    auto* errorButtons = new QHBoxLayout;
    errorButtons->addWidget(printErrors_);
    errorButtons->addWidget(createErrorList_);
    errorButtons->addStretch(1);
    errorsLayout->addLayout(errorButtons);
    pages_->addTab(errorsPage, "&Errors");

    auto* defaults = new QWidget;
    auto* defaultsForm = new QFormLayout(defaults);
    const char* numberLabels[6] = {"Run Code Buffer Size (k):", "Compiled Code Buffer Size (k):  ",
                                   "Constant Buffer Size (k):", "Screen Buffer Size (lines):",
                                   "Number of Fields:", "Number of Labels:"};
    for (int i = 0; i < 6; ++i) {
        numbers_[i] = new QLineEdit(defaults);
        defaultsForm->addRow(numberLabels[i], numbers_[i]);
    }
    libDir_ = new QLineEdit(defaults);
    defaultsForm->addRow("Library Directory:", libDir_);
    const char* checkLabels[6] = {"Include Warning Errors:", "Compile in Debug Mode:", "Display Final Specs:",
                                  "Display Errors Only:", "Save Error Files:",
                                  "Look in INI path if form/report not found:"};
    for (int i = 0; i < 6; ++i) {
        checks_[i] = new QCheckBox(defaults);
        defaultsForm->addRow(checkLabels[i], checks_[i]);
    }
    defaultsForm->addRow(new QLabel("Compiler setting changes will not be activated unless you click on Update.", defaults));
    auto* update = new QPushButton("Update", defaults);
    defaultsForm->addRow(update);
    pages_->addTab(defaults, "&Defaults");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    pages_->setTabVisible(1, false);   // the errors page shows after a compile

    connect(compile_, &QPushButton::clicked, this, [this] { pressCompile(); });
    connect(run_, &QPushButton::clicked, this, [this] { pressRun(); });
    connect(exit_, &QPushButton::clicked, this, [this] {
        // Accepting here would end the dialog while pressCompile is still at work further up the
        // stack. The flag makes pressCompile accept once the driver has returned.
        if (compiling_) {
            stop_ = true;
            return;
        }
        accept();
    });
    connect(update, &QPushButton::clicked, this, [this] { pressUpdate(); });
    connect(printErrors_, &QPushButton::clicked, this, [this] { pressPrintErrors(); });
    connect(createErrorList_, &QPushButton::clicked, this, [this] { pressCreateErrorList(); });
    // Enter presses the default button (Compile, or Run after a compile that may run), never
    // the button that happens to have the focus.
    for (QPushButton* b : {browse_, exit_, printErrors_, createErrorList_, update}) b->setAutoDefault(false);
    name_->setFocus();
    // Opening another page than the main one reads the settings again, so entries that were not
    // stored with Update are replaced by those in the file.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 0) loadDefaults();
    });
    // textEdited comes from the user's typing and not from setText, so the ".SRC" that
    // pressCompile adds does not undo the state after a compile.
    connect(name_, &QLineEdit::textEdited, this, [this] {
        if (editResets_) resetAfterEdit();
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 3; ++i) labels_[i]->hide();
        const auto chosen = platform::host().fileDialog({"Open", setup_.DfltPath, "", "QEL Source Files|*.SRC", false});
        if (chosen) name_->setText(qt(*chosen));
    });
    loadDefaults();
}

TCompScrn::~TCompScrn() = default;

QLabel* TCompScrn::resultLabel(ResultLabel which) const {
    switch (which) {
        case ResultLabel::Complete: return labels_[0];
        case ResultLabel::Warnings: return labels_[1];
        case ResultLabel::Errors: return labels_[2];
        case ResultLabel::Fatal: return labels_[3];
        default: return nullptr;
    }
}

QString TCompScrn::errorsCaption() const { return pages_->tabText(1); }

// When the settings file cannot be loaded, an empty one stands in and the reads fall back to the
// defaults, for example 500 screen lines and 600 fields.
void TCompScrn::loadDefaults() {
    auto ini = platform::IniFile::load(setup_.settingsFile);
    const platform::IniFile empty;
    const platform::IniFile& in = ini ? *ini : empty;
    for (int i = 0; i < 6; ++i)
        numbers_[i]->setText(QString::number(in.readInteger("Compiler Settings", kNumberKeys[i], kNumberDefaults[i])));
    libDir_->setText(qt(in.readString("Compiler Settings", "Lib Directory", "")));
    for (int i = 0; i < 6; ++i) checks_[i]->setChecked(in.readBool("Compiler Settings", kCheckKeys[i], kCheckDefaults[i]));
}

void TCompScrn::pressUpdate() {
    auto ini = platform::IniFile::load(setup_.settingsFile);
    if (!ini) return;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int v = numbers_[i]->text().trimmed().toInt(&ok);
        // The first entry that is no integer ends the update. With "9x" in the third field, the
        // first two numbers are already written and saved, while the later numbers, the directory
        // and the check boxes are not.
        if (!ok) {
            (void)ini->save();
            platform::host().showMessage({"", "'" + ansi(numbers_[i]->text()) + "' is not a valid integer value",
                                          platform::MsgButtons::Ok, platform::MsgIcon::Error});
            return;
        }
        ini->writeInteger("Compiler Settings", kNumberKeys[i], v);
    }
    ini->writeString("Compiler Settings", "Lib Directory", ansi(libDir_->text()));
    for (int i = 0; i < 6; ++i) ini->writeBool("Compiler Settings", kCheckKeys[i], checks_[i]->isChecked());
    (void)ini->save();
    // pressCompile takes these three from setup_ and not from the file, so they are read back here
    // to count from the next compile on.
    setup_.displayErrorsOnly = ini->readBool("Compiler Settings", "Display Errors Only", true);
    setup_.displayFinalSpecs = ini->readBool("Compiler Settings", "Display Final Specs", true);
    setup_.saveErrorFiles = ini->readBool("Compiler Settings", "Save Error Files", false);
    pages_->setCurrentIndex(0);
}

// A permitted run belongs to the name that was compiled, so a new name takes it back and makes
// Compile the default again. Clearing editResets_ limits this to the first edit after a compile.
void TCompScrn::resetAfterEdit() {
    compile_->setEnabled(true);
    browse_->setEnabled(true);
    run_->setEnabled(false);
    run_->setDefault(false);
    compile_->setDefault(true);
    RunRequested = false;
    editResets_ = false;
}

void TCompScrn::pressCompile() {
    for (auto* l : labels_) l->hide();
    std::string name = typedName();
    if (name.empty()) {
        platform::host().showMessage({"", driver_msg::NoFileName, platform::MsgButtons::Ok, platform::MsgIcon::Error});
        return;
    }
    // CUST becomes CUST.SRC, while CUST.INC stays as it is. The field is updated too, so the user
    // sees the name that is compiled.
    if (name.find('.') == std::string::npos) {
        name += ".SRC";
        name_->setText(qt(name));
    }
    errors_->clear();
    // These stay disabled while the driver runs, since a second compile could otherwise start from
    // inside stopRequested. Exit stays enabled because it is the way to stop.
    compile_->setEnabled(false);
    browse_->setEnabled(false);
    run_->setEnabled(false);
    // Nothing can be compiled without the dictionary. Compile and Browse come back at once, but
    // Run stays disabled.
    if (!setup_.dictionary) {
        platform::host().showMessage({driver_msg::FatalCaption, "Support file could not be opened: ",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error});
        compile_->setEnabled(true);
        browse_->setEnabled(true);
        return;
    }
    // Read anew for each compile, so stored changes count without reopening the dialog. If the
    // file cannot be loaded, options.settings keeps its initial values.
    auto ini = platform::IniFile::load(setup_.settingsFile);
    DriverOptions options;
    if (ini) options.settings = lang::CompilerSettings::read(*ini);
    options.displayErrorsOnly = setup_.displayErrorsOnly;
    options.displayFinalSpecs = setup_.displayFinalSpecs;
    options.saveErrorFiles = setup_.saveErrorFiles;
    // The function is handed over, not its result, so the clock is read when the driver calls it.
    options.dateTime = nowTexts;
    options.store = setup_.store;
    CoreProgramCompiler compiler(options.settings);
    compiler.setDictionary(setup_.dictionary);
    if (!setup_.exePath.empty()) compiler.setExePath(setup_.exePath);
    Listener listener(*this);
    CompileDriver driver(compiler, listener, options);
    // Must come before the compile: filling clears the box, and programStarted then writes the
    // current program's name into it.
    fillProgramList(name);
    compiling_ = true;
    // A stop left from an earlier compile would otherwise end this one at the first question.
    stop_ = false;
    progressSteps = 0;
    const CompileRunResult result = driver.compile(name);
    compiling_ = false;
    progress_->setValue(0);

    editResets_ = true;
    compile_->setEnabled(true);
    browse_->setEnabled(true);
    pages_->setTabVisible(1, true);
    // A fatal end shows its label whatever was compiled. Otherwise, when no program was taken, no
    // label shows and the caption of the errors page stays as it was.
    if (result.label == ResultLabel::Fatal) {
        labels_[3]->show();
    } else if (!result.programs.empty()) {
        pages_->setTabText(1, QString::fromStdString(result.errorsCaption));
        if (result.label == ResultLabel::Warnings) labels_[1]->show();
        else if (result.label == ResultLabel::Errors) labels_[2]->show();
        else labels_[0]->show();
    }
    // Appending leaves the view at the end; this brings the first message back into sight.
    errors_->moveCursor(QTextCursor::Start);
    // Set even when the program may not run, so a caller has to go by RunRequested before using
    // it.
    RunFileName = result.runFileName.string();
    // Focus and default move together, so Enter now runs the program. Compile has to give up the
    // default, as a dialog has one such button.
    if (result.runAllowed) {
        run_->setEnabled(true);
        run_->setFocus();
        compile_->setDefault(false);
        run_->setDefault(true);
    } else {
        exit_->setFocus();
    }
    // Comes last, when the driver has returned and the widgets are no longer needed here.
    if (stop_) accept();
}

std::string TCompScrn::typedName() const {
    // The name is upper case as typed, but only its file part: the directories on the way
    // are opened as they are spelt.
    const std::string typed = ansi(name_->text().trimmed());
    // Either kind of slash ends the directory part: src/sub/pay*.src becomes src/sub/PAY*.SRC.
    // Without a slash the file part starts at 0 and the whole text is raised.
    const auto cut = typed.find_last_of("\\/");
    const std::size_t file = cut == std::string::npos ? 0 : cut + 1;
    return typed.substr(0, file) + platform::cp1252ToUpper(typed.substr(file));
}

void TCompScrn::fillProgramList(const std::string& name) {
    list_->clear();
    for (const auto& p : CompileDriver::programList(name, setup_.store)) list_->addItem(qt(p));
}

void TCompScrn::pressPrintErrors() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("Errors");
    // A false answer leaves without printing anything.
    if (!choosePrinter(printer, this)) return;
    errors_->document()->print(&printer);
}

void TCompScrn::pressCreateErrorList() {
    // Only the file part is kept and raised: src/pay.src gives PAY.ERR.
    std::filesystem::path name(ansi(name_->text().trimmed()));
    name.replace_extension(".ERR");
    const std::string file = platform::cp1252ToUpper(name.filename().string());
    std::vector<std::string> lines;
    for (const QString& line : errors_->toPlainText().split('\n')) lines.push_back(ansi(line));
    // The callback is optional; without one the press has no effect.
    if (setup_.showErrorList) setup_.showErrorList(file, lines);
}

void TCompScrn::pressRun() {
    // Nothing is run here. The flag is set before the dialog closes, so that whoever opened it can
    // read it and start RunFileName.
    RunRequested = true;
    accept();
}

}  // namespace qv::ui::dev
