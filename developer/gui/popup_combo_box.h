#pragma once
// A drop-down box that lets its owner act just before the list opens (refill it, tidy the
// typed text).

#include <QComboBox>

#include <functional>

namespace qv::ui::dev {

class PopupComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

}  // namespace qv::ui::dev
