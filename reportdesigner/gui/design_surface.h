#pragma once
// The design surface of one report: its bands as strips under a caption, rulers in the
// report's units, a grid with snap, and the components drawn where they print. The mouse
// places the palette's kind, selects (Shift adds), moves the selection, resizes a
// component by its corner handle and drags a band's lower edge to change its height.

#include "reportdesigner/logic/report_edits.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qv::ui::forge {

class DesignSurface final : public QWidget {
public:
    static constexpr int kRuler = 24;     // pixels of the rulers
    static constexpr int kStrip = 16;     // pixels of a band's caption strip
    static constexpr int kHandle = 6;     // pixels of the resize handle

    explicit DesignSurface(QWidget* parent = nullptr);

    void setReport(Report* report);
    Report* report() const { return report_; }
    // Device pixels per thousandth of a millimetre.
    double scale() const { return scale_; }

    // The kind the next click places; nullopt: clicks select.
    void setPendingKind(std::optional<ClassId> kind) { pending_ = kind; }
    std::optional<ClassId> pendingKind() const { return pending_; }

    bool snapToGrid() const { return snap_; }
    void setSnapToGrid(bool on) { snap_ = on; }
    // The grid step in the stored unit, from the report's units.
    Coord gridStep() const;

    const std::vector<ReportObject*>& selection() const { return selection_; }
    void select(std::vector<ReportObject*> objects);

    // Where the surface draws them, in its own pixels.
    QRect componentRect(const Component& c) const;
    QRect bandBody(const Band& b) const;
    QRect bandStrip(const Band& b) const;

    // Called before a change with the mouse (once per drag), after it, and when the
    // selection changes.
    std::function<void()> beforeChange, changed, selectionChanged;
    // After a component was placed with the palette.
    std::function<void(Component&)> placed;

    QSize sizeHint() const override;
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct BandPlace {
        Band* band;
        int stripTop;
        int bodyTop;
        int bodyHeight;
    };
    enum class Drag { None, Move, Resize, BandHeight };

    Band* bandAt(QPoint p) const;
    Component* componentAt(QPoint p) const;
    const BandPlace* placeOf(const Band& b) const;
    Coord toCoordX(int px) const;
    Coord snapped(Coord v) const;
    int pageWidthPx() const;
    void drawRulers(class QPainter& p);
    void startChange();

    Report* report_ = nullptr;
    double scale_ = 96.0 / 25400.0;
    bool snap_ = true;
    std::optional<ClassId> pending_;
    std::vector<BandPlace> places_;
    std::vector<ReportObject*> selection_;

    Drag drag_ = Drag::None;
    bool dragChanged_ = false;
    QPoint pressAt_;
    Band* dragBand_ = nullptr;
    Coord bandStartHeight_ = 0;
    struct Start {
        Component* c;
        Coord left, top, width, height;
    };
    std::vector<Start> starts_;
};

}  // namespace qv::ui::forge
