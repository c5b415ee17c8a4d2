/*
 * Shows a cell screen as Qt widgets and passes the user's presses and scrolling back to the
 * running program. A change in the screen queues one sync, which drops the panels of freed
 * windows, then walks the window tree to place panels, field controls and scroll bars, and last
 * puts key buttons and the clock on top. Widgets keep a handle or id and look the model up again
 * when they paint or are pressed, because the model can change before the queued sync runs. Scroll
 * actions and key presses go to the program in PrgData; the widgets follow when the model changes.
 * The screen must outlive the view.
 */
#include "screens/cellview/base_form_view.h"

#include "controls/widgets/choice_controls.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/settings/sys_data.h"
#include "platform/codepage/codepage.h"
#include "screens/cellview/key_filter.h"
#include "screens/oldstyle/field_layout.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "screens/oldstyle/key_buttons.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_commands.h"
#include "screens/oldstyle/screen_input.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <memory>

namespace qv::ui::cellview {

namespace {

// The arms of a code page 437 box character (179..218): up, down, left, right; 1 single, 2 double.
struct Arms {
    std::uint8_t u, d, l, r;
};
// Entry 0 is character 179. Character 218 is entry 39, {0, 1, 0, 1}: arms down and right, a top
// left corner.
constexpr std::array<Arms, 40> kBoxArms = {{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
}};

// Also guards the table: these 40 codes are the ones kBoxArms has an entry for, so drawBox must
// not be called with others.
bool isBox(unsigned char c) { return c >= 179 && c <= 218; }

// Lines from the cell's centre to its edges, so that neighbouring cells meet exactly.
void drawBox(QPainter& p, const QRect& cell, unsigned char ch, const QColor& colour) {
    const Arms a = kBoxArms[static_cast<std::size_t>(ch - 179)];
    const int cx = cell.left() + cell.width() / 2, cy = cell.top() + cell.height() / 2;
    const int g = 2;   // half the gap of a double line
    p.setPen(QPen(colour, 1));
    // Doubling is settled per direction, not per arm. Character 181, {1, 1, 2, 0}, gets one
    // vertical stroke at cx and two horizontal ones at cy - 2 and cy + 2. A single direction holds
    // the same position twice, so its stroke is just drawn again in place.
    const bool dv = a.u == 2 || a.d == 2, dh = a.l == 2 || a.r == 2;
    const std::array<int, 2> xs = dv ? std::array<int, 2>{cx - g, cx + g} : std::array<int, 2>{cx, cx};
    const std::array<int, 2> ys = dh ? std::array<int, 2>{cy - g, cy + g} : std::array<int, 2>{cy, cy};
    for (int x : xs) {
        if (a.u) p.drawLine(x, cell.top(), x, cy);
        if (a.d) p.drawLine(x, cy, x, cell.bottom());
    }
    for (int y : ys) {
        if (a.l) p.drawLine(cell.left(), y, cx, y);
        if (a.r) p.drawLine(cx, y, cell.right(), y);
    }
}

}  // namespace

// With the top bit set, the low byte picks a system colour, taken from the current palette;
// numbers without a case get the window colour. Otherwise red is in the low byte: 0xFF8000 gives
// red 0, green 128, blue 255.
QColor qcolor(cells::Color c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (u & 0xFF) {
        case 5: return pal.color(QPalette::Base);
        case 6: return pal.color(QPalette::Dark);
        case 8: return pal.color(QPalette::Text);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);
        case 18: return pal.color(QPalette::ButtonText);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

// The widget for one window. It stores the handle and not a pointer to the window, so a window
// freed in the model is noticed at the next lookup. Field controls and bars are its Qt children
// and are destroyed with it.
class WindowPanel : public QWidget {
public:
    WindowPanel(cells::CellScreen& screen, std::uint32_t handle, QWidget* parent)
        : QWidget(parent), screen_(screen), handle_(handle) {
        // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
        // widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QString("window%1").arg(handle));
    }

    void syncFields(const cells::CellWindow& w);
    void syncBars(const cells::CellWindow& w);
    QScrollBar* bar(bool vertical) const { return vertical ? vbar_ : hbar_; }
    QWidget* field(const std::string& name) const {
        auto it = fields_.find(name);
        return it == fields_.end() ? nullptr : it->second;
    }
    const std::map<std::string, QWidget*>& fields() const { return fields_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const cells::CellWindow* w = screen_.find(handle_);
        // The window may already be freed while this panel still waits for the queued sync to
        // remove it.
        if (!w) return;
        const cells::Geometry& g = screen_.geometry();
        QPainter p(this);
        p.fillRect(rect(), qcolor(w->bkg));
        if (w->shadow) {
            // The raised bevel the shadow letters give.
            p.setPen(palette().color(QPalette::Light));
            for (int i = 0; i < w->lShadow; ++i) {
                p.drawLine(i, i, width() - 1 - i, i);
                p.drawLine(i, i, i, height() - 1 - i);
            }
            p.setPen(palette().color(QPalette::Dark));
            // Each pass goes one pixel further in, and lShadow sets the thickness on all four
            // sides. The dark lines come second, so they win the corner pixels shared with the
            // light ones.
            for (int i = 0; i < w->lShadow; ++i) {
                p.drawLine(i, height() - 1 - i, width() - 1 - i, height() - 1 - i);
                p.drawLine(width() - 1 - i, i, width() - 1 - i, height() - 1 - i);
            }
        }
        QFont f("Liberation Mono");
        // Four pixels less than the row, but at least 6: rows of 16 give 12, rows of 8 give 6.
        f.setPixelSize(std::max(6, g.rowPixels - 4));
        f.setStyleHint(QFont::Monospace);
        p.setFont(f);
        for (std::int32_t r = 0; r < w->totRows; ++r) {
            const auto ri = static_cast<std::size_t>(r);
            // A row's own colours win over the window's. lines, lineBkg and lineText are indexed
            // by row directly, so each needs totRows entries, and each line needs totCols
            // characters.
            const QColor bkg = qcolor(w->lineBkg[ri].value_or(w->bkg));
            QColor text = qcolor(w->lineText[ri].value_or(w->text));
            // Disabled windows lose even a row's own text colour; the drawn boxes further down
            // keep theirs.
            if (!w->enabled) text = palette().color(QPalette::Disabled, QPalette::Text);
            const QRect line(w->lShadow, w->tShadow + r * g.rowPixels, w->totCols * g.colPixels, g.rowPixels);
            if (w->lineBkg[ri]) p.fillRect(line, bkg);
            for (std::int32_t c = 0; c < w->totCols; ++c) {
                const auto ch = static_cast<unsigned char>(w->lines[ri][static_cast<std::size_t>(c)]);
                if (ch == ' ' || ch == 0) continue;
                // Each character is centred in its own cell rather than drawn as part of a string,
                // so columns stay aligned whatever the glyph widths are.
                const QRect cell(w->lShadow + c * g.colPixels, line.top(), g.colPixels, g.rowPixels);
                if (isBox(ch)) {
                    drawBox(p, cell, ch, text);
                    continue;
                }
                p.setPen(text);
                p.drawText(cell, Qt::AlignCenter, QString(QChar(static_cast<char16_t>(platform::cp437ToUnicode(ch)))));
            }
        }
        // Boxes and lines the program drew, over the text.
        p.setBrush(Qt::NoBrush);
        for (const cells::DrawnBox& b : w->drawn) {
            // -1 has to be caught before qcolor, which would see its top bit and return the window
            // colour from the palette.
            p.setPen(QPen(b.color == -1 ? qcolor(w->text) : qcolor(b.color), b.pen));
            const QPoint a(w->lShadow + b.x1, w->tShadow + b.y1), z(w->lShadow + b.x2, w->tShadow + b.y2);
            // Equal x or equal y means a straight line; anything else is an unfilled rectangle.
            if (a.x() == z.x() || a.y() == z.y()) p.drawLine(a, z);
            else p.drawRect(QRect(a, z));
        }
    }

private:
    cells::CellScreen& screen_;
    std::uint32_t handle_;
    // Keyed by field name. The pointers do not own the controls, so a control that is deleted must
    // leave this map in the same step.
    std::map<std::string, QWidget*> fields_;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
};

namespace {

// Four field types share the number entry, which needs the decimals set; a type without a case
// becomes a text entry.
QWidget* makeControl(const cells::ScreenField& f, QWidget* parent) {
    switch (f.fieldType) {
    case 'B': case 'I': case 'R': case 'N': {
        auto* n = new TQELNumEnter(parent);
        n->setDecimalPlaces(f.decimals);
        return n;
    }
    case 'D': return new TQELDateEdit(parent);
    case 'L': return new TQELCheckBox(parent);
    default: return new TQELENTER(parent);
    }
}

// A check box takes just the checked flag. The others take the text without its trailing blanks,
// so "ABC  " shows as "ABC" and an all-blank value as empty.
void setControlValue(QWidget* w, const cells::ScreenField& f) {
    if (auto* c = dynamic_cast<TQELCheckBox*>(w)) {
        c->setChecked(f.checked);
        return;
    }
    std::string text = f.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (auto* n = dynamic_cast<TQELNumEnter*>(w)) n->setValueText(text);
    else if (auto* d = dynamic_cast<TQELDateEdit*>(w)) d->setValueText(text);
    else if (auto* e = dynamic_cast<TQELENTER*>(w)) e->setValueText(text);
}

}  // namespace

void WindowPanel::syncFields(const cells::CellWindow& w) {
    const cells::Geometry& g = screen_.geometry();
    const core::TSysData& s = oldstyle::sys();
    // Controls still in use move from fields_ to kept one by one. What remains in fields_ after
    // the loop has no field in the window any more and is deleted.
    std::map<std::string, QWidget*> kept;
    for (const cells::ScreenField& f : w.fields) {
        QWidget* c = field(f.name);
        // Type, font and geometry are settled once, when the control is made. Later syncs of the
        // same name set just the value, so the widget itself survives.
        if (!c) {
            c = makeControl(f, this);
            c->setObjectName(QString::fromStdString(f.name));
            QFont font(s.UseTerminalFont ? "Liberation Mono" : "Liberation Sans");
            // The sign chooses the unit: -13 means 13 pixels, 10 means 10 points, and 0 leaves
            // Qt's default size.
            const std::int32_t size = oldstyle::fieldFontSize(s.FontSizeReg, logicalDpiY());
            if (size < 0) font.setPixelSize(-size);
            else if (size > 0) font.setPointSize(size);
            c->setFont(font);
            const oldstyle::FieldPattern pat = oldstyle::fieldPattern(f, s.No3d);
            // Wide enough for the field's pattern in this font plus its extra, and never narrower
            // than its cells: dsize 10 with 8-pixel columns gives at least 80. Type L is fixed at
            // 17 pixels.
            int width = f.fieldType == 'L' ? 17 : QFontMetrics(font).horizontalAdvance(QString::fromStdString(pat.text)) + pat.extra;
            if (f.fieldType != 'L') width = std::max(width, f.dsize * g.colPixels);
            // Field columns and rows count from 0 inside the offsets. Column 4 with lOffset 1,
            // 8-pixel columns and lShadow 2 starts at (4 + 1) * 8 + 2 = 42.
            c->setGeometry((f.col + w.lOffset) * g.colPixels + w.lShadow, (f.row + w.tOffset) * g.rowPixels + w.tShadow,
                           width, g.rowPixels);
            c->show();
        }
        setControlValue(c, f);
        kept[f.name] = c;
        fields_.erase(f.name);
    }
    for (auto& [name, c] : fields_) delete c;
    fields_ = std::move(kept);
}

namespace {

// Queues the action in the program's input state and does not touch the window itself. Without a
// program, or with WinPrg set, the action is dropped. pos has a meaning for Thumb; the step and
// page actions pass 0.
void pushScroll(std::uint32_t window, bool vertical, cells::ScrollBar::Part part, std::int32_t pos) {
    core::TPrgData* prg = core::PrgData;
    if (!prg || prg->WinPrg) return;
    oldstyle::inputState(*prg).scrollActions.push_back({window, vertical, part, pos});
}

// A bar's user actions become the program's scroll actions; the model sets its value back.
QScrollBar* makeBar(bool vertical, std::uint32_t window, QWidget* parent) {
    auto* b = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    b->setObjectName(vertical ? "listVertBar" : "listHorzBar");
    // A click on the bar leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    using Part = cells::ScrollBar::Part;
    // Qt sends this signal when sliderPosition has already moved but value has not, which is why
    // the handlers read sliderPosition.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [b, vertical, window](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: pushScroll(window, vertical, Part::LineBack, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: pushScroll(window, vertical, Part::LineForward, 0); break;
        case QAbstractSlider::SliderPageStepSub: pushScroll(window, vertical, Part::PageBack, 0); break;
        case QAbstractSlider::SliderPageStepAdd: pushScroll(window, vertical, Part::PageForward, 0); break;
        case QAbstractSlider::SliderMove:
            // The horizontal bar follows the thumb while it is dragged; the vertical one on release.
            if (!vertical) pushScroll(window, vertical, Part::Thumb, b->sliderPosition());
            break;
        default: break;
        }
    });
    // Applies to both bars, so a horizontal drag reports its final position once more on release.
    QObject::connect(b, &QAbstractSlider::sliderReleased, b,
                     [b, vertical, window] { pushScroll(window, vertical, Part::Thumb, b->sliderPosition()); });
    return b;
}

}  // namespace

void WindowPanel::syncBars(const cells::CellWindow& w) {
    const cells::Geometry& g = screen_.geometry();
    for (const cells::ScrollBar* m : {&w.vertBar, &w.horzBar}) {
        // A reference to the member, so a bar made below is stored at once. A bar is made the
        // first time it is shown; later it is hidden and reused.
        QScrollBar*& b = m->vertical ? vbar_ : hbar_;
        if (!m->shown) {
            if (b) b->hide();
            continue;
        }
        if (!b) b = makeBar(m->vertical, handle_, this);
        // Bar positions count from 1, unlike those of fields: column 80 with 8-pixel columns, no
        // offset and no shadow starts at 79 * 8 = 632.
        const int x = (m->col - 1 + w.lOffset) * g.colPixels + w.lShadow;
        const int y = (m->row - 1 + w.tOffset) * g.rowPixels + w.tShadow;
        b->setGeometry(x, y, (m->vertical ? 1 : m->length) * g.colPixels, (m->vertical ? m->length : 1) * g.rowPixels);
        // While the user holds the thumb, range and value are left alone; setting them would pull
        // it away from the mouse. The next sync after the release catches up.
        if (!b->isSliderDown()) {
            const QSignalBlocker quiet(b);
            b->setRange(m->min, m->max);
            b->setValue(m->pos);
        }
        b->show();
        // syncFields runs before this and may have added controls, which Qt puts on top of older
        // siblings.
        b->raise();
    }
}

BaseFormView::BaseFormView(cells::CellScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
    const cells::Geometry& g = screen.geometry();
    setFixedSize(g.cols * g.colPixels, g.rows * g.rowPixels);
    // Stands just until the sync at the end of this constructor sets the screen's caption.
    setWindowTitle("Velmor QEL Vantage 7i");
    setFocusPolicy(Qt::StrongFocus);
    // Many changes in a row lead to one sync: the first sets syncQueued_ and the rest return. The
    // zero timer runs it from the event loop, outside the code that made the change, and with this
    // as context it is dropped if the view is destroyed first.
    screen_.setOnChange([this] {
        if (syncQueued_) return;
        syncQueued_ = true;
        QTimer::singleShot(0, this, [this] { sync(); });
    });
    sync();
}

// The callback captures this, so it must be taken off the screen before the view is gone.
BaseFormView::~BaseFormView() { screen_.setOnChange({}); }

void BaseFormView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), qcolor(screen_.formBkg()));
}

void BaseFormView::closeEvent(QCloseEvent* e) {
    // The program decides whether the form may close; an ignored event keeps the window open.
    if (oldstyle::baseFormCloseQuery(core::PrgData)) e->accept();
    else e->ignore();
}

// Places the windows below parent and then, by recursion, their own children. Window pixels are
// relative to the form while Qt wants them relative to the parent widget, so the parent's origin
// is taken off: a child at x 120 in a parent at 80 goes to 40.
void BaseFormView::syncChildren(std::uint32_t parent, QWidget* parentWidget, const cells::PixelRect& parentPx) {
    for (std::uint32_t h : screen_.children(parent)) {
        const cells::CellWindow* w = screen_.find(h);
        WindowPanel*& panel = panels_[h];
        if (!panel) panel = new WindowPanel(screen_, h, parentWidget);
        panel->setGeometry(w->pixels.x - parentPx.x, w->pixels.y - parentPx.y, w->pixels.w, w->pixels.h);
        panel->setVisible(w->visible);
        panel->setEnabled(w->enabled);
        // Raising each panel in turn makes the stacking follow the order of children(), the last
        // one on top.
        panel->raise();
        panel->syncFields(*w);
        panel->syncBars(*w);
        panel->update();
        syncChildren(h, panel, w->pixels);
    }
}

void BaseFormView::sync() {
    // Cleared first, so that a change made during this sync queues another one instead of being
    // lost.
    syncQueued_ = false;
    setWindowTitle(QString::fromStdString(platform::cp1252ToUtf8(screen_.caption())));
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (!screen_.find(it->first)) {
            // A freed window's children were freed with it.
            it->second->deleteLater();
            // Deletion waits for the event loop, so the panel is hidden now. The wait is needed:
            // deleting a parent at once would also destroy its child panels while panels_ still
            // points to them.
            it->second->hide();
            it = panels_.erase(it);
        } else {
            ++it;
        }
    }
    // Handle 0 is the root, with the form's own origin. Key buttons come after the panels because
    // each panel was just raised.
    syncChildren(0, this, cells::PixelRect{0, 0, width(), height()});
    syncKeyButtons();
    update();
}

namespace {

// A key picture: its image at the top-left of a framed box, clipped by it; a press on it
// feeds its key to the program.
class KeyPicture final : public QLabel {
public:
    KeyPicture(cells::CellScreen& screen, std::uint32_t id, QWidget* parent) : QLabel(parent), screen_(screen), id_(id) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFocusPolicy(Qt::NoFocus);
    }
    // Called on every sync, so the image file is loaded again just when its name changes; an empty
    // name clears the picture.
    void follow(const cells::KeyArea& a) {
        setFrameShape(a.border ? QFrame::Box : QFrame::NoFrame);
        if (a.image != image_) {
            image_ = a.image;
            setPixmap(image_.empty() ? QPixmap() : QPixmap(QString::fromStdString(image_)));
        }
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        core::TPrgData* prg = core::PrgData;
        if (!prg || prg->WinPrg) return;
        for (const cells::KeyArea& k : screen_.keyAreas())
            if (k.id == id_) {
                // A copy, since handling the press may change the list that k refers to. If the id
                // is no longer in the list, the press does nothing.
                const cells::KeyArea pressed = k;
                oldstyle::pressKeyArea(*prg, pressed);
                return;
            }
    }

private:
    cells::CellScreen& screen_;
    std::uint32_t id_;
    std::string image_;
};

}  // namespace

// Key buttons and pictures over the windows; pressing one feeds its key to the program.
void BaseFormView::syncKeyButtons() {
    const cells::Geometry& g = screen_.geometry();
    // Same scheme as in syncFields: widgets still wanted move to kept, and those left in
    // keyButtons_ are removed.
    std::map<std::uint32_t, QWidget*> kept;
    for (const cells::KeyArea& a : screen_.keyAreas()) {
        if (!a.button && !a.picture) continue;
        // Adds an empty entry for a new id. One of the two branches below fills it, so no null
        // pointer is left in the map.
        QWidget*& w = keyButtons_[a.id];
        if (!w && a.picture) w = new KeyPicture(screen_, a.id, this);
        if (auto* picture = dynamic_cast<KeyPicture*>(w)) picture->follow(a);
        if (!w) {
            auto* b = new QPushButton(QString::fromStdString(platform::cp1252ToUtf8(a.caption)), this);
            b->setFocusPolicy(Qt::NoFocus);
            const std::uint32_t id = a.id;
            // Acts when the button goes down, as the pictures do, not on the release. The id is
            // captured rather than the area, which may have changed or gone by then.
            QObject::connect(b, &QPushButton::pressed, this, [this, id] {
                core::TPrgData* prg = core::PrgData;
                if (!prg || prg->WinPrg) return;
                for (const cells::KeyArea& k : screen_.keyAreas())
                    if (k.id == id) {
                        const cells::KeyArea pressed = k;
                        oldstyle::pressKeyArea(*prg, pressed);
                        return;
                    }
            });
            w = b;
        }
        // Areas count from 1: left 3 and width 10 with 8-pixel columns give x 16 and 80 pixels.
        w->setGeometry((a.left - 1) * g.colPixels, (a.top - 1) * g.rowPixels, a.width * g.colPixels, a.height * g.rowPixels);
        w->setVisible(a.visible);
        w->raise();
        // w refers into keyButtons_, so its pointer must be saved before the erase ends that
        // entry.
        kept[a.id] = w;
        keyButtons_.erase(a.id);
    }
    for (auto& [id, w] : keyButtons_) w->deleteLater();
    keyButtons_ = std::move(kept);
    // The clock over the windows.
    if (const auto& c = screen_.clock()) {
        // Made on first use and kept hidden when the clock is off. It is raised after the key
        // buttons, so it lies above them too.
        if (!clock_) clock_ = new QLabel(this);
        clock_->setText(QString::fromStdString(c->text));
        clock_->setGeometry((c->left - 1) * g.colPixels, (c->top - 1) * g.rowPixels, c->size * g.colPixels, g.rowPixels);
        clock_->show();
        clock_->raise();
    } else if (clock_) {
        clock_->hide();
    }
}

// Null when the handle has no panel, which includes a new window whose sync is still queued.
QWidget* BaseFormView::panelOf(std::uint32_t handle) const {
    auto it = panels_.find(handle);
    return it == panels_.end() ? nullptr : it->second;
}

// Searches panel by panel and returns the first control with that name, or null.
QWidget* BaseFormView::fieldControl(const std::string& name) const {
    for (const auto& [h, p] : panels_)
        if (QWidget* c = p->field(name)) return c;
    return nullptr;
}

namespace {
std::unique_ptr<BaseFormView> theView;

// ASK with the program's button captions: Yes/No or OK/Cancel, each renamed button as wide
// as its caption and a margin.
platform::MsgResult askWithCaptions(const oldstyle::Question& q) {
    const bool yesNo = q.box.buttons == platform::MsgButtons::YesNo;
    QMessageBox box(QMessageBox::Question, QString::fromStdString(platform::cp1252ToUtf8(q.box.caption)),
                    QString::fromStdString(platform::cp1252ToUtf8(q.box.text)), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* first = box.addButton(yesNo ? "&Yes" : "OK", QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(yesNo ? "&No" : "Cancel", QMessageBox::RejectRole);
    // An empty caption keeps the default text and width. The width is measured after setText, from
    // the new caption: 40 pixels of text give a button of 50.
    for (auto [button, caption] : {std::pair{first, &q.first}, std::pair{second, &q.second}}) {
        if (caption->empty()) continue;
        button->setText(QString::fromStdString(platform::cp1252ToUtf8(*caption)));
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 10);
    }
    box.setDefaultButton(q.secondDefault ? second : first);
    // Escape or closing the box counts as the second button, so everything but a click on the
    // first one comes back as No or Cancel.
    box.setEscapeButton(second);
    if (q.box.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    const bool yes = box.clickedButton() == first;
    if (yesNo) return yes ? platform::MsgResult::Yes : platform::MsgResult::No;
    return yes ? platform::MsgResult::Ok : platform::MsgResult::Cancel;
}
}

// Null before the base form is created and after it is freed.
BaseFormView* baseFormView() { return theView.get(); }

void installBaseFormView() {
    // Without a QApplication there can be no widgets, so no hook is set and the program is not
    // marked interactive.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    oldstyle::setInteractive(true);
    oldstyle::setBaseFormCreated([](cells::CellScreen& screen) {
        // The key filter goes on before show, so it is in place for the first key.
        theView = std::make_unique<BaseFormView>(screen);
        installKeyFilter(*theView);
        theView->show();
    });
    // Destroying the view also clears its callback on the screen, so this has to run while the
    // screen still exists.
    oldstyle::setBaseFormFreed([] { theView.reset(); });
    oldstyle::setQuestionBox(askWithCaptions);
}

}  // namespace qv::ui::cellview
