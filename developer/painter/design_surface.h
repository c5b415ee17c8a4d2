#pragma once
// The design mode of a live form: a transparent layer over the form's client area takes every
// mouse and key event, so the controls underneath never see them. It shows the selection
// with its handles, moves and resizes the selected components with the mouse and the arrow
// keys on the form's grid, and places the palette's class where the user clicks.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qv::ui {
class FormComponent;
class TQELForm;
}  // namespace qv::ui

namespace qv::ui::dev {

struct DesignGrid {
    int x = 8, y = 8;
    bool snap = true;
};

class DesignSurface final : public QWidget {
public:
    explicit DesignSurface(TQELForm& form);

    TQELForm& form() const { return form_; }
    void setGrid(DesignGrid grid) { grid_ = grid; update(); }
    const DesignGrid& grid() const { return grid_; }

    // Components selected, by name (the form itself when none is).
    const std::vector<std::string>& selection() const { return selection_; }
    std::vector<FormComponent*> selectedComponents() const;
    void select(const std::vector<std::string>& names);
    void selectAll();

    // Covers the client area again and stays above its controls (after the form changed).
    void cover();
    // The class to place with the next click; empty for none.
    void setPlacing(std::string className) { placing_ = std::move(className); }
    const std::string& placing() const { return placing_; }

    // The component under a client position (containers count), or nullptr for the form.
    FormComponent* componentAt(QPoint clientPos) const;
    // A component's rectangle in the client area's coordinates.
    QRect clientRect(const FormComponent& c) const;
    // Where a component dropped on `c` (or pasted into it) goes: the container it is or lies
    // in, a page control's shown sheet; nullptr for the form.
    FormComponent* dropTarget(FormComponent* c) const;
    int snapX(int v) const;
    int snapY(int v) const;

    // Moves (or with `resize`, sizes) the selection by a step, as the arrow keys do.
    void nudge(int dx, int dy, bool resize);

    // What the painter hooks on.
    std::function<void()> selectionChanged;
    std::function<void()> aboutToChange;   // before the form changes (undo keeps the state)
    std::function<void()> changed;         // after a move, resize or placing
    std::function<void(const std::string& className, FormComponent* container, QPoint at)> place;
    // A mouse press while fields are being placed; true when it was taken.
    std::function<bool(Qt::MouseButton, QPoint clientPos)> mouseDownHook;
    std::function<void(QPoint globalPos)> contextMenu;
    std::function<bool(QKeyEvent*)> keyHook;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    enum class Drag { None, Move, Resize, Band };
    struct Start {
        std::string name;
        QRect rect;  // Left, Top, Width, Height as the component holds them
    };
    QRect propertyRect(const FormComponent& c) const;
    void setPropertyRect(FormComponent& c, const QRect& r);
    int handleAt(QPoint p) const;   // 0..7 around the single selection, -1 none
    std::vector<QRect> handleRects(const QRect& r) const;
    void notifySelection();
    // A click on a tab of a page control shows that page; true when it was one.
    bool showTabAt(FormComponent& c, QPoint clientPos);

    TQELForm& form_;
    DesignGrid grid_;
    std::vector<std::string> selection_;
    std::string placing_;
    Drag drag_ = Drag::None;
    int handle_ = -1;
    bool dragChanged_ = false;
    QPoint pressAt_, bandTo_;
    std::vector<Start> starts_;
};

}  // namespace qv::ui::dev
