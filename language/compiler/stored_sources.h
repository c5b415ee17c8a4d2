#pragma once
// Sources kept in the file-manager store. While the store is in use the run time's compiler
// reads its sources and include files only from there, by name and extension, never from
// the disk. The run time's start-up wiring installs the reader.

#include <optional>
#include <string>

namespace qv::lang {

using StoredSourceReader = std::optional<std::string> (*)(const std::string& fileName);
void setStoredSourceReader(StoredSourceReader reader);
bool storedSourceReaderInstalled();

// The stored bytes of the file; nullopt when the store has none. Without a reader it says
// so once per call, so a store in use is never silently empty.
std::optional<std::string> readStoredSource(const std::string& fileName);

}  // namespace qv::lang
