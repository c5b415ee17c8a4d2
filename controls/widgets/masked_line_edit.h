#pragma once
// A line edit that edits through the shared mask engine (overwrite mode, literals skipped,
// blanks shown with the mask's blank character). Without a mask it is a plain line edit.

#include "controls/editcore/edit_mask.h"

#include <QLineEdit>

#include <string>

namespace qv::ui {

class MaskedLineEdit : public QLineEdit {
public:
    explicit MaskedLineEdit(QWidget* parent = nullptr);

    void setEditMask(const std::string& mask);
    const std::string& editMaskText() const { return maskText_; }
    const EditMask& mask() const { return mask_; }

    // The text as shown, literals and blanks included (CP1252).
    std::string editText() const;
    void setEditText(const std::string& text);
    // The text as the mask saves it (literals only when saved, blanks as spaces).
    std::string maskedValue() const;
    void setMaskedValue(const std::string& value);

protected:
    // Typing, Backspace and Delete under the mask; false when the key is not one of them
    // or there is no mask.
    bool maskKey(QKeyEvent& event);

private:
    void showText(const QString& text);
    EditMask mask_;
    std::string maskText_;
};

}  // namespace qv::ui
