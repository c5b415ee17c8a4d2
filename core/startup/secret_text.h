#pragma once
// A password or other secret read from the settings: kept apart from ordinary text so it is
// not written into a log, a box or a trace by accident. The one way out is reveal(), for the
// call that needs the value (a server connection), and the memory is wiped when it goes.

#include <string>
#include <string_view>

namespace qv::core {

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string value) : value_(std::move(value)) {}
    SecretText(const SecretText&) = default;
    SecretText& operator=(const SecretText&) = default;
    SecretText(SecretText&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    SecretText& operator=(SecretText&& other) noexcept {
        if (this != &other) {
            wipe();
            value_ = std::move(other.value_);
            other.wipe();
        }
        return *this;
    }
    ~SecretText() { wipe(); }

    const std::string& reveal() const { return value_; }
    bool empty() const { return value_.empty(); }
    bool is(std::string_view text) const { return value_ == text; }

private:
    void wipe() noexcept {
        // volatile so the compiler keeps the stores although the string dies right after.
        volatile char* p = value_.data();
        for (std::size_t i = 0; i < value_.size(); ++i) p[i] = 0;
        value_.clear();
    }
    std::string value_;
};

}  // namespace qv::core
