/*
 * Runs the screen painter window: a component palette on top, an object inspector at the left and
 * a tab for each open screen. A tab and the entry of DesignForms_ with the same index belong
 * together, and current() relies on that. Opening, closing and creating screens set
 * SwitchingPages_ so that tab signals don't run pcScreenFormsChange halfway through; they then
 * bring the page up themselves. ScreenName_ follows the current form's Hint property, which
 * carries the file name. Edits reach the painter through callbacks set in the constructor and in
 * bindPage, and saving clears the modified marks only after the write has succeeded.
 */
#include "developer/painter/screen_painter.h"

#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"
#include "developer/editor/source_pages.h"
#include "developer/editor/source_store.h"
#include "developer/painter/component_palette.h"
#include "developer/painter/design_surface.h"
#include "developer/painter/form_edits.h"
#include "developer/painter/object_inspector.h"
#include "developer/painter/painter_tables.h"
#include "developer/painter/screen_page.h"
#include "platform/codepage/codepage.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"
#include "screens/forms/component_registry.h"
#include "screens/gridbind/grid_forms.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace qv::ui::dev {

namespace fs = std::filesystem;
using core::StreamValue;
namespace text = painter_text;

// Form data and names are kept in code page 1252 while Qt works with Unicode, so text crosses
// between them through this pair, with UTF-8 in the middle.
QString painterQt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string painterAnsi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }
std::string upperText(const std::string& s) { return platform::cp1252ToUpper(s); }

// Cuts at the last slash of either kind and then at the last dot: "C:\forms\cust.main.dfm" gives
// "cust.main". The directory has to go first, or a dot in a folder name could be taken for the
// extension.
std::string screenBaseName(const std::string& name) {
    std::string file = name;
    if (auto slash = file.find_last_of("/\\"); slash != std::string::npos) file = file.substr(slash + 1);
    if (auto dot = file.find_last_of('.'); dot != std::string::npos) file = file.substr(0, dot);
    return file;
}

TSPFrm::Page::~Page() {
    // The design layer goes first; the form owns its window: out of the page before the page goes.
    delete surface;
    // While the window is still a child of the canvas, Qt would delete it along with the tab, and
    // the form would delete it as well. Taking it out of the canvas leaves the form as its one
    // owner.
    if (form) form->window()->setParent(nullptr);
    form.reset();
}

namespace {

void box(const std::string& message, const std::string& caption = "", platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::host().showMessage({caption, message, platform::MsgButtons::Ok, icon});
}

// The result includes the dot, as in ".DFM", and is empty when there is none.
std::string upperExt(const std::string& name) {
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, so "C:\my.dir\cust" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return platform::cp1252ToUpper(name.substr(dot));
}

// Days since 1899-12-30, as a stored date-time.
double nowAsDate() {
    using namespace std::chrono;
    const auto t = platform::host().now();
    const double secs = duration_cast<duration<double>>(t.time_since_epoch()).count();
    // 25569 is the number of days from 1899-12-30 to 1970-01-01, and the time of day becomes the
    // fraction: 43200 seconds after the epoch give 25569.5.
    return 25569.0 + secs / 86400.0;
}

}  // namespace

TSPFrm::TSPFrm(PainterEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName("SPFrm");
    // The grid's classes come with the run time's grid part; the painter offers them too.
    static const bool gridClasses = [] {
        // Being the initializer of a static, this runs once per process, however many painter
        // windows are created.
        registerGridComponents(componentRegistry());
        return true;
    }();
    (void)gridClasses;
    setWindowTitle(text::kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    palette_ = new ComponentPalette(this);
    layout->addWidget(palette_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    inspector_ = new ObjectInspector(split);
    pcScreenForms_ = new QTabWidget(split);
    pcScreenForms_->setObjectName("pcScreenForms");
    split->addWidget(inspector_);
    split->addWidget(pcScreenForms_);
    // Index 1 is the tab widget, because the inspector was added first. Swapping the two addWidget
    // calls would hand the stretch to the inspector.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 780});
    layout->addWidget(split, 1);
    // A stored width of zero or less counts as not set and leaves the inspector's own default.
    if (env_.settings.screenEditor.objInspColWidth > 0) inspector_->setNameColumnWidth(env_.settings.screenEditor.objInspColWidth);
    inspector_->columnWidthChanged = [this](int w) { env_.settings.screenEditor.objInspColWidth = w; };
    // Keeps a few properties out of the inspector for particular classes only. Properties hidden
    // whatever the class belong in the table behind isHiddenProperty instead.
    inspector_->showProperty = [](const FormComponent& c, const std::string& name) {
        const std::string cls = upperText(c.className()), n = upperText(name);
        if (cls == "TQELTIMEENTER" && (n == "CHARCASE" || n == "EDITMASK" || n == "TEXT" || n == "SELECTSTART")) return false;
        if (cls == "TQELNUMENTER" && n == "BUTTONWIDTH") return false;
        return true;
    };
    inspector_->aboutToChange = [this](FormComponent& c, const std::string& p, StreamValue& v) { return inspectorChange(c, p, v); };
    inspector_->changedProperty = [this](FormComponent& c, const std::string& p) { inspectorChanged(c, p); };
    inspector_->editButton = [this](FormComponent& c, const std::string& p) { return inspectorEllipsis(c, p); };
    inspector_->hasEditor = [this](const FormComponent& c, const std::string& p) { return hasEditor(c, p); };
    // Choosing a class only tells the current design surface what to place next. The component is
    // made later, when the surface calls the place callback set in bindPage. With no screen open
    // the choice has no effect here.
    palette_->classChosen = [this](const std::string& cls) {
        if (DesignSurface* s = surface()) s->setPlacing(cls);
    };

    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    addEvents_ = popup_->addAction("Add Object Events", this, [this] { AddObjectEvents1Click(); });
    addEvents_->setObjectName("AddObjectEvents1");
    help_ = popup_->addAction("Get Help Information", this, [this] {
        if (FormComponent* c = SelectedComponent(); c && env_.help) env_.help(c->className());
    });
    help_->setObjectName("Helpfor1");
    // A page control's own verbs, shown while one (or one of its sheets) is selected.
    pageVerbs_.push_back(popup_->addSeparator());
    pageVerbs_.push_back(popup_->addAction("New Page", this, [this] { NewPage(); }));
    pageVerbs_.back()->setObjectName("NewPage1");
    pageVerbs_.push_back(popup_->addAction("Next Page", this, [this] { ShowNextPage(true); }));
    pageVerbs_.back()->setObjectName("NextPage1");
    pageVerbs_.push_back(popup_->addAction("Previous Page", this, [this] { ShowNextPage(false); }));
    pageVerbs_.back()->setObjectName("PreviousPage1");
    pageVerbs_.push_back(popup_->addSeparator());
    popup_->addAction("Tab &Order", this, [this] { TabOrderDialog(); })->setObjectName("abOrder1");
    popup_->addAction("Creation Order", this, [this] { CreationOrderDialog(); })->setObjectName("CreationOrder1");
    popup_->addSeparator()->setObjectName("N1");
    auto* edit = popup_->addMenu("Edit");
    edit->addAction("Cut", this, [this] { Cut(); });
    edit->addAction("Copy", this, [this] { Copy(); });
    edit->addAction("Paste", this, [this] { Paste(); });
    edit->addAction("Delete", this, [this] { Delete(); });
    edit->addAction("Select All", this, [this] { SelectAll(); });
    edit->addAction("Undo", this, [this] { Undo(); });
    edit->addAction("Redo", this, [this] { Redo(); });
    auto* align = popup_->addMenu("Align");
    align->addAction("Left Sides", this, [this] { AlignSelection(Align::Lefts); });
    align->addAction("Right Sides", this, [this] { AlignSelection(Align::Rights); });
    align->addAction("Tops", this, [this] { AlignSelection(Align::Tops); });
    align->addAction("Bottoms", this, [this] { AlignSelection(Align::Bottoms); });
    align->addAction("Horizontal Centers", this, [this] { AlignSelection(Align::HCenters); });
    align->addAction("Vertical Centers", this, [this] { AlignSelection(Align::VCenters); });
    auto* size = popup_->addMenu("Size");
    size->addAction("Shrink to Narrowest", this, [this] { SizeSelection(Size::Narrowest); });
    size->addAction("Grow to Widest", this, [this] { SizeSelection(Size::Widest); });
    size->addAction("Shrink to Shortest", this, [this] { SizeSelection(Size::Shortest); });
    size->addAction("Grow to Tallest", this, [this] { SizeSelection(Size::Tallest); });
    popup_->addAction("Bring to Front", this, [this] { BringToFront(); });
    popup_->addAction("Send to Back", this, [this] { SendToBack(); });
    // The menu is adjusted each time just before it opens, so it fits the selection of that moment
    // and nothing has to update it in between.
    connect(popup_, &QMenu::aboutToShow, this, [this] { DsgnrAllowPopup(); });
    connect(pcScreenForms_, &QTabWidget::currentChanged, this, [this](int index) { pcScreenFormsChange(index); });
}

TSPFrm::~TSPFrm() {
    // Tab signals that arrive during teardown must not reach pcScreenFormsChange, which would
    // touch pages already gone.
    SwitchingPages_ = true;
    // The pages are destroyed here, while their canvases still exist; the tab widgets themselves
    // go later, as children of this window.
    DesignForms_.clear();
}

int TSPFrm::pageCount() const { return static_cast<int>(DesignForms_.size()); }

// Null when no tab is open. The range check also covers moments when the tab widget and
// DesignForms_ differ in length, as they do briefly in CloseScreen.
TSPFrm::Page* TSPFrm::current() const {
    const int i = pcScreenForms_->currentIndex();
    return i >= 0 && i < pageCount() ? DesignForms_[static_cast<std::size_t>(i)].get() : nullptr;
}

TQELForm* TSPFrm::CurrentForm() const { return current() ? current()->form.get() : nullptr; }
DesignSurface* TSPFrm::surface() const { return current() ? current()->surface : nullptr; }
bool TSPFrm::modified() const { return current() && current()->modified; }

// The selection is kept as a name and looked up anew on each call, so no pointer to a deleted
// component is held. The form's own name is tested first, because selectionChanged stores it when
// no component is selected.
FormComponent* TSPFrm::SelectedComponent() const {
    TQELForm* f = CurrentForm();
    if (!f || SelectedComponent_.empty()) return nullptr;
    if (core::sameStreamName(SelectedComponent_, f->name())) return f;
    return f->findComponent(SelectedComponent_);
}

// Goes through the full page change even though the tab hasn't moved, since DeactivatePage or
// HideDesigner may have hidden the form. That also clears the selection.
void TSPFrm::ActivateScreenPainter() {
    if (!current()) {
        if (env_.setCurrentFileName) env_.setCurrentFileName("");
        return;
    }
    pcScreenFormsChange(pcScreenForms_->currentIndex());
}

// Builds the page, an empty form and its design surface, and returns the index of the new tab. It
// neither makes the page active nor shows the form; the caller does that once the form is filled.
int TSPFrm::AddScreenPage(const std::string& caption) {
    auto page = std::make_unique<Page>();
    page->tab = new QWidget;
    auto* layout = new QVBoxLayout(page->tab);
    layout->setContentsMargins(0, 0, 0, 0);
    page->scroll = new QScrollArea(page->tab);
    page->canvas = new QWidget;
    page->canvas->setObjectName("DesignCanvas");
    page->canvas->setAutoFillBackground(true);
    QPalette pal = page->canvas->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    page->canvas->setPalette(pal);
    page->scroll->setWidget(page->canvas);
    // The canvas keeps the size given to it by NewScreen or OpenScreen, and the scroll area shows
    // bars when it doesn't fit.
    page->scroll->setWidgetResizable(false);
    layout->addWidget(page->scroll);
    page->form = std::make_unique<TQELForm>();
    // Gives EditForm1, EditForm2 and so on. CloseScreen sets the counter back to 0 only when the
    // last page is gone, so open forms don't share a name.
    ++FormCounter_;
    page->form->setName("EditForm" + std::to_string(FormCounter_));
    QWidget* window = page->form->window();
    window->setParent(page->canvas);
    window->move(8, 8);
    page->surface = new DesignSurface(*page->form);
    page->surface->setObjectName("DesignSurface");
    const auto& se = env_.settings.screenEditor;
    page->surface->setGrid({se.screenGridX, se.screenGridY, se.screenGridSnapOn});
    Page* raw = page.get();
    // The page goes into the list before its tab is added, and both are appended, so the two
    // indexes agree.
    DesignForms_.push_back(std::move(page));
    // The old value is restored instead of plain false, because NewScreen and OpenScreen have
    // already set the flag and still need it after this call. Adding the first tab makes it
    // current, which emits the signal this guards against.
    const bool guard = SwitchingPages_;
    SwitchingPages_ = true;
    const int index = pcScreenForms_->addTab(raw->tab, painterQt(caption));
    SwitchingPages_ = guard;
    bindPage(*raw);
    return index;
}

// The callbacks hold the painter and not the page, so they act on whichever page is current when
// they fire.
void TSPFrm::bindPage(Page& p) {
    DesignSurface* s = p.surface;
    s->selectionChanged = [this] { selectionChanged(); };
    // Undo has to record the state before the edit, so this hook must fire before the surface
    // changes anything; the changed hook marks the page afterwards.
    s->aboutToChange = [this] { pushUndo(); };
    s->changed = [this] { markModified(); };
    s->place = [this](const std::string& cls, FormComponent* container, QPoint at) {
        // The palette's choice is cleared before the insert, so one choice places one component.
        palette_->clearChoice();
        insertComponent(cls, container, at);
    };
    s->mouseDownHook = [this](Qt::MouseButton b, QPoint at) { return DsgnrMouseDown(b, at); };
    s->contextMenu = [this](QPoint global) { popup_->popup(global); };
    s->keyHook = [this](QKeyEvent* e) {
        // Only Delete without modifiers is taken. Returning false hands the key back to the
        // surface for its own handling.
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
            Delete();
            return true;
        }
        return false;
    };
}

// Moves the tab without running pcScreenFormsChange. The caller has to show the form and set up
// the inspector itself.
void TSPFrm::activatePage(int index) {
    const bool guard = SwitchingPages_;
    SwitchingPages_ = true;
    pcScreenForms_->setCurrentIndex(index);
    SwitchingPages_ = guard;
}

void TSPFrm::DeactivatePage() {
    PageActive_ = false;
    if (Page* p = current()) {
        // Puts the page's flag into the form, from where pcScreenFormsChange reads it when the
        // page comes back.
        p->form->FormModified = p->modified;
        p->form->window()->hide();
    }
}

void TSPFrm::HideDesigner() {
    PageActive_ = false;
    if (Page* p = current()) p->form->window()->hide();
}

// Brings up the page of a tab: hides the other forms, shows this one, reloads the painter's state
// from it and points the inspector at it. It runs on the tab signal, and is also called directly
// where that signal was muted or the tab didn't change.
void TSPFrm::pcScreenFormsChange(int index) {
    if (SwitchingPages_ || index < 0 || index >= pageCount()) return;
    for (auto& p : DesignForms_) p->form->window()->hide();
    Page& p = *DesignForms_[static_cast<std::size_t>(index)];
    p.form->window()->show();
    p.surface->cover();
    p.modified = p.form->FormModified;
    PageActive_ = true;
    // Hint holds the file name of a screen, or "New Screen" while it has none, so ScreenName_ can
    // be restored from the form alone.
    ScreenName_ = p.form->textValue("Hint");
    if (env_.setCurrentFileName) env_.setCurrentFileName(ScreenName_);
    SelectedComponent_.clear();
    inspector_->inspect(p.form.get());
    ShowScreenSource(p);
    updateTab();
}

void TSPFrm::updateTab() {
    const int i = pcScreenForms_->currentIndex();
    if (i < 0 || !current()) return;
    // The tab of a modified screen is highlighted.
    pcScreenForms_->tabBar()->setTabTextColor(i, current()->modified ? QColor(Qt::red) : QColor());
}

void TSPFrm::markModified() {
    if (Page* p = current()) p->modified = true;
    updateTab();
}

// With several components selected, the first one is inspected and remembered as the selection.
void TSPFrm::selectionChanged() {
    DesignSurface* s = surface();
    if (!s) return;
    const auto sel = s->selectedComponents();
    // An empty selection is the form itself.
    if (!sel.empty())
        SelectedComponent_ = sel.front()->name();
    else
        SelectedComponent_ = CurrentForm()->name();
    inspector_->inspect(sel.empty() ? CurrentForm() : sel.front());
}

void TSPFrm::NewScreen() {
    // Must come before the new page is activated, because it works on current(), which is still
    // the old page here.
    DeactivatePage();
    SwitchingPages_ = true;
    const int index = AddScreenPage(text::kNewScreen);
    if (index < 0) {
        SwitchingPages_ = false;
        return;
    }
    activatePage(index);
    Page& p = *current();
    TQELForm& f = *p.form;
    const auto& se = env_.settings.screenEditor;
    const QSize view = pcScreenForms_->size() - QSize(40, 60);
    // The form fits the free tab area but stays within 320 to 800 wide and 240 to 600 high. A tab
    // widget of 1000 by 500 leaves 960 by 440, which gives a form of 800 by 440.
    f.setProperty("ClientWidth", StreamValue::ofInteger(std::max(320, std::min(view.width(), 800))));
    f.setProperty("ClientHeight", StreamValue::ofInteger(std::max(240, std::min(view.height(), 600))));
    f.setProperty("Caption", StreamValue::ofString(text::kNewScreen));
    f.setProperty("Hint", StreamValue::ofString(text::kNewScreen));
    // The tag is -1 while a screen is being designed. The save methods set it to 0 for the written
    // copy and put -1 back afterwards.
    f.setTag(-1);
    f.setProperty("Font.Name", StreamValue::ofString(se.newFormFontName));
    // Turns points into pixels at 96 dpi, where adding 36 rounds to the nearest: size 10 gives
    // (960 + 36) / 72 = 13. The minus sign follows the Windows convention for a height measured on
    // the characters, without the internal leading.
    f.setProperty("Font.Height", StreamValue::ofInteger(-((se.newFormFontSize * 96 + 36) / 72)));
    f.setProperty("Position", StreamValue::ofIdent("poDesktopCenter"));
    f.setProperty("ScreenPos", StreamValue::ofIdent("tpDesktopCenter"));
    // The window sits at (8, 8), so 16 more in each direction leaves the same margin on the far
    // sides.
    p.canvas->resize(f.window()->size() + QSize(16, 16));
    ScreenName_ = text::kNewScreen;
    if (env_.setCurrentFileName) env_.setCurrentFileName(ScreenName_);
    PageActive_ = true;
    SwitchingPages_ = false;
    SelectedComponent_.clear();
    f.window()->show();
    p.surface->cover();
    // Cleared after the properties above are set, so an untouched new screen can be closed without
    // a question.
    p.modified = false;
    inspector_->inspect(&f);
    updateTab();
}

namespace {

// The format is told from the bytes and not from the file name, so a .DFM may be binary or text.
platform::Result<core::StreamTree> readForm(const std::string& bytes) {
    if (core::isBinaryStream(bytes)) return core::readBinaryStream(bytes);
    return core::readTextStream(bytes);
}

}  // namespace

// Loads a screen into a new page. An empty name brings up a chooser, from the File Manager or the
// file system; directOpen skips the chooser along with the extension and existence checks, so a
// bad name then shows up only as a failed load. The page is added before reading, since the tree
// is loaded straight into its form.
void TSPFrm::OpenScreen(const std::string& mruName, bool directOpen) {
    const bool store = env_.fileMgrInUse && env_.fileMgrInUse() && env_.store;
    std::string name = mruName;
    if (!directOpen) {
        if (name.empty()) {
            if (store) {
                name = env_.store->chooseLoad("DFM", text::kStoreChooseCaption);
            } else {
                auto chosen = platform::host().fileDialog({text::kOpenTitle, env_.DfltPath, "", "Screen Formats (*.DFM)|*.DFM", false});
                if (!chosen) return;
                name = *chosen;
            }
            if (name.empty()) return;
        }
        if (upperExt(name) != ".DFM") return box(text::kOnlyDfm);
        if (const auto amp = name.find('&'); amp != std::string::npos) name.erase(amp, 1);
        std::error_code ec;
        const bool present = store ? env_.store->exists(name) : fs::is_regular_file(name, ec);
        if (!present) return box(std::string(text::kNotFound) + name + text::kNotFoundTail);
    }
    DeactivatePage();
    SwitchingPages_ = true;
    const int index = AddScreenPage(screenBaseName(name));
    if (index < 0) {
        SwitchingPages_ = false;
        return;
    }
    activatePage(index);
    Page& p = *current();
    // Loading replaces the form's name with the stored one. Keeping the EditForm name and putting
    // it back afterwards keeps open screens distinct, even when two files use the same name.
    const std::string formName = p.form->name();
    std::string error;
    bool loaded = false;
    if (store) {
        auto bytes = env_.store->load(name);
        auto tree = bytes ? readForm(*bytes) : platform::Result<core::StreamTree>(platform::fail("no entry"));
        loaded = tree && loadFormTree(*p.form, tree.value(), error);
        if (!loaded) {
            p.form->clearComponents();
            box(text::kStoreLoad);
            SwitchingPages_ = false;
            return;
        }
    } else {
        auto bytes = platform::readWholeFile(fs::path(name));
        // A failed read is turned into a failed tree, so the single test below covers unreadable
        // files, bad streams and trees the form can't take.
        auto tree = bytes ? readForm(*bytes) : platform::Result<core::StreamTree>(platform::fail("unreadable"));
        loaded = tree && loadFormTree(*p.form, tree.value(), error);
        if (!loaded) {
            box(std::string(text::kUnableToLoad) + name);
            SwitchingPages_ = false;
            // With the flag cleared, CloseScreen drops the half-loaded page without offering to
            // save it. It also destroys the page p refers to, so nothing may use p after that
            // call.
            p.modified = false;
            CloseScreen();
            return;
        }
    }
    p.form->setName(formName);
    p.form->setTag(-1);
    p.form->setProperty("Hint", StreamValue::ofString(name));
    QWidget* window = p.form->window();
    // A form stored with a negative position would lie partly outside the canvas, where scrolling
    // can't reach it.
    window->move(std::max(0, window->x()), std::max(0, window->y()));
    // The canvas has to reach past the far corner and not just match the window's size, because
    // the form may sit at any offset.
    p.canvas->resize(window->geometry().bottomRight().x() + 16, window->geometry().bottomRight().y() + 16);
    window->show();
    p.surface->cover();
    ScreenName_ = name;
    if (env_.setCurrentFileName) env_.setCurrentFileName(name);
    PageActive_ = true;
    SwitchingPages_ = false;
    p.modified = false;
    SelectedComponent_.clear();
    inspector_->inspect(p.form.get());
    updateTab();
    const std::string source = p.form->textValue("SourceFile");
    // Source is opened last, when the screen is fully up. keepStatus puts this screen's name back
    // as the current file name afterwards.
    if (!source.empty()) keepStatus([&] { OpenScreenSource(source, name); });
    if (p.form->boolValue("SourceAttached")) keepStatus([&] { LoadAttachedSource(name, p.form->textValue("AttachedSourceCode")); });
}

// Writes to the File Manager when it is in use and to disk otherwise, and returns false on
// failure. The tag and the attached source must be set beforehand, because the snapshot takes the
// form as it stands.
bool TSPFrm::writeForm(Page& p, const std::string& name) {
    const std::string bytes = formSnapshot(*p.form);
    if (env_.fileMgrInUse && env_.fileMgrInUse() && env_.store) return env_.store->save(name, "DFM", bytes);
    std::error_code ec;
    fs::path file(name);
    if (fs::is_regular_file(file, ec)) {
        fs::path backup = file;
        backup.replace_extension(".bfm");
        // The previous file is kept beside the new one, "cust.dfm" as "cust.bfm", replacing an
        // older backup. An error here is ignored and doesn't stop the save.
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first forces buffered data out, so a full disk counts as a failure. A file that
    // couldn't be opened also ends up false here.
    return static_cast<bool>(out.flush());
}

void TSPFrm::SaveScreen() {
    Page* p = current();
    if (!p) return;
    // The placeholder name means the screen has never been stored, so a name must be asked for
    // first.
    if (ScreenName_ == text::kNewScreen) return SaveScreenAs();
    TQELForm& f = *p->form;
    f.setTag(0);
    f.setProperty("RememberSizeDate", StreamValue::ofReal(core::StreamValueKind::Date, nowAsDate()));
    if (f.boolValue("SourceAttached")) {
        std::string code;
        keepStatus([&] { code = TakeAttachedSource(f.textValue("Hint")); });
        f.setProperty("AttachedSourceCode", StreamValue::ofString(code));
        // With no source text left to attach, the flag is unchecked as well, so the next load
        // doesn't look for any.
        if (code.empty()) f.setProperty("SourceAttached", StreamValue::ofBool(false));
    }
    const bool ok = writeForm(*p, ScreenName_);
    // The tag is restored before the result is tested, so a failed save leaves the form in its
    // design state. The modified flags then stay set, which CloseScreen relies on.
    f.setTag(-1);
    if (!ok) return;
    f.FormModified = false;
    p->modified = false;
    updateTab();
}

void TSPFrm::SaveScreenAs() {
    Page* p = current();
    if (!p) return;
    TQELForm& f = *p->form;
    // Kept for two uses: going back when the File Manager save fails, and closing the source page
    // opened under the old name.
    const std::string oldName = ScreenName_;
    f.setTag(0);
    f.setProperty("RememberSizeDate", StreamValue::ofReal(core::StreamValueKind::Date, nowAsDate()));
    if (f.boolValue("SourceAttached")) {
        std::string code;
        keepStatus([&] { code = TakeAttachedSource(f.textValue("Hint")); });
        f.setProperty("AttachedSourceCode", StreamValue::ofString(code));
        if (code.empty()) f.setProperty("SourceAttached", StreamValue::ofBool(false));
    }
    if (env_.fileMgrInUse && env_.fileMgrInUse() && env_.store) {
        const std::string proposed = ScreenName_ == text::kNewScreen ? std::string() : ScreenName_;
        const std::string chosen = env_.store->chooseSave(proposed, "DFM", text::kStoreSaveCaption);
        std::string stored = chosen;
        while (!stored.empty() && stored.back() == ' ') stored.pop_back();
        if (stored.empty()) {
            f.setTag(-1);
            return;
        }
        // The File Manager branch forces the extension, so "cust.txt" becomes "cust.DFM". The file
        // branch further down adds one only when there is none, and "cust.txt" keeps its name.
        if (upperExt(stored) != ".DFM") stored = screenBaseName(stored) + ".DFM";
        ScreenName_ = stored;
        if (!env_.store->save(ScreenName_, "DFM", formSnapshot(f))) {
            ScreenName_ = oldName;
            f.setTag(-1);
            return;
        }
        return FinishSaveAs(*p, oldName);
    }
    const bool fresh = ScreenName_ == text::kNewScreen;
    std::string dir = env_.DfltPath;
    if (!fresh) dir = fs::path(ScreenName_).parent_path().string();
    auto chosen = platform::host().fileDialog(
        {"Save As", dir, fresh ? std::string() : screenBaseName(ScreenName_), "Screen Formats (*.DFM)|*.DFM", true});
    // Cancelling counts as an early way out, so the tag goes back to -1 here as on the other
    // exits.
    if (!chosen || chosen->empty()) {
        f.setTag(-1);
        return;
    }
    std::string name = *chosen;
    if (upperExt(name).empty()) name += ".DFM";
    ScreenName_ = name;
    if (!writeForm(*p, name)) {
        f.setTag(-1);
        return;
    }
    FinishSaveAs(*p, oldName);
}

// The steps shared by both kinds of save, run only after a successful write: the new name goes
// into the status, Hint and the tab text, and the modified marks are cleared.
void TSPFrm::FinishSaveAs(Page& p, const std::string& oldName) {
    TQELForm& f = *p.form;
    if (env_.setCurrentFileName) env_.setCurrentFileName(ScreenName_);
    f.setProperty("Hint", StreamValue::ofString(ScreenName_));
    pcScreenForms_->setTabText(pcScreenForms_->currentIndex(), painterQt(screenBaseName(ScreenName_)));
    f.setTag(-1);
    f.FormModified = false;
    p.modified = false;
    updateTab();
    if (f.boolValue("SourceAttached")) {
        keepStatus([&] {
            // The attached source page is tied to the screen's name, so it is closed under the old
            // name and opened again under the new one.
            CloseAttachedSource(oldName);
            LoadAttachedSource(ScreenName_, f.textValue("AttachedSourceCode"));
        });
    }
}

// Saves the screen that belongs to a source page, whether or not its tab is current. Returns false
// when no open screen matches or when the write fails.
bool TSPFrm::SaveScreenNamed(const std::string& pageName) {
    // The matching screen is stored under its own name; the current one stays designed.
    for (auto& page : DesignForms_) {
        TQELForm& f = *page->form;
        if (upperText(attachedPageName(f.textValue("Hint"))) != upperText(pageName)) continue;
        f.setTag(0);
        if (f.boolValue("SourceAttached")) {
            std::string code;
            keepStatus([&] { code = TakeAttachedSource(f.textValue("Hint")); });
            f.setProperty("AttachedSourceCode", StreamValue::ofString(code));
            if (code.empty()) f.setProperty("SourceAttached", StreamValue::ofBool(false));
        }
        // Uses the page's own Hint and not ScreenName_, which belongs to the current tab and may
        // name another screen.
        const bool ok = writeForm(*page, f.textValue("Hint"));
        f.setTag(-1);
        if (ok) {
            page->modified = false;
            f.FormModified = false;
        }
        updateTab();
        return ok;
    }
    return false;
}

// Returns true when the page is gone or none was open, and false when it stays because the user
// cancelled or a requested save of a modified form didn't succeed.
bool TSPFrm::CloseScreen() {
    Page* p = current();
    if (!p) return true;
    TQELForm& f = *p->form;
    const std::string hint = f.textValue("Hint");
    if (p->modified) {
        const auto answer = platform::host().showMessage(
            {text::kSaveBeforeCloseCaption, text::kSaveBeforeClose, platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question});
        if (answer == platform::MsgResult::Cancel) return false;
        if (answer == platform::MsgResult::Yes) {
            SaveScreen();
            // SaveScreen returns nothing, so the flag tells the outcome: it is still set after a
            // failed write or a cancelled Save As.
            if (current() && current()->modified) return false;   // not saved: the screen stays
        }
    } else if (f.boolValue("SourceAttached") && AttachedSourceModified(hint)) {
        const auto answer = platform::host().showMessage(
            {text::kAttachedCaption, text::kAttachedModified, platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question});
        if (answer == platform::MsgResult::Cancel) return false;
        if (answer == platform::MsgResult::Yes) SaveScreen();
    }
    if (f.boolValue("SourceAttached")) keepStatus([&] { CloseAttachedSource(f.textValue("Hint")); });
    const std::string shown = env_.currentFileName ? env_.currentFileName() : std::string();
    // A screen that still has the placeholder name has no file to reopen, so it isn't added to the
    // recent list.
    if (!shown.empty() && shown != text::kNewScreen && env_.addRecentScreen) env_.addRecentScreen(shown);
    PageActive_ = false;
    const int index = pcScreenForms_->currentIndex();
    SwitchingPages_ = true;
    // The inspector must let go of the form before the form is destroyed below.
    inspector_->inspect(nullptr);
    QWidget* tab = p->tab;
    // Qt's removeTab only detaches the widget. The page is erased next, while its canvas still
    // exists, and the tab is deleted last; it was copied from p beforehand because p is gone by
    // then.
    pcScreenForms_->removeTab(index);
    DesignForms_.erase(DesignForms_.begin() + index);
    delete tab;
    SwitchingPages_ = false;
    if (!DesignForms_.empty()) {
        // The signal from removeTab was muted, so the neighbouring page is brought up by hand, now
        // that the list and the tabs agree again.
        pcScreenFormsChange(pcScreenForms_->currentIndex());
    } else {
        ScreenName_.clear();
        FormCounter_ = 0;
        SelectedComponent_.clear();
        if (env_.setCurrentFileName) env_.setCurrentFileName("");
    }
    return true;
}

// Opening or closing source pages can change the current file name. This runs such a step and then
// puts back the name that was shown before it.
void TSPFrm::keepStatus(const std::function<void()>& f) {
    const std::string kept = env_.currentFileName ? env_.currentFileName() : std::string();
    f();
    if (env_.setCurrentFileName) env_.setCurrentFileName(kept);
}

}  // namespace qv::ui::dev
