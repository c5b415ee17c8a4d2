#pragma once
// What a batch run's exit status tells: 0 nothing was shown, 3 warnings only, 1 a fatal error
// or a run that did not start; and the one line on standard error that says why.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::ui {

inline constexpr int kExitClean = 0, kExitFatal = 1, kExitWarnings = 3;

// Where the first message of a kind was shown.
struct ShownError {
    std::string program;        // the run file
    std::int32_t line = 0;      // 0: the run file has no source lines
    std::int32_t status = 0;    // the record manager's status, 0: none
};

class RunStatus {
public:
    // A message box of a run: counted when it is an error's or a warning's.
    void noteBox(bool fatal);
    void startRefused() { refused_ = true; }
    int exitStatus() const;
    // Empty when the status is 0.
    std::string line() const;

private:
    bool refused_ = false;
    std::optional<ShownError> fatal_, warning_;
};

// "duplicate key" for 5, ...; "status N" for a number without a word.
std::string statusMeaning(std::int32_t status);

}  // namespace qv::ui
