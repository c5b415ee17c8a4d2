/*
 * Holds the state shared by the dictionary code, the one resolver that turns data-file names into
 * host paths, and the text helpers that bring names to a common form for comparison.
 */
#include "data/dictionary/dict_globals.h"

#include "core/shared/string_helpers.h"

#include <utility>

namespace qv::data {

std::string DataDictPath;
bool UseFileMgr = false;
bool DictFilesOpen = false;
int Stat = 0;

namespace {
platform::PathResolver& resolverSlot() {
    static platform::PathResolver resolver;
    return resolver;
}
}  // namespace

const platform::PathResolver& dataPathResolver() { return resolverSlot(); }
void setDataPathResolver(platform::PathResolver resolver) { resolverSlot() = std::move(resolver); }

platform::Result<std::filesystem::path> resolveDataPath(std::string_view name) {
    return resolverSlot().resolve(name);
}

// Blanks and NULs both count as padding, and text made only of them gives an empty string.
std::string rtrim(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return std::string(text.substr(0, n));
}

std::string upper(std::string_view text) {
    std::string out(text);
    // Only a to z change; other bytes, accented letters included, stay as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string padRight(std::string_view text, std::size_t width) { return core::padstring(text, ' ', width); }

}  // namespace qv::data
