/*
 * Source reads go through one process-wide function pointer; until setStoredSourceReader installs
 * it, readStoredSource reports an error naming the file and returns nullopt instead of reading.
 */
#include "language/compiler/stored_sources.h"

#include "core/errors/error_report.h"

namespace qv::lang {

namespace {
StoredSourceReader reader = nullptr;
}

void setStoredSourceReader(StoredSourceReader r) { reader = r; }
bool storedSourceReaderInstalled() { return reader != nullptr; }

std::optional<std::string> readStoredSource(const std::string& fileName) {
    if (!reader) {
        core::DoWarnErrDirect("The file-manager store is not connected to the compiler: " + fileName);
        return std::nullopt;
    }
    return reader(fileName);
}

}  // namespace qv::lang
