#include "controls/gridview/data_grid.h"

#include "controls/widgets/qt_bridge.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace qv::ui {

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !controller_) return 0;
    return controller_->dataRows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !controller_) return 0;
    return static_cast<int>(controller_->columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!controller_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return toQt(controller_->cell(index.row() + 1, index.column()));
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (!controller_ || role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    if (section < 0 || section >= static_cast<int>(controller_->columns.size())) return {};
    return toQt(controller_->columns[static_cast<std::size_t>(section)].Header);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !controller_) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto& c = controller_->columns[static_cast<std::size_t>(index.column())];
    if (controller_->goEditing && !c.ReadOnly && !c.Fixed) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!controller_ || !index.isValid() || role != Qt::EditRole) return false;
    controller_->setCellText(index.row() + 1, index.column(), fromQt(value.toString()));
    return true;
}

TQELDataGrid::TQELDataGrid(QWidget* parent) : QTableView(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
    setModel(&model_);
    model_.fittingRows = [this] { return CalcMaxRows(); };
    model_.afterChange = [this] { syncFromController(); };
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    bar_->setRange(1, 100);
    bar_->setPageStep(10);
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (!controller_ || syncing_) return;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: controller_->DoLineDown(); break;
            case QAbstractSlider::SliderSingleStepSub: controller_->DoLineUp(); break;
            case QAbstractSlider::SliderPageStepAdd: controller_->DoPageDown(); break;
            case QAbstractSlider::SliderPageStepSub: controller_->DoPageUp(); break;
            default: return;
        }
        // The indicator shows where the grid is, not where the slider was pushed.
        bar_->setSliderPosition(controller_->scrollPosition());
    });
    QObject::connect(bar_, &QScrollBar::sliderReleased, this, [this] {
        if (controller_) controller_->DoGotoRec(bar_->value());
    });
}

TQELDataGrid::~TQELDataGrid() {
    setModel(nullptr);
    model_.setController(nullptr);
}

void TQELDataGrid::setGridHost(GridHost& host) {
    controller_ = std::make_unique<GridController>(host, model_);
    controller_->fileHandle = handle_;
    controller_->fileKeyNum = keyNum_;
    model_.setController(controller_.get());
}

int TQELDataGrid::CalcMaxRows() const {
    const int h = viewport()->height();
    return std::clamp(h / std::max(1, DefaultRowHeight), 0, 99);
}

void TQELDataGrid::syncFromController() {
    if (!controller_) return;
    syncing_ = true;
    for (int r = 0; r < model_.rowCount(); ++r) setRowHeight(r, DefaultRowHeight);
    bar_->setVisible(controller_->scrollVisible());
    bar_->setValue(controller_->scrollPosition());
    if (controller_->dataRows() > 0) {
        const QModelIndex at = model_.index(controller_->row() - 1, controller_->col());
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                  (controller_->goEditing ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
    }
    syncing_ = false;
}

void TQELDataGrid::keyPressEvent(QKeyEvent* e) {
    if (!controller_ || !controller_->active() || state() == QAbstractItemView::EditingState) {
        QTableView::keyPressEvent(e);
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_Down: controller_->DoLineDown(); break;
        case Qt::Key_Up: controller_->DoLineUp(); break;
        case Qt::Key_PageDown: controller_->DoPageDown(); break;
        case Qt::Key_PageUp: controller_->DoPageUp(); break;
        case Qt::Key_Home:
            if (!ctrl) return QTableView::keyPressEvent(e);
            controller_->DoGotoTop();
            break;
        case Qt::Key_End:
            if (!ctrl) return QTableView::keyPressEvent(e);
            controller_->DoGotoEnd();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int to = controller_->col() + (e->key() == Qt::Key_Right ? 1 : -1);
            if (to >= 0 && to < static_cast<int>(controller_->columns.size())) {
                controller_->SelectCell(to, controller_->row());
                syncFromController();
            }
            break;
        }
        default: QTableView::keyPressEvent(e); return;
    }
    e->accept();
}

void TQELDataGrid::mousePressEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    // Every cell move asks the controller, which may refuse (a failed check, a refused save).
    if (controller_ && at.isValid() && !controller_->SelectCell(at.column(), at.row() + 1)) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void TQELDataGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    const int w = 16;
    bar_->setGeometry(width() - w - frameWidth(), frameWidth() + horizontalHeader()->height(), w,
                      height() - 2 * frameWidth() - horizontalHeader()->height());
    setViewportMargins(0, 0, bar_->isVisible() ? w : 0, 0);
}

const PropertyTable& TQELDataGrid::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELDataGrid> b(t);
        b.integer("GridFileHandle", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->fileHandle : g.handle_; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      g.handle_ = static_cast<std::int32_t>(v);
                      if (g.controller_) g.controller_->fileHandle = g.handle_;
                  });
        b.integer("GridFileKeyNum", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->fileKeyNum : g.keyNum_; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      g.keyNum_ = static_cast<std::int32_t>(v);
                      if (g.controller_) g.controller_->fileKeyNum = g.keyNum_;
                  });
        b.integer("MaxRows", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->maxRows() : 0; }, nullptr);
        b.integer("DefaultRowHeight", [](const TQELDataGrid& g) { return g.DefaultRowHeight; }, [](TQELDataGrid& g, std::int64_t v) {
            g.DefaultRowHeight = std::max<int>(1, static_cast<int>(v));
            g.verticalHeader()->setDefaultSectionSize(g.DefaultRowHeight);
        });
        b.character("PasswordChar", [](const TQELDataGrid& g) { return g.PasswordChar; }, [](TQELDataGrid& g, char v) { g.PasswordChar = v; });
        b.integer("CurrentRow", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->row() : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (g.controller_) g.controller_->DoGotoRow(static_cast<int>(v));
                  });
        return t;
    }();
    return table;
}

}  // namespace qv::ui
