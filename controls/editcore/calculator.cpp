/*
 * Runs a calculator key by key, with the display text itself as the current operand and a running
 * total and one waiting operator beside it. An operator key first carries out the waiting one,
 * then waits in its turn, and the next digit starts a new number. With 12 + 30 * 2 = the total
 * goes 12, 42, 84.
 */
#include "controls/editcore/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv::ui {

Calculator::Calculator(double start, int decimals) : decimals_(decimals < 0 ? 0 : decimals) { show(start); }

void Calculator::show(double v) {
    if (!std::isfinite(v)) {
        error_ = true;
        display_ = "E";
        return;
    }
    // Enough places for the entry and a little more; no trailing zeros after the point.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_ + 6, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative value ends up as "-0" once its zeros are trimmed.
    if (s == "-0") s = "0";
    display_ = s;
}

double Calculator::value() const { return error_ ? 0 : std::strtod(display_.c_str(), nullptr); }

void Calculator::apply() {
    const double v = value();
    switch (pending_) {
        case '+': acc_ += v; break;
        case '-': acc_ -= v; break;
        case '*': acc_ *= v; break;
        case '/':
            if (v == 0) {
                error_ = true;
                display_ = "E";
                pending_ = 0;
                return;
            }
            acc_ /= v;
            break;
        // With no operator waiting, the displayed number becomes the total; the first operand gets
        // in this way, and so does a result that is worked on after '='.
        default: acc_ = v; break;
    }
    pending_ = 0;
    show(acc_);
}

double Calculator::result() {
    if (pending_ && !error_) apply();
    fresh_ = true;
    return value();
}

bool Calculator::press(char key) {
    if (key == 'C' || key == 'c') {
        *this = Calculator(0, decimals_);
        return true;
    }
    if (error_) return key >= '0' && key <= '9';   // only a clear gets out of an error
    if ((key >= '0' && key <= '9') || key == '.' || key == ',') {
        if (fresh_) display_ = "0";
        fresh_ = false;
        if (key == ',' || key == '.') {
            if (display_.find('.') == std::string::npos) display_ += '.';
        } else if (display_ == "0") {
            display_ = std::string(1, key);
        } else if (display_ == "-0") {
            // Typing 0 and a point, changing the sign and deleting the point leaves "-0"; the next
            // digit replaces the 0 and keeps the sign.
            display_ = "-" + std::string(1, key);
        } else {
            display_ += key;
        }
        return true;
    }
    switch (key) {
        case '+': case '-': case '*': case '/':
            // An operator straight after another only replaces it: 5 + * 3 works out as 5 * 3.
            if (!fresh_ || !pending_) apply();
            if (error_) return true;
            pending_ = key;
            fresh_ = true;
            return true;
        case '=': case '\r':
            result();
            return true;
        case '%':
            // A percentage of the running total (200 + 10 % gives 200 + 20).
            show(pending_ ? acc_ * value() / 100 : value() / 100);
            // The operator is still waiting, so '=' then adds the 20 and shows 220.
            fresh_ = true;
            return true;
        case '~':
            if (display_ != "0") display_ = display_[0] == '-' ? display_.substr(1) : "-" + display_;
            return true;
        case '\b':
            if (fresh_) return true;
            display_.pop_back();
            if (display_.empty() || display_ == "-") display_ = "0";
            return true;
        default: return false;
    }
}

}  // namespace qv::ui
