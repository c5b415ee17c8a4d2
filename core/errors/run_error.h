#pragma once
// A fatal program error raised by engine code. The interpreter catches it at the program
// boundary and reports it through the error routines (reportRunError), which stop the
// program.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv::core {

class RunError : public std::runtime_error {
public:
    enum class Kind { Numbered, WithInsert, Direct };

    // A numbered message from the message table, shown as it stands.
    explicit RunError(std::uint16_t number)
        : std::runtime_error("message " + std::to_string(number)), number_(number) {}

    // A numbered message with an insert for its '@' and a database status appended to
    // the insert when not 0.
    RunError(std::uint16_t number, std::string insert, int status = 0)
        : std::runtime_error("message " + std::to_string(number)),
          kind_(Kind::WithInsert), number_(number), insert_(std::move(insert)), status_(status) {}

    // A literal message, shown unchanged.
    static RunError direct(std::string text) {
        RunError e(0);
        e.kind_ = Kind::Direct;
        e.direct_ = std::move(text);
        return e;
    }

    Kind kind() const { return kind_; }
    std::uint16_t number() const { return number_; }
    const std::string& insert() const { return insert_; }
    int status() const { return status_; }
    bool isDirect() const { return kind_ == Kind::Direct; }
    const std::string& directText() const { return direct_; }
    const char* what() const noexcept override {
        return kind_ == Kind::Direct ? direct_.c_str() : std::runtime_error::what();
    }

private:
    Kind kind_ = Kind::Numbered;
    std::uint16_t number_;
    std::string insert_;
    int status_ = 0;
    std::string direct_;
};

}  // namespace qv::core
