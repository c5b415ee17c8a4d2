// Where the compilers report what they find wrong. The sink decides how a message and its
// offending text are shown (run time: a warning box; developer: the error list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::lang {

// Where in the sources a report belongs: the source's name as the compiler knows it, its
// physical line (from 1; 0 when there is none) and its source number (0 the main source, n the
// n-th include or library file).
struct SourcePlace {
    std::string_view name;
    int line = 0;
    int number = 0;
};

class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    // `message` is the system's own text; `text` the offending source text (may be empty).
    // A warning does not make the compile fail.
    virtual void report(std::string_view message, std::string_view text, bool warning) = 0;
    // The same with the place the whole-source compiler was at; a sink that lists places
    // overrides it.
    virtual void reportAt(std::string_view message, std::string_view text, bool warning, const SourcePlace& /*place*/) {
        report(message, text, warning);
    }

    void error(std::string_view message, std::string_view text = {}) { report(message, text, false); }
    void warning(std::string_view message, std::string_view text = {}) { report(message, text, true); }
};

struct Diagnostic {
    std::string message;
    std::string text;
    bool warning = false;
};

// Keeps every report; what tests and batch compiles use.
class CollectingDiagnostics : public Diagnostics {
public:
    void report(std::string_view message, std::string_view text, bool warning) override {
        all.push_back({std::string(message), std::string(text), warning});
        if (!warning) ++errors;
    }
    bool empty() const { return all.empty(); }

    std::vector<Diagnostic> all;
    int errors = 0;
};

}  // namespace qv::lang
