/*
 * Builds and runs a small calculator panel on its owner's window. Buttons and typed keys meet in
 * press(), which feeds the calculator and refreshes the display, while finish() and close() end
 * the session with and without a result. Each session starts with open(), which resets the
 * calculation and places the panel.
 */
#include "controls/widgets/calculator_popup.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace qv::ui {

namespace {

struct Key {
    const char* caption;
    char key;   // the calculator's key; 0 for OK, 1 for Cancel
};

// Rows of four: the captions a user sees and the calculator keys they press.
constexpr Key kKeys[] = {
    {"C", 'C'}, {"\u2190", '\b'}, {"%", '%'}, {"/", '/'},
    {"7", '7'}, {"8", '8'}, {"9", '9'}, {"*", '*'},
    {"4", '4'}, {"5", '5'}, {"6", '6'}, {"-", '-'},
    {"1", '1'}, {"2", '2'}, {"3", '3'}, {"+", '+'},
    {"\u00B1", '~'}, {"0", '0'}, {".", '.'}, {"=", '='},
};

}  // namespace

CalculatorPopup::CalculatorPopup(QWidget* owner)
    : QFrame(owner->window()), owner_(owner), display_(new QLabel(this)) {
    setObjectName(QStringLiteral("calculator"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    display_->setObjectName(QStringLiteral("calculatorDisplay"));
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameShape(QFrame::StyledPanel);
    display_->setFrameShadow(QFrame::Sunken);
    grid->addWidget(display_, 0, 0, 1, 4);
    auto button = [&](const QString& caption, int row, int col, int span, std::function<void()> act) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        // A button that took the focus on a click would pull it out of the entry, whose keys drive
        // the calculator.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(b, &QToolButton::clicked, this, std::move(act));
        grid->addWidget(b, row, col, 1, span);
    };
    int i = 0;
    for (const Key& k : kKeys) {
        const char key = k.key;
        // Row 0 is the display, so entry 5, the 8, lands in row 1 + 5 / 4 = 2, column 5 % 4 = 1.
        button(QString::fromUtf8(k.caption), 1 + i / 4, i % 4, 1, [this, key] { press(key); });
        ++i;
    }
    button(QStringLiteral("OK"), 6, 0, 2, [this] { finish(); });
    button(QStringLiteral("Cancel"), 6, 2, 2, [this] { close(); });
    // Hidden explicitly, or Qt would show the panel together with its parent window.
    hide();
}

void CalculatorPopup::open(double start, int decimals) {
    calc_ = Calculator(start, decimals);
    display_->setText(QString::fromStdString(calc_.display()));
    // The size must be settled first, since the placement below uses width() and height().
    adjustSize();
    // Under the entry, its right edges in line, kept inside the window.
    QWidget* w = parentWidget();
    QPoint at = owner_->mapTo(w, QPoint(owner_->width() - width(), owner_->height()));
    // An 80 wide entry at x 10 with a 120 wide panel gives 10 + 80 - 120 = -30, moved to 0. The
    // inner max keeps the upper bound from falling below the lower one in a narrow window.
    at.setX(std::clamp(at.x(), 0, std::max(0, w->width() - width())));
    if (at.y() + height() > w->height()) at.setY(std::max(0, owner_->mapTo(w, QPoint(0, 0)).y() - height()));
    move(at);
    show();
    raise();
}

void CalculatorPopup::close() { hide(); }

void CalculatorPopup::press(char key) {
    calc_.press(key);
    display_->setText(QString::fromStdString(calc_.display()));
}

void CalculatorPopup::finish() {
    const double v = calc_.result();
    const bool failed = calc_.failed();
    // Hidden before the callback, so onResult already sees isOpen() as false. A failed calculation
    // closes the panel without calling it.
    hide();
    if (!failed && onResult) onResult(v);
}

bool CalculatorPopup::takeKey(const QKeyEvent& e) {
    if (!isOpen()) return false;
    switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: finish(); return true;
        case Qt::Key_Escape: close(); return true;
        case Qt::Key_Backspace: press('\b'); return true;
        case Qt::Key_Delete: press('C'); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: close(); return false;   // leaving goes on as usual
        default: break;
    }
    const QString t = e.text();
    if (t.size() == 1 && !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const char c = static_cast<char>(t[0].toLatin1());
        // Tried on a copy first, so a character the calculator refuses leaves the real one and its
        // display alone. A typed C is excluded; Delete clears instead.
        if (c && c != 'C' && c != 'c' && Calculator(calc_).press(c)) {
            press(c);
            return true;
        }
    }
    // Every other key stays with the calculator while it is open, but does nothing.
    return true;
}

}  // namespace qv::ui
