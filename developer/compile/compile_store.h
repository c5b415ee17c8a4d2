// The file-manager store as the compile driver sees it while the store is in use: the
// programs of a pattern are its source entries, main sources are read from it and run files
// are put into it instead of onto the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

class CompileStore {
public:
    virtual ~CompileStore() = default;
    // "NAME.EXT" of every entry whose extension is `type` (upper case).
    virtual std::vector<std::string> entriesOfType(const std::string& type) = 0;
    // The entry's bytes; nullopt when the store has no such entry.
    virtual std::optional<std::string> load(const std::string& name) = 0;
    // Rewrites the entry of that name or adds one; false when it could not be written.
    virtual bool save(const std::string& name, const std::string& type, std::string_view bytes) = 0;
    // Takes the entry of that name out; true when the store holds none afterwards.
    virtual bool remove(const std::string& name) = 0;
};

}  // namespace qv::ui
