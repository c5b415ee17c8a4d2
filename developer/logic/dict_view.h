#pragma once
// The developer's window on the data dictionary (TDictForm without its grids): it opens the
// dictionary tables for the whole developer and lists the files, the fields of a file and
// its keys; the compiler's field look-ups go through it too.

#include "language/compiler/program_target.h"

#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace qv::data {
class TCBMgr;
}

namespace qv::ui::dev {

struct DictFileEntry {
    std::string fileName;     // trimmed
    std::string bufferName;   // trimmed
};

struct DictFieldRow {
    std::string name, type, size, dec, array, upcase, description;
};

class DictView {
public:
    DictView();
    ~DictView();
    DictView(const DictView&) = delete;
    DictView& operator=(const DictView&) = delete;

    // Opens the tables from `dictPath` (the store too with `useFileMgr`); false with the
    // failing table's path.
    bool open(const std::string& dictPath, bool useFileMgr, std::string& failedPath);
    void close();
    bool isOpen() const;

    // FILELOC in file-name order; a file name listed already is skipped (the first one's
    // buffer name counts).
    std::vector<DictFileEntry> files();
    // The fields of a buffer in offset order, from its first field on whatever its offset.
    std::vector<DictFieldRow> fields(const std::string& bufferName);
    std::vector<std::string> keys(const std::string& bufferName);

    // The file-manager store, open with the dictionary when the settings ask for it. Every
    // operation positions the store itself; names lose their directory and compare in upper
    // case.
    bool storeOpen() const;
    bool FindFMFile(const std::string& name);
    // The entry's contents, exactly its bytes; nullopt when the store has no such entry.
    std::optional<std::string> LoadFromFM(const std::string& name);
    // Rewrites the entry of that name, or appends one (the extension is `type` when the name
    // has none), stamping today's date and time; false when it could not be written.
    bool SaveToFM(const std::string& name, const std::string& type, std::string_view bytes);
    // Takes the entry out of the store; true when the store holds no such entry afterwards.
    bool DeleteFromFM(const std::string& name);
    // What the store's choosers list for a type: the save chooser names that type's entries
    // (a source's with their extension, libraries too); the load chooser also offers the
    // kindred extensions.
    std::vector<std::string> saveChoices(const std::string& type);
    std::vector<std::string> loadChoices(const std::string& type);
    // "NAME.EXT" of the entries whose extension is exactly `type`, sorted.
    std::vector<std::string> entriesOfType(const std::string& type);

    const lang::CompileDictionary* lookups() const;
    data::TCBMgr* manager() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace qv::ui::dev
