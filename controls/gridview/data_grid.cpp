#include "controls/gridview/data_grid.h"

#include "controls/editcore/field_core.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "language/values/date_time.h"
#include "platform/host.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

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
    bool hasSave() const override { return false; }
    bool DoSaveRec(std::int32_t, bool, bool) override { return false; }
    bool hasDelete() const override { return false; }
    void DoDeleteRec(std::int32_t) override {}
    bool hasClear() const override { return false; }
    void DoClearRec(std::int32_t, bool, bool) override {}
    bool DoMoveStartValue(std::int32_t, std::int32_t, GridOperand, GridOperand, GridOperand, bool, bool) override { return false; }
    void DoPresetKey(std::int32_t, std::string_view) override {}
    void DoSetKeyValueCB(std::int32_t, std::int32_t, std::string_view) override {}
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

UnboundGridHost& unboundHost() {
    static UnboundGridHost h;
    return h;
}

// A posted private message of the grid.
class GridMessageEvent final : public QEvent {
public:
    static QEvent::Type kind() {
        static const int t = QEvent::registerEventType();
        return static_cast<QEvent::Type>(t);
    }
    GridMessageEvent(std::uint32_t m, std::int64_t w, std::int64_t l) : QEvent(kind()), message(m), wparam(w), lparam(l) {}
    std::uint32_t message;
    std::int64_t wparam, lparam;
};

const std::vector<std::string>& optionNames() {
    static const std::vector<std::string> names{"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                                "goRangeSelect",   "goDrawFocusSelected", "goRowSizing", "goColSizing",
                                                "goRowMoving",     "goColMoving", "goEditing", "goTabs", "goRowSelect",
                                                "goAlwaysShowEditor", "goThumbTracking"};
    return names;
}
constexpr std::int64_t kGoRowMoving = 1 << 8, kGoColMoving = 1 << 9, kGoEditing = 1 << 10, kGoRowSelect = 1 << 12;

bool isNumber(const std::string& s) {
    std::size_t i = 0, digits = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++digits;
        else if (s[i] != '.' && s[i] != ',' && s[i] != ' ') return false;
    }
    return digits > 0;
}

}  // namespace

QColor gridColor(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (u & 0xFF) {
            case 0x05: return Qt::white;                          // window
            case 0x08: return Qt::black;                          // window text
            case 0x0D: return pal.color(QPalette::Highlight);
            case 0x0E: return pal.color(QPalette::HighlightedText);
            case 0x0F: return QColor(0xF0, 0xF0, 0xF0);           // button face
            case 0x10: return QColor(0xA0, 0xA0, 0xA0);
            default: return Qt::white;
        }
    }
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

int virtualKeyOf(int k) {
    switch (k) {
        case Qt::Key_Backspace: return vk::Back;
        case Qt::Key_Tab: case Qt::Key_Backtab: return vk::Tab;
        case Qt::Key_Return: case Qt::Key_Enter: return vk::Return;
        case Qt::Key_Escape: return vk::Escape;
        case Qt::Key_Space: return vk::Space;
        case Qt::Key_PageUp: return vk::Prior;
        case Qt::Key_PageDown: return vk::Next;
        case Qt::Key_End: return vk::End;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Insert: return vk::Insert;
        case Qt::Key_Delete: return vk::Delete;
        default: return 0;
    }
}

// Keys as the trap table numbers them: the grid's keys, letters, digits and F1-F12.
int trapKeyOf(int k) {
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    return virtualKeyOf(k);
}

std::uint8_t shiftOf(Qt::KeyboardModifiers m) {
    std::uint8_t s = 0;
    if (m & Qt::ShiftModifier) s |= kShift;
    if (m & Qt::AltModifier) s |= kAlt;
    if (m & Qt::ControlModifier) s |= kCtrl;
    return s;
}

// ---- model ---------------------------------------------------------------------------------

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
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() >= controller_->FixedCols && !controller_->columns[static_cast<std::size_t>(index.column())].Fixed)
        f |= Qt::ItemIsSelectable;
    if (controller_->goEditing && !controller_->GetCellReadOnly(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!controller_ || !index.isValid() || role != Qt::EditRole) return false;
    controller_->setCellText(index.row() + 1, index.column(), fromQt(value.toString()));
    return true;
}

void GridModel::postMessage(std::uint32_t m, std::int64_t w, std::int64_t l) {
    if (view) QCoreApplication::postEvent(view, new GridMessageEvent(m, w, l));
}

void GridModel::takeFocus() {
    if (view) view->setFocus(Qt::OtherFocusReason);
}

bool GridModel::hasFocus() { return view && (view->hasFocus() || !view->isVisible()); }

// ---- painting ------------------------------------------------------------------------------

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridController* g = grid_.controller();
    if (!g || !index.isValid() || index.column() >= static_cast<int>(g->columns.size())) return;
    const GridColumn& col = g->columns[static_cast<std::size_t>(index.column())];
    const int row = index.row() + 1;
    const QRect r = option.rect;
    const bool fixed = col.Fixed || index.column() < g->FixedCols;
    const bool currentRow = row == g->row();
    const bool selected = !fixed && currentRow && (!g->goEditing || index.column() == g->col());
    QColor brush = fixed ? gridColor(clr::BtnFace) : gridColor(col.Color);
    QColor pen = gridColor(col.Font.color);
    if (selected) {
        if (grid_.SelectionColor != kColorNone) brush = gridColor(grid_.SelectionColor);
        if (grid_.SelectionTextColor != kColorNone) pen = gridColor(grid_.SelectionTextColor);
    }
    p->save();
    p->fillRect(r, brush);
    std::string text = g->cell(row, index.column());
    // A password column is never drawn in clear, and no other column is masked.
    if ((col.Password || col.Editor == GridEditor::edPassword) && !fixed) text.assign(text.size(), grid_.PasswordChar);
    if (col.Editor == GridEditor::edCheckBox && !fixed) {
        const int s = 15;
        int x = r.left() + (r.width() - s) / 2;
        if (col.Alignment == GridAlignment::taLeftJustify) x = r.left() + 1;
        else if (col.Alignment == GridAlignment::taRightJustify) x = std::max(r.left() + 1, r.right() - s);
        const int y = grid_.VAlignment == 1 ? r.top() + 1 : grid_.VAlignment == 2 ? r.bottom() - s : r.top() + (r.height() - s) / 2;
        const QRect box(x, y, s, s);
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (text == g->CheckTrue) {
            p->setPen(QPen(Qt::black, 2));
            p->drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 4);
            p->drawLine(box.center().x() - 1, box.bottom() - 4, box.right() - 3, box.top() + 3);
        }
    } else if (!text.empty()) {
        Qt::Alignment h = col.Alignment == GridAlignment::taRightJustify ? Qt::AlignRight
                          : col.Alignment == GridAlignment::taCenter    ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft;
        if (grid_.AutoNumAlign) h = isNumber(text) ? Qt::AlignRight : Qt::AlignLeft;
        const Qt::Alignment v = grid_.VAlignment == 1 ? Qt::AlignTop : grid_.VAlignment == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
        p->setPen(pen);
        p->setFont(option.font);
        p->drawText(r.adjusted(2, 2, -2, 0), static_cast<int>(h | v) | Qt::TextSingleLine, toQt(text));
    }
    if (col.Borders != 0) {
        p->setPen(QPen(gridColor(col.BorderPen.Color), col.BorderPen.Width));
        const int half = col.BorderPen.Width / 2;
        const QRect b = r.adjusted(half, half, -half, -half);
        if (col.Borders & cell_border::cbTop) p->drawLine(b.topLeft(), b.topRight());
        if (col.Borders & cell_border::cbLeft) p->drawLine(b.topLeft(), b.bottomLeft());
        if (col.Borders & cell_border::cbRight) p->drawLine(b.right() - 1, b.top(), b.right() - 1, b.bottom());
        if (col.Borders & cell_border::cbBottom) p->drawLine(b.left(), b.bottom() - 1, b.right(), b.bottom() - 1);
    }
    if (fixed && row == grid_.pressedRow_ && index.column() == grid_.pressedCol_) drawPressedEdges(p, r);
    if (grid_.SelectionRectangle && selected) {
        // 2-pixel black lines along the outer edges of the selection.
        p->setPen(QPen(Qt::black, 2));
        const bool leftmost = g->goEditing || index.column() == std::max(0, g->FixedCols);
        const bool rightmost = g->goEditing || index.column() == static_cast<int>(g->columns.size()) - 1;
        p->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (leftmost) p->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
        if (rightmost) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    p->restore();
}

void drawPressedEdges(QPainter* p, const QRect& r) {
    // Filled strips, not lines: exact pixels whatever the painter's antialiasing.
    const QColor dark = gridColor(clr::BtnShadow);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 2), dark);
    p->fillRect(QRect(r.left(), r.top(), 2, r.height()), dark);
    p->fillRect(QRect(r.left() + 2, r.bottom(), r.width() - 2, 1), Qt::white);
    p->fillRect(QRect(r.right(), r.top() + 2, 1, r.height() - 2), Qt::white);
}

GridHeader::GridHeader(TQELDataGrid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(true);
}

void GridHeader::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    if (pressed_ < 0 || !grid_.FixedAsButtons || isSectionHidden(pressed_)) return;
    QPainter p(viewport());
    drawPressedEdges(&p, QRect(sectionViewportPosition(pressed_), 0, sectionSize(pressed_), viewport()->height()));
}

void GridHeader::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && grid_.FixedAsButtons) {
        pressed_ = logicalIndexAt(e->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed_ >= 0) {
        pressed_ = -1;
        viewport()->update();
    }
    QHeaderView::mouseReleaseEvent(e);
}

// ---- view ----------------------------------------------------------------------------------

TQELDataGrid::TQELDataGrid(QWidget* parent)
    : QTableView(parent), delegate_(*this), bar_(new QScrollBar(Qt::Vertical, this)), text_(new QLineEdit(viewport())),
      combo_(new QComboBox(viewport())), spin_(new QSpinBox(viewport())), ellipsis_(new QToolButton(viewport())),
      date_(new TQELDateEdit(viewport())), time_(new TQELTimeEnter(viewport())), timer_(new QTimer(this)),
      dragTimer_(new QTimer(this)), hint_(new QLabel(this, Qt::ToolTip)) {
    setHorizontalHeader(new GridHeader(*this));
    horizontalHeader()->show();   // a header given to the view is hidden by its new parent
    model_.view = this;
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
    bar_->setPageStep(10);
    bar_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{text_, combo_, spin_, ellipsis_, date_, time_}) {
        w->hide();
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
            const QSignalBlocker block(h);
            h->moveSection(to, from);
        }
        if (!controller_ || from < controller_->FixedCols || to < controller_->FixedCols) return;
        if (editMode_) HideInplaceEdit(true);
        controller_->ColumnMoved(from, to);
    });
    // Mouse moves reach the form (2104) without a button held, too.
    viewport()->setMouseTracking(true);
    timer_->setInterval(500);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { gridTimer(); });
    timer_->start();
    dragTimer_->setInterval(100);
    QObject::connect(dragTimer_, &QTimer::timeout, this, [this] { dragTimer(); });
    hint_->setAutoFillBackground(true);
    hint_->setMargin(2);
    hint_->hide();
    // Filling the combo for a cell happens before EditMode is set, so only the user's changes count.
    QObject::connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!editMode_ || !controller_ || !OnComboChange || index < 0) return;
        OnComboChange(controller_->col(), controller_->row(), index, fromQt(combo_->itemText(index)));
    });
    QObject::connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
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
            default: return;
        }
        // The indicator shows where the grid is, not where the slider was pushed.
        bar_->setSliderPosition(controller_->scrollPosition());
    });
    // Scroll hints while a thumb is dragged: the row (or column) the position stands for.
    QObject::connect(bar_, &QScrollBar::sliderMoved, this, [this](int pos) {
        if (!controller_ || !(ScrollHints & 2)) return;
        // The bar stands for the whole list or file, not only the rows on screen.
        const std::int32_t total = std::max<std::int32_t>(1, controller_->totalRows());
        const int span = bar_->maximum() - bar_->minimum();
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
        if (v <= bar_->minimum()) controller_->DoGotoTop();
        else if (v >= bar_->maximum()) controller_->DoGotoEnd();
        else controller_->DoGotoRec(v);
    });
}

TQELDataGrid::~TQELDataGrid() {
    setModel(nullptr);
    model_.setController(nullptr);
    model_.view = nullptr;
}

void TQELDataGrid::setGridHost(GridHost& host) { controller_->setHost(host); }

void TQELDataGrid::adoptGridHost(std::unique_ptr<GridHost> host) {
    controller_->setHost(*host);
    ownedHost_ = std::move(host);
}

int TQELDataGrid::CalcMaxRows() const {
    // Before the first show the viewport has no size yet: the design height less the header.
    int h = viewport()->height();
    if (!isVisible() || h <= 0) h = height() - 2 * frameWidth() - horizontalHeader()->sizeHint().height();
    return std::clamp(h / std::max(1, DefaultRowHeight), 0, 99);
}

void TQELDataGrid::syncFromController() {
    if (!controller_) return;
    syncing_ = true;
    for (int r = 0; r < model_.rowCount(); ++r) setRowHeight(r, DefaultRowHeight);
    for (std::size_t c = 0; c < controller_->columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), controller_->columns[c].Width);
    bar_->setVisible(controller_->scrollVisible());
    bar_->setValue(controller_->scrollPosition());
    placeMargins();
    if (controller_->dataRows() > 0 && controller_->col() < model_.columnCount())
        selectionModel()->setCurrentIndex(model_.index(controller_->row() - 1, controller_->col()), QItemSelectionModel::NoUpdate);
    viewport()->update();
    syncing_ = false;
}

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
    if (!tabKey_) return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

std::string TQELDataGrid::cellText() const { return controller_ ? controller_->cell(controller_->row(), controller_->col()) : std::string(); }

CellEditorKind TQELDataGrid::editorKind() const {
    switch (editControl_) {
        case GridEditor::edComboList: return CellEditorKind::ComboList;
        case GridEditor::edComboEdit: return combo_->view() && combo_->view()->isVisible() ? CellEditorKind::ComboList : CellEditorKind::ComboEdit;
        case GridEditor::edSpinEdit: return CellEditorKind::Spin;
        case GridEditor::edEditBtn: return CellEditorKind::EditBtn;
        case GridEditor::edNumeric: return CellEditorKind::Number;
        case GridEditor::edDateEdit: return CellEditorKind::Date;
        case GridEditor::edTimeEdit: return CellEditorKind::Time;
        case GridEditor::edCheckBox: return CellEditorKind::CheckBox;
        default: return CellEditorKind::EditBtn;   // not used for the text editor
    }
}

QWidget* TQELDataGrid::currentEditor() const {
    if (!editMode_) return nullptr;
    switch (editControl_) {
        case GridEditor::edComboEdit: case GridEditor::edComboList: return combo_;
        case GridEditor::edSpinEdit: return spin_;
        case GridEditor::edDateEdit: return date_;
        case GridEditor::edTimeEdit: return time_;
        default: return text_;
    }
}

QString TQELDataGrid::editorText() const {
    switch (editControl_) {
        case GridEditor::edComboEdit: case GridEditor::edComboList: return combo_->currentText();
        case GridEditor::edSpinEdit: return QString::number(spin_->value());
        case GridEditor::edDateEdit: {
            // A date of 0 (no date) empties the cell; a date is written as its field shows it.
            const std::int32_t day = date_->date();
            return day == 0 ? QString() : toQt(lang::CvtDateToStr(date_->displaySize(), lang::CvtIntToDate(day)));
        }
        case GridEditor::edTimeEdit: return toQt(time_->editText());
        default: return text_->text();
    }
}

void TQELDataGrid::placeEditor(QWidget* w) {
    const QRect r = visualRect(model_.index(controller_->row() - 1, controller_->col()));
    int width = r.width();
    if (editControl_ == GridEditor::edEditBtn) {
        width -= r.height();
        ellipsis_->setGeometry(r.right() - r.height() + 1, r.top(), r.height(), r.height());
        ellipsis_->setEnabled(true);
        ellipsis_->show();
    }
    w->setGeometry(r.left(), r.top(), width, r.height());
    w->setEnabled(true);
    w->show();
    w->raise();
    w->setFocus(Qt::OtherFocusReason);
}

bool TQELDataGrid::ShowInplaceEdit(const QString& typed) {
    if (!controller_ || !controller_->active() || editMode_ || !controller_->goEditing) return false;
    GridController& g = *controller_;
    const int c = g.col();
    if (c < 0 || c >= static_cast<int>(g.columns.size()) || g.GetCellReadOnly(c)) return false;
    const GridColumn& col = g.columns[static_cast<std::size_t>(c)];
    if (col.Editor == GridEditor::edCheckBox) return false;   // toggled in place
    cellCache_ = cellText();
    editControl_ = col.Editor;
    const QString cell = toQt(cellCache_);
    switch (editControl_) {
        case GridEditor::edComboEdit:
        case GridEditor::edComboList: {
            combo_->clear();
            std::vector<std::string> items = col.ComboItems;
            if (col.ComboItemsSort) std::sort(items.begin(), items.end());
            for (const auto& i : items) combo_->addItem(toQt(i));
            combo_->setEditable(editControl_ == GridEditor::edComboEdit);
            const int at = combo_->findText(cell);
            if (editControl_ == GridEditor::edComboList) combo_->setCurrentIndex(at >= 0 ? at : 0);
            else combo_->setEditText(cell);
            editMode_ = true;
            placeEditor(combo_);
            if (g.MouseActions.DirectComboDrop) combo_->showPopup();
            return true;
        }
        case GridEditor::edSpinEdit: {
            spin_->setRange(col.SpinMin, col.SpinMax == 0 && col.SpinMin == 0 ? 100 : col.SpinMax);
            spin_->setSingleStep(col.SpinStep == 0 ? 1 : col.SpinStep);
            editMode_ = true;
            placeEditor(spin_);
            try {
                spin_->setValue(GetInts(cellCache_));
            } catch (const GridError& err) {
                // Shown to the user; the cell stays unedited and the program goes on.
                HideInplaceEdit(false);
                platform::host().showMessage({"", err.what(), platform::MsgButtons::Ok, platform::MsgIcon::Error, false});
                return false;
            }
            return true;
        }
        case GridEditor::edDateEdit: {
            // Two-digit years for the display sizes 5 and 8, four otherwise.
            const int size = col.ScrnFld.dsize > 0 ? col.ScrnFld.dsize : 10;
            date_->YearDigits = 0;
            date_->setDisplaySize(size);
            date_->setMaxLength(size);
            date_->setMaskedValue(cellCache_);
            if (date_->date() == 0) date_->setMaskedValue(std::string());
            editMode_ = true;
            placeEditor(date_);
            date_->selectAll();
            return true;
        }
        case GridEditor::edTimeEdit: {
            GridColumn& tc = g.columns[static_cast<std::size_t>(c)];
            time_->AMString = tc.AMString;
            time_->PMString = tc.PMString;
            time_->AMSet = tc.ColAMSet;
            time_->SetElapsedTime(tc.ElapsedTime);
            time_->SetTimeFieldType(tc.TimeFieldType);
            time_->SetTimeFieldTypeRT(tc.ScrnFld.dsize > 0 ? tc.ScrnFld.dsize : 5);
            tc.EditMask = time_->editMaskText();
            time_->setText(QString());
            time_->setEditText(cellCache_);
            editMode_ = true;
            placeEditor(time_);
            time_->selectAll();
            return true;
        }
        default: {
            QString start = cell;
            if (editControl_ == GridEditor::edNumeric) {
                const auto n = numberEditorText(cellCache_, col.DecimalChrs);
                start = n ? toQt(*n) : QString();
            }
            text_->setEchoMode(editControl_ == GridEditor::edPassword || col.Password ? QLineEdit::Password : QLineEdit::Normal);
            text_->setMaxLength(col.EditLength > 0 ? col.EditLength : 32767);
            text_->setAlignment(col.Alignment == GridAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
            // The character that opened the editor follows the column's character case too.
            QString first = typed;
            if (col.CharCase != TEditCase::ecNormal) first = toQt(applyCharCase(fromQt(typed), col.CharCase));
            text_->setText(typed.isEmpty() ? start : first);
            editMode_ = true;
            placeEditor(text_);
            if (typed.isEmpty()) text_->selectAll();
            else text_->end(false);
            return true;
        }
    }
}

void TQELDataGrid::HideInplaceEdit(bool write) {
    if (!editMode_) return;
    QWidget* w = currentEditor();
    const QString value = editorText();
    if (editControl_ == GridEditor::edTimeEdit && controller_ && controller_->col() >= 0 &&
        controller_->col() < static_cast<int>(controller_->columns.size()))
        controller_->columns[static_cast<std::size_t>(controller_->col())].ColAMSet = time_->AMSet;
    editMode_ = false;
    // The grid takes the focus first: a focused editor that hides would move it on (a Tab).
    setFocus(Qt::OtherFocusReason);
    for (QWidget* e : std::initializer_list<QWidget*>{text_, combo_, spin_, ellipsis_, date_, time_}) {
        e->hide();
        e->setEnabled(false);
    }
    (void)w;
    if (write && controller_) controller_->setCellText(controller_->row(), controller_->col(), fromQt(value));
    viewport()->update();
}

bool TQELDataGrid::editorKey(QKeyEvent* e) {
    GridController& g = *controller_;
    const int key = virtualKeyOf(e->key());
    const std::uint8_t shift = shiftOf(e->modifiers());
    const GridColumn& col = g.columns[static_cast<std::size_t>(g.col())];
    // The column's key traps and then its hint, for the keys that do not close the editor.
    auto trapOrHint = [&] {
        const int trapKey = trapKeyOf(e->key());
        if (trapKey != 0 && g.ColumnTrap(trapKey, shift, fromQt(editorText()))) {
            HideInplaceEdit(false);
            return true;
        }
        // Alt+F1 shows the column's key-trap hint.
        if (e->key() == Qt::Key_F1 && shift == kAlt && !col.KeyTrapHint.empty()) {
            platform::host().showMessage({"Current Key Trap Hints", col.KeyTrapHint, platform::MsgButtons::Ok, platform::MsgIcon::Information, false});
            return true;
        }
        return false;
    };
    const bool textEditor = editControl_ == GridEditor::edDefault || editControl_ == GridEditor::edInteger ||
                            editControl_ == GridEditor::edPassword;
    if (textEditor) {
        if (key == vk::Escape) {
            // Undo the edit and leave the cell as it was.
            text_->setText(toQt(cellCache_));
            HideInplaceEdit(false);
            model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
            return true;
        }
        if (key == vk::Return || key == vk::Up || key == vk::Down || key == vk::Tab) {
            g.setCellText(g.row(), g.col(), fromQt(text_->text()));
            if (key == vk::Return && !g.ChkFieldChg()) {
                text_->setText(toQt(g.cell(g.row(), g.col())));
                text_->end(false);
                return true;
            }
            HideInplaceEdit(false);
            if (key == vk::Return) g.AdvanceEdit(g.col(), g.row(), true, false, false);
            else if (key == vk::Tab) g.AdvanceEdit(g.col(), g.row(), !(shift & kShift), false, true);
            else g.keyDown(key, 0, false);
            return true;
        }
        if ((key == vk::Left || key == vk::Right) && g.Navigation.CursorWalkEditor && shift == 0 && !text_->hasSelectedText()) {
            const bool atStart = text_->cursorPosition() == 0, atEnd = text_->cursorPosition() == text_->text().size();
            if ((key == vk::Left && atStart) || (key == vk::Right && atEnd)) {
                g.setCellText(g.row(), g.col(), fromQt(text_->text()));
                HideInplaceEdit(false);
                g.AdvanceEdit(g.col(), g.row(), key == vk::Right, false, true);
                return true;
            }
        }
        if (trapOrHint()) return true;
        const QString t = e->text();
        if (t.size() == 1 && t[0].unicode() >= 32) {
            const std::string c = fromQt(t);
            if (!textEditorAccepts(editControl_, fromQt(text_->text()), text_->cursorPosition(), text_->hasSelectedText(),
                                   c.empty() ? '\0' : c[0], col.EditLength)) {
                QApplication::beep();
                return true;
            }
            if (col.CharCase != TEditCase::ecNormal) {
                text_->insert(toQt(applyCharCase(c, col.CharCase)));
                return true;
            }
        }
        return false;
    }
    const ClosingKey k = closingKey(editorKind(), key);
    if (!k.closes && key == vk::Escape && shift == 0) {
        // The number and date editors drop Esc, leave the cell as it was and close.
        HideInplaceEdit(false);
        model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
        return true;
    }
    if (!k.closes) {
        if (trapOrHint()) return true;
        if (editControl_ == GridEditor::edSpinEdit) {
            const SpinStep s = spinKey(spin_->value(), spin_->minimum(), spin_->maximum(), spin_->singleStep(), key);
            if (s.handled) {
                spin_->setValue(s.value);
                return true;
            }
            if (col.EditLength >= 1 && spin_->text().size() >= col.EditLength && key != vk::Back && !e->text().isEmpty()) return true;
        }
        if (key == vk::Return) return true;   // Return as a character is never typed
        return false;
    }
    if (key == vk::Escape) {
        // The cell keeps its old value.
        HideInplaceEdit(false);
        model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
        return true;
    }
    if (k.validated) {
        g.setCellText(g.row(), g.col(), fromQt(editorText()));
        if (!g.ChkFieldChg()) {
            const QString back = toQt(g.cell(g.row(), g.col()));
            if (editControl_ == GridEditor::edComboEdit || editControl_ == GridEditor::edComboList) combo_->setEditText(back);
            else if (editControl_ == GridEditor::edSpinEdit) spin_->setValue(back.toInt());
            else {
                text_->setText(back);
                text_->end(false);
            }
            return true;
        }
    }
    HideInplaceEdit(true);
    if (k.handOn) {
        if (key == vk::Tab) g.AdvanceEdit(g.col(), g.row(), !(shift & kShift), false, true);
        else if (key == vk::Left || key == vk::Right) g.AdvanceEdit(g.col(), g.row(), key == vk::Right, false, true);
        else g.keyDown(key, 0, false);
    }
    if (key == vk::Return) g.AdvanceEdit(g.col(), g.row(), true, false, false);
    return true;
}

bool TQELDataGrid::eventFilter(QObject* o, QEvent* e) {
    if (controller_ && editMode_ && e->type() == QEvent::KeyPress && (o == currentEditor() || o == combo_)) {
        seenByEditor_ = e;
        if (editorKey(static_cast<QKeyEvent*>(e))) return true;
    }
    return QTableView::eventFilter(o, e);
}

void TQELDataGrid::keyPressEvent(QKeyEvent* e) {
    if (!controller_ || !controller_->active()) {
        QTableView::keyPressEvent(e);
        return;
    }
    // A key that reaches the grid while a cell is edited belongs to the editor (keys sent to
    // the grid itself, or typed before the editor took the focus). An editor that ignores the
    // key hands it back up here: then the grid handles it.
    if (editMode_ && e != seenByEditor_) {
        if (QWidget* ed = currentEditor(); ed && ed->isVisible()) {
            QCoreApplication::sendEvent(ed, e);
            e->accept();
            return;
        }
    }
    GridController& g = *controller_;
    const int key = virtualKeyOf(e->key());
    const std::uint8_t shift = shiftOf(e->modifiers());
    if (key == vk::Return) {
        if (g.goEditing) {
            if (g.HasCheckBox(g.col(), g.row())) g.AdvanceEdit(g.col(), g.row(), true, false, false);
            else if (!ShowInplaceEdit()) g.AdvanceEdit(g.col(), g.row(), true, false, false);
        } else {
            g.keyPress('\r');
        }
        e->accept();
        return;
    }
    if (key == vk::Tab) {
        // The item view hands Shift+Tab on as a Backtab without the Shift.
        g.AdvanceEdit(g.col(), g.row(), !(shift & kShift) && e->key() != Qt::Key_Backtab, false, true);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F2 && g.goEditing) {
        ShowInplaceEdit();
        e->accept();
        return;
    }
    if (key != 0 && g.keyDown(key, shift, editMode_)) {
        e->accept();
        return;
    }
    if (key == vk::Left || key == vk::Right) {
        const int to = g.col() + (key == vk::Right ? 1 : -1);
        if (to >= g.FixedCols && to < static_cast<int>(g.columns.size())) g.SelectCell(to, g.row());
        e->accept();
        return;
    }
    if (key == vk::Escape) {
        g.keyPress('\x1b');
        e->accept();
        return;
    }
    const QString t = e->text();
    if (g.goEditing && t.size() == 1 && t[0].unicode() >= 32 && !(shift & (kCtrl | kAlt))) {
        const std::string c = fromQt(t);
        if (!c.empty() && !g.keyPress(c[0])) {
            e->accept();
            return;
        }
        if (ShowInplaceEdit(t)) {
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void TQELDataGrid::postMouse(std::uint32_t message, const QPoint& viewportPos) {
    const QPoint screen = viewport()->mapToGlobal(viewportPos);
    postTo(formHandleFor(this), message, screen.x(), screen.y());
}

void TQELDataGrid::gridTimer() {
    if (!Hovering || !controller_ || !controller_->active() || !isVisible() || editMode_) return;
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(at)) return;
    const QModelIndex idx = indexAt(at);
    if (!idx.isValid()) return;
    GridController& g = *controller_;
    const int row = idx.row() + 1, col = idx.column();
    if (row > g.dataRows() || col < g.FixedCols || (row == g.row() && col == g.col())) return;
    g.SelectCell(col, row);
}

void TQELDataGrid::showHint(const QString& text) {
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::Window, gridColor(HintColor));
    pal.setColor(QPalette::WindowText, Qt::black);
    hint_->setPalette(pal);
    hint_->setText(text);
    hint_->adjustSize();
    hint_->move(QCursor::pos() + QPoint(10, 0));
    hint_->show();
}

int TQELDataGrid::dataRowAt(int y) const {
    const int rows = controller_ ? controller_->dataRows() : 0;
    if (rows <= 0) return 0;
    const int at = rowAt(y);
    if (at >= 0) return at + 1;
    return y < 0 ? 1 : rows;
}

void TQELDataGrid::dragTo(const QPoint& at) {
    dragY_ = at.y();
    if (EnhRowColMove) {
        const bool beyond = dragY_ < 0 || dragY_ >= viewport()->height();
        if (beyond) dragTimer();
        if (beyond && !dragTimer_->isActive()) dragTimer_->start();
        else if (!beyond) dragTimer_->stop();
    }
    dropRow_ = dataRowAt(dragY_);
    viewport()->update();
}

void TQELDataGrid::dragTimer() {
    if (!dragRow_ || !EnhRowColMove || !controller_) return;
    GridController& g = *controller_;
    // One row further through the list: the window moves when its edge row is current.
    const int col = std::max(g.col(), g.FixedCols);
    if (dragY_ < 0) {
        if (g.row() == 1 || g.SelectCell(col, 1)) g.DoLineUp();
    } else if (dragY_ >= viewport()->height()) {
        if (g.row() == g.dataRows() || g.SelectCell(col, g.dataRows())) g.DoLineDown();
    }
    dropRow_ = dataRowAt(dragY_);
    viewport()->update();
}

void TQELDataGrid::endRowDrag(bool drop) {
    dragTimer_->stop();
    const int to = dropRow_;
    const std::int32_t from = dragElem_;
    dragRow_ = dropRow_ = 0;
    viewport()->update();
    if (!drop || !controller_ || to < 1 || to > controller_->dataRows()) return;
    const std::int32_t toElem = controller_->recNum(to);
    if (toElem != from) controller_->ElementMoved(from, toElem);
}

void TQELDataGrid::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (!dragRow_ || !EnhRowColMove || !dropRow_ || !controller_) return;
    if (controller_->recNum(dropRow_) == dragElem_) return;
    // Arrows at both ends of the line the row would drop on: under the row when it moves down.
    const bool down = controller_->recNum(dropRow_) > dragElem_;
    int y = rowViewportPosition(dropRow_ - 1) + (down ? rowHeight(dropRow_ - 1) - 1 : 0);
    y = std::clamp(y, 4, viewport()->height() - 5);
    QPainter p(viewport());
    p.setPen(Qt::NoPen);
    p.setBrush(gridColor(ArrowColor));
    const int w = viewport()->width();
    const QPoint left[] = {{0, y - 4}, {6, y}, {0, y + 4}};
    const QPoint right[] = {{w - 1, y - 4}, {w - 7, y}, {w - 1, y + 4}};
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);
}

void TQELDataGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) postMouse(msg::LeftUp, e->position().toPoint());
    else if (e->button() == Qt::RightButton) postMouse(msg::RightUp, e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        if (pressedRow_) {
            pressedRow_ = 0;
            pressedCol_ = -1;
            viewport()->update();
        }
        if (dragRow_) {
            endRowDrag(true);
            e->accept();
            return;
        }
    }
    QTableView::mouseReleaseEvent(e);
}

void TQELDataGrid::mouseMoveEvent(QMouseEvent* e) {
    postMouse(msg::MouseMove, e->position().toPoint());
    if (dragRow_ && (e->buttons() & Qt::LeftButton)) {
        dragTo(e->position().toPoint());
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
}

void TQELDataGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) postMouse(msg::LeftDown, at);
    else if (e->button() == Qt::RightButton) postMouse(msg::RightDown, at);
    const QModelIndex idx = indexAt(at);
    if (!controller_ || !idx.isValid()) {
        QTableView::mousePressEvent(e);
        return;
    }
    GridController& g = *controller_;
    if (editMode_) HideInplaceEdit(true);
    const int row = idx.row() + 1, col = idx.column();
    if (e->button() == Qt::LeftButton && col < g.FixedCols && row <= g.dataRows()) {
        // A fixed-column cell: a button when FixedAsButtons, the handle of its row with goRowMoving.
        if (FixedAsButtons) {
            pressedRow_ = row;
            pressedCol_ = col;
            viewport()->update();
        }
        if (g.goRowMoving && g.listMode()) {
            dragRow_ = dropRow_ = row;
            dragElem_ = g.recNum(row);
            dragY_ = at.y();
            e->accept();
            return;
        }
    }
    const bool wasCurrent = row == g.row() && col == g.col();
    // Every cell move asks the controller, which may refuse (a failed check, a refused save).
    if (!wasCurrent && !g.SelectCell(col, row)) {
        e->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && g.goEditing) {
        if (wasCurrent && g.HasCheckBox(col, row)) {
            if (g.ToggleCheck(col, row, true)) g.ChkBoxClick(g.cell(row, col) == g.CheckTrue);
        } else if (g.MouseActions.DirectEdit) {
            // Not within 3 pixels of the cell's left or right edge (that is where columns are sized).
            const QRect r = visualRect(idx);
            if (at.x() > r.left() + 3 && at.x() < r.right() - 3) {
                ShowInplaceEdit();
                if (g.MouseActions.CaretPositioning && editMode_ && currentEditor() == text_)
                    text_->setCursorPosition(text_->cursorPositionAt(text_->mapFrom(viewport(), at)));
            }
        }
    }
    viewport()->update();
    e->accept();
}

void TQELDataGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!controller_ || !idx.isValid()) return;
    GridController& g = *controller_;
    if (g.goEditing) {
        ShowInplaceEdit();
    } else if (g.hasSelectRow) {
        g.keyPress('\r');
    }
    e->accept();
}

void TQELDataGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    const int w = 16;
    bar_->setGeometry(width() - w - frameWidth(), frameWidth() + horizontalHeader()->height(), w,
                      height() - 2 * frameWidth() - horizontalHeader()->height());
    placeMargins();
}

// The header row above the cells and the grid's own bar right of them: the item view's own
// layout knows only the header.
void TQELDataGrid::placeMargins() {
    QHeaderView* h = horizontalHeader();
    const int top = h->isHidden() ? 0 : h->sizeHint().height();
    setViewportMargins(0, top, bar_->isVisible() ? 16 : 0, 0);
    const QRect vg = viewport()->geometry();
    h->setGeometry(vg.left(), vg.top() - top, vg.width(), top);
}

void TQELDataGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeMargins();
}

const PropertyTable& TQELDataGrid::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELDataGrid> b(t);
        auto ctl = [](const TQELDataGrid& g) -> GridController& { return *g.controller_; };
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
        b.integer("VisibleRows", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->dataRows() : 0; }, nullptr);
        b.integer("DefaultRowHeight", [](const TQELDataGrid& g) { return g.DefaultRowHeight; }, [](TQELDataGrid& g, std::int64_t v) {
            g.DefaultRowHeight = std::max<int>(1, static_cast<int>(v));
            g.verticalHeader()->setDefaultSectionSize(g.DefaultRowHeight);
        });
        b.character("PasswordChar", [](const TQELDataGrid& g) { return g.PasswordChar; }, [](TQELDataGrid& g, char v) { g.PasswordChar = v; });
        // 1-based data row and column; other values change nothing.
        b.integer("CurrentRow", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->row() : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (!g.controller_ || v < 1 || v > g.controller_->dataRows()) return;
                      g.controller_->DoGotoRow(static_cast<int>(v));
                  });
        b.integer("CurrentCol", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->col() - g.controller_->FixedCols + 1 : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (!g.controller_) return;
                      GridController& c = *g.controller_;
                      const int to = static_cast<int>(v) + c.FixedCols - 1;
                      if (v < 1 || to >= static_cast<int>(c.columns.size())) return;
                      c.SelectCell(to, c.row());
                      g.syncFromController();
                  });
        b.integer("FixedCols", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->FixedCols : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (g.controller_) g.controller_->FixedCols = std::max<int>(0, static_cast<int>(v));
                  });
        b.integer("FixedRows", [](const TQELDataGrid&) { return 1; }, [](TQELDataGrid&, std::int64_t) {});
        // A stored row count comes back as 2 once the grid is bound.
        b.integer("RowCount", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->rowCount() : 2; }, [](TQELDataGrid&, std::int64_t) {});
        b.integer("ColCount", [](const TQELDataGrid& g) { return g.controller_ ? static_cast<std::int64_t>(g.controller_->columns.size()) : 1; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (!g.controller_ || v < 1 || v > 256) return;
                      g.controller_->columns.resize(static_cast<std::size_t>(v));
                  });
        b.bitset("Options", optionNames(),
                 [](const TQELDataGrid& g) {
                     std::int64_t bits = 0xF;
                     if (g.controller_) {
                         bits |= g.controller_->goEditing ? kGoEditing : kGoRowSelect;
                         if (g.controller_->goRowMoving) bits |= kGoRowMoving;
                     }
                     if (g.horizontalHeader()->sectionsMovable()) bits |= kGoColMoving;
                     return bits;
                 },
                 [](TQELDataGrid& g, std::int64_t v) {
                     if (!g.controller_) return;
                     g.controller_->goEditing = (v & kGoEditing) != 0;
                     g.controller_->goRowMoving = (v & kGoRowMoving) != 0;
                     g.horizontalHeader()->setSectionsMovable((v & kGoColMoving) != 0);
                 });
        b.color("SelectionColor", [](const TQELDataGrid& g) { return g.SelectionColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.SelectionColor = static_cast<TColor>(v); g.viewport()->update(); });
        b.color("SelectionTextColor", [](const TQELDataGrid& g) { return g.SelectionTextColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.SelectionTextColor = static_cast<TColor>(v); g.viewport()->update(); });
        b.boolean("SelectionRectangle", [](const TQELDataGrid& g) { return g.SelectionRectangle; },
                  [](TQELDataGrid& g, bool v) { g.SelectionRectangle = v; g.viewport()->update(); });
        b.boolean("AutoNumAlign", [](const TQELDataGrid& g) { return g.AutoNumAlign; }, [](TQELDataGrid& g, bool v) { g.AutoNumAlign = v; });
        b.enumeration("VAlignment", {"vtaCenter", "vtaTop", "vtaBottom"}, [](const TQELDataGrid& g) { return g.VAlignment; },
                      [](TQELDataGrid& g, int v) { g.VAlignment = std::clamp(v, 0, 2); });
        b.boolean("StartAtEnd", [](const TQELDataGrid& g) { return g.controller_ && g.controller_->StartAtEnd; },
                  [](TQELDataGrid& g, bool v) { if (g.controller_) g.controller_->StartAtEnd = v; });
        b.boolean("EnhRowColMove", [](const TQELDataGrid& g) { return g.EnhRowColMove; },
                  [](TQELDataGrid& g, bool v) { g.EnhRowColMove = v; });
        b.boolean("FixedAsButtons", [](const TQELDataGrid& g) { return g.FixedAsButtons; },
                  [](TQELDataGrid& g, bool v) { g.FixedAsButtons = v; });
        b.enumeration("ScrollHints", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                      [](const TQELDataGrid& g) { return g.ScrollHints; },
                      [](TQELDataGrid& g, int v) { g.ScrollHints = std::clamp(v, 0, 3); });
        b.color("HintColor", [](const TQELDataGrid& g) { return g.HintColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.HintColor = static_cast<TColor>(v); });
        b.color("ArrowColor", [](const TQELDataGrid& g) { return g.ArrowColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.ArrowColor = static_cast<TColor>(v); });
        b.boolean("Hovering", [](const TQELDataGrid& g) { return g.Hovering; }, [](TQELDataGrid& g, bool v) { g.Hovering = v; });
        b.boolean("NoAutoUpdate", [](const TQELDataGrid& g) { return g.NoAutoUpdate; }, [](TQELDataGrid& g, bool v) { g.NoAutoUpdate = v; });
        b.boolean("UpCase", [](const TQELDataGrid&) { return false; }, [](TQELDataGrid&, bool) {});
        b.text("FastSearchFld", [](const TQELDataGrid& g) { return g.FastSearchFld; },
               [](TQELDataGrid& g, const std::string& v) { g.FastSearchFld = v; });
        struct Flag {
            const char* name;
            bool TNavigation::*nav;
            bool TMouseActions::*mouse;
        };
        static const Flag flags[] = {
            {"Navigation.AllowInsertRow", &TNavigation::AllowInsertRow, nullptr},
            {"Navigation.AllowDeleteRow", &TNavigation::AllowDeleteRow, nullptr},
            {"Navigation.AdvanceOnEnter", &TNavigation::AdvanceOnEnter, nullptr},
            {"Navigation.AdvanceAtEnd", &TNavigation::AdvanceAtEnd, nullptr},
            {"Navigation.AdvanceAuto", &TNavigation::AdvanceAuto, nullptr},
            {"Navigation.CursorWalkEditor", &TNavigation::CursorWalkEditor, nullptr},
            {"Navigation.AllowAddRecListF", &TNavigation::AllowAddRecListF, nullptr},
            {"MouseActions.ColSelect", nullptr, &TMouseActions::ColSelect},
            {"MouseActions.RowSelect", nullptr, &TMouseActions::RowSelect},
            {"MouseActions.DirectEdit", nullptr, &TMouseActions::DirectEdit},
            {"MouseActions.DirectComboDrop", nullptr, &TMouseActions::DirectComboDrop},
            {"MouseActions.CaretPositioning", nullptr, &TMouseActions::CaretPositioning},
        };
        for (const Flag& f : flags) {
            b.boolean(
                f.name,
                [f](const TQELDataGrid& g) {
                    if (!g.controller_) return false;
                    return f.nav ? g.controller_->Navigation.*f.nav : g.controller_->MouseActions.*f.mouse;
                },
                [f](TQELDataGrid& g, bool v) {
                    if (!g.controller_) return;
                    if (f.nav) g.controller_->Navigation.*f.nav = v;
                    else g.controller_->MouseActions.*f.mouse = v;
                });
        }
        b.enumeration("Navigation.AdvanceDirection", {"adLeftRight", "adTopBottom"},
                      [](const TQELDataGrid& g) { return g.controller_ ? static_cast<int>(g.controller_->Navigation.AdvanceDirection) : 0; },
                      [](TQELDataGrid& g, int v) {
                          if (g.controller_) g.controller_->Navigation.AdvanceDirection = static_cast<TAdvanceDirection>(v == 1);
                      });
        b.enumeration("Navigation.InsertPosition", {"pInsertBefore", "pInsertAfter"},
                      [](const TQELDataGrid& g) { return g.controller_ ? static_cast<int>(g.controller_->Navigation.InsertPosition) : 0; },
                      [](TQELDataGrid& g, int v) {
                          if (g.controller_) g.controller_->Navigation.InsertPosition = static_cast<TInsertPosition>(v == 1);
                      });
        (void)ctl;
        return t;
    }();
    return table;
}

}  // namespace qv::ui
