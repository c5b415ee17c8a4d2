/*
 * Implements four entry fields: a number with an optional calculator, a masked date with a
 * calendar, a masked time with an AM/PM swap, and a time picker. Each overrides event, so that its
 * key handling runs before the base class can insert a character or move the focus. User changes
 * reach OnChange through a Qt signal, or by a direct call when a popup supplied the value. Values
 * set by program pass through the setters, which rebuild the shown text from the stored value,
 * mask or format. The property tables expose the same setters and getters by name.
 */
#include "controls/widgets/number_date_time.h"

#include "controls/editcore/date_text.h"
#include "controls/editcore/number_format.h"
#include "controls/widgets/calculator_popup.h"
#include "controls/widgets/qt_bridge.h"
#include "language/values/date_time.h"
#include "language/values/number_text.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::ui {
namespace {

constexpr KeySteps kFullSteps{true, true, true, true, true};

// The largest double has 309 digits before the point; with a sign, the point and the 20 decimals
// that setDecimalPlaces allows, that makes 331 characters, which fit the buffer. The point is then
// replaced by the configured separator, so 1234.5 with two decimals becomes 1234,50 where that is
// a comma.
std::string plainNumber(double v, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, decimals), v);
    std::string out = buffer;
    char sep = lang::numberSettings().decimalSeparator;
    for (char& c : out)
        if (c == '.') c = sep;
    return out;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives 0.3. The configured
// decimal separator is not applied, so the key does not vary with that setting.
std::string numberKey(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

}  // namespace

// ---- numeric entry

TQELNumEnter::TQELNumEnter(QWidget* parent) : FieldWidget(parent, kFullSteps) {
    mouseActivation = true;
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited comes from the user's typing and not from setText, so values set by program do
    // not call OnChange.
    QObject::connect(this, &QLineEdit::textEdited, this, [this] {
        if (OnChange) OnChange();
    });
    showValue();
}

std::string TQELNumEnter::effectiveFormat() const { return format_.empty() ? defaultNumberFormat(decimals_) : format_; }

// Outside editing the stored number is returned, not the shown one, which may be rounded by the
// format. During editing the text is parsed, and text that is no number, such as a lone minus
// sign, gives the last stored value.
double TQELNumEnter::value() const {
    if (!editing_) return value_;
    auto v = parseDisplayNumber(fromQt(text()), lang::numberSettings());
    return v ? *v : value_;
}

void TQELNumEnter::setValue(double v) {
    // NaN and infinity are stored as 0, since neither has digits to show or edit.
    value_ = std::isfinite(v) ? v : 0;
    showValue();
}

void TQELNumEnter::setDecimalPlaces(int d) {
    // The upper limit of 20 also keeps plainNumber within its buffer.
    decimals_ = std::clamp(d, 0, 20);
    showValue();
}

void TQELNumEnter::setDisplayFormat(std::string f) {
    format_ = std::move(f);
    showValue();
}

// While the user edits, the number appears bare with its decimals, unless FormatOnEditing asks for
// the display format there too. Changes to the value, the decimals, the format or the editing
// state end here.
void TQELNumEnter::showValue() {
    const QString shown = editing_ && !FormatOnEditing ? toQt(plainNumber(value_, decimals_))
                                                       : toQt(formatNumber(value_, effectiveFormat(), lang::numberSettings()));
    // The same text again keeps the selection and caret (a refresh while the user is in it).
    if (shown != text()) setText(shown);
}

std::string TQELNumEnter::entryValue() const { return numberKey(value()); }
std::string TQELNumEnter::valueText() const { return plainNumber(value(), decimals_); }
// Text that the display parser rejects is handed to the language's own conversion, so the field
// takes that result instead of keeping its old value.
void TQELNumEnter::setValueText(const std::string& text) {
    auto v = parseDisplayNumber(text, lang::numberSettings());
    value_ = v ? *v : lang::currstrtofloat(text);
    showValue();
}

// The flag must change before showValue, which picks the bare or the formatted text by it.
void TQELNumEnter::entering() {
    editing_ = true;
    showValue();
}

// The order matters: value() parses the text only while editing_ is set, so the number is taken
// before the flag is cleared. Swapping the two would throw away what was typed. The last call then
// puts the formatted text back.
void TQELNumEnter::leaving() {
    if (calc_) calc_->close();
    value_ = value();
    editing_ = false;
    showValue();
}

void TQELNumEnter::mousePressEvent(QMouseEvent* e) {
    // Set on each press, before the base class handles the event and can look at it.
    mouseActivation = !QV5Prg;
    FieldWidget::mousePressEvent(e);
}

// The button is made at the first positive width and merely hidden when the width returns to 0; a
// negative width counts as 0. With a width of 20 in a field 100 wide, the text keeps a right
// margin of 22 and the button starts at 78.
void TQELNumEnter::QV6SetButtonWidth(int w) {
    ButtonWidthNum = std::max(0, w);
    if (ButtonWidthNum > 0 && !button_) {
        button_ = new QToolButton(this);
        button_->setObjectName(QStringLiteral("calculatorButton"));
        button_->setFocusPolicy(Qt::NoFocus);
        button_->setCursor(Qt::ArrowCursor);
        button_->setText(QStringLiteral("="));
        QObject::connect(button_, &QToolButton::clicked, this, [this] {
            // The button takes no focus itself, so the field must have it before the calculator
            // opens.
            if (!hasFocus()) setFocus(Qt::MouseFocusReason);
            openCalculator();
        });
    }
    if (button_) button_->setVisible(ButtonWidthNum > 0);
    setTextMargins(0, 0, ButtonWidthNum > 0 ? ButtonWidthNum + 2 : 0, 0);
    if (button_) button_->setGeometry(width() - ButtonWidthNum - 2, 2, ButtonWidthNum, std::max(1, height() - 4));
}

void TQELNumEnter::resizeEvent(QResizeEvent* e) {
    FieldWidget::resizeEvent(e);
    if (button_) button_->setGeometry(width() - ButtonWidthNum - 2, 2, ButtonWidthNum, std::max(1, height() - 4));
}

// Does nothing without a calculator button or when the field may not be changed. The popup is made
// once and reused, and starts from the number as typed so far. Its result is set by program, which
// raises no textEdited, so the handler calls OnChange itself.
void TQELNumEnter::openCalculator() {
    if (ButtonWidthNum <= 0 || isReadOnly() || !isEnabled()) return;
    if (!calc_) {
        calc_ = new CalculatorPopup(this);
        calc_->onResult = [this](double v) {
            setValue(v);
            selectAll();
            if (OnChange) OnChange();
        };
    }
    calc_->open(value(), decimals_);
}

// Keys are caught here because Qt deals with Tab in QWidget::event, before keyPressEvent. An open
// calculator has first claim, then the ClickKey shortcut, then the field keys in keyDown, and last
// the filter on typed characters. What none of them takes goes to the base class.
bool TQELNumEnter::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        // While the calculator is open the keys are its own.
        if (calc_ && calc_->isOpen() && calc_->takeKey(k)) {
            k.accept();
            return true;
        }
        const std::int32_t vk = virtualKey(k);
        // The modifiers are added as flag bits above the key code, so code 0x28 with Alt compares
        // as 0x8028. A key without a code is passed over, or it would match a ClickKey of 0.
        const std::int32_t shortcut = vk | (k.modifiers() & Qt::AltModifier ? 0x8000 : 0) |
                                      (k.modifiers() & Qt::ControlModifier ? 0x4000 : 0) |
                                      (k.modifiers() & Qt::ShiftModifier ? 0x2000 : 0);
        if (vk && shortcut == ClickKey && ButtonWidthNum > 0) {
            openCalculator();
            return true;
        }
        if (keyDown(k)) return true;
        // Only what a number is made of reaches the edit.
        const std::string typed = fromQt(k.text());
        // Control characters and Ctrl or Alt combinations skip the filter, so editing keys and
        // shortcuts still reach the edit.
        if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= ' ' && !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            char c = typed[0];
            const auto& s = lang::numberSettings();
            // The decimal separator is let through just when the field has decimals. A refused
            // character is accepted as an event, so it does not go on to the parent.
            bool ok = (c >= '0' && c <= '9') || c == '-' || (c == s.decimalSeparator && decimals_ > 0);
            if (!ok) {
                k.accept();
                return true;
            }
        }
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELNumEnter::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        addAutoSelectRow(t);
        TableBuilder<TQELNumEnter> b(t);
        // Reading goes through value(), so during editing it gives the number in the text and not
        // the one stored at entry.
        b.real("Value", [](const TQELNumEnter& c) { return c.value(); }, [](TQELNumEnter& c, double v) { c.setValue(v); });
        b.text("Text", [](const TQELNumEnter& c) { return fromQt(c.text()); }, [](TQELNumEnter& c, const std::string& v) { c.setValueText(v); });
        b.integer("DecimalPlaces", [](const TQELNumEnter& c) { return c.decimalPlaces(); },
                  [](TQELNumEnter& c, std::int64_t v) { c.setDecimalPlaces(static_cast<int>(v)); });
        b.text("DisplayFormat", [](const TQELNumEnter& c) { return c.displayFormat(); },
               [](TQELNumEnter& c, const std::string& v) { c.setDisplayFormat(v); });
        b.boolean("FormatOnEditing", [](const TQELNumEnter& c) { return c.FormatOnEditing; }, [](TQELNumEnter& c, bool v) { c.FormatOnEditing = v; });
        b.boolean("QV5Prg", [](const TQELNumEnter& c) { return c.QV5Prg; }, [](TQELNumEnter& c, bool v) { c.QV5Prg = v; });
        b.enumeration("FastSearchType", {"fsNum", "fsRec", "fsInt", "fsByte"}, [](const TQELNumEnter& c) { return c.FastSearchType; },
                      [](TQELNumEnter& c, int v) { c.FastSearchType = v; });
        b.integer("ButtonWidthNum", [](const TQELNumEnter& c) { return c.ButtonWidthNum; },
                  [](TQELNumEnter& c, std::int64_t v) { c.QV6SetButtonWidth(static_cast<int>(v)); });
        b.integer("ClickKey", [](const TQELNumEnter& c) { return c.ClickKey; }, [](TQELNumEnter& c, std::int64_t v) { c.ClickKey = static_cast<int>(v); });
        // Qt's default length of 32767 is presented as 0, meaning no limit. Writing 0 or less
        // restores it.
        b.integer("MaxLength", [](const TQELNumEnter& c) { return c.maxLength() == 32767 ? 0 : c.maxLength(); },
                  [](TQELNumEnter& c, std::int64_t v) { c.setMaxLength(v > 0 ? static_cast<int>(v) : 32767); });
        b.boolean("ReadOnly", [](const TQELNumEnter& c) { return c.isReadOnly(); }, [](TQELNumEnter& c, bool v) { c.setReadOnly(v); });
        return t;
    }();
    return table;
}

// ---- date edit

TQELDateEdit::TQELDateEdit(QWidget* parent) : FieldWidget(parent, kFullSteps), button_(new QToolButton(this)) {
    mouseActivation = true;
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setText(QStringLiteral("\u25BE"));
    // Keeps the text clear of the calendar button, which lies over the right end of the field.
    setTextMargins(0, 0, 18, 0);
    QObject::connect(button_, &QToolButton::clicked, this, [this] { openCalendar(); });
    QObject::connect(this, &QLineEdit::textEdited, this, [this] {
        if (OnChange) OnChange();
    });
    DoUpdateFormat();
}

// During loading just the number is kept, so that no mask is built from properties that are half
// read.
void TQELDateEdit::setDisplaySize(int size) {
    size_ = size;
    if (!loading()) DoUpdateFormat();
}

// With YearDigits 2 a size of 10 becomes 8, and with 1 a size of 8 becomes 10; the default of 0
// and other sizes leave the length alone. The mask is then built from the system-wide date order
// and separator.
void TQELDateEdit::DoUpdateFormat() {
    const auto& s = lang::dateTimeSettings();
    int size = size_;
    // Year digits choose between the two lengths of a full date.
    if (YearDigits == 2 && size == 10) size = 8;
    else if (YearDigits == 1 && size == 8) size = 10;
    // Written back because date() and setDate convert with size_, which must agree with the mask
    // on show.
    size_ = size;
    setEditMask(dateMaskForSize(size, s.DateType, s.DateSeparator));
}

// Returns 0 both for an empty field and for text that does not form a date, so callers can't tell
// the two apart by this number.
std::int32_t TQELDateEdit::date() const {
    bool ok = false;
    lang::TQELDate d = lang::CvtStrToDate(size_, maskedValue(), ok);
    if (!ok || d.empty()) return 0;
    return lang::CvtDateToInt(d);
}

// Day 0 stands for no date and empties the field. No OnChange follows, as the text is set by
// program.
void TQELDateEdit::setDate(std::int32_t dayNumber) {
    setMaskedValue(dayNumber ? lang::CvtDateToStr(size_, lang::CvtIntToDate(dayNumber)) : std::string());
}

std::string TQELDateEdit::entryValue() const { return std::to_string(date()); }

// datePopupText returns a size along with the text, and the conversion must use that pair
// together: size_ describes the field's own text, not the adjusted one.
std::int32_t TQELDateEdit::SetPopupValue() {
    auto [text, size] = datePopupText(maskedValue(), size_);
    bool ok = false;
    lang::TQELDate d = lang::CvtStrToDate(size, text, ok);
    // An unreadable text opens the calendar on the control's current date.
    if (!ok || d.empty()) return date();
    return lang::CvtDateToInt(d);
}

// The calendar is made at the first opening and kept. The popup flag makes it a window of its own
// although it is a child, so its position must be given in screen coordinates, just below the
// field.
void TQELDateEdit::openCalendar() {
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        QObject::connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate picked) {
            // Days are counted from 30 December 1899, so 1 January 1900 is day 2 and 15 March 2023
            // is day 45000.
            setDate(static_cast<std::int32_t>(QDate(1899, 12, 30).daysTo(picked)));
            calendar_->hide();
            if (OnChange) OnChange();
        });
    }
    std::int32_t day = SetPopupValue();
    // The reverse of the count used for a picked day. Day 0 means there is no date to start from,
    // so today is selected.
    calendar_->setSelectedDate(day ? QDate(1899, 12, 30).addDays(day) : QDate::currentDate());
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
}

// The button is a square with a 2 pixel gap: a field 24 high gets a button of 20, placed 22 from
// the right edge.
void TQELDateEdit::resizeEvent(QResizeEvent* e) {
    FieldWidget::resizeEvent(e);
    int h = height() - 4;
    button_->setGeometry(width() - h - 2, 2, h, h);
}

// keyDown comes first, then the calendar shortcut, then the mask. The mask must see a character
// before the base class, which would insert it as plain text and push the literals along.
bool TQELDateEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (keyDown(k)) return true;
        // ClickKey is a shortcut value: 0x8000 Alt, 0x4000 Ctrl, 0x2000 Shift plus the key.
        std::int32_t vk = virtualKey(k);
        std::int32_t shortcut = vk | (k.modifiers() & Qt::AltModifier ? 0x8000 : 0) |
                                (k.modifiers() & Qt::ControlModifier ? 0x4000 : 0) |
                                (k.modifiers() & Qt::ShiftModifier ? 0x2000 : 0);
        if (vk && shortcut == ClickKey) {
            openCalendar();
            return true;
        }
        if (maskKey(k)) return true;
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELDateEdit::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        addAutoSelectRow(t);
        TableBuilder<TQELDateEdit> b(t);
        b.text("Text", [](const TQELDateEdit& c) { return c.maskedValue(); }, [](TQELDateEdit& c, const std::string& v) { c.setMaskedValue(v); });
        b.text("EditText", [](const TQELDateEdit& c) { return c.editText(); }, [](TQELDateEdit& c, const std::string& v) { c.setEditText(v); });
        b.text("EditMask", [](const TQELDateEdit& c) { return c.editMaskText(); }, [](TQELDateEdit& c, const std::string& v) { c.setEditMask(v); });
        b.integer("Date", [](const TQELDateEdit& c) { return c.date(); }, [](TQELDateEdit& c, std::int64_t v) { c.setDate(static_cast<std::int32_t>(v)); });
        // MaxLength here is the date layout size and not Qt's limit, which setEditMask derives
        // from the mask.
        b.integer("MaxLength", [](const TQELDateEdit& c) { return c.displaySize(); },
                  [](TQELDateEdit& c, std::int64_t v) { c.setDisplaySize(static_cast<int>(v)); });
        // The position in this list is the number DoUpdateFormat tests: 1 for four digits and 2
        // for two. The row stores the choice, and the next DoUpdateFormat applies it.
        b.enumeration("YearDigits", {"dyDefault", "dyFour", "dyTwo"}, [](const TQELDateEdit& c) { return c.YearDigits; },
                      [](TQELDateEdit& c, int v) { c.YearDigits = v; });
        b.enumeration("StartOfWeek", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "dowLocaleDefault"},
                      [](const TQELDateEdit& c) { return c.StartOfWeek; }, [](TQELDateEdit& c, int v) { c.StartOfWeek = v; });
        b.integer("ClickKey", [](const TQELDateEdit& c) { return c.ClickKey; }, [](TQELDateEdit& c, std::int64_t v) { c.ClickKey = static_cast<int>(v); });
        b.boolean("ReadOnly", [](const TQELDateEdit& c) { return c.isReadOnly(); }, [](TQELDateEdit& c, bool v) { c.setReadOnly(v); });
        return t;
    }();
    return table;
}

// ---- time entry

TQELTimeEnter::TQELTimeEnter(QWidget* parent) : FieldWidget(parent, kFullSteps) {
    mouseActivation = true;
    QObject::connect(this, &QLineEdit::textEdited, this, [this] {
        if (OnChange) OnChange();
    });
    SetTimeFieldType(TimeType::tf_5);
}

// Shows the sample text of the layout, replacing what the field held. During loading just the type
// is stored.
void TQELTimeEnter::SetTimeFieldType(TimeType t) {
    type_ = t;
    if (!loading()) setText(toQt(timeSample(t, elapsed_, AMString)));
}

// The sample depends on the elapsed setting as well, so it is shown anew for the unchanged type.
void TQELTimeEnter::SetElapsedTime(bool on) {
    elapsed_ = on;
    SetTimeFieldType(type_);
}

// A size that fits no layout leaves the type as it was. The text is emptied before SwapAmPm, so
// the mask is set up from a blank field and not from an old time.
void TQELTimeEnter::SetTimeFieldTypeRT(std::int32_t size) {
    TimeType t;
    if (timeTypeForSize(size, t)) type_ = t;
    setText(QString());
    SwapAmPm();
}

// The free function works out the new mask, marker flag and text from the present state, before
// anything here is changed. The mask goes in first because setEditMask lays the old text out
// again; the new text then replaces that, unless it is empty.
void TQELTimeEnter::SwapAmPm() {
    TimeMaskState st = swapAmPm(type_, elapsed_, AMSet, AMString, PMString, editText());
    setEditMask(st.mask);
    AMSet = st.amSet;
    if (!st.text.empty()) setText(toQt(st.text));
}

bool TQELTimeEnter::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (keyDown(k)) return true;
        if (k.key() == Qt::Key_Space && !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Space swaps the marker in the 12-hour layouts and is never typed.
            if (isTwelveHour(type_) && !elapsed_) {
                // SwapAmPm sets the text, which moves the caret to the end, so the position is
                // kept and restored.
                int at = cursorPosition();
                SwapAmPm();
                setCursorPosition(at);
                // The user's change, so the field takes the other half of the day.
                emit textEdited(text());
            }
            // Space is used up in the 24-hour and elapsed layouts too, where it changes nothing.
            return true;
        }
        if (maskKey(k)) return true;
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELTimeEnter::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {true, true, false});
        addAutoSelectRow(t);
        TableBuilder<TQELTimeEnter> b(t);
        // Text is the displayed form with its literals, whereas the date field's Text is the value
        // as saved by the mask.
        b.text("Text", [](const TQELTimeEnter& c) { return c.editText(); }, [](TQELTimeEnter& c, const std::string& v) { c.setEditText(v); });
        b.text("EditMask", [](const TQELTimeEnter& c) { return c.editMaskText(); }, [](TQELTimeEnter& c, const std::string& v) { c.setEditMask(v); });
        // The clamp to 0 to 5 keeps the cast within the six layouts; 9, for example, selects tf13.
        b.enumeration("TimeFieldType", {"tf_5", "tf_7", "tf_8", "tf10", "tf11", "tf13"},
                      [](const TQELTimeEnter& c) { return static_cast<int>(c.timeFieldType()); },
                      [](TQELTimeEnter& c, int v) { c.SetTimeFieldType(static_cast<TimeType>(std::clamp(v, 0, 5))); });
        b.boolean("ElapsedTime", [](const TQELTimeEnter& c) { return c.elapsedTime(); }, [](TQELTimeEnter& c, bool v) { c.SetElapsedTime(v); });
        b.text("AMString", [](const TQELTimeEnter& c) { return c.AMString; }, [](TQELTimeEnter& c, const std::string& v) { c.AMString = v; });
        b.text("PMString", [](const TQELTimeEnter& c) { return c.PMString; }, [](TQELTimeEnter& c, const std::string& v) { c.PMString = v; });
        b.boolean("AMSet", [](const TQELTimeEnter& c) { return c.AMSet; }, [](TQELTimeEnter& c, bool v) { c.AMSet = v; });
        b.integer("SelectStart", [](const TQELTimeEnter& c) { return c.cursorPosition(); },
                  [](TQELTimeEnter& c, std::int64_t v) { c.setCursorPosition(static_cast<int>(v)); });
        b.integer("MaxLength", [](const TQELTimeEnter& c) { return c.maxLength() == 32767 ? 0 : c.maxLength(); },
                  [](TQELTimeEnter& c, std::int64_t v) { c.setMaxLength(v > 0 ? static_cast<int>(v) : 32767); });
        return t;
    }();
    return table;
}

// ---- time picker

QWidget* pageControlOfSheet(const QWidget* w) {
    // Qt keeps the pages of a QTabWidget in an inner QStackedWidget, so the tab widget is the
    // grandparent of a page. A widget that doesn't sit in such a pair gives null.
    if (!w) return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack) return nullptr;
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

TQELTimeEdit::TQELTimeEdit(QWidget* parent) : FieldWidget(parent, kFullSteps) {
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    resize(100, sizeHint().height());
    // timeChanged also fires when the program sets another time, so OnChange follows setValueText
    // too, unlike in the text-based fields above.
    QObject::connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

// The value is the seconds since midnight as text: 01:02:03 gives 3600 + 120 + 3 = 3723.
std::string TQELTimeEdit::entryValue() const {
    QTime t = time();
    return std::to_string(t.hour() * 3600 + t.minute() * 60 + t.second());
}

// The length of the text tells the conversion which layout to read. The remainders wrap values
// that are too high, so hour 24 becomes 0; QTimeEdit ignores an invalid time and would keep the
// old one.
void TQELTimeEdit::setValueText(const std::string& text) {
    lang::TQELTime t = lang::CvtStrToTime(static_cast<std::int32_t>(text.size()), text);
    setTime(QTime(static_cast<int>(lang::timeHours(t)) % 24, static_cast<int>(lang::timeMinutes(t)) % 60,
                  static_cast<int>(lang::timeSeconds(t)) % 60));
}

// Chooses the widget that is to receive the trap: the tab control when the parent is one of its
// pages, the holder when the parent is a panel, and otherwise the parent itself. Without a parent
// it is 0.
platform::WindowHandle TQELTimeEdit::trapTarget() const {
    const QWidget* parent = parentWidget();
    if (!parent) return 0;
    // A tab sheet or a panel passes the message on to what holds it.
    if (QWidget* pages = pageControlOfSheet(parent)) return handleFor(pages);
    // A panel is known by its qvPanel property, which reads as false when unset. One that has no
    // parent receives the message itself.
    if (parent->property("qvPanel").toBool() && parent->parentWidget()) return handleFor(parent->parentWidget());
    return handleFor(parent);
}

// Just the field keys are taken here; digits and arrow keys that keyDown leaves go on to the time
// editor, which has its own sections and no mask.
bool TQELTimeEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress && keyDown(static_cast<QKeyEvent&>(*e))) return true;
    return FieldWidget::event(e);
}

const PropertyTable& TQELTimeEdit::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        TableBuilder<TQELTimeEdit> b(t);
        // Time is given out in the same HH:mm:ss layout that the editor displays, and is read back
        // through setValueText.
        b.text("Time", [](const TQELTimeEdit& c) { return fromQt(c.time().toString(QStringLiteral("HH:mm:ss"))); },
               [](TQELTimeEdit& c, const std::string& v) { c.setValueText(v); });
        return t;
    }();
    return table;
}

}  // namespace qv::ui
