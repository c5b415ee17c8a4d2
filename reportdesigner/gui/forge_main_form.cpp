/*
 * Runs the report designer's main window: it opens one template at a time from a file or the File
 * Manager, edits it in an MDI child and writes it back. openTemplate loads the report, gives it to
 * a new designer and switches the File menu; closing the child passes through eventFilter to
 * designerClosing, which may refuse or else resets everything. The inspector and the OnPrint box
 * act on the designer's current object, with changes set between its beforeChange and afterChange.
 * designer_ and sub_ are null while no template is open, so handlers test them first.
 */
#include "reportdesigner/gui/forge_main_form.h"

#include "controls/widgets/qt_bridge.h"
#include "platform/host.h"
#include "platform/paths/windows_name.h"
#include "platform/settings/ini_file.h"
#include "reportdesigner/gui/design_surface.h"
#include "reportdesigner/gui/designer_window.h"
#include "reportdesigner/gui/forge_lookup.h"
#include "reportdesigner/gui/label_setup_dialog.h"
#include "reportdesigner/gui/object_inspector.h"
#include "reportdesigner/gui/page_setup_dialog.h"
#include "reportdesigner/logic/forge_texts.h"
#include "reportdesigner/logic/template_files.h"
#include "reports/model/template_io.h"
#include "reports/model/units.h"
#include "screens/datadialogs/file_mgr_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qv::ui::forge {

namespace fs = std::filesystem;

namespace {

// Removes blanks only, not tabs; a name made of blanks becomes empty, which the callers treat as
// no choice.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

TRptForgeForm::TRptForgeForm(ForgeSettings settings, QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), recent_(std::string(text::kMruSection)) {
    setObjectName("RptForgeMain");
    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* panel = new QVBoxLayout(left);
    panel->addWidget(new QLabel("Report Object Link Info:"));
    objName_ = new QLineEdit;
    objName_->setObjectName("ObjName");
    objName_->setReadOnly(true);
    panel->addWidget(objName_);
    cbOnPrint_ = new QCheckBox("OnPrint Control Flag:");
    cbOnPrint_->setObjectName("cbOnPrint");
    cbOnPrint_->setEnabled(false);
    panel->addWidget(cbOnPrint_);
    inspector_ = new ObjectInspector;
    panel->addWidget(inspector_, 1);
    mdi_ = new QMdiArea(split);
    mdi_->setObjectName("mdiArea");
    split->addWidget(left);
    split->addWidget(mdi_);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 900});
    setCentralWidget(split);
    statusBar()->setObjectName("StatusBar1");

    // clicked is used rather than toggled because selectionChanged sets the box from code; with
    // toggled, merely selecting a component would rewrite its OnPrint text.
    QObject::connect(cbOnPrint_, &QCheckBox::clicked, this, [this](bool on) { onPrintClicked(on); });
    // The inspector outlives the designers, so its hooks look up the present one at each call.
    inspector_->beforeChange = [this] { if (designer_) designer_->beforeChange(); };
    inspector_->changed = [this] {
        if (!designer_) return;
        designer_->afterChange();
    };
    inspector_->editButtonClick = [this](const std::string& p) { return ObjectInspector1EditButtonClick(p); };

    file_ = menuBar()->addMenu("&File");
    file_->setObjectName("File1");
    // The object names are what action() searches for when the menus are shown or hidden.
    // Separators are actions too, and get names for the same purpose.
    auto add = [this](const char* name, const char* caption, std::function<void()> f) {
        QAction* a = file_->addAction(caption);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, this, [f] { f(); });
        return a;
    };
    add("miNewReport", "New RTM", [this] { newRtm(); });
    add("miOpen", "Open RTM", [this] { openRtm(); });
    mru_ = file_->addMenu("Re-Open RTM");
    mru_->setObjectName("miReopen");
    mru_->menuAction()->setObjectName("miReopenMenu");
    file_->addSeparator()->setObjectName("sepSave");
    add("miSave", "Save", [this] { save(); });
    add("miSaveAs", "Save As", [this] { saveAs(); });
    add("miClose", "Close", [this] { closeTemplate(); });
    file_->addSeparator()->setObjectName("sepSetup");
    add("miSetupLabel", "Setup Label", [this] { setupLabel(); });
    add("miSetupForm", "Setup Form", [this] { setupForm(); });
    file_->addSeparator()->setObjectName("sepStore");
    QAction* store = add("miFileMgrInUse", "File Mgr In Use", [] {});
    store->setCheckable(true);
    // toggled also fires when setFileMgrInUse changes the check mark, so the menu and the flag
    // agree whichever side is changed.
    QObject::connect(store, &QAction::toggled, this, [this](bool on) { fileMgrInUse_ = on; });
    add("miExit", "E&xit", [this] { close(); });

    if (auto ini = platform::IniFile::load(settings_.settingsFile)) recent_.load(*ini);
    fillMru();
    showNoTemplateMenus();
    updateCaption();
    resize(1200, 800);
}

// The child window is destroyed after this body, by the base class. Without removing the filter,
// its last events could reach a form whose own members are already gone.
TRptForgeForm::~TRptForgeForm() {
    if (sub_) sub_->removeEventFilter(this);
}

QAction* TRptForgeForm::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TRptForgeForm::setFileMgrInUse(bool on) {
    fileMgrInUse_ = on;
    action("miFileMgrInUse")->setChecked(on);
}

// An icon of 2 shows the error sign; other values show the information sign.
void TRptForgeForm::message(const std::string& text, int icon) {
    platform::host().showMessage({std::string(text::kTitle), text, platform::MsgButtons::Ok,
                                  icon == 2 ? platform::MsgIcon::Error : platform::MsgIcon::Information});
}

void TRptForgeForm::updateCaption() {
    setWindowTitle(toQt(text::caption(settings_.settingsDir, templateOpen_ ? templateFileName_ : std::string())));
}

// The counterpart of showTemplateMenus; the two must cover the same names, or an entry would stay
// hidden after a template is closed. File Mgr In Use and Exit are not hidden by either.
void TRptForgeForm::showNoTemplateMenus() {
    for (const char* name : {"miSave", "miSaveAs", "miClose", "miSetupLabel", "miSetupForm", "sepSave", "sepSetup"})
        action(name)->setVisible(false);
    for (const char* name : {"miNewReport", "miOpen", "miFileMgrInUse", "miExit"}) action(name)->setVisible(true);
    mru_->menuAction()->setVisible(true);
}

void TRptForgeForm::showTemplateMenus() {
    for (const char* name : {"miSave", "miSaveAs", "miClose", "miSetupLabel", "miSetupForm", "sepSave", "sepSetup"})
        action(name)->setVisible(true);
    // Hiding New and Open keeps a second template from being opened over the first, as designer_
    // and sub_ have room for one.
    action("miNewReport")->setVisible(false);
    action("miOpen")->setVisible(false);
    // The MRU list is detached while a template is open.
    mru_->menuAction()->setVisible(false);
}

void TRptForgeForm::fillMru() {
    mru_->clear();
    for (const std::string& name : recent_.names()) {
        QAction* a = mru_->addAction(toQt(name));
        // The name is captured by value, because the recent list can be changed or replaced while
        // the menu entries still exist.
        QObject::connect(a, &QAction::triggered, this, [this, name] { openRecent(name); });
    }
    mru_->addSeparator();
    QAction* clear = mru_->addAction("&Clear MRU List");
    clear->setObjectName("miClearMru");
    QObject::connect(clear, &QAction::triggered, this, [this] {
        recent_ = dev::RecentList(std::string(text::kMruSection));
        (void)recent_.saveTo(settings_.settingsFile);
        fillMru();
    });
}

// An empty name or the new-report name gives a fresh report; otherwise the File Manager flag
// decides between store and disk. Failures return before designer_, sub_ or the menus are touched,
// so the form stays as it was.
bool TRptForgeForm::openTemplate(const std::string& name) {
    std::unique_ptr<reports::Report> report;
    if (name.empty() || name == text::kNewReport) {
        report = newReport();
    } else if (fileMgrInUse_) {
        const auto bytes = dict_.LoadFromFM(name);
        if (!bytes) {
            message(std::string(text::kStoreLoadFailed), 2);
            return false;
        }
        auto loaded = reports::loadTemplate(*bytes);
        if (!loaded) {
            // A damaged entry is said, never opened half read.
            message(std::string(text::kStoreLoadFailed), 2);
            return false;
        }
        report = std::move(*loaded);
    } else {
        auto loaded = reports::loadTemplateFile(fs::path(name));
        if (!loaded) {
            message("The report format: " + name + " could not be loaded. " + loaded.error(), 2);
            return false;
        }
        report = std::move(*loaded);
    }
    // Done while the report is still held here; the next line moves it into the designer.
    bindPipeline(*report);
    designer_ = new TDsgnrFrm(std::move(report));
    sub_ = mdi_->addSubWindow(designer_);
    // Closing the sub-window destroys it together with the designer inside, so designerClosing has
    // to clear both pointers before the close goes on.
    sub_->setAttribute(Qt::WA_DeleteOnClose);
    // The close event goes to the sub-window, not to the designer, so that is where it must be
    // caught.
    sub_->installEventFilter(this);
    // An untitled child keeps the main form's caption as it is.
    sub_->setWindowTitle(QString());
    sub_->showMaximized();
    templateFileName_ = name.empty() ? std::string(text::kNewReport) : name;
    // Undo replaces the whole report; this hook is how the inspector learns to let go of the old
    // object and take one from the new report.
    designer_->selectionChanged = [this] { selectionChanged(); };
    designer_->aboutBox = [this] { message(std::string(text::kTitle)); };
    designer_->endUserHelp = [this] { endUserHelp(); };
    showTemplateMenus();
    // Set before updateCaption, which shows the template's name only while this flag is on.
    templateOpen_ = true;
    selectionChanged();
    updateCaption();
    return true;
}

void TRptForgeForm::newRtm() { openTemplate(std::string(text::kNewReport)); }

std::vector<std::string> TRptForgeForm::storedTemplates() {
    std::vector<std::string> names;
    for (std::string n : dict_.entriesOfType("RTM")) {
        // Cuts at the last dot, then trims, so "INVOICE .RTM" is listed as "INVOICE". A name
        // without a dot is kept whole, since rfind then gives npos.
        n = n.substr(0, n.rfind('.'));
        names.push_back(trimmed(n));
    }
    return names;
}

void TRptForgeForm::openRtm() {
    if (fileMgrInUse_) {
        ui::TFMgrFrm chooser(false, this);
        const auto chosen = chooser.run(std::string(text::kStoreLoadCaption), "Existing RTM files:", storedTemplates());
        if (!chosen || trimmed(*chosen).empty()) return;
        // The chooser's list has no extensions, so the type is put back to form the store name.
        openTemplate(trimmed(*chosen) + ".RTM");
        return;
    }
    platform::FileDialogRequest r;
    r.caption = std::string(text::kOpenTitle);
    r.filter = std::string(text::kOpenFilter);
    r.initialDirectory = lastDir_.empty() ? fs::current_path().string() : lastDir_;
    auto chosen = platform::host().fileDialog(r);
    if (!chosen) return;
    // The extension is completed before the existence test, so typing "invoice" looks for
    // "invoice.RTM".
    if (fs::path(*chosen).extension().empty()) *chosen += ".RTM";
    lastDir_ = fs::path(*chosen).parent_path().string();
    std::error_code ec;
    // With an error code, exists answers false where it would otherwise throw, so an unreadable
    // path gets the same message as a missing file.
    if (!fs::exists(*chosen, ec)) {
        message(text::openMissing(*chosen));
        return;
    }
    openTemplate(*chosen);
}

// The recent list mixes file paths and store names. The flag at the moment of the click decides
// how the name is read; a disk file that is gone is reported by openTemplate.
void TRptForgeForm::openRecent(const std::string& name) {
    if (fileMgrInUse_ && !dict_.FindFMFile(name)) {
        message(std::string(text::kNotInStore));
        return;
    }
    openTemplate(name);
}

// Needs an open designer, which save and saveAs check. The name, the modified flag and the caption
// change only after a successful write, so a failed Save As keeps the former name. keepBackup
// applies to disk files alone.
bool TRptForgeForm::writeTemplate(const std::string& name, bool keepBackup) {
    const reports::Report& report = designer_->report();
    if (fileMgrInUse_) {
        if (!dict_.SaveToFM(name, "RTM", templateBytes(report))) {
            message("The report format: " + name + " could not be stored in the File Manager.", 2);
            return false;
        }
        // Brings the name to the form openRtm builds: a chosen "INVOICE" or "INVOICE.RTM" both
        // become "INVOICE.RTM".
        templateFileName_ = trimmed(platform::splitWindowsName(name).stem) + ".RTM";
    } else {
        if (auto saved = saveTemplateFile(report, fs::path(name), keepBackup); !saved) {
            message(saved.error(), 2);
            return false;
        }
        templateFileName_ = name;
    }
    designer_->setModified(false);
    updateCaption();
    return true;
}

bool TRptForgeForm::save() {
    if (!designer_) return false;
    // A new report has no place to be written to yet, so the user is asked for one.
    if (templateFileName_ == text::kNewReport) return saveAs();
    return writeTemplate(templateFileName_, true);
}

// Returns false when the user cancels, so the caller can tell that nothing was written.
bool TRptForgeForm::saveAs() {
    if (!designer_) return false;
    const bool isNew = templateFileName_ == text::kNewReport;
    if (fileMgrInUse_) {
        ui::TFMgrFrm chooser(true, this);
        chooser.setSaveType("RTM");
        const std::string proposed = isNew ? std::string() : platform::splitWindowsName(templateFileName_).stem;
        const auto chosen = chooser.choose(std::string(text::kStoreSaveCaption), "Existing RTM files:", storedTemplates(), proposed);
        if (!chosen || trimmed(*chosen).empty()) return false;
        return writeTemplate(*chosen, false);
    }
    platform::FileDialogRequest r;
    r.caption = "Save As";
    r.filter = std::string(text::kSaveFilter);
    r.save = true;
    if (!isNew) {
        const fs::path current(templateFileName_);
        r.initialDirectory = current.parent_path().string();
        r.initialName = current.stem().string();
    } else {
        r.initialDirectory = lastDir_.empty() ? fs::current_path().string() : lastDir_;
    }
    auto chosen = platform::host().fileDialog(r);
    if (!chosen) return false;
    if (fs::path(*chosen).extension().empty()) *chosen += ".RTM";
    std::error_code ec;
    // Compares resolved paths, so "forms/../a.RTM" and "a.RTM" in the same directory count as the
    // same file. Only writing over the template's own file asks for a backup; a new report has no
    // path to compare.
    const bool same = !isNew && fs::weakly_canonical(*chosen, ec) == fs::weakly_canonical(templateFileName_, ec);
    return writeTemplate(*chosen, same);
}

void TRptForgeForm::closeTemplate() {
    // Only asks the sub-window to close; eventFilter and designerClosing do the rest, and the user
    // may still refuse.
    if (sub_) sub_->close();
}

bool TRptForgeForm::designerClosing() {
    if (designer_->modified()) {
        const auto answer = platform::host().showMessage({std::string(text::kTitle), std::string(text::kModified),
                                                          platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question});
        // Cancel leaves before anything is reset, so the template stays open just as it was.
        if (answer == platform::MsgResult::Cancel) return false;
        if (answer == platform::MsgResult::Yes) save();
    }
    // Comes after the question about saving, so a new report saved just now enters the recent list
    // under its file name, while one never saved is left out.
    if (templateFileName_ != text::kNewReport && !templateFileName_.empty()) {
        recent_.add(templateFileName_);
        (void)recent_.saveTo(settings_.settingsFile);
        fillMru();
    }
    showNoTemplateMenus();
    // The inspector points at an object inside the report that is about to be destroyed, so it is
    // detached while the designer still lives. closeEvent also reads this null as no template
    // being open.
    inspector_->setObject(nullptr);
    objName_->clear();
    cbOnPrint_->setEnabled(false);
    cbOnPrint_->setChecked(false);
    templateFileName_.clear();
    templateOpen_ = false;
    updateCaption();
    sub_->removeEventFilter(this);
    sub_ = nullptr;
    designer_ = nullptr;
    return true;
}

bool TRptForgeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sub_ && event->type() == QEvent::Close) {
        // On refusal the event is ignored and also swallowed, so the sub-window never handles it.
        // On consent it passes on, and the window closes and deletes itself.
        if (!designerClosing()) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TRptForgeForm::closeEvent(QCloseEvent* event) {
    // The template gets its own close first. If the user cancels that, templateOpen_ is still set
    // and the main window stays open as well.
    if (inspector_->object()) closeTemplate();
    if (templateOpen_) event->ignore();
    else event->accept();
}

void TRptForgeForm::selectionChanged() {
    if (!designer_) return;
    reports::ReportObject* o = designer_->current();
    inspector_->setObject(o);
    objName_->setText(toQt(o->className()));
    const bool printable = reports::isComponent(o->classId());
    cbOnPrint_->setEnabled(printable);
    // The box shows whether there is any OnPrint text, not which text it is. For the report or a
    // band it is cleared and disabled.
    cbOnPrint_->setChecked(printable && !static_cast<reports::Component*>(o)->onPrint.empty());
    cbOnPrint_->setFont(inspector_->font());
}

void TRptForgeForm::onPrintClicked(bool checked) {
    if (!designer_) return;
    reports::ReportObject* o = designer_->current();
    if (!reports::isComponent(o->classId())) return;
    designer_->beforeChange();
    // Checking replaces an existing OnPrint text with the standard one and unchecking erases it;
    // the earlier text comes back only through undo.
    static_cast<reports::Component*>(o)->onPrint = checked ? std::string(text::kPrintCheck) : std::string();
    designer_->afterChange();
    inspector_->refresh();
}

// The result tells the inspector whether the click was handled here. DataField counts as handled
// even when the lookup is cancelled.
bool TRptForgeForm::ObjectInspector1EditButtonClick(const std::string& property) {
    if (!designer_) return false;
    reports::ReportObject* o = designer_->current();
    if (property == "DataField") {
        ForgeLookup lookup(dict_, this);
        if (lookup.exec() == QDialog::Accepted && !lookup.fieldName.empty()) {
            // Recorded only after a field was taken, so a cancelled lookup adds no undo step.
            designer_->beforeChange();
            // The size travels inside the property: field CUS:NAME of size 30 is stored as
            // "CUS:NAME{30}".
            o->setProperty("DataField", core::StreamValue::ofString(lookup.fieldName + "{" + std::to_string(lookup.fieldSize) + "}"));
            designer_->afterChange();
        }
        inspector_->refresh();
        return true;
    }
    if (property == "Width" && o->classId() == reports::ClassId::DBText) {
        auto& c = static_cast<reports::Component&>(*o);
        // The width is fitted to a sample made from the data field and the alignment, measured in
        // the component's own font, since no real data is at hand while designing.
        const std::string sample = widthSample(c.dataField, c.alignment == reports::Alignment::taRightJustify);
        QFont f(toQt(c.font.name));
        // Qt refuses point sizes of 0 or less, so 1 is the floor.
        f.setPointSize(std::max(1, c.font.size));
        f.setBold(c.font.style & reports::kFontBold);
        f.setItalic(c.font.style & reports::kFontItalic);
        const int pixels = QFontMetrics(f, designer_).horizontalAdvance(QString::fromStdString(sample));
        const reports::Units units = c.owningReport() ? c.owningReport()->units : reports::Units::utInches;
        // Pixels go through the stored unit into the report's units, and 0.1 of that unit is added
        // as margin: a sample measuring 1.5 gives 1.6, whether in inches or another unit.
        const double value = reports::fromCoord(reports::toCoord(pixels, reports::Units::utScreenPixels), units) + 0.1;
        designer_->beforeChange();
        // The value goes through its text form and back, so the property holds the number as
        // generalNumber writes it.
        o->setProperty("Width", core::StreamValue::ofExtended(std::stod(generalNumber(value))));
        designer_->afterChange();
        inspector_->refresh();
        return true;
    }
    return false;
}

void TRptForgeForm::setupForm() {
    if (!designer_) return;
    PageSetupDialog dialog(designer_->report(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    designer_->beforeChange();
    // Applying between the two calls makes the whole page set-up a single undo step.
    dialog.apply(designer_->report());
    designer_->afterChange();
}

void TRptForgeForm::setupLabel() {
    if (!designer_) return;
    // The dialog is not given the report; only the chosen stock is carried over, once it is
    // accepted.
    LabelSetupDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    designer_->beforeChange();
    applyLabelStock(designer_->report(), dialog.stock());
    designer_->afterChange();
}

void TRptForgeForm::endUserHelp() {
    const fs::path doc = settings_.exeDir / std::string(text::kHelpDocument);
    std::error_code ec;
    if (!fs::exists(doc, ec)) {
        message(text::helpMissing(doc.string()));
        return;
    }
    // The note is shown before the document is started, and the path goes to xdg-open, which picks
    // the desktop's program for that kind of file.
    message(std::string(text::kHelpNote));
    platform::ProcessRequest r;
    r.program = "/usr/bin/xdg-open";
    r.arguments = {doc.string()};
    (void)platform::host().startProcess(r);
}

}  // namespace qv::ui::forge
