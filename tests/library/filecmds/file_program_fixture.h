#pragma once
// Compiled sources run against real files: the fixture dictionary in a temporary data
// directory, a database-file object over it, the file commands registered, and the
// compiler looking fields and keys up in the dictionary.

#include "data/dbfile/btrv.h"
#include "library/fieldbridge/table_fields.h"
#include "data/dictionary/dictionary_builder.h"
#include "data/dictionary/errmsg_table.h"
#include "data/keyed/record_manager.h"
#include "tests/language/compiler/compile_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// Creates a keyed file; keys: (offset, length, duplicates allowed).
struct KeyDef {
    std::uint16_t offset, length;
    bool dups;
};
void createKeyed(const std::filesystem::path& path, std::uint16_t recLen, const std::vector<KeyDef>& keys);

// Every record of a keyed file in the order of key 0, read with the bare engine calls.
std::vector<std::string> keyedRecords(const std::filesystem::path& path);

class FileProgram : public CompiledProgram {
protected:
    void SetUp() override;
    void TearDown() override;
    // Compiles (failing the test on errors) and runs from START.
    void run(const std::vector<std::string>& lines);
    // Settings for the database-file object before it is made.
    virtual void adjust(data::TBtrvSettings&) {}
    // The dictionary the data directory gets.
    virtual data::DictionaryContent content() const;
    std::filesystem::path dataDir() const { return root.path() / "data"; }
    std::filesystem::path customerFile() const { return dataDir() / "DATA" / "CUSTOMER.B01"; }

    TempDir root;
    std::unique_ptr<data::TBtrv> btrv;
    std::unique_ptr<data::ErrmsgMessageTable> messageTable;
    std::unique_ptr<lang::CompileDictionary> dict;
    std::unique_ptr<data::TableFields> tableFields;
};

}  // namespace qv::test
