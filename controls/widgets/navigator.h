#pragma once
// The record navigator: ten small buttons on a borderless panel. It lays out and paints its
// buttons, keeps their enabled states and reports a pressed button; the form does the work.

#include "controls/editcore/navigator_logic.h"
#include "controls/editcore/property_table.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace qv::ui {

class TQELNavigator;

class TNavButton : public QAbstractButton {
public:
    TNavButton(TQELNavigator& owner, int index);
    int index() const { return index_; }
    bool allowTimer() const { return index_ == 1 || index_ == 2; }
    // The repeat timer, made on the first press of a repeating button.
    QTimer* repeatTimer() const { return timer_; }
    // One expiry of the repeat timer (the timer calls it; tests may too).
    void repeatTick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TQELNavigator& owner_;
    int index_;
    QTimer* timer_ = nullptr;
};

class TQELNavigator : public QWidget, public PropertyHolder {
public:
    explicit TQELNavigator(QWidget* parent = nullptr, std::uint16_t visible = kNavNewDefault);
    const PropertyTable& propertyTable() const override;
    void loaded() override;

    using ENavClick = std::function<void(TQELNavigator&, int button)>;
    ENavClick BeforeAction, OnClick;

    TNavButton* button(int i) const { return buttons_[static_cast<std::size_t>(i)]; }
    std::uint16_t visibleButtons() const { return visible_; }
    void SetVisible(std::uint16_t set);
    bool flat() const { return flat_; }
    void SetFlat(bool on);
    const std::vector<std::string>& hints() const { return hints_; }
    void setHints(std::vector<std::string> hints);
    // The form's standard key traps add their function keys to the hints.
    void applyKeyHints();
    void setAligned(bool on);
    int ButtonWidth() const { return buttonWidth_; }
    int FocusedButton() const { return focused_; }

    void BtnClick(int button);
    void KeyTrapBtnClick(std::int32_t trap);
    void SetTraverseBtns(bool bof, bool eof, bool active, bool modified, bool deleteOk, bool insertOk, bool editOk);
    void DisableAll();
    void SetAttachGridActive(bool on);
    void DoClickBtn(std::int64_t n);
    void setAttachGrid(QWidget* grid) { attachGrid_ = grid; }
    QWidget* attachGrid() const { return attachGrid_; }
    bool attachGridActive() const { return attachGridActive_; }

    std::int32_t UseFile = 0, UseKeyNum = 0;
    bool ConfirmDelete = true, ConfirmSave = true, ClearRecOnSave = false, StdKeyTraps = false;
    std::string ConfirmDeleteMsg{kConfirmDeleteMsg}, ConfirmSaveMsg{kConfirmSaveMsg};
    std::string AttachGridName, AfterActionFocus;
    std::int32_t DelPrgLoc = -1, SavePrgLoc = -1, ChangePrgLoc = -1, CancelPrgLoc = -1, RefreshPrgLoc = -1,
                 EditPrgLoc = -1, AfterChgPrgLoc = -1;

    void buttonPressed(int i);   // a mouse press on button i

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void relayout();
    void applyHints();

    std::array<TNavButton*, kNavButtons> buttons_{};
    std::uint16_t visible_;
    bool flat_ = false;
    bool aligned_ = false;
    bool relayouting_ = false;
    int buttonWidth_ = 0;
    int focused_ = 0;
    std::vector<std::string> hints_;
    QPointer<QWidget> attachGrid_;
    bool attachGridActive_ = false;
};

}  // namespace qv::ui
