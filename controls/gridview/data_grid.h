#pragma once
// TQELDataGrid: a table view over the grid controller. The model holds only the rows the
// grid shows; the vertical scroll bar is a 1..100 position indicator whose actions are
// record moves, so the grid never reads more of the file than it shows.

#include "controls/editcore/property_table.h"
#include "controls/grid/grid_controller.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>

class QScrollBar;

namespace qv::ui {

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
    std::function<void()> afterChange;

private:
    GridController* controller_ = nullptr;
};

class TQELDataGrid : public QTableView, public PropertyHolder {
public:
    explicit TQELDataGrid(QWidget* parent = nullptr);
    ~TQELDataGrid() override;
    const PropertyTable& propertyTable() const override;

    // The binding gives the grid its host before it is started.
    void setGridHost(GridHost& host);
    GridController* controller() const { return controller_.get(); }
    GridModel& gridModel() { return model_; }
    QScrollBar* positionBar() const { return bar_; }

    // Data rows that fit the client height.
    int CalcMaxRows() const;
    int DefaultRowHeight = 18;
    char PasswordChar = '*';

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void syncFromController();

    GridModel model_;
    std::unique_ptr<GridController> controller_;
    QScrollBar* bar_;
    bool syncing_ = false;
    std::int32_t handle_ = 0, keyNum_ = 0;
};

}  // namespace qv::ui
