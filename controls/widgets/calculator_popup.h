#pragma once
// The numeric entry's pop-up calculator: a panel laid over the form under the entry, its
// buttons clicked with the mouse or its keys typed while the entry keeps the focus. Enter
// (or OK) puts the result into the entry; Esc (or a focus leaving the entry) closes it.

#include "controls/editcore/calculator.h"

#include <QFrame>

#include <functional>

class QKeyEvent;
class QLabel;

namespace qv::ui {

class CalculatorPopup : public QFrame {
public:
    // Lives on the top-level window of `owner`, under it.
    explicit CalculatorPopup(QWidget* owner);
    void open(double start, int decimals);
    void close();
    bool isOpen() const { return isVisible(); }
    // A key typed into the entry while the calculator is open; true when it took it.
    bool takeKey(const QKeyEvent& e);
    const std::string& display() const { return calc_.display(); }
    // The result as the calculator closes with it.
    std::function<void(double)> onResult;

private:
    void press(char key);
    void finish();
    QWidget* owner_;
    QLabel* display_;
    Calculator calc_;
};

}  // namespace qv::ui
