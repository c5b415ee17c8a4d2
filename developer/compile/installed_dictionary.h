// The developer's compiler over an installation's data dictionary: field, key and whole-file
// look-ups through the dictionary reader (TCBMgr), opened from a dictionary directory for one
// compile run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "language/compiler/program_target.h"

namespace qv::data {
class TCBMgr;
}

namespace qv::ui {

// The compiler's view of an open dictionary.
class DictionaryLookups final : public lang::CompileDictionary {
public:
    explicit DictionaryLookups(data::TCBMgr& cb) : cb_(cb) {}
    bool findField(std::string_view name, Field& out) const override;
    bool findKey(std::string_view name, Key& out) const override;
    std::vector<Field> fieldsOfBuffer(std::string_view bufferName) const override;

private:
    data::TCBMgr& cb_;
};

// Opens the dictionary tables of `directory` and closes them again when it goes.
class InstalledDictionary {
public:
    // nullptr, with `error` naming the table that failed, when the dictionary cannot be opened.
    static std::unique_ptr<InstalledDictionary> open(const std::filesystem::path& directory, std::string& error);
    ~InstalledDictionary();
    InstalledDictionary(const InstalledDictionary&) = delete;
    InstalledDictionary& operator=(const InstalledDictionary&) = delete;

    const lang::CompileDictionary& lookups() const { return *lookups_; }

private:
    InstalledDictionary() = default;
    struct State;
    std::unique_ptr<State> state_;
    std::unique_ptr<DictionaryLookups> lookups_;
};

}  // namespace qv::ui
