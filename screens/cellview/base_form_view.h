#pragma once
// The base form of old-style programs on the screen: a widget of VideoCols x VideoRows cells
// that follows the cell model. Each text window is a child widget (native stacking, hiding
// and disabling); its cells are drawn from code page 437, box characters as lines so that
// boxes join exactly; screen fields are the field controls placed at their cells.

#include "screens/cells/cell_screen.h"

#include <QWidget>

class QLabel;

#include <cstdint>
#include <map>

namespace qv::ui::cellview {

class WindowPanel;

class BaseFormView : public QWidget {
public:
    explicit BaseFormView(cells::CellScreen& screen, QWidget* parent = nullptr);
    ~BaseFormView() override;

    // Brings the widgets in line with the model (the model's change callback schedules it).
    void sync();
    QWidget* panelOf(std::uint32_t handle) const;
    // The control of a screen field by its component name, on any window.
    QWidget* fieldControl(const std::string& name) const;
    cells::CellScreen& screen() const { return screen_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    // The close button: old-style programs keep the form (their ESC or INT trap runs).
    void closeEvent(QCloseEvent* e) override;

private:
    void syncChildren(std::uint32_t parent, QWidget* parentWidget, const cells::PixelRect& parentPx);

    cells::CellScreen& screen_;
    void syncKeyButtons();

    std::map<std::uint32_t, WindowPanel*> panels_;
    std::map<std::uint32_t, QWidget*> keyButtons_;
    QLabel* clock_ = nullptr;
    bool syncQueued_ = false;
};

// The colour of a settings colour (system colours from the palette).
QColor qcolor(cells::Color c);

// Once at start-up of a run time with windows: every base form the old-style programs make
// gets its view, shown on the screen, and keys reach the programs through the key filter.
void installBaseFormView();
// The view of the process's base form, or nullptr.
BaseFormView* baseFormView();

}  // namespace qv::ui::cellview
