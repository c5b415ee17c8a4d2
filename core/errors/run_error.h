#pragma once
// A fatal program error raised by engine code. The interpreter catches it at the program
// boundary and reports it through the error routines, which stop the program.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv::core {

class RunError : public std::runtime_error {
public:
    // A numbered message from the message table, with an optional insert for its '@'
    // and a database status appended to the insert when not 0.
    RunError(std::uint16_t number, std::string insert = {}, int status = 0)
        : std::runtime_error("message " + std::to_string(number)),
          number_(number), insert_(std::move(insert)), status_(status) {}

    // A literal message, shown unchanged.
    static RunError direct(std::string text) {
        RunError e(0);
        e.direct_ = std::move(text);
        return e;
    }

    std::uint16_t number() const { return number_; }
    const std::string& insert() const { return insert_; }
    int status() const { return status_; }
    bool isDirect() const { return !direct_.empty(); }
    const std::string& directText() const { return direct_; }
    const char* what() const noexcept override {
        return direct_.empty() ? std::runtime_error::what() : direct_.c_str();
    }

private:
    std::uint16_t number_;
    std::string insert_;
    int status_;
    std::string direct_;
};

}  // namespace qv::core
