#pragma once
// The text entry controls: the alpha entry (masked), the entry with a lookup button and the memo.

#include "controls/widgets/field_widget.h"
#include "controls/widgets/masked_line_edit.h"

#include <QPlainTextEdit>

class QToolButton;

namespace qv::ui {

enum class CharCase : int { ecNormal, ecUpperCase, ecLowerCase };

class TQELENTER : public FieldWidget<MaskedLineEdit> {
public:
    explicit TQELENTER(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override { return editText(); }
    void setValueText(const std::string& text) override { setMaskedValue(text); }
    void SetFSGridPtr(QWidget* grid) override;

    std::string AllowedChrs;
    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase c);

protected:
    bool event(QEvent* e) override;
    // The class's own steps after the shared ones: Return on key press.
    virtual bool returnOnKeyPress(QKeyEvent& e);

private:
    CharCase charCase_ = CharCase::ecNormal;
};

class TQELComboEnter : public TQELENTER {
public:
    explicit TQELComboEnter(QWidget* parent = nullptr);
    QToolButton* button() const { return button_; }
    // A fast-search link keeps the entry's binding.
    void SetFSGridPtr(QWidget* grid) override { FieldControl::SetFSGridPtr(grid); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool returnOnKeyPress(QKeyEvent&) override { return false; }

private:
    QToolButton* button_;
};

class TQELMemo : public FieldWidget<QPlainTextEdit> {
public:
    explicit TQELMemo(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;
    std::string entryValue() const override;
    void setValueText(const std::string& text) override;
    void SetFSGridPtr(QWidget* grid) override;

    std::string AllowedChrs;
    bool DoSelectAll = false;
    int maxLength = 0;

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

// The case rule of an edit's character case.
std::string applyCharCase(std::string text, CharCase c);

}  // namespace qv::ui
