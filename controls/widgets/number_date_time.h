#pragma once
// Numeric entry, date edit with its calendar, time entry in six layouts, and the time picker.

#include "controls/editcore/time_layout.h"
#include "controls/widgets/field_widget.h"
#include "controls/widgets/masked_line_edit.h"

#include <QLineEdit>
#include <QTimeEdit>

class QCalendarWidget;
class QToolButton;

namespace qv::ui {

class CalculatorPopup;

class TQELNumEnter : public FieldWidget<QLineEdit> {
public:
    explicit TQELNumEnter(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override;
    std::string valueText() const override;
    void setValueText(const std::string& text) override;

    double value() const;
    void setValue(double v);
    int decimalPlaces() const { return decimals_; }
    void setDecimalPlaces(int d);
    const std::string& displayFormat() const { return format_; }
    void setDisplayFormat(std::string f);
    // The format in force: the stored one, or separators with the decimal places.
    std::string effectiveFormat() const;

    bool QV5Prg = false;
    int FastSearchType = 0;          // fsNum, fsRec, fsInt, fsByte; stored only
    bool FormatOnEditing = false;
    int ButtonWidthNum = 0;
    // The calculator button's width; 0 shows no button (and no calculator).
    void QV6SetButtonWidth(int w);
    int ClickKey = 32808;            // Alt+Down opens the calculator
    void openCalculator();
    CalculatorPopup* calculator() const { return calc_; }
    QToolButton* button() const { return button_; }

protected:
    bool event(QEvent* e) override;
    void entering() override;
    void leaving() override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void showValue();
    QToolButton* button_ = nullptr;
    CalculatorPopup* calc_ = nullptr;
    double value_ = 0;
    int decimals_ = 2;
    std::string format_;
    bool editing_ = false;
};

class TQELDateEdit : public FieldWidget<MaskedLineEdit> {
public:
    explicit TQELDateEdit(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override;
    void setValueText(const std::string& text) override { setMaskedValue(text); }

    // The date as a day number (days from 1899-12-30); 0 when the text holds none.
    std::int32_t date() const;
    void setDate(std::int32_t dayNumber);
    // Rebuilds the mask from the display size (MaxLength) and year digits.
    void DoUpdateFormat();
    // Prepares the calendar from the text; returns the day number it opens on.
    std::int32_t SetPopupValue();
    void openCalendar();
    QCalendarWidget* calendar() const { return calendar_; }
    QToolButton* button() const { return button_; }

    int YearDigits = 0;        // dyDefault, dyFour, dyTwo
    int StartOfWeek = 0;
    int ClickKey = 32808;      // Alt+Down
    int displaySize() const { return size_; }
    void setDisplaySize(int size);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int size_ = 10;
    QToolButton* button_;
    QCalendarWidget* calendar_ = nullptr;
};

class TQELTimeEnter : public FieldWidget<MaskedLineEdit> {
public:
    explicit TQELTimeEnter(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override { return editText(); }
    void setValueText(const std::string& text) override { setEditText(text); }

    TimeType timeFieldType() const { return type_; }
    void SetTimeFieldType(TimeType t);
    bool elapsedTime() const { return elapsed_; }
    void SetElapsedTime(bool on);
    void SetTimeFieldTypeRT(std::int32_t size);
    void SwapAmPm();

    std::string AMString, PMString;
    bool AMSet = false;

protected:
    bool event(QEvent* e) override;

private:
    TimeType type_ = TimeType::tf_5;
    bool elapsed_ = false;
};

class TQELTimeEdit : public FieldWidget<QTimeEdit> {
public:
    explicit TQELTimeEdit(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override;
    void setValueText(const std::string& text) override;
    platform::WindowHandle trapTarget() const override;

protected:
    bool event(QEvent* e) override;
};

// The page control a tab sheet belongs to, nullptr when w is no tab sheet.
QWidget* pageControlOfSheet(const QWidget* w);

}  // namespace qv::ui
