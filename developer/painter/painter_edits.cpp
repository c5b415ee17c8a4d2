// The screen painter's edits of the current form: placing, undo and redo, the clipboard,
// arranging the selection, the orders, and the object inspector's rules.
#include "developer/painter/screen_painter.h"

#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"
#include "developer/editor/source_pages.h"
#include "developer/painter/design_surface.h"
#include "developer/painter/form_edits.h"
#include "developer/painter/object_inspector.h"
#include "developer/painter/painter_tables.h"
#include "developer/painter/screen_page.h"
#include "developer/painter/source_stubs.h"
#include "platform/host.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/form_save.h"
#include "screens/forms/widget_component.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv::ui::dev {

using core::StreamValue;
namespace text = painter_text;

namespace {

// pushUndo drops the oldest snapshot once a page holds more than this. Undo and Redo just move a
// step from one list to the other, so neither has to check the limit again.
constexpr std::size_t kUndoDepth = 100;

// Finds out whether a class puts a control on the form by creating a throwaway instance and asking
// it for a widget. An unregistered class, for which create gives nothing, counts as not visual.
bool isVisualClass(const std::string& cls) {
    auto probe = componentRegistry().create(cls);
    if (!probe) return false;
    // A widget without a Qt parent goes with the probe only when deleted here.
    QPointer<QWidget> w = probe->widget();
    const bool visual = w != nullptr;
    // The answer is taken before this, because the component goes away here. If its destructor
    // also deletes the widget, the QPointer turns null and the delete below does nothing.
    probe.reset();
    delete w.data();
    return visual;
}

// Cuts trailing digits so that Paste can number a name afresh: "Button12" gives "Button", and
// "Page2Box" stays as it is. The cast to unsigned char is needed because isdigit is undefined for
// negative char values.
std::string stripDigits(std::string s) {
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace

// Says whether a name is in use on the current form, ignoring case for grid columns. With no form
// open no name is taken.
bool TSPFrm::ComponentNameExists(const std::string& name) const {
    TQELForm* f = CurrentForm();
    if (!f) return false;
    if (f->findComponent(name)) return true;
    // Grid columns are not components of their own: their names sit inside the grid's Columns
    // property, so findComponent alone would miss them and a new component could get a column's
    // name.
    for (const auto& c : f->components()) {
        if (upperText(c->className()) != "TQELDATAGRID") continue;
        const auto cols = c->getProperty("Columns");
        if (!cols) continue;
        for (const auto& item : cols->items)
            for (const auto& p : item.properties)
                if (core::sameStreamName(p.name, "Name") && upperText(p.value.bytes()) == upperText(name)) return true;
    }
    return false;
}

// Drops the leading T of the class and takes the first free number from 1. With Button1 and
// Button3 on the form, "TButton" gives "Button2", so gaps are filled. A class named just "T" keeps
// its letter, as the base would otherwise be empty.
std::string TSPFrm::newComponentName(const std::string& className) const {
    std::string base = className.size() > 1 && (className[0] == 'T' || className[0] == 't') ? className.substr(1) : className;
    for (int n = 1;; ++n) {
        const std::string name = base + std::to_string(n);
        if (!ComponentNameExists(name)) return name;
    }
}

// Call this before changing the form, as it stores the form as it stands now. An edit that can
// still be refused or cancelled must call it after that point, or the user gets an undo step that
// changes nothing.
void TSPFrm::pushUndo() {
    Page* p = current();
    if (!p) return;
    p->undo.push_back(formSnapshot(*p->form));
    if (p->undo.size() > kUndoDepth) p->undo.erase(p->undo.begin());
    // The redo snapshots follow from a state that the coming edit leaves behind, so they can't be
    // applied any more.
    p->redo.clear();
}

// The way all edits of the form's structure end: the caller changes a stream tree, writes it to
// bytes, and the live form is restored from them. Don't keep FormComponent pointers across this
// call; find the components again by name, as insertComponent does. The names in select become the
// selection.
void TSPFrm::rebuild(const std::string& bytes, const std::vector<std::string>& select) {
    Page* p = current();
    if (!p) return;
    std::string error;
    // The form's name is kept aside and set again after the restore, so the name in the bytes
    // doesn't replace it.
    const std::string name = p->form->name();
    // The inspector must let go of its component before the restore replaces what it points to.
    inspector_->inspect(nullptr);
    // Controls made while the window shows would stay hidden: they show with the window.
    QWidget* window = p->form->window();
    const bool shown = window->isVisible();
    window->hide();
    restoreForm(*p->form, bytes, error);
    p->form->setName(name);
    if (shown) window->show();
    p->surface->cover();
    p->surface->select(select);
    selectionChanged();
}

// Places a new component at the given point and returns it. A null container, or one not found in
// the tree, means the form itself. With no page or an unregistered class it returns null before an
// undo step is made.
FormComponent* TSPFrm::insertComponent(const std::string& className, FormComponent* container, QPoint at) {
    Page* p = current();
    if (!p || !componentRegistry().has(className)) return nullptr;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    core::StreamObject* parent = container ? findObject(tree.root, container->name()) : &tree.root;
    if (!parent) parent = &tree.root;
    core::StreamObject o;
    o.className = className;
    // The name is checked against the live form, which doesn't hold the new object yet.
    o.name = newComponentName(className);
    o.properties.push_back({"Left", StreamValue::ofInteger(at.x())});
    o.properties.push_back({"Top", StreamValue::ofInteger(at.y())});
    // A component without a widget gets a position but no size or caption.
    if (isVisualClass(className)) {
        const PlacedSize size = placedSize(className);
        o.properties.push_back({"Width", StreamValue::ofInteger(size.width)});
        o.properties.push_back({"Height", StreamValue::ofInteger(size.height)});
        // These classes show a text, so they start with their own name as the caption: a new
        // TButton named Button1 reads "Button1".
        static const char* captioned[] = {"TLABEL", "TBUTTON", "TGROUPBOX", "TPANEL", "TQELCHECKBOX", "TQELRADIOBUTTON",
                                          "TRXLABEL", "TGRADIENTLABEL", "TGLYPHBTN", "TCLRBUTTON", "TSPEEDBUTTON"};
        const std::string u = upperText(className);
        if (std::any_of(std::begin(captioned), std::end(captioned), [&](const char* c) { return u == c; }))
            o.properties.push_back({"Caption", StreamValue::ofString(o.name)});
    }
    // Copied now because o is moved into the tree on the next line, while the name is still needed
    // to select and find the component.
    const std::string name = o.name;
    parent->children.push_back(std::move(o));
    rebuild(core::writeBinaryStream(tree), {name});
    FormComponent* c = p->form->findComponent(name);
    if (!c) return nullptr;
    // Runs on the live component after the rebuild. The snapshot taken at the start covers these
    // settings too, so one Undo removes the whole insertion.
    DsgnrAfterInsertComponent(*c);
    markModified();
    inspector_->inspect(c);
    return c;
}

// Gives a newly placed component the defaults that come from the form and the user's settings
// rather than from its class. It expects a current form, which it dereferences unchecked.
void TSPFrm::DsgnrAfterInsertComponent(FormComponent& c) {
    const std::string cls = upperText(c.className());
    TQELForm& f = *CurrentForm();
    if (cls == "TQELDATAGRID") {
        // The grid's fixed cells start with the form's font: FixedFont.Name is read from Font.Name
        // and FixedFont.Height from Font.Height. A part that the grid or the form doesn't have is
        // left alone.
        for (const char* p : {"FixedFont.Name", "FixedFont.Height"})
            if (c.properties().find(p)) {
                const std::string from = std::string("Font.") + (std::string(p).find("Name") != std::string::npos ? "Name" : "Height");
                if (auto v = f.getProperty(from)) c.setProperty(p, *v);
            }
    }
    if (cls == "TQELTIMEENTER") {
        c.setProperty("AMString", StreamValue::ofString(env_.settings.AMString));
        c.setProperty("PMString", StreamValue::ofString(env_.settings.PMString));
    }
    // A height set here replaces the one from placedSize for entry controls. Zero means no
    // preference and leaves the placed height.
    const int h = env_.settings.screenEditor.dfltQELObjHeight;
    static const char* entries[] = {"TQELENTER", "TQELNUMENTER", "TQELCOMBOENTER", "TQELCOMBOBOX", "TQELTIMEEDIT", "TQELTIMEENTER", "TQELDATEEDIT"};
    if (h != 0 && std::any_of(std::begin(entries), std::end(entries), [&](const char* e) { return cls == e; }))
        c.setProperty("Height", StreamValue::ofInteger(h));
}

bool TSPFrm::canUndo() const { return current() && !current()->undo.empty(); }
bool TSPFrm::canRedo() const { return current() && !current()->redo.empty(); }
bool TSPFrm::hasSelection() const { return surface() && !surface()->selection().empty(); }

// Puts the present form on the redo list and restores the latest undo snapshot. It must not use
// pushUndo, which would clear the redo list. The selection is carried over by name.
void TSPFrm::Undo() {
    Page* p = current();
    if (!p || p->undo.empty()) return;
    p->redo.push_back(formSnapshot(*p->form));
    // Moved out before pop_back, which destroys the element.
    const std::string bytes = std::move(p->undo.back());
    p->undo.pop_back();
    rebuild(bytes, p->surface->selection());
    markModified();
}

// The mirror of Undo. It pushes straight onto the undo list because pushUndo would empty the redo
// list it is reading from.
void TSPFrm::Redo() {
    Page* p = current();
    if (!p || p->redo.empty()) return;
    p->undo.push_back(formSnapshot(*p->form));
    const std::string bytes = std::move(p->redo.back());
    p->redo.pop_back();
    rebuild(bytes, p->surface->selection());
    markModified();
}

// Puts the selected objects on the clipboard as form text, under a placeholder root. Paste reads
// just the children of that root, so its class and name don't reach the form.
void TSPFrm::Copy() {
    Page* p = current();
    if (!p || p->surface->selection().empty()) return;
    core::StreamTree tree = liveFormTree(*p->form);
    core::StreamTree clip;
    clip.root.className = "TQELForm";
    clip.root.name = "Clipboard";
    // takeObjects removes the objects from the tree it is given. That is harmless here, as the
    // tree is a copy and is not written back.
    clip.root.children = takeObjects(tree.root, p->surface->selection());
    QApplication::clipboard()->setText(QString::fromStdString(core::writeTextStream(clip)));
}

// Copy leaves the selection as it was, so Delete removes exactly what was copied. With nothing
// selected both return early and the clipboard keeps its content.
void TSPFrm::Cut() {
    Copy();
    Delete();
}

void TSPFrm::Delete() {
    Page* p = current();
    if (!p || p->surface->selection().empty()) return;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    // Here the removal itself is wanted: the objects handed back are dropped and the rest of the
    // tree becomes the form.
    takeObjects(tree.root, p->surface->selection());
    rebuild(core::writeBinaryStream(tree), {});
    markModified();
}

// Adds the objects on the clipboard to the form, renaming those whose names are in use, and
// selects them.
void TSPFrm::Paste() {
    Page* p = current();
    if (!p) return;
    auto clip = core::readTextStream(QApplication::clipboard()->text().toStdString());
    // Text that is not a form stream, or holds no objects, ends the paste before an undo step is
    // made.
    if (!clip || clip->root.children.empty()) return;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    core::StreamObject* target = &tree.root;
    const auto sel = p->surface->selectedComponents();
    // The objects go into the selected component when it is the single one selected and a
    // container. In other cases, or when dropTarget gives nothing, they go onto the form.
    if (sel.size() == 1 && isContainerClass(sel[0]->className()))
        if (FormComponent* into = p->surface->dropTarget(sel[0]))
            if (core::StreamObject* o = findObject(tree.root, into->name())) target = o;
    // Holds the names in the form's tree and grows with each pasted object, so two pasted objects
    // can't end up with the same name either.
    std::vector<std::string> taken;
    collectNames(tree.root, taken);
    auto isTaken = [&](const std::string& n) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return core::sameStreamName(t, n); });
    };
    std::vector<std::string> pasted;
    // Renames an object and then its children, at any depth. With Button1 and Button2 on the form,
    // a pasted Button1 loses its digit, finds 1 and 2 taken and becomes Button3. A name that is
    // free is kept.
    std::function<void(core::StreamObject&)> rename = [&](core::StreamObject& o) {
        if (isTaken(o.name)) {
            const std::string base = stripDigits(o.name);
            for (int n = 1;; ++n)
                if (!isTaken(base + std::to_string(n))) {
                    o.name = base + std::to_string(n);
                    break;
                }
        }
        taken.push_back(o.name);
        for (auto& c : o.children) rename(c);
    };
    for (auto& o : clip->root.children) {
        rename(o);
        // Recorded after the renaming, and for the outermost objects only: their children are
        // pasted with them but not selected.
        pasted.push_back(o.name);
        target->children.push_back(o);
    }
    rebuild(core::writeBinaryStream(tree), pasted);
    markModified();
}

void TSPFrm::SelectAll() {
    if (DesignSurface* s = surface()) s->selectAll();
}

namespace {

// Reads a whole-number property. A missing property, or one of another kind, counts as 0.
int prop(const FormComponent& c, const char* name) {
    const auto v = c.getProperty(name);
    return v && v->isInteger() ? static_cast<int>(v->integer) : 0;
}
// Writes only when the value differs. As a missing property reads as 0, setting it to 0 adds
// nothing to the form.
void setProp(FormComponent& c, const char* name, int v) {
    if (prop(c, name) != v) c.setProperty(name, StreamValue::ofInteger(v));
}

}  // namespace

// Lines up the selection with the component selected first, which stays where it is. The
// properties are set on the live components without a rebuild, so the pointers in sel stay good
// throughout.
void TSPFrm::AlignSelection(Align how) {
    DesignSurface* s = surface();
    if (!s) return;
    const auto sel = s->selectedComponents();
    if (sel.size() < 2) return;
    pushUndo();
    const FormComponent& first = *sel.front();
    // With the first at Left 10 and Width 100, a control 40 wide goes to 10 + 100 - 40 = 70 for
    // Rights and to 10 + (100 - 40) / 2 = 40 for HCenters.
    const int l = prop(first, "Left"), t = prop(first, "Top"), w = prop(first, "Width"), h = prop(first, "Height");
    for (std::size_t i = 1; i < sel.size(); ++i) {
        FormComponent& c = *sel[i];
        switch (how) {
            case Align::Lefts: setProp(c, "Left", l); break;
            case Align::Rights: setProp(c, "Left", l + w - prop(c, "Width")); break;
            case Align::Tops: setProp(c, "Top", t); break;
            case Align::Bottoms: setProp(c, "Top", t + h - prop(c, "Height")); break;
            case Align::HCenters: setProp(c, "Left", l + (w - prop(c, "Width")) / 2); break;
            case Align::VCenters: setProp(c, "Top", t + (h - prop(c, "Height")) / 2); break;
        }
    }
    s->update();
    markModified();
    selectionChanged();
}

// Gives the selection one width or height, the smallest or largest found in it. Widths of 80, 120
// and 100 become 80 for Narrowest and 120 for Widest. Unlike in AlignSelection, the component
// selected first has no special part.
void TSPFrm::SizeSelection(Size how) {
    DesignSurface* s = surface();
    if (!s) return;
    const auto sel = s->selectedComponents();
    if (sel.size() < 2) return;
    pushUndo();
    // The starting value has to lose against the first real size: the largest int when looking for
    // the smallest, 0 when looking for the largest.
    int target = (how == Size::Narrowest || how == Size::Shortest) ? INT32_MAX : 0;
    const char* p = (how == Size::Narrowest || how == Size::Widest) ? "Width" : "Height";
    for (FormComponent* c : sel)
        target = (how == Size::Narrowest || how == Size::Shortest) ? std::min(target, prop(*c, p)) : std::max(target, prop(*c, p));
    for (FormComponent* c : sel) setProp(*c, p, target);
    s->update();
    markModified();
    selectionChanged();
}

// Stacking is changed by reordering the objects in the tree and rebuilding the form from it; true
// asks reorderObjects for the front. The same components stay selected.
void TSPFrm::BringToFront() {
    Page* p = current();
    if (!p || p->surface->selection().empty()) return;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    reorderObjects(tree.root, p->surface->selection(), true);
    rebuild(core::writeBinaryStream(tree), p->surface->selection());
    markModified();
}

void TSPFrm::SendToBack() {
    Page* p = current();
    if (!p || p->surface->selection().empty()) return;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    reorderObjects(tree.root, p->surface->selection(), false);
    rebuild(core::writeBinaryStream(tree), p->surface->selection());
    markModified();
}

// Finds the page control that the page commands act on: the selected one itself, or the parent of
// a selected sheet. With nothing or several components selected there is none. The widget is
// required too, so callers can go on to its tabs.
FormComponent* TSPFrm::selectedPageControl() const {
    DesignSurface* s = surface();
    if (!s) return nullptr;
    const auto sel = s->selectedComponents();
    if (sel.size() != 1) return nullptr;
    auto isPages = [](const FormComponent* c) { return c && upperText(c->className()) == "TQELPAGECONTROL" && c->widget(); };
    if (isPages(sel[0])) return sel[0];
    if (upperText(sel[0]->className()) == "TTABSHEET" && isPages(sel[0]->parent)) return sel[0]->parent;
    return nullptr;
}

void TSPFrm::NewPage() {
    Page* p = current();
    FormComponent* pages = selectedPageControl();
    if (!p || !pages) return;
    core::StreamTree tree = liveFormTree(*p->form);
    core::StreamObject* o = findObject(tree.root, pages->name());
    // Leaves before pushUndo, so a page control that is not in the tree costs no undo step.
    if (!o) return;
    pushUndo();
    core::StreamObject sheet;
    sheet.className = "TTabSheet";
    sheet.name = newComponentName("TTabSheet");
    sheet.properties.push_back({"Caption", StreamValue::ofString(sheet.name)});
    const std::string name = sheet.name;
    o->children.push_back(std::move(sheet));
    // The new sheet is the page shown, in the painter and in the file.
    auto& props = o->properties;
    // An ActivePage already stored is removed before the new one is added, so the property is not
    // there twice.
    props.erase(std::remove_if(props.begin(), props.end(), [](const core::StreamProperty& sp) { return core::sameStreamName(sp.name, "ActivePage"); }),
                props.end());
    props.push_back({"ActivePage", StreamValue::ofString(name)});
    rebuild(core::writeBinaryStream(tree), {name});
    markModified();
}

// Turns to the next or previous page of the selected page control, going round at the ends. With
// fewer than two pages there is nowhere to go.
void TSPFrm::ShowNextPage(bool forward) {
    FormComponent* pages = selectedPageControl();
    auto* tabs = pages ? qobject_cast<QTabWidget*>(pages->widget()) : nullptr;
    if (!tabs || tabs->count() < 2) return;
    const bool sheetSelected = SelectedComponent() != pages;
    const int n = tabs->count();
    // Going back adds n - 1 instead of taking 1 away, because % gives a negative result for a
    // negative number. With three pages, back from 0 is (0 + 2) % 3 = 2, and forward from 2 is 3 %
    // 3 = 0.
    tabs->setCurrentIndex((tabs->currentIndex() + (forward ? 1 : n - 1)) % n);
    markModified();
    // A selected sheet goes out of sight: the one shown now is selected instead.
    std::vector<std::string> select{pages->name()};
    // The tab widget knows its pages as widgets, so the sheet is found by comparing widgets and
    // then selected by name.
    if (sheetSelected)
        for (FormComponent* c : pages->children)
            if (c->widget() == tabs->currentWidget()) select = {c->name()};
    surface()->select(select);
}

void TSPFrm::setTabOrder(const std::string& parentName, const std::vector<std::string>& names) {
    TQELForm* f = CurrentForm();
    if (!f) return;
    pushUndo();
    (void)parentName;
    // Numbers run from 0 in the order of the list. A name that is not found uses up no number, so
    // the orders have no gaps.
    int order = 0;
    for (const std::string& n : names)
        if (FormComponent* c = f->findComponent(n)) c->setProperty("TabOrder", StreamValue::ofInteger(order++));
    markModified();
    selectionChanged();
}

// Sorts the objects in the form's tree into the order of the list and rebuilds the form, since
// components are created in the order they are stored.
void TSPFrm::setCreationOrder(const std::vector<std::string>& names) {
    Page* p = current();
    if (!p) return;
    pushUndo();
    core::StreamTree tree = liveFormTree(*p->form);
    // A name's place in the list. Names not listed share the place after the last, so they follow
    // the listed ones. For children A, B, C, D and the list D, B the result is D, B, A, C.
    auto rank = [&](const std::string& n) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (core::sameStreamName(names[i], n)) return i;
        return names.size();
    };
    // Sorts within each parent, then inside its children, so no object changes parent. The sort
    // must be stable, or the unlisted objects, which rank equal, could be shuffled.
    std::function<void(core::StreamObject&)> sortKids = [&](core::StreamObject& o) {
        std::stable_sort(o.children.begin(), o.children.end(),
                         [&](const core::StreamObject& a, const core::StreamObject& b) { return rank(a.name) < rank(b.name); });
        for (auto& c : o.children) sortKids(c);
    };
    sortKids(tree.root);
    rebuild(core::writeBinaryStream(tree), p->surface->selection());
    markModified();
}

namespace {

// A list the user puts in order with Up and Down.
std::optional<std::vector<std::string>> orderDialog(QWidget* parent, const QString& title, const std::vector<std::string>& items,
                                                    const std::function<void(QDialog&)>& hook) {
    QDialog d(parent);
    d.setWindowTitle(title);
    // The object name depends on the exact title, so changing the title that TabOrderDialog passes
    // changes the name of its dialog too.
    d.setObjectName(title == "Edit Tab Order" ? "TabOrderDlg" : "CreationOrderDlg");
    auto* layout = new QHBoxLayout(&d);
    auto* list = new QListWidget(&d);
    list->setObjectName("OrderList");
    for (const auto& i : items) list->addItem(painterQt(i));
    if (list->count()) list->setCurrentRow(0);
    layout->addWidget(list, 1);
    auto* side = new QVBoxLayout;
    auto* up = new QPushButton("Up", &d);
    up->setObjectName("UpBtn");
    auto* down = new QPushButton("Down", &d);
    down->setObjectName("DownBtn");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, &d);
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    side->addWidget(buttons);
    layout->addLayout(side);
    // Moves the current row by one place and does nothing at either end or without a current row.
    // takeItem hands the item over to the caller, and insertItem gives it back to the list.
    auto move = [list](int by) {
        const int r = list->currentRow();
        if (r < 0 || r + by < 0 || r + by >= list->count()) return;
        QListWidgetItem* item = list->takeItem(r);
        list->insertItem(r + by, item);
        // The selection follows the moved item, so repeated clicks carry it further.
        list->setCurrentRow(r + by);
    };
    QObject::connect(up, &QPushButton::clicked, &d, [move] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, &d, [move] { move(1); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Queued so that the hook runs inside exec, with the dialog open. Capturing by reference works
    // because exec keeps this function, and so both objects, alive meanwhile.
    if (hook) QMetaObject::invokeMethod(&d, [&d, &hook] { hook(d); }, Qt::QueuedConnection);
    // Cancel gives no value, which callers can tell from an accepted list that is empty.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(painterAnsi(list->item(i)->text()));
    return out;
}

}  // namespace

// Lists the controls of one parent in their present tab order and passes the order chosen to
// setTabOrder. Children without a widget are left out.
void TSPFrm::TabOrderDialog() {
    TQELForm* f = CurrentForm();
    if (!f) return;
    // The controls of the selection's parent (the form's own when nothing is selected).
    FormComponent* parent = f;
    const auto sel = surface()->selectedComponents();
    if (!sel.empty() && sel.front()->parent) parent = sel.front()->parent;
    std::vector<std::pair<int, std::string>> controls;
    for (FormComponent* c : parent->children)
        if (c->widget()) controls.emplace_back(prop(*c, "TabOrder"), c->name());
    // Controls with equal TabOrder, including those without one, which count as 0, keep the order
    // in which the parent holds them.
    std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [order, name] : controls) names.push_back(name);
    if (auto chosen = orderDialog(this, "Edit Tab Order", names, orderHook_)) setTabOrder(parent->name(), *chosen);
}

void TSPFrm::CreationOrderDialog() {
    TQELForm* f = CurrentForm();
    if (!f) return;
    std::vector<std::string> names;
    // Only components without a widget are offered. setCreationOrder therefore ranks the controls
    // as unlisted: among the same parent's children they come after the listed ones, in their old
    // order.
    for (const auto& c : f->components())
        if (!c->widget()) names.push_back(c->name());
    if (auto chosen = orderDialog(this, "Creation Order", names, orderHook_)) setCreationOrder(*chosen);
}

// Sets up the popup menu for the present selection: the page commands show just for a page control
// or its sheet, and the events and help entries follow the selected component.
void TSPFrm::DsgnrAllowPopup() {
    FormComponent* pages = selectedPageControl();
    for (QAction* a : pageVerbs_) a->setVisible(pages != nullptr);
    if (pages) {
        auto* tabs = qobject_cast<QTabWidget*>(pages->widget());
        // Stepping needs a second page, the same condition on which ShowNextPage gives up.
        for (QAction* a : pageVerbs_)
            if (a->objectName() == "NextPage1" || a->objectName() == "PreviousPage1") a->setEnabled(tabs && tabs->count() > 1);
    }
    FormComponent* c = SelectedComponent();
    if (!c) {
        addEvents_->setText("Add Object Events");
        addEvents_->setEnabled(false);
        help_->setEnabled(false);
        return;
    }
    help_->setEnabled(true);
    // The entry stays visible but disabled for a class without events, and its text says why.
    if (!hasEvents(c->className())) {
        addEvents_->setText(painterQt("No Events for " + c->name()));
        addEvents_->setEnabled(false);
    } else {
        addEvents_->setText(painterQt("Add Object Events: " + c->name()));
        addEvents_->setEnabled(true);
    }
}

// --- the inspector's rules ---------------------------------------------------------------

bool TSPFrm::inspectorChange(FormComponent& c, const std::string& property, StreamValue& value) {
    // Judges a change before it is made. It may correct the value in place, or return false to
    // refuse it. On true the undo step is already taken; inspectorChanged does the follow-up once
    // the value is set.
    const std::string p = upperText(property);
    if (p == "OPTIONS" && upperText(c.className()) == "TQELDATAGRID" && value.kind == core::StreamValueKind::Set) {
        // The old set shows which option the user has just toggled. With goEditing on, ticking
        // goRowSelect makes the two sets differ in goRowSelect, so goEditing is taken out of the
        // new value. Without the old set one couldn't tell which of the two should give way.
        const auto old = c.getProperty("Options").value_or(StreamValue{});
        auto has = [](const StreamValue& v, const char* n) {
            return std::any_of(v.set.begin(), v.set.end(), [&](const std::string& s) { return core::sameStreamName(s, n); });
        };
        auto drop = [](StreamValue& v, const char* n) {
            v.set.erase(std::remove_if(v.set.begin(), v.set.end(), [&](const std::string& s) { return core::sameStreamName(s, n); }),
                        v.set.end());
        };
        // Row selection and editing exclude each other: toggling one removes the other.
        if (has(old, "goRowSelect") != has(value, "goRowSelect") && has(old, "goEditing")) drop(value, "goEditing");
        else if (has(old, "goEditing") != has(value, "goEditing") && has(old, "goRowSelect")) drop(value, "goRowSelect");
    }
    if (p == "NAME") {
        const std::string wanted = value.bytes();
        if (wanted.empty() || wanted[0] == ' ') return false;
        // A change in case alone is let through: the component would otherwise clash with its own
        // name.
        if (!core::sameStreamName(wanted, c.name()) && ComponentNameExists(wanted)) {
            platform::host().showMessage({text::kBoxCaption, std::string(text::kDuplicateName) + wanted + text::kDuplicateNameTail,
                                          platform::MsgButtons::Ok, platform::MsgIcon::Error});
            return false;
        }
        // Kept for inspectorChanged, which needs the old name to rename it in the source when the
        // component already has the new one.
        OldComponentName_ = c.name();
    }
    // An attached source can't be unticked here: the change from true to false is refused with a
    // message. Setting false where it was not true passes.
    if (p == "SOURCEATTACHED" && value.kind == core::StreamValueKind::False) {
        const auto now = c.getProperty("SourceAttached");
        if (now && now->kind == core::StreamValueKind::True) {
            platform::host().showMessage({text::kBoxCaption, text::kUncheckAttached, platform::MsgButtons::Ok, platform::MsgIcon::Error});
            return false;
        }
    }
    // Comes after all the checks, so a refused change leaves no undo step and doesn't clear the
    // redo list.
    pushUndo();
    return true;
}

// Brings the rest of the painter in line with a property already set: the selection and the source
// after a rename, the tab text after a new sheet caption, and the attached source.
void TSPFrm::inspectorChanged(FormComponent& c, const std::string& property) {
    markModified();
    const std::string p = upperText(property);
    Page* page = current();
    if (!page) return;
    TQELForm& f = *page->form;
    if (p == "NAME") {
        // The selection is remembered by name, so it has to follow the rename. The form itself is
        // not recorded as a selected component.
        if (&c != &f) SelectedComponent_ = c.name();
        // The source is touched only when the form has a source file and the name differs by more
        // than case.
        if (!f.textValue("SourceFile").empty() && !OldComponentName_.empty() &&
            !core::sameStreamName(OldComponentName_, c.name()) && env_.sources) {
            // CurrentText and SetCurrentText work on the page being shown, so the screen's source
            // must come up first. If it doesn't, the renaming is skipped rather than done on
            // another text.
            bool shown = false;
            keepStatus([&] { shown = ShowScreenSource(*page); });
            if (shown) {
                const std::string t = env_.sources->CurrentText();
                std::vector<std::string> lines = splitLines(t);
                RenameInSource(lines, OldComponentName_, c.name());
                const std::string joined = joinLines(lines);
                // Text without the old name is not written back.
                if (joined != t) env_.sources->SetCurrentText(joined);
            }
        }
        // The surface selects by name as well, so it is told the new one. An empty list stands for
        // the form itself.
        page->surface->select(&c == &f ? std::vector<std::string>{} : std::vector<std::string>{c.name()});
    }
    if (p == "CAPTION" && upperText(c.className()) == "TTABSHEET" && c.widget()) {
        // The sheet's caption is its tab's text.
        auto* stack = qobject_cast<QStackedWidget*>(c.widget()->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setTabText(tabs->indexOf(c.widget()), painterQt(c.getProperty("Caption").value_or(StreamValue{}).bytes()));
    }
    if (p == "SOURCEATTACHED" && f.boolValue("SourceAttached")) keepStatus([&] { CreateAttachedSource(f.textValue("Hint")); });
    page->surface->update();
}

// Says whether a property has an editor behind its ellipsis. Keep it in step with
// inspectorEllipsis, which does the editing; that can still return false, for example for a Width
// when there is no dictionary.
bool TSPFrm::hasEditor(const FormComponent& c, const std::string& property) const {
    const std::string p = upperText(property);
    if (p == "FIELDNAME") return static_cast<bool>(env_.editFieldName);
    if (p == "KEYTRAPS") return static_cast<bool>(env_.editKeyTraps);
    if (p == "WIDTH") {
        static const char* entries[] = {"TQELENTER", "TQELNUMENTER", "TQELCOMBOENTER", "TQELCOMBOBOX", "TQELCHECKBOX",
                                        "TQELRADIOBUTTON", "TQELTIMEEDIT", "TQELTIMEENTER", "TQELMEMO"};
        const std::string cls = upperText(c.className());
        return std::any_of(std::begin(entries), std::end(entries), [&](const char* e) { return cls == e; });
    }
    if (isColorProperty(c, property) || !fontGroupOf(c, property).empty()) return true;
    const auto v = c.getProperty(property);
    return v && v->kind == core::StreamValueKind::List;
}

// Opens the editor for a property and returns true only when a new value was taken. Cancelling, or
// lacking what the editor needs, gives false.
bool TSPFrm::inspectorEllipsis(FormComponent& c, const std::string& property) {
    const std::string p = upperText(property);
    auto apply = [&](const std::string& text) { return inspector_->setPropertyText(property, text); };
    if (p == "FIELDNAME") {
        if (!env_.editFieldName) return false;
        auto chosen = env_.editFieldName(this);
        return chosen && apply(*chosen);
    }
    if (p == "KEYTRAPS") {
        // The editor changes this copy in place, and the component gets it only if the editor
        // reports success.
        std::string value = c.getProperty("KeyTraps").value_or(StreamValue{}).bytes();
        return env_.editKeyTraps && env_.editKeyTraps(value, this) && apply(value);
    }
    // Works out a width from the dictionary instead of asking: the field named in FieldName
    // supplies the type and size. An empty or unknown field leaves the width alone.
    if (p == "WIDTH") {
        if (!env_.dict || !env_.dict->lookups()) return false;
        const std::string field = upperText(c.getProperty("FieldName").value_or(StreamValue{}).bytes());
        lang::CompileDictionary::Field found;
        if (field.empty() || !env_.dict->lookups()->findField(field, found)) return false;
        // The height may be stored as a negative number, so its absolute value is used. With the
        // default of -11 and a Dsize of 10, the width is 11 * 0.7 * 10 = 77 for type 'A' and 11 *
        // 0.6 * 10 = 66 for others.
        const int fontHeight = std::abs(static_cast<int>(c.getProperty("Font.Height").value_or(StreamValue::ofInteger(-11)).integer));
        const double k = found.spec.Typ == 'A' ? 0.7 : 0.6;
        const long width = std::lround(fontHeight * k * found.spec.Dsize);
        return apply(std::to_string(width));
    }
    // Tested before the font group, so a property that counts as both opens the colour dialog.
    if (isColorProperty(c, property)) {
        const QColor now = colorOf(c.getProperty(property).value_or(StreamValue{}));
        QColorDialog d(now.isValid() ? now : QColor(Qt::white), this);
        d.setObjectName("ColorDialog");
        d.setOption(QColorDialog::DontUseNativeDialog);
        d.setWindowTitle(painterQt(property));
        if (d.exec() != QDialog::Accepted) return false;
        const QColor q = d.selectedColor();
        // Stored as the form writer keeps colours: by name where there is one, else as the number.
        const auto number = static_cast<std::uint32_t>(q.red() | q.green() << 8 | q.blue() << 16);
        // The number holds red in the lowest byte, then green, then blue: pure red is 255 and pure
        // blue is 255 << 16 = 16711680. This is the reverse of the usual RGB order, so QColor's
        // own rgb() can't stand in for it.
        const auto name = colorNameOf(number);
        return inspector_->setPropertyValue(property, name ? StreamValue::ofIdent(*name) : StreamValue::ofInteger(number));
    }
    if (const std::string group = fontGroupOf(c, property); !group.empty()) return editFont(c, group);
    const auto v = c.getProperty(property);
    if (v && v->kind == core::StreamValueKind::List) {
        bool ok = false;
        const QString t = QInputDialog::getMultiLineText(this, painterQt(property), painterQt(property),
                                                         painterQt(inspectorText(*v)), &ok);
        // ok tells Cancel from a text the user has emptied, which is applied.
        return ok && apply(painterAnsi(t));
    }
    return false;
}

namespace {
// The order must match the on array in editFont, which is read with the same index.
constexpr const char* kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
}  // namespace

// Edits a whole font through one dialog, whichever of its parts was chosen; group is the prefix
// before ".Name", ".Height" and the others.
bool TSPFrm::editFont(FormComponent& c, const std::string& group) {
    auto get = [&](const char* part) { return c.getProperty(group + part); };
    const std::string oldName = get(".Name").value_or(StreamValue{}).bytes();
    QFont f(fontFamilyFor(oldName));
    // A Height other than 0 wins over Size. It is turned into points at 96 pixels to the inch,
    // with 48 added to round: -11 gives (11 * 72 + 48) / 96 = 8 in whole numbers. The absolute
    // value drops the sign.
    const auto height = get(".Height");
    const auto size = get(".Size");
    if (height && height->isInteger() && height->integer != 0)
        f.setPointSize(std::max(1, static_cast<int>((std::abs(height->integer) * 72 + 48) / 96)));
    else if (size && size->isInteger() && size->integer > 0)
        f.setPointSize(static_cast<int>(size->integer));
    if (const auto style = get(".Style")) {
        auto has = [&](const char* s) {
            return std::any_of(style->set.begin(), style->set.end(), [&](const std::string& n) { return core::sameStreamName(n, s); });
        };
        f.setBold(has("fsBold"));
        f.setItalic(has("fsItalic"));
        f.setUnderline(has("fsUnderline"));
        f.setStrikeOut(has("fsStrikeOut"));
    }
    QFontDialog d(f, this);
    d.setObjectName("FontDialog");
    d.setOption(QFontDialog::DontUseNativeDialog);
    d.setWindowTitle(painterQt(group));
    if (d.exec() != QDialog::Accepted) return false;
    const QFont chosen = d.selectedFont();
    // Taken after the dialog is accepted, so Cancel leaves no step. The parts below are set
    // directly on the component, so this one snapshot lets a single Undo take them all back.
    pushUndo();
    // A face the form names through a bundled one keeps its name while it is not changed.
    const std::string name = chosen.family() == fontFamilyFor(oldName) ? oldName : painterAnsi(chosen.family());
    // pointSize is -1 for a font given in pixels; the size is then worked out from the pixels as
    // above.
    const int points = chosen.pointSize() > 0 ? chosen.pointSize() : std::max(1, (chosen.pixelSize() * 72 + 48) / 96);
    std::vector<std::string> styles;
    const bool on[] = {chosen.bold(), chosen.italic(), chosen.underline(), chosen.strikeOut()};
    for (std::size_t i = 0; i < std::size(kFontStyles); ++i)
        if (on[i]) styles.push_back(kFontStyles[i]);
    // Height is written by the reverse sum, as a negative number: 8 points give -((8 * 96 + 36) /
    // 72) = -11, so a font of height -11 that is accepted unchanged keeps it.
    c.setProperty(group + ".Name", StreamValue::ofString(name));
    // The form writer keeps a font's size as its height in pixels, as a new screen's is.
    if (height) c.setProperty(group + ".Height", StreamValue::ofInteger(-((points * 96 + 36) / 72)));
    // Height, Size and Style are written only where the component already has them, so the edit
    // adds none of these to it.
    if (size) c.setProperty(group + ".Size", StreamValue::ofInteger(points));
    if (get(".Style")) c.setProperty(group + ".Style", StreamValue::ofSet(styles));
    // One call stands for the whole group: it marks the form modified and repaints the surface.
    // The prefixed name doesn't equal "NAME", so the renaming of components is not set off.
    inspectorChanged(c, group + ".Name");
    return true;
}

}  // namespace qv::ui::dev
