#pragma once
// The developer's window on the data dictionary (TDictForm without its grids): it opens the
// dictionary tables for the whole developer and lists the files, the fields of a file and
// its keys; the compiler's field look-ups go through it too.

#include "language/compiler/program_target.h"

#include <memory>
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

    const lang::CompileDictionary* lookups() const;
    data::TCBMgr* manager() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace qv::ui::dev
