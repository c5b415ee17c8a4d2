#pragma once
// The component palette: one page per palette page, one button per class. Pressing a class
// makes it the one the next click on the form places.

#include <QTabWidget>

#include <functional>
#include <string>

class QToolButton;

namespace qv::ui::dev {

class ComponentPalette final : public QTabWidget {
public:
    explicit ComponentPalette(QWidget* parent = nullptr);
    // The button of a class (object name = class name), or nullptr.
    QToolButton* button(const std::string& className) const;
    std::string chosen() const { return chosen_; }
    void clearChoice();
    std::function<void(const std::string&)> classChosen;

private:
    std::string chosen_;
};

}  // namespace qv::ui::dev
