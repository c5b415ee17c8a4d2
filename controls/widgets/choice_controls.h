#pragma once
// Check box, radio button, combo box, the page control and the string list.

#include "controls/widgets/field_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QRadioButton>
#include <QTabWidget>

namespace qv::ui {

class TQELCheckBox : public FieldWidget<QCheckBox> {
public:
    explicit TQELCheckBox(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override { return isChecked() ? "1" : "0"; }
    std::string valueText() const override;
    void setValueText(const std::string& text) override;

    // The change event the form sets; run on a click while the box has the focus.
    std::function<void()> fOnChange;
    void CheckForOnChange();

protected:
    bool event(QEvent* e) override;
};

class TQELRadioButton : public FieldWidget<QRadioButton> {
public:
    explicit TQELRadioButton(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override { return isChecked() ? "1" : "0"; }
    std::string valueText() const override;
    void setValueText(const std::string& text) override;

protected:
    bool event(QEvent* e) override;
};

class TQELComboBox : public FieldWidget<QComboBox> {
public:
    explicit TQELComboBox(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override { return std::to_string(currentIndex()); }
    std::string valueText() const override;
    void setValueText(const std::string& text) override;

    int GetItemNumber() const { return currentIndex() + 1; }
    void SetItemNumber(int n);
    void DoDropBox(bool open);

    std::int32_t DropDownPrgLoc = -1;
    int charCase = 0;
    int style = 0;     // csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable
    bool sorted = false;
    void setStyle(int s);

protected:
    bool event(QEvent* e) override;
};

class TQELPageControl : public QTabWidget, public PropertyHolder {
public:
    explicit TQELPageControl(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;

    std::string GetActivePageName() const;
    void SetActivePageName(const std::string& name);
    std::int32_t ChangePrgLoc = -1;
    std::function<void()> OnChange;
    // The page a stored form names is there only once its sheets are.
    void loaded() override;
    int tabPositionIndex() const;
    void setTabPositionIndex(int position);

private:
    std::string pendingPage_;
    int pendingIndex_ = -1;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void DoOnDisplay(std::int64_t labelLocation);
    void postMouse(QMouseEvent& e);
};

class TQELStrList : public QObject, public PropertyHolder {
public:
    explicit TQELStrList(QObject* parent = nullptr) : QObject(parent) {}
    const PropertyTable& propertyTable() const override;
    std::vector<std::string> Lines;
};

// A logical value's text as the value layer writes it, and its reading of one.
bool logicalFromText(const std::string& text);

}  // namespace qv::ui
