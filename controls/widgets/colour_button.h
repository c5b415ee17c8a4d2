#pragma once
// A push button that paints itself with a chosen face and caption colour and can light up
// while the mouse is over it.

#include "controls/editcore/field_core.h"
#include "controls/editcore/property_table.h"

#include <QPushButton>

#include <functional>

namespace qv::ui {

class TClrButton : public QPushButton, public PropertyHolder {
public:
    explicit TClrButton(QWidget* parent = nullptr);
    const PropertyTable& propertyTable() const override;

    TColor color() const { return color_; }
    void SetColor(TColor c);
    bool HotButton = true;
    TColor HotColor = clr::Highlight, HotColorOut = clr::BtnFace, FontColorIn = clr::HighlightText, FontColorOut = clr::Black;
    std::int32_t PrePrgLoc = -1, PostPrgLoc = -1;
    int ModalResult = 0;
    std::function<void()> OnMouseOver, OnMouseOut;

    bool mouseInside() const { return inside_; }
    // The colours the face and caption are drawn with now.
    TColor faceColor() const;
    TColor captionColor() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TColor color_ = clr::BtnFace;
    bool inside_ = false;
};

}  // namespace qv::ui
