#pragma once
// The developer dictionary's file-manager store as the compile driver and the source editor
// read and write it: entries by name, without the store's choosers.

#include "developer/compile/compile_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

class DictView;

class DictCompileStore : public CompileStore {
public:
    explicit DictCompileStore(DictView& dict) : dict_(dict) {}

    bool exists(const std::string& name);
    std::optional<std::string> load(const std::string& name) override;
    bool save(const std::string& name, const std::string& type, std::string_view bytes) override;
    bool remove(const std::string& name) override;
    std::vector<std::string> entriesOfType(const std::string& type) override;

protected:
    DictView& dict_;
};

}  // namespace qv::ui::dev
