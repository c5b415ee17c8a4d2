/*
 * Builds the designer window for one template and carries out its menu commands. An edit made here
 * runs in a fixed order: beforeChange stores the whole report as text, the report is altered, then
 * afterChange marks it modified and refreshes the surface and the outline. Undo and redo load such
 * a text into a new report object, so pointers into the old one go stale and restore must hand the
 * new report to the surface and outline. The surface holds the selection, which the commands read
 * and outline clicks replace.
 */
#include "reportdesigner/gui/designer_window.h"

#include "controls/widgets/qt_bridge.h"
#include "reportdesigner/gui/design_surface.h"
#include "reportdesigner/gui/group_dialog.h"
#include "reportdesigner/gui/preview_pane.h"
#include "reports/model/class_registry.h"
#include "reports/model/template_io.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace qv::ui::forge {

namespace {
// The undo history works on this text form, so a state holds no pointers into the live report and
// outlives the objects it describes.
std::string snapshot(const Report& r) { return reports::saveTemplate(r, reports::TemplateForm::Text); }
}  // namespace

TDsgnrFrm::TDsgnrFrm(std::unique_ptr<Report> report, QWidget* parent) : QMainWindow(parent), report_(std::move(report)) {
    setObjectName("DsgnrFrm");
    setWindowTitle("ReportBuilder");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("designerTabs");
    auto* split = new QSplitter(this);
    outline_ = new QTreeWidget(split);
    outline_->setObjectName("reportTree");
    outline_->setHeaderLabel("Report Tree");
    auto* scroll = new QScrollArea(split);
    surface_ = new DesignSurface;
    scroll->setWidget(surface_);
    scroll->setWidgetResizable(false);
    split->addWidget(outline_);
    split->addWidget(scroll);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 700});
    tabs_->addTab(split, "Design");
    preview_ = new PreviewPane;
    tabs_->addTab(preview_, "Preview");
    setCentralWidget(tabs_);
    // Index 1 is the preview because its tab is added second; showPreview relies on the same
    // number. The report is run at each switch to that tab, so edits made on the design tab show
    // up.
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) preview_->run(*report_);
    });

    auto* bar = addToolBar("Components");
    bar->setObjectName("palette");
    palette_ = new QActionGroup(this);
    // ExclusiveOptional lets a click on the checked kind uncheck it. Its triggered signal then
    // carries false, which clears the pending kind and returns the mouse to selecting.
    palette_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    auto* pointer = bar->addAction("Select");
    pointer->setObjectName("paletteSelect");
    // This action is outside the exclusive group, so the kinds have to be unchecked by hand.
    // setChecked does not emit triggered, so the loop cannot set a pending kind again.
    QObject::connect(pointer, &QAction::triggered, this, [this] {
        surface_->setPendingKind(std::nullopt);
        for (QAction* a : palette_->actions()) a->setChecked(false);
    });
    for (const auto& kind : paletteKinds()) {
        QAction* a = bar->addAction(kind.caption);
        a->setObjectName(QString("palette") + kind.caption);
        a->setCheckable(true);
        a->setToolTip(toQt(reports::classNameOf(kind.id)));
        palette_->addAction(a);
        const ClassId id = kind.id;
        QObject::connect(a, &QAction::triggered, this, [this, id, a](bool on) { surface_->setPendingKind(on ? std::optional(id) : std::nullopt); (void)a; });
    }

    auto add = [this](QMenu* m, const QString& caption, const QString& name, const QKeySequence& key, std::function<void()> f) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, this, [f] { f(); });
        return a;
    };
    // No File menu: the main form's File menu stands for it, its "Setup Form" for page set-up.
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mniEdit");
    add(edit, "&Undo", "mniEditUndo", QKeySequence::Undo, [this] { undo(); });
    add(edit, "&Redo", "mniEditRedo", QKeySequence::Redo, [this] { redo(); });
    edit->addSeparator();
    add(edit, "Cu&t", "mniEditCut", QKeySequence::Cut, [this] { cutSelection(); });
    add(edit, "&Copy", "mniEditCopy", QKeySequence::Copy, [this] { copySelection(); });
    add(edit, "&Paste", "mniEditPaste", QKeySequence::Paste, [this] { paste(); });
    add(edit, "&Delete", "mniEditDelete", QKeySequence::Delete, [this] { deleteSelection(); });
    add(edit, "Select &All", "mniEditSelectAll", QKeySequence::SelectAll, [this] {
        std::vector<ReportObject*> all;
        for (Band* b : bandsInOrder(*report_))
            for (Component* c : componentsOf(*b)) all.push_back(c);
        surface_->select(all);
    });
    QMenu* rep = menuBar()->addMenu("&Report");
    rep->setObjectName("mniReport");
    add(rep, "&Groups...", "mniReportGroups", {}, [this] { editGroups(); });
    add(rep, "&Title", "mniReportTitle", {}, [this] {
        beforeChange();
        auto b = reports::createReportObject("TppTitleBand");
        // The name is chosen while the new band is still outside the report, so the band does not
        // compete with itself for a free name.
        b->name = freeName(*report_, "ppTitleBand");
        // At the surface's default scale of 96 / 25400 pixels per unit, 13229 units come to 50
        // pixels.
        static_cast<Band&>(*b).height = 13229;
        report_->add(std::move(b));
        afterChange();
    });
    add(rep, "&Summary", "mniReportSummary", {}, [this] {
        beforeChange();
        auto b = reports::createReportObject("TppSummaryBand");
        b->name = freeName(*report_, "ppSummaryBand");
        static_cast<Band&>(*b).height = 13229;
        report_->add(std::move(b));
        afterChange();
    });
    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("mniView");
    // The handler is empty because the work hangs on toggled below. That is connected after
    // setChecked(true), so the initial check mark does not reach the surface; it agrees with the
    // surface's own default of snapping.
    QAction* snap = add(view, "Snap to &Grid", "mniViewSnap", {}, [] {});
    snap->setCheckable(true);
    snap->setChecked(true);
    QObject::connect(snap, &QAction::toggled, this, [this](bool on) { surface_->setSnapToGrid(on); });
    add(view, "&Preview", "mniViewPreview", {}, [this] { showPreview(); });
    QMenu* arrange = menuBar()->addMenu("&Align");
    arrange->setObjectName("mniAlign");
    add(arrange, "Align &Left Edges", "mniAlignLeft", {}, [this] { align(Align::Lefts); });
    add(arrange, "Align &Tops", "mniAlignTop", {}, [this] { align(Align::Tops); });
    add(arrange, "Align &Right Edges", "mniAlignRight", {}, [this] { align(Align::Rights); });
    add(arrange, "Align &Bottoms", "mniAlignBottom", {}, [this] { align(Align::Bottoms); });
    add(arrange, "Space &Horizontally", "mniSpaceAcross", {}, [this] { align(Align::SpaceAcross); });
    add(arrange, "Space &Vertically", "mniSpaceDown", {}, [this] { align(Align::SpaceDown); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mniHelp");
    QAction* about = add(help, "&About", "mniHelpAbout", {}, [this] { if (aboutBox) aboutBox(); });
    about->setData(143);
    QAction* user = add(help, "End user help", "mniHelpEndUser", {}, [this] { if (endUserHelp) endUserHelp(); });
    user->setData(144);

    // The report is set before the hooks, so nothing setReport does can call back into this
    // half-built window.
    surface_->setReport(report_.get());
    surface_->beforeChange = [this] { beforeChange(); };
    surface_->changed = [this] { afterChange(); };
    surface_->selectionChanged = [this] { if (selectionChanged) selectionChanged(); };
    surface_->placed = [this](Component&) {
        for (QAction* a : palette_->actions()) a->setChecked(false);
    };
    // The item carries the object's address as a plain number. It is valid only while that object
    // lives, which is why the outline is rebuilt after changes and after undo.
    QObject::connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        auto* o = reinterpret_cast<ReportObject*>(item->data(0, Qt::UserRole).value<quintptr>());
        if (o) select(o);
    });
    rebuildOutline();
    resize(1000, 700);
}

TDsgnrFrm::~TDsgnrFrm() = default;

QAction* TDsgnrFrm::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

// The report stands in for an empty selection, so callers can ask for the class of the result
// without a separate case for nothing selected.
ReportObject* TDsgnrFrm::current() const {
    const auto& s = surface_->selection();
    return s.empty() ? report_.get() : s.front();
}

// Both branches pass a list of one: choosing the report makes it a real entry of the selection,
// not an empty selection.
void TDsgnrFrm::select(ReportObject* object) { surface_->select(object == report_.get() ? std::vector<ReportObject*>{report_.get()} : std::vector{object}); }

// Must run before the first alteration. Called later, it would record the altered state and undo
// would have nothing to go back to.
void TDsgnrFrm::beforeChange() { history_.record(snapshot(*report_)); }

// Does not call selectionChanged, so a caller that removes or replaces selected objects has to
// announce that itself.
void TDsgnrFrm::afterChange() {
    modified_ = true;
    surface_->relayout();
    rebuildOutline();
}

// A text that does not load leaves the current report in place. The assignment to report_ destroys
// the old report, so the surface and the outline get the new one straight after. selectionChanged
// comes last, when a listener that asks for current() finds the new report in place. The modified
// flag is set even if undo leads back to the state last saved.
void TDsgnrFrm::restore(const std::string& text) {
    auto loaded = reports::loadTemplate(text);
    if (!loaded) return;
    report_ = std::move(*loaded);
    surface_->setReport(report_.get());
    modified_ = true;
    rebuildOutline();
    if (selectionChanged) selectionChanged();
}

void TDsgnrFrm::undo() {
    // The history receives the present state along with the request; an empty answer leaves the
    // report untouched.
    if (auto back = history_.undo(snapshot(*report_))) restore(*back);
}

void TDsgnrFrm::redo() {
    if (auto forward = history_.redo(snapshot(*report_))) restore(*forward);
}

// Keeps the order of the selection and drops bands, groups and the report itself. The class test
// has to come before the static_cast, which checks nothing.
std::vector<Component*> TDsgnrFrm::selectedComponents() const {
    std::vector<Component*> out;
    for (ReportObject* o : surface_->selection())
        if (isComponent(o->classId())) out.push_back(static_cast<Component*>(o));
    return out;
}

// The clipboard is emptied first, so copying with no component selected leaves nothing to paste.
// The clones belong to clipboard_ and survive the deletion of their originals.
void TDsgnrFrm::copySelection() {
    clipboard_.clear();
    for (Component* c : selectedComponents()) clipboard_.push_back(cloneObject(*c, *report_));
}

void TDsgnrFrm::cutSelection() {
    // Copying must come first, since deleteSelection destroys the components that would be cloned.
    copySelection();
    deleteSelection();
}

void TDsgnrFrm::paste() {
    if (clipboard_.empty()) return;
    ReportObject* target = current();
    // A selected band receives the components itself, and a selected component passes them to the
    // band it lies in. Where neither gives a band, as with the report selected, the first detail
    // band is used; without one nothing is pasted.
    Band* band = target && isBand(target->classId()) ? static_cast<Band*>(target) : target ? bandOf(*target) : nullptr;
    if (!band) {
        const auto bands = bandsInOrder(*report_);
        auto detail = std::find_if(bands.begin(), bands.end(), [](Band* b) { return b->classId() == ClassId::DetailBand; });
        if (detail == bands.end()) return;
        band = *detail;
    }
    // Recorded only once a band is found, so an abandoned paste leaves no undo step.
    beforeChange();
    std::vector<ReportObject*> pasted;
    for (const auto& c : clipboard_) {
        // The clipboard copy is cloned again so that it can be pasted repeatedly. The shift counts
        // from the clipboard's position: for a left of 10000 and a step of 1000, the first and the
        // second paste both land at 11000.
        auto copy = cloneObject(*c, *report_);
        auto& comp = static_cast<Component&>(*copy);
        comp.left += surface_->gridStep();
        comp.top += surface_->gridStep();
        pasted.push_back(&band->add(std::move(copy)));
    }
    afterChange();
    surface_->select(pasted);
}

void TDsgnrFrm::deleteSelection() {
    const auto parts = selectedComponents();
    if (parts.empty()) return;
    beforeChange();
    // The list in parts was taken before this, as it is read from the selection. Clearing the
    // selection before the erase keeps the surface from holding pointers to destroyed components.
    surface_->select({});
    for (Component* c : parts) {
        auto& siblings = c->parent->children;
        // Children are held by owning pointers, so erasing the entry destroys the component; c
        // must not be used afterwards.
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [c](const auto& p) { return p.get() == c; }), siblings.end());
    }
    afterChange();
    if (selectionChanged) selectionChanged();
}

// For edge alignment the first selected component is the reference and stays where it is. Fewer
// than two components return before an undo step is recorded, which also keeps the divisor of the
// spacing at 1 or more.
void TDsgnrFrm::align(Align how) {
    auto parts = selectedComponents();
    if (parts.size() < 2) return;
    beforeChange();
    const Component& first = *parts.front();
    switch (how) {
        case Align::Lefts: for (Component* c : parts) c->left = first.left; break;
        case Align::Tops: for (Component* c : parts) c->top = first.top; break;
        // With first at left 1000 and width 4000 the right edge is 5000, so a component of width
        // 1500 moves to left 3500.
        case Align::Rights: for (Component* c : parts) c->left = first.left + first.width - c->width; break;
        case Align::Bottoms: for (Component* c : parts) c->top = first.top + first.height - c->height; break;
        case Align::SpaceAcross:
        case Align::SpaceDown: {
            const bool across = how == Align::SpaceAcross;
            // Spacing goes by position on the band, not by the order in which the components were
            // selected.
            std::sort(parts.begin(), parts.end(), [across](Component* a, Component* b) { return across ? a->left < b->left : a->top < b->top; });
            Coord total = 0;
            for (Component* c : parts) total += across ? c->width : c->height;
            const Component& last = *parts.back();
            const Coord span = across ? last.left + last.width - parts.front()->left : last.top + last.height - parts.front()->top;
            // Lefts 0, 150, 500 with widths 100, 200, 100 give a span of 600 and a total of 400,
            // so the gap is 100 and the new lefts are 0, 200, 500. When the total exceeds the span
            // the gap is negative and neighbours overlap.
            const Coord gap = (span - total) / static_cast<Coord>(parts.size() - 1);
            Coord at = across ? parts.front()->left : parts.front()->top;
            for (Component* c : parts) {
                (across ? c->left : c->top) = at;
                at += (across ? c->width : c->height) + gap;
            }
            break;
        }
    }
    afterChange();
}

void TDsgnrFrm::showPreview() {
    // The tab change itself starts the run; if the preview is already in front, no signal comes
    // and nothing is run again.
    tabs_->setCurrentIndex(1);
}

void TDsgnrFrm::editGroups() {
    GroupDialog dialog(*this, this);
    dialog.exec();
}

// Clears the tree and walks the report's children recursively, a null parent making a top-level
// item. Branches the user had collapsed open again, because the items are new and expandAll
// follows.
void TDsgnrFrm::rebuildOutline() {
    outline_->clear();
    std::function<void(ReportObject&, QTreeWidgetItem*)> addItem = [&](ReportObject& o, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline_);
        item->setText(0, toQt(o.name) + " (" + toQt(o.className()) + ")");
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&o)));
        for (auto& c : o.children) addItem(*c, item);
    };
    addItem(*report_, nullptr);
    outline_->expandAll();
}

}  // namespace qv::ui::forge
