/*
 * Joins a GridController to a Qt table view, with the controller holding the columns, rows and
 * current cell and the model and view only showing them. The controller reports a change through
 * the model, which resets itself and then runs syncFromController to bring row heights, column
 * widths, the position bar and the current index back in line. In the other direction, scroll bar
 * actions, dragged headings and the ellipsis button are turned into controller calls. Messages the
 * controller posts travel through the Qt event queue and return to it in event(). Until a binding
 * supplies a host, a shared do-nothing host answers the controller.
 */
#include "controls/gridview/data_grid.h"

#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace qv::ui {

namespace {

// The callbacks of a grid no program has bound yet: it cannot start ("Data Grid Internal
// Error #101") and reads nothing.
class UnboundGridHost final : public GridHost {
public:
    bool DoGetBool(char, std::int32_t) override { return false; }
    bool DoGetFileStatus(int, std::int32_t) override { return false; }
    char DoGetFileType(std::int32_t) override { return 0; }
    void DoFindRec(std::int32_t, char, std::int32_t, std::int32_t, bool, bool, bool, GridOperand, GridOperand, GridOperand,
                   std::int32_t) override {}
    // A false here and in hasDelete, hasClear and hasFindWinFld marks these optional calls as not
    // provided, so a caller can tell an absent operation from one that failed.
    bool hasSave() const override { return false; }
    bool DoSaveRec(std::int32_t, bool, bool) override { return false; }
    bool hasDelete() const override { return false; }
    void DoDeleteRec(std::int32_t) override {}
    bool hasClear() const override { return false; }
    void DoClearRec(std::int32_t, bool, bool) override {}
    bool DoMoveStartValue(std::int32_t, std::int32_t, GridOperand, GridOperand, GridOperand, bool, bool) override { return false; }
    void DoPresetKey(std::int32_t, std::string_view) override {}
    void DoSetKeyValueCB(std::int32_t, std::int32_t, std::string_view) override {}
    // Reports the end of the records rather than Ok, so the empty results of the other calls are
    // not taken for a record that was read.
    std::int32_t GetBtrvStatus(std::int32_t) override { return grid_status::NoMore; }
    void SetBtrvStatus(std::int32_t, std::int32_t) override {}
    std::int32_t GetTotalNumRecs(std::int32_t) override { return 0; }
    std::int32_t DoGetPosition(std::int32_t) override { return 0; }
    std::int32_t DoGetPercentage(std::int32_t) override { return 0; }
    bool hasFindWinFld() const override { return false; }
    std::int32_t DoFindWinFld(const std::string&, GridFieldBinding&) override { return -1; }
    std::string DoGetWinString(char, std::int32_t, std::int32_t) override { return {}; }
    void DoRefreshWinScreen() override {}
    void DoRunWinPrgLoc(std::int32_t) override {}
    void DoSaveFldValue(const GridFieldBinding&, std::int32_t, const std::string&) override {}
    std::int32_t GetListCntr() override { return 0; }
    void PutListCntr(std::int32_t) override {}
    void PutActiveCount(std::int32_t) override {}
    std::string GetElement(const GridFieldBinding&, std::int32_t) override { return {}; }
    void PutElement(const GridFieldBinding&, std::int32_t, const std::string&) override {}
};

// The host keeps no state, so one instance, made on first use, can serve every grid that is still
// unbound.
UnboundGridHost& unboundHost() {
    static UnboundGridHost h;
    return h;
}

// A posted private message of the grid.
class GridMessageEvent final : public QEvent {
public:
    // The type is registered once, on the first call. Posting, event() and deliverPosted all go
    // through this function, so they agree on the same number.
    static QEvent::Type kind() {
        static const int t = QEvent::registerEventType();
        return static_cast<QEvent::Type>(t);
    }
    GridMessageEvent(std::uint32_t m, std::int64_t w, std::int64_t l) : QEvent(kind()), message(m), wparam(w), lparam(l) {}
    std::uint32_t message;
    std::int64_t wparam, lparam;
};

}  // namespace

// A valid parent means a cell, and table cells have no children, so the count is 0. It is also 0
// without a controller, which is the state the grid's destructor leaves behind.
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
    // Model rows count from 0 and controller rows from 1, while columns count from 0 in both:
    // model index (0, 2) reads cell(1, 2). setData makes the same shift.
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
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // A column can be fixed in two ways, by standing among the first FixedCols columns or by its
    // own Fixed setting. Either one keeps its cells enabled but not selectable.
    if (index.column() >= controller_->FixedCols && !controller_->columns[static_cast<std::size_t>(index.column())].Fixed)
        f |= Qt::ItemIsSelectable;
    // The flag alone opens no editor, because the view is set to NoEditTriggers and
    // ShowInplaceEdit does the opening.
    if (controller_->goEditing && !controller_->GetCellReadOnly(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!controller_ || !index.isValid() || role != Qt::EditRole) return false;
    controller_->setCellText(index.row() + 1, index.column(), fromQt(value.toString()));
    return true;
}

void GridModel::postMessage(std::uint32_t m, std::int64_t w, std::int64_t l) {
    // Qt takes ownership of the posted event and deletes it after delivery. The controller handles
    // the message later, not inside this call; without a view the message is dropped.
    if (view) QCoreApplication::postEvent(view, new GridMessageEvent(m, w, l));
}

void GridModel::takeFocus() {
    if (view) view->setFocus(Qt::OtherFocusReason);
}

// A grid that is not visible counts as focused, so the controller can work before its form is
// shown without finding the focus elsewhere.
bool GridModel::hasFocus() { return view && (view->hasFocus() || !view->isVisible()); }

// The editors are children of the viewport, so they are placed in the same coordinates as the
// cells and clipped with them. The position bar belongs to the grid itself, outside the scrolled
// area.
TQELDataGrid::TQELDataGrid(QWidget* parent)
    : QTableView(parent), delegate_(*this), bar_(new QScrollBar(Qt::Vertical, this)), text_(new QLineEdit(viewport())),
      combo_(new QComboBox(viewport())), spin_(new QSpinBox(viewport())), ellipsis_(new QToolButton(viewport())),
      date_(new TQELDateEdit(viewport())), time_(new TQELTimeEnter(viewport())), timer_(new QTimer(this)),
      dragTimer_(new QTimer(this)), hint_(new QLabel(this, Qt::ToolTip)) {
    setHorizontalHeader(new GridHeader(*this));
    horizontalHeader()->show();   // a header given to the view is hidden by its new parent
    model_.view = this;
    // The controller must exist and be known to the model before setModel, since the view asks the
    // model for its row and column counts from then on.
    controller_ = std::make_unique<GridController>(unboundHost(), model_);
    model_.setController(controller_.get());
    setModel(&model_);
    setItemDelegate(&delegate_);
    model_.fittingRows = [this] { return CalcMaxRows(); };
    model_.afterChange = [this] { syncFromController(); };
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editors are the grid's own, opened by its keys and clicks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    bar_->setRange(1, 100);
    // The bar shows a position from 1 to 100, not a number of rows, so no page length is given
    // from which a thumb size could be worked out.
    bar_->setPageStep(0);
    bar_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{text_, combo_, spin_, ellipsis_, date_, time_}) {
        w->hide();
        // Closed editors are disabled as well as hidden, so they cannot take the focus or keys
        // until one is opened.
        w->setEnabled(false);
        w->installEventFilter(this);
    }
    combo_->installEventFilter(this);
    spin_->setRange(0, 100);
    spin_->setSingleStep(1);
    spin_->setFrame(false);
    // A column dragged by its heading (goColMoving) moves in the grid's own columns; the header
    // keeps its sections in order, so the view and the columns always agree.
    QObject::connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        QHeaderView* h = horizontalHeader();
        {
            // Moving the section back would emit sectionMoved again and re-enter this handler, so
            // the header's signals are blocked meanwhile. After a drag from 1 to 3, moveSection(3,
            // 1) restores the order.
            const QSignalBlocker block(h);
            h->moveSection(to, from);
        }
        // A move out of or into the fixed columns ends here: the header is already restored and
        // the controller is not told.
        if (!controller_ || from < controller_->FixedCols || to < controller_->FixedCols) return;
        // The open editor's text is written while its cell still has its old column number; after
        // ColumnMoved that number could mean another column.
        if (editMode_) HideInplaceEdit(true);
        controller_->ColumnMoved(from, to);
    });
    // Mouse moves reach the form (2104) without a button held, too.
    viewport()->setMouseTracking(true);
    // Runs only while the grid is shown.
    timer_->setInterval(500);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { gridTimer(); });
    dragTimer_->setInterval(100);
    QObject::connect(dragTimer_, &QTimer::timeout, this, [this] { dragTimer(); });
    hint_->setAutoFillBackground(true);
    hint_->setMargin(2);
    hint_->hide();
    // Filling the combo for a cell happens before EditMode is set, so only the user's changes count.
    QObject::connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index below 0 means that no item is current, as when the list is cleared, and is not
        // reported as a choice.
        if (!editMode_ || !controller_ || !OnComboChange || index < 0) return;
        OnComboChange(controller_->col(), controller_->row(), index, fromQt(combo_->itemText(index)));
    });
    QObject::connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Choosing an item in an editable combo also changes its edit text, so one choice can be
        // reported both here with index -1 and above with the item's index.
        if (!editMode_ || !controller_ || !OnComboChange || !combo_->isEditable()) return;
        OnComboChange(controller_->col(), controller_->row(), -1, fromQt(text));
    });
    ellipsis_->setText(QStringLiteral("..."));
    QObject::connect(ellipsis_, &QToolButton::clicked, this, [this] {
        if (!controller_) return;
        GridController& g = *controller_;
        GridColumn& c = g.columns[static_cast<std::size_t>(g.col())];
        if (!c.hook) return;
        std::string value = fromQt(text_->text());
        // The cell receives whatever value holds after the hook, whether the hook returned true or
        // false. The result only decides about the editor: true keeps it open with that text,
        // false closes it without writing, so the old editor text does not replace what was just
        // stored.
        const bool ok = c.hook(4, value, g.recNum(g.row()));
        g.setCellText(g.row(), g.col(), value);
        if (ok) text_->setText(toQt(value));
        else HideInplaceEdit(false);
    });
    QObject::connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (!controller_ || syncing_) return;
        setFocus();
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: controller_->DoLineDown(); break;
            case QAbstractSlider::SliderSingleStepSub: controller_->DoLineUp(); break;
            case QAbstractSlider::SliderPageStepAdd: controller_->DoPageDown(); break;
            case QAbstractSlider::SliderPageStepSub: controller_->DoPageUp(); break;
            case QAbstractSlider::SliderToMinimum: controller_->DoGotoTop(); break;
            case QAbstractSlider::SliderToMaximum: controller_->DoGotoEnd(); break;
            // Dragging the thumb arrives as SliderMove and stops here; the record changes only on
            // release. For the handled actions, Qt emits this signal before the slider position
            // becomes the bar's value, so the position set below is the one that takes effect.
            default: return;
        }
        // The indicator shows where the grid is, not where the slider was pushed.
        bar_->setSliderPosition(controller_->scrollPosition());
    });
    // Scroll hints while a thumb is dragged: the row (or column) the position stands for.
    QObject::connect(bar_, &QScrollBar::sliderMoved, this, [this](int pos) {
        // ScrollHints is used as bits: 2 for the vertical bar, 1 for the horizontal one, and 3
        // turns on both.
        if (!controller_ || !(ScrollHints & 2)) return;
        // The bar stands for the whole list or file, not only the rows on screen.
        const std::int32_t total = std::max<std::int32_t>(1, controller_->totalRows());
        const int span = bar_->maximum() - bar_->minimum();
        // Maps the bar's range onto rows 1 to total. With a bar of 1 to 100 and 1000 rows,
        // position 1 gives 1, position 50 gives 1 + 49 * 999 / 99 = 495, and position 100 gives
        // 1000. The product is taken in 64 bits because it can exceed 32 with a large file, and an
        // empty span gives row 1 instead of a division by zero.
        const std::int64_t row = 1 + (span > 0 ? std::int64_t(pos - bar_->minimum()) * (total - 1) / span : 0);
        showHint(QStringLiteral("Row : %1").arg(row));
    });
    QObject::connect(horizontalScrollBar(), &QScrollBar::sliderMoved, this, [this](int pos) {
        if (!controller_ || !(ScrollHints & 1)) return;
        // Scrolled by whole columns: the position counts the columns left of the first shown.
        showHint(QStringLiteral("Col : %1").arg(pos + 1));
    });
    QObject::connect(horizontalScrollBar(), &QScrollBar::sliderReleased, hint_, &QWidget::hide);
    QObject::connect(bar_, &QScrollBar::sliderReleased, this, [this] {
        hint_->hide();
        if (!controller_ || controller_->DictLookUp) return;
        const int v = bar_->value();
        // The two ends go to the exact first and last record. In between, DoGotoRec receives the
        // bar position, 2 to 99, and not a row number.
        if (v <= bar_->minimum()) controller_->DoGotoTop();
        else if (v >= bar_->maximum()) controller_->DoGotoEnd();
        else controller_->DoGotoRec(v);
    });
}

TQELDataGrid::~TQELDataGrid() {
    // The model and controller are members and are destroyed before the base view, so the view
    // must let go of the model first. The controller goes before the model, hence its pointer is
    // cleared, and without a view any late message or focus request does nothing.
    setModel(nullptr);
    model_.setController(nullptr);
    model_.view = nullptr;
}

// Ownership stays with the caller, so the host must remain alive while the controller uses it.
void TQELDataGrid::setGridHost(GridHost& host) { controller_->setHost(host); }

void TQELDataGrid::adoptGridHost(std::unique_ptr<GridHost> host) {
    // The controller is switched before ownedHost_ is replaced, because the assignment destroys a
    // host adopted earlier and the controller would otherwise still refer to it. The host must not
    // be null.
    controller_->setHost(*host);
    ownedHost_ = std::move(host);
}

void TQELDataGrid::syncFromController() {
    if (!controller_) return;
    // While this is set, the position bar's handler ignores actions, so an update coming from the
    // controller is not sent back to it as a record move.
    syncing_ = true;
    // The constructor gave the header only the initial default height; a DefaultRowHeight changed
    // later reaches the rows here.
    for (int r = 0; r < model_.rowCount(); ++r) setRowHeight(r, DefaultRowHeight);
    for (std::size_t c = 0; c < controller_->columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), controller_->columns[c].Width);
    bar_->setVisible(controller_->scrollVisible());
    bar_->setValue(controller_->scrollPosition());
    placeMargins();
    // A model reset clears the view's current index, so it is set again from the controller's
    // 1-based row. With no data rows or a column out of range there is no cell to point at.
    // NoUpdate moves the current index without selecting anything.
    if (controller_->dataRows() > 0 && controller_->col() < model_.columnCount())
        selectionModel()->setCurrentIndex(model_.index(controller_->row() - 1, controller_->col()), QItemSelectionModel::NoUpdate);
    viewport()->update();
    syncing_ = false;
}

// Only this grid's own message type is delivered; its other posted events stay in the queue.
void TQELDataGrid::deliverPosted() { QCoreApplication::sendPostedEvents(this, GridMessageEvent::kind()); }

bool TQELDataGrid::event(QEvent* e) {
    if (e->type() == GridMessageEvent::kind()) {
        auto* m = static_cast<GridMessageEvent*>(e);
        if (controller_) controller_->handleMessage(m->message, m->wparam, m->lparam);
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            // The base class calls focusNextPrevChild from inside this event call, so the flag is
            // true just for that time. Left set, it would make a later focus move of another kind
            // look like a Tab key and change the cell.
            tabKey_ = true;
            const bool taken = QTableView::event(e);
            tabKey_ = false;
            return taken;
        }
    }
    return QTableView::event(e);
}

// The item view turns every focus-chain move into a Tab on the current cell; only a Tab key
// moves the cell. A move of the focus for other reasons (a widget hiding, a form closing)
// leaves the cell, and the program's labels, alone.
bool TQELDataGrid::focusNextPrevChild(bool next) {
    // Calling QWidget's version skips the item view's override, so the focus leaves for the next
    // widget and the current cell stays.
    if (!tabKey_) return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

}  // namespace qv::ui
