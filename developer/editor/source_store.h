#pragma once
// The file-manager store as the source editor sees it. While it is in use every open and save
// of a source goes there instead of the disk; the main form provides it.

#include <optional>
#include <string>
#include <string_view>

namespace qv::ui::dev {

class SourceStore {
public:
    virtual ~SourceStore() = default;
    virtual bool inUse() const = 0;
    virtual bool exists(const std::string& name) = 0;
    // The entry's bytes; nullopt when it cannot be read.
    virtual std::optional<std::string> load(const std::string& name) = 0;
    virtual bool save(const std::string& name, const std::string& type, std::string_view bytes) = 0;
    // The store's choosers: the chosen name with its extension, or empty when cancelled.
    virtual std::string chooseLoad(const std::string& type, const std::string& caption) = 0;
    virtual std::string chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) = 0;
};

}  // namespace qv::ui::dev
