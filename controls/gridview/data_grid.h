#pragma once
// TQELDataGrid: a table view over the grid controller. The model holds only the rows the
// grid shows; the vertical scroll bar is a 1..100 position indicator whose actions are
// record moves, so the grid never reads more of the file than it shows. Cells are edited by
// one long-lived editor per kind laid over the cell by hand, so every key an editor closes
// with goes through the closing-key table; cells are painted by the grid's own delegate.

#include "controls/editcore/property_table.h"
#include "controls/grid/grid_controller.h"
#include "controls/grid/grid_editors.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>

class QLabel;
class QScrollBar;
class QLineEdit;
class QComboBox;
class QSpinBox;
class QToolButton;
class QTimer;

namespace qv::ui {
class TQELDateEdit;
class TQELTimeEnter;
}

namespace qv::ui {

class TQELDataGrid;

class GridModel final : public QAbstractTableModel, public GridSink {
public:
    explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setController(GridController* c) { controller_ = c; }
    std::function<int()> fittingRows;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void gridAboutToChange() override { beginResetModel(); }
    void gridChanged() override { endResetModel(); if (afterChange) afterChange(); }
    int visibleDataRows() override { return fittingRows ? fittingRows() : 1; }
    void postMessage(std::uint32_t message, std::int64_t wparam, std::int64_t lparam) override;
    void takeFocus() override;
    bool hasFocus() override;
    void navigatorButtons(const NavigatorButtons& state) override { if (onNavigator) onNavigator(state); }
    std::function<void()> afterChange;
    std::function<void(const NavigatorButtons&)> onNavigator;
    TQELDataGrid* view = nullptr;

private:
    GridController* controller_ = nullptr;
};

// Paints the cells: column colours and fonts, selection colours and rectangle, password
// masking, borders and check boxes.
class GridDelegate final : public QStyledItemDelegate {
public:
    explicit GridDelegate(TQELDataGrid& grid) : QStyledItemDelegate(nullptr), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TQELDataGrid& grid_;
};

inline constexpr TColor kColorNone = 0x1FFFFFFF;
QColor gridColor(TColor c);

// The header row. With FixedAsButtons the heading the mouse holds is drawn pressed.
class GridHeader final : public QHeaderView {
public:
    explicit GridHeader(TQELDataGrid& grid);
    int pressedSection() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TQELDataGrid& grid_;
    int pressed_ = -1;
};

// Sunken edges over a cell drawn as a pressed button.
void drawPressedEdges(QPainter* p, const QRect& r);

// Cell text may hold blinking parts: "<BLINK>" up to "</BLINK>" (or the end), any case. The
// tags are never drawn; the parts between them show only on the timer's on phase, the rest of
// the text keeping its place.
bool hasBlink(const QString& text);
void drawCellText(QPainter* p, const QRect& r, int flags, const QString& text, bool blinkOn);

class TQELDataGrid : public QTableView, public PropertyHolder {
public:
    explicit TQELDataGrid(QWidget* parent = nullptr);
    ~TQELDataGrid() override;
    const PropertyTable& propertyTable() const override;

    // The binding gives the grid its host before it is started.
    void setGridHost(GridHost& host);
    // The same, the grid keeping the host for as long as it lives itself.
    void adoptGridHost(std::unique_ptr<GridHost> host);
    GridController* controller() const { return controller_.get(); }
    GridModel& gridModel() { return model_; }
    QScrollBar* positionBar() const { return bar_; }

    // Data rows that fit the client height.
    int CalcMaxRows() const;
    int DefaultRowHeight = 18;
    char PasswordChar = '*';
    TColor SelectionColor = clr::Highlight, SelectionTextColor = clr::HighlightText;
    bool SelectionRectangle = false;
    bool AutoNumAlign = false;
    int VAlignment = 1;   // vtaCenter 0, vtaTop 1, vtaBottom 2
    std::string FastSearchFld;
    bool NoAutoUpdate = false;
    // The current cell follows the mouse (checked by the grid's timer).
    bool Hovering = false;
    // The grid's timer (every 500 ms while shown): with Hovering the data cell under the
    // mouse becomes current; blinking text turns on or off.
    void gridTimer();
    bool blinkOn() const { return blinkOn_; }
    bool timerRunning() const;
    // Arrow marks at the drop place and scrolling at the edges while a row or a column is dragged.
    bool EnhRowColMove = false;
    TColor ArrowColor = 0x0000FF;   // red
    // Fixed cells are drawn pressed while the mouse holds them.
    bool FixedAsButtons = false;
    // The row (or column) the scroll thumb would show, while it is dragged: ssNone 0,
    // ssHorizontal 1, ssVertical 2, ssBoth 3.
    int ScrollHints = 0;
    TColor HintColor = 0x00FFFF;    // yellow
    QLabel* scrollHint() const { return hint_; }
    // The row being dragged (0 when none) and the row it would drop on.
    int dragRow() const { return dragRow_; }
    int dropRow() const { return dropRow_; }
    // The column being dragged by its heading with EnhRowColMove (-1 when none) and the
    // column it would drop on.
    int dragCol() const { return dragCol_; }
    int dropCol() const { return dropCol_; }
    // Repeats the edge scroll while a dragged row or column is held beyond the cells.
    void dragTimer();

    // Editing.
    bool EditMode() const { return editMode_; }
    GridEditor EditControl() const { return editControl_; }
    // Opens the current cell's editor (typed: the character that opened it).
    bool ShowInplaceEdit(const QString& typed = {});
    // Closes the editor; write puts its text into the cell.
    void HideInplaceEdit(bool write = true);
    QWidget* currentEditor() const;
    // The text the editor shows.
    QString editorText() const;
    // The settings' live editors, for tests that type into them.
    QLineEdit* textEditor() const { return text_; }
    QComboBox* comboEditor() const { return combo_; }
    QSpinBox* spinEditor() const { return spin_; }
    TQELDateEdit* dateEditor() const { return date_; }
    TQELTimeEnter* timeEditor() const { return time_; }
    // The combo editor's changes: (column, row, item index, item text) for a selection, index
    // -1 with the edit text for a typed change.
    std::function<void(int, int, int, const std::string&)> OnComboChange;

    // Delivers the grid's posted messages now.
    void deliverPosted();

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void updateGeometries() override;

private:
    friend class GridDelegate;
    friend class GridHeader;
    void syncFromController();
    bool editorKey(QKeyEvent* e);
    void placeEditor(QWidget* w);
    // Mouse messages 2104-2108 to the form, at the mouse's screen position.
    void postMouse(std::uint32_t message, const QPoint& viewportPos);
    CellEditorKind editorKind() const;
    void showHint(const QString& text);
    void placeMargins();
    // The data row under a viewport position, clamped to the rows shown.
    int dataRowAt(int y) const;
    void dragTo(const QPoint& at);
    void endRowDrag(bool drop);
    // A heading held with EnhRowColMove: where the mouse is (grid viewport x) and the drop.
    void startColDrag(int col, int x);
    void dragColTo(int x);
    void endColDrag(bool drop);
    int dropColAt(int x) const;
    void repaintBlinking();
    std::string cellText() const;

    GridModel model_;
    GridDelegate delegate_;
    std::unique_ptr<GridHost> ownedHost_;
    std::unique_ptr<GridController> controller_;
    QScrollBar* bar_;
    QLineEdit* text_;
    QComboBox* combo_;
    QSpinBox* spin_;
    QToolButton* ellipsis_;
    TQELDateEdit* date_;
    TQELTimeEnter* time_;
    QTimer* timer_;
    QTimer* dragTimer_;
    QLabel* hint_;
    int dragRow_ = 0, dropRow_ = 0, dragY_ = 0;
    int dragCol_ = -1, dropCol_ = -1, dragX_ = 0;
    bool blinkOn_ = true;
    std::int32_t dragElem_ = 0;
    // A fixed-column cell held by the mouse (row, column), drawn pressed; row 0 when none.
    int pressedRow_ = 0, pressedCol_ = -1;
    // The key event the open editor saw last: when it comes back up to the grid unused, the
    // grid handles it instead of handing it to the editor again.
    const QEvent* seenByEditor_ = nullptr;
    bool syncing_ = false, editMode_ = false, tabKey_ = false;
    GridEditor editControl_ = GridEditor::edDefault;
    std::string cellCache_;
    std::int32_t handle_ = 0, keyNum_ = 0;
};

// Qt keys as the grid's virtual keys (0 for others) and the modifiers as kShift/kAlt/kCtrl.
int virtualKeyOf(int qtKey);
// Qt keys as the trap table's keys: also letters, digits and F1-F12 (0 for others).
int trapKeyOf(int qtKey);
std::uint8_t shiftOf(Qt::KeyboardModifiers m);

}  // namespace qv::ui
