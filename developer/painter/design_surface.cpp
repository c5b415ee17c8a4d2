/*
 * Lets the user select, move, size and place components of a live form by editing their stored
 * properties. A mouse press picks the kind of drag and records the starting rectangles, each move
 * applies the whole offset from the press to them, and the release ends the drag and reports it.
 * The selection is kept as names and resolved again for each use. Two coordinate systems meet
 * here: propertyRect() is relative to a component's parent, clientRect() to the form's client
 * area. Drags and nudges call aboutToChange before their first write and changed after the last.
 */
#include "developer/painter/design_surface.h"

#include "core/streams/stream_tree.h"
#include "developer/painter/form_edits.h"
#include "screens/forms/qel_form.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace qv::ui::dev {

namespace {

// Side of a handle in pixels; kHandle / 2 gives 2, which centres the square on its pixel.
constexpr int kHandle = 5;
constexpr int kIconSize = 28;   // non-visual components show as boxes of this size

// A component whose parent has no parent itself gets 1, one level further in gets 2.
int depthOf(const FormComponent& c) {
    int d = 0;
    for (const FormComponent* p = c.parent; p; p = p->parent) ++d;
    return d;
}

// A missing or non-integer property counts as 0.
int intProp(const FormComponent& c, const char* name) {
    const auto v = c.getProperty(name);
    return v && v->isInteger() ? static_cast<int>(v->integer) : 0;
}

// The sheets of a page control are laid out by it: they neither move nor size.
bool isSheet(const FormComponent& c) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so a sheet is recognised by a stack
    // as parent and a tab widget as grandparent.
    QWidget* w = c.widget();
    auto* stack = w ? qobject_cast<QStackedWidget*>(w->parentWidget()) : nullptr;
    return stack && qobject_cast<QTabWidget*>(stack->parentWidget());
}

}  // namespace

DesignSurface::DesignSurface(TQELForm& form) : QWidget(form.childHost()), form_(form) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    form.childHost()->installEventFilter(this);
    cover();
}

bool DesignSurface::eventFilter(QObject* o, QEvent* e) {
    // A child added to the host is stacked above this layer and would take the mouse itself, so
    // each addition raises the layer again.
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)) cover();
    return QWidget::eventFilter(o, e);
}

void DesignSurface::cover() {
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

QRect DesignSurface::propertyRect(const FormComponent& c) const {
    return {intProp(c, "Left"), intProp(c, "Top"), intProp(c, "Width"), intProp(c, "Height")};
}

// Writes only the values that differ, so a pure move never touches Width or Height. Sizes are held
// at 1 or more.
void DesignSurface::setPropertyRect(FormComponent& c, const QRect& r) {
    if (isSheet(c)) return;
    const QRect old = propertyRect(c);
    if (r.x() != old.x()) c.setProperty("Left", core::StreamValue::ofInteger(r.x()));
    if (r.y() != old.y()) c.setProperty("Top", core::StreamValue::ofInteger(r.y()));
    if (!c.widget()) return;   // non-visual: a position only
    if (r.width() != old.width()) c.setProperty("Width", core::StreamValue::ofInteger(std::max(1, r.width())));
    if (r.height() != old.height()) c.setProperty("Height", core::StreamValue::ofInteger(std::max(1, r.height())));
}

QRect DesignSurface::clientRect(const FormComponent& c) const {
    QWidget* w = c.widget();
    QWidget* client = form_.childHost();
    if (!w) return {intProp(c, "Left"), intProp(c, "Top"), kIconSize, kIconSize};
    // The empty rectangle contains no point, so componentAt() cannot hit a widget outside the
    // client area.
    if (!client->isAncestorOf(w)) return {};
    return {w->mapTo(client, QPoint(0, 0)), w->size()};
}

// The deepest component under the point wins: a button (depth 2) beats the panel (depth 1) it lies
// on. At equal depth the later one in the form's list wins, because of the >= below.
FormComponent* DesignSurface::componentAt(QPoint p) const {
    FormComponent* best = nullptr;
    int bestDepth = -1;
    for (const auto& c : form_.components()) {
        QWidget* w = c->widget();
        // Leaves out hidden controls, such as those on a tab page that is not shown.
        if (w && !w->isVisibleTo(form_.childHost())) continue;
        if (!clientRect(*c).contains(p)) continue;
        const int d = c->widget() ? depthOf(*c) : 1000;   // the boxes lie on top
        if (d >= bestDepth) {
            best = c.get();
            bestDepth = d;
        }
    }
    return best;
}

// Names that no longer resolve are skipped, so the result can be shorter than selection_.
std::vector<FormComponent*> DesignSurface::selectedComponents() const {
    std::vector<FormComponent*> out;
    for (const std::string& n : selection_)
        if (FormComponent* c = form_.findComponent(n)) out.push_back(c);
    return out;
}

// Unknown names are dropped and the rest stored as the component spells them, since the mouse code
// compares with name() exactly. Listeners are told even if nothing changed.
void DesignSurface::select(const std::vector<std::string>& wanted) {
    const std::vector<std::string> names = wanted;   // may be the selection itself
    selection_.clear();
    for (const std::string& n : names)
        if (form_.findComponent(n)) selection_.push_back(form_.findComponent(n)->name());
    notifySelection();
}

void DesignSurface::selectAll() {
    selection_.clear();
    for (const auto& c : form_.components())
        if (c->parent == &form_) selection_.push_back(c->name());
    notifySelection();
}

void DesignSurface::notifySelection() {
    update();
    if (selectionChanged) selectionChanged();
}

// Walks up from the component until something can hold a child: a label on a panel gives the
// panel, a label directly on the form gives nullptr.
FormComponent* DesignSurface::dropTarget(FormComponent* c) const {
    while (c && c != &form_) {
        if (auto* pages = qobject_cast<QTabWidget*>(c->widget())) {
            // A page control holds its sheets only: what is dropped on it goes on the page shown.
            if (QWidget* page = pages->currentWidget())
                for (FormComponent* child : c->children)
                    if (child->widget() == page) return child;
        } else if (isContainerClass(c->className())) {
            return c;
        }
        // Also reached from a page control without a matching sheet, so the search goes on outside
        // it.
        c = c->parent;
    }
    return nullptr;
}

// Returns true for the tab already shown too; mousePressEvent() then still selects the page
// control.
bool DesignSurface::showTabAt(FormComponent& c, QPoint clientPos) {
    auto* pages = qobject_cast<QTabWidget*>(c.widget());
    if (!pages) return false;
    QTabBar* bar = pages->tabBar();
    if (!bar->isVisibleTo(form_.childHost())) return false;
    const int index = bar->tabAt(bar->mapFrom(form_.childHost(), clientPos));
    if (index < 0) return false;
    if (index != pages->currentIndex()) {
        pages->setCurrentIndex(index);
        update();
        if (changed) changed();
    }
    return true;
}

// Rounds to the nearest grid multiple, halves away from zero: with a grid of 8, 11 gives 8, 12
// gives 16 and -12 gives -16. The test for a positive grid also keeps the division from a zero.
int DesignSurface::snapX(int v) const {
    return grid_.snap && grid_.x > 0 ? static_cast<int>(std::lround(double(v) / grid_.x)) * grid_.x : v;
}
int DesignSurface::snapY(int v) const {
    return grid_.snap && grid_.y > 0 ? static_cast<int>(std::lround(double(v) / grid_.y)) * grid_.y : v;
}

// For a rectangle at 10,10 sized 100 x 50, l is 7, cx is 58 and ri is 108, so the left handles
// cover x 7 to 11 and the right ones 108 to 112. mouseMoveEvent() relies on this order for its
// cursors and edges.
std::vector<QRect> DesignSurface::handleRects(const QRect& r) const {
    const int l = r.left() - kHandle / 2 - 1, t = r.top() - kHandle / 2 - 1;
    const int cx = r.left() + r.width() / 2 - kHandle / 2, cy = r.top() + r.height() / 2 - kHandle / 2;
    const int ri = r.left() + r.width() - kHandle / 2, b = r.top() + r.height() - kHandle / 2;
    // Clockwise from the top left corner.
    const QPoint at[8] = {{l, t}, {cx, t}, {ri, t}, {ri, cy}, {ri, b}, {cx, b}, {l, b}, {l, cy}};
    std::vector<QRect> out;
    for (const QPoint& p : at) out.emplace_back(p, QSize(kHandle, kHandle));
    return out;
}

// Only a single selected component with a widget can be resized. One pixel of slack around each
// handle makes it easier to hit.
int DesignSurface::handleAt(QPoint p) const {
    const auto sel = selectedComponents();
    if (sel.size() != 1 || !sel[0]->widget() || isSheet(*sel[0])) return -1;
    const auto rects = handleRects(clientRect(*sel[0]));
    for (int i = 0; i < 8; ++i)
        if (rects[static_cast<std::size_t>(i)].adjusted(-1, -1, 1, 1).contains(p)) return i;
    return -1;
}

void DesignSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Grid dots on the form itself, not over its controls.
    QRegion free(rect());
    for (const auto& c : form_.components())
        if (c->parent == &form_ && c->widget() && c->widget()->isVisibleTo(form_.childHost())) free -= clientRect(*c);
    p.setClipRegion(free);
    // A step of 0 would keep the loops below from ever ending, and a step of 1 would fill the
    // whole form.
    if (grid_.x > 1 && grid_.y > 1) {
        p.setPen(QColor(0, 0, 0, 140));
        for (int y = 0; y < height(); y += grid_.y)
            for (int x = 0; x < width(); x += grid_.x) p.drawPoint(x, y);
    }
    p.setClipping(false);
    for (const auto& c : form_.components()) {
        if (c->widget()) continue;
        const QRect r = clientRect(*c);
        p.fillRect(r, QColor(240, 240, 240));
        p.setPen(Qt::darkGray);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle, so it is
        // shrunk to stay in the box.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QString label = QString::fromStdString(c->className());
        if (label.startsWith('T')) label = label.mid(1);
        p.setPen(Qt::black);
        QFont f = p.font();
        f.setPixelSize(8);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere, label.left(8));
    }
    const auto sel = selectedComponents();
    for (FormComponent* c : sel) {
        const QRect r = clientRect(*c);
        if (sel.size() == 1) {
            for (const QRect& h : handleRects(r)) p.fillRect(h, Qt::black);
        } else {
            const auto hs = handleRects(r);
            // The even indexes are the corners; gray corners mark a group, which has no resize
            // handles to grab.
            for (int i : {0, 2, 4, 6}) p.fillRect(hs[static_cast<std::size_t>(i)], Qt::gray);
        }
    }
    if (drag_ == Drag::Band) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRect(pressAt_, bandTo_).normalized());
    }
}

// The order of the tests matters: the hook comes first, then other buttons, then a pending class,
// then handles, and only then the components.
void DesignSurface::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const QPoint at = e->position().toPoint();
    if (mouseDownHook && mouseDownHook(e->button(), at)) return;
    if (e->button() != Qt::LeftButton) {
        if (e->button() == Qt::RightButton) {
            FormComponent* c = componentAt(at);
            // A right click inside the selection keeps it, so a group stays together for the
            // context menu.
            if (c && std::find(selection_.begin(), selection_.end(), c->name()) == selection_.end()) select({c->name()});
        }
        return;
    }
    if (!placing_.empty()) {
        FormComponent* target = dropTarget(componentAt(at));
        QPoint local = at;
        // The position becomes relative to the container: a click at 50,40 in one at 30,20 gives
        // 20,20, which a grid of 8 snaps to 24,24.
        if (target) local = at - clientRect(*target).topLeft();
        const std::string cls = placing_;
        // Cleared before the callback, so one choice places one component and the callback may set
        // the next.
        placing_.clear();
        if (place) place(cls, target, QPoint(snapX(local.x()), snapY(local.y())));
        return;
    }
    pressAt_ = bandTo_ = at;
    dragChanged_ = false;
    handle_ = handleAt(at);
    // Handles stick out of their component and may cover a neighbour, so they are tried before
    // componentAt().
    if (handle_ >= 0) {
        drag_ = Drag::Resize;
    } else {
        FormComponent* c = componentAt(at);
        const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        if (!c) {
            // With Shift or Ctrl the band adds to the selection instead of starting afresh.
            if (!add) selection_.clear();
            drag_ = Drag::Band;
            notifySelection();
            return;
        }
        const bool tab = !add && showTabAt(*c, at);
        auto it = std::find(selection_.begin(), selection_.end(), c->name());
        if (add) {
            if (it != selection_.end())
                selection_.erase(it);
            else
                selection_.push_back(c->name());
            notifySelection();
            drag_ = Drag::None;
            return;
        }
        // Pressing a member of a group keeps the group, so the drag moves all of it. A click on a
        // tab narrows the selection to the page control.
        if (it == selection_.end() || tab) {
            selection_ = {c->name()};
            notifySelection();
        }
        drag_ = isSheet(*c) ? Drag::None : Drag::Move;
    }
    // Moves are computed from these rectangles, not from the last position, so snapping errors do
    // not add up.
    starts_.clear();
    for (FormComponent* c : selectedComponents()) starts_.push_back({c->name(), propertyRect(*c)});
}


void DesignSurface::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (drag_ == Drag::None) {
        static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                                  Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        const int h = handleAt(at);
        setCursor(h >= 0 ? shapes[h] : (placing_.empty() ? Qt::ArrowCursor : Qt::CrossCursor));
        return;
    }
    if (drag_ == Drag::Band) {
        bandTo_ = at;
        update();
        return;
    }
    const QPoint d = at - pressAt_;
    // Less than 2 pixels of travel still counts as a click; once the drag has begun, coming back
    // to the start is followed too.
    if (!dragChanged_ && d.manhattanLength() < 2) return;
    // Runs once per drag, before the first write, so the state announced is the one before the
    // whole drag.
    if (!dragChanged_) {
        dragChanged_ = true;
        if (aboutToChange) aboutToChange();
    }
    if (drag_ == Drag::Move && !starts_.empty()) {
        // The first component snaps; the others keep their distances to it.
        const QRect& first = starts_.front().rect;
        // With a grid of 8, a first component at 10 dragged by 5 snaps from 15 to 16, so dx is 6
        // and another at 30 goes to 36.
        const int dx = snapX(first.x() + d.x()) - first.x();
        const int dy = snapY(first.y() + d.y()) - first.y();
        for (const Start& s : starts_)
            if (FormComponent* c = form_.findComponent(s.name)) setPropertyRect(*c, s.rect.translated(dx, dy));
    } else if (drag_ == Drag::Resize && starts_.size() == 1) {
        QRect r = starts_.front().rect;
        // ri and b lie one past the last pixel, so ri - l is the width. Corner handles match one
        // horizontal and one vertical test, and the limits stop an edge one pixel short of its
        // opposite.
        int l = r.left(), t = r.top(), ri = r.left() + r.width(), b = r.top() + r.height();
        if (handle_ == 0 || handle_ == 6 || handle_ == 7) l = std::min(snapX(l + d.x()), ri - 1);
        if (handle_ == 2 || handle_ == 3 || handle_ == 4) ri = std::max(snapX(ri + d.x()), l + 1);
        if (handle_ == 0 || handle_ == 1 || handle_ == 2) t = std::min(snapY(t + d.y()), b - 1);
        if (handle_ == 4 || handle_ == 5 || handle_ == 6) b = std::max(snapY(b + d.y()), t + 1);
        if (FormComponent* c = form_.findComponent(starts_.front().name)) setPropertyRect(*c, QRect(l, t, ri - l, b - t));
    }
    update();
}

void DesignSurface::mouseReleaseEvent(QMouseEvent*) {
    if (drag_ == Drag::Band) {
        const QRect band = QRect(pressAt_, bandTo_).normalized();
        // A smaller band is a plain click on the form and adds nothing.
        if (band.width() > 2 || band.height() > 2) {
            for (const auto& c : form_.components())
                if (c->parent == &form_ && clientRect(*c).intersects(band) &&
                    std::find(selection_.begin(), selection_.end(), c->name()) == selection_.end())
                    selection_.push_back(c->name());
        }
        drag_ = Drag::None;
        notifySelection();
        return;
    }
    // The drag state is reset before the callbacks run, so they find the surface idle.
    const bool moved = dragChanged_;
    drag_ = Drag::None;
    dragChanged_ = false;
    update();
    if (moved && changed) changed();
    if (moved && selectionChanged) selectionChanged();
}

// Qt sends this event in place of the second press, so without it a quick second click would be
// lost.
void DesignSurface::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

// Sheets are taken out before aboutToChange, so a nudge with nothing to move announces no change.
void DesignSurface::nudge(int dx, int dy, bool resize) {
    auto sel = selectedComponents();
    sel.erase(std::remove_if(sel.begin(), sel.end(), [](FormComponent* c) { return isSheet(*c); }), sel.end());
    if (sel.empty()) return;
    if (aboutToChange) aboutToChange();
    for (FormComponent* c : sel) {
        QRect r = propertyRect(*c);
        if (resize)
            r.setSize(QSize(std::max(1, r.width() + dx), std::max(1, r.height() + dy)));
        else
            r.translate(dx, dy);
        setPropertyRect(*c, r);
    }
    update();
    if (changed) changed();
    if (selectionChanged) selectionChanged();
}

void DesignSurface::keyPressEvent(QKeyEvent* e) {
    if (keyHook && keyHook(e)) return;
    int dx = 0, dy = 0;
    switch (e->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        case Qt::Key_Escape: {
            // Up to the parent, then the form.
            const auto sel = selectedComponents();
            if (!sel.empty() && sel[0]->parent && sel[0]->parent != &form_)
                select({sel[0]->parent->name()});
            else
                select({});
            return;
        }
        // Steps from the first selected component to the next in the form's list and wraps: the
        // last of three gives (2 + 1) % 3 = 0. Tab arrives here because focusNextPrevChild()
        // declines it.
        case Qt::Key_Tab: {
            const auto& all = form_.components();
            if (all.empty()) return;
            std::size_t next = 0;
            if (!selection_.empty())
                for (std::size_t i = 0; i < all.size(); ++i)
                    if (core::sameStreamName(all[i]->name(), selection_.front())) next = (i + 1) % all.size();
            select({all[next]->name()});
            return;
        }
        default: QWidget::keyPressEvent(e); return;
    }
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    // Ctrl steps by a full grid cell, plain arrows by one pixel; neither result is snapped.
    if (e->modifiers() & Qt::ControlModifier) {
        dx *= grid_.x;
        dy *= grid_.y;
    }
    nudge(dx, dy, resize);
}

void DesignSurface::contextMenuEvent(QContextMenuEvent* e) {
    if (contextMenu) contextMenu(e->globalPos());
}

}  // namespace qv::ui::dev
