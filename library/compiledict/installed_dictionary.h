#pragma once
// An installation's data dictionary opened on its own for one compile run: its own table
// library instance and dictionary reader, closed again when it goes.

#include <filesystem>
#include <memory>
#include <string>

#include "language/compiler/program_target.h"

namespace qv::data {

class InstalledDictionary {
public:
    // nullptr, with `error` naming the table that failed, when the dictionary cannot be opened.
    // Sets DataDictPath to the directory.
    static std::unique_ptr<InstalledDictionary> open(const std::filesystem::path& directory, std::string& error);
    ~InstalledDictionary();
    InstalledDictionary(const InstalledDictionary&) = delete;
    InstalledDictionary& operator=(const InstalledDictionary&) = delete;

    const lang::CompileDictionary& lookups() const;

private:
    InstalledDictionary();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::data
