#pragma once
// The numeric entry's pop-up calculator without Qt: a four-function calculator that works
// left to right as a desk calculator does (12 + 30 * 2 = 84), with percent, sign change,
// backspace and clear. Keys are characters: digits, the decimal point, + - * / = % and
// 'C' (clear), '\b' (backspace), '~' (sign change).

#include <string>

namespace qv::ui {

class Calculator {
public:
    // Starts on a value (the entry's), shown with at most `decimals` places.
    explicit Calculator(double start = 0, int decimals = 2);
    // False for a character the calculator has no key for.
    bool press(char key);
    // What the display shows.
    const std::string& display() const { return display_; }
    // The value the display stands for; an error ("E") gives 0.
    double value() const;
    bool failed() const { return error_; }
    // Finishes a pending operation, as '=' does.
    double result();

private:
    void apply();
    void show(double v);
    std::string display_;
    double acc_ = 0;
    char pending_ = 0;
    bool fresh_ = true;   // the next digit starts a new number
    bool error_ = false;
    int decimals_;
};

}  // namespace qv::ui
