// Damages one table of a dictionary our builder wrote and reads the dictionary as the run time
// does (the table opened and bound as OpenDictFiles does it, beside the others opened once,
// then look-ups of files, fields, keys and messages) and as the builder does before it
// restructures (the described files, from FILELOC and FILEDICT); or damages the file-manager
// store's table or its memo file and loads the files the store holds. Opening every table for
// every input would cost eight index environments. The first byte picks the file;
// bit 7 cuts it to the next two bytes' count of 32-byte units; then edits, each a 4-byte
// offset (taken modulo the table's size), a length byte and that many bytes written there.
//
// Whatever the table holds: a table that does not open gives an error, a reading that fails
// says why, and what a look-up finds is the name it was asked for.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/dictionary_reader.h"
#include "data/store/file_mgr_store.h"
#include "tests/data/dictionary/fixture_dictionary.h"
#include "tests/support/fuzz_damage.h"
#include "tests/support/recording_host.h"
#include "tests/support/fuzz_files.h"

using namespace qv::data;

namespace {

struct DictTable {
    const char* name;
    const char* file;  // the one damaged
    TCBInternal TCBMgr::*handle;
    void (TCBMgr::*bind)();
};
const DictTable kTables[] = {
    {"FILELOC", "FILELOC.DBF", &TCBMgr::FilelocHandle, &TCBMgr::GetFilelocSpecs},
    {"FILEDICT", "FILEDICT.DBF", &TCBMgr::FiledictHandle, &TCBMgr::GetFiledictSpecs},
    {"FILEKNUM", "FILEKNUM.DBF", &TCBMgr::FileknumHandle, &TCBMgr::GetFileknumSpecs},
    {"FILEDFLD", "FILEDFLD.DBF", &TCBMgr::FiledfldHandle, &TCBMgr::GetFileDfldSpecs},
    {"FILEKEY", "FILEKEY.DBF", &TCBMgr::FilekeyHandle, &TCBMgr::GetFilekeySpecs},
    {"FILEDBF", "FILEDBF.DBF", &TCBMgr::FileDBFHandle, &TCBMgr::GetFileDBFSpecs},
    {"ERRMSG", "ERRMSG.DBF", &TCBMgr::ErrmsgHandle, &TCBMgr::GetErrmsgSpecs},
    {"WQELFMGR", "WQELFMGR.DBF", &TCBMgr::FileMgrHandle, &TCBMgr::GetFileMgrSpecs},
    {"WQELFMGR", "WQELFMGR.DBT", &TCBMgr::FileMgrHandle, &TCBMgr::GetFileMgrSpecs},
};

using qv::test::put;
using qv::test::slurp;

struct Workspace {
    std::filesystem::path dir;
    std::string tables[std::size(kTables)], indexes[std::size(kTables)];
    qv::test::RecordingHost host;
    qv::platform::ScopedHost scoped{host};
    xbase::CODE4* c4 = nullptr;
    std::unique_ptr<TCBMgr> cb;
    Workspace() {
        char shm[] = "/dev/shm/qvfuzz-dict-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-dict-XXXXXX";
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        // The usual column names: the builder's reader finds its columns by name, the run time by
        // position.
        DictionaryContent content = qv::test::fixtureContent();
        content.storeFiles = {{"MAIN", "RUN", std::string(3000, 'r')},
                              {"PART", "RWN", "a part"},
                              {"ENTRY", "FRM", std::string(600, 'f')},
                              {"EMPTY", "TXT", ""}};
        if (!buildDictionary(dir, content, {}).ok()) std::abort();
        for (std::size_t i = 0; i < std::size(kTables); ++i) {
            tables[i] = slurp(path(i));
            indexes[i] = slurp(index(i));
        }
        DataDictPath = dir.string() + "/";
        UseFileMgr = true;
        c4 = xbase::code4init();
        cb = std::make_unique<TCBMgr>(c4);
        std::string missing;
        if (!OpenDictFiles(*cb, missing)) std::abort();
    }
    ~Workspace() {
        CloseDictFiles(*cb);
        cb.reset();
        xbase::code4initUndo(c4);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path path(std::size_t i) const { return dir / kTables[i].file; }
    std::filesystem::path index(std::size_t i) const { return dir / (std::string(kTables[i].name) + ".MDX"); }
};

const std::string& damaged(const std::string& original, const std::uint8_t* data, std::size_t size) {
    return qv::test::damagedCopy(original, data, size, 32);
}

void findsItsName(bool found, const qv::core::TFldSpec& spec, std::string_view name) {
    if (!found) return;
    std::string padded(name);
    padded.resize(kFieldNameWidth, ' ');
    if (std::memcmp(spec.Name, padded.data(), kFieldNameWidth) != 0) std::abort();
}

void lookUp(TCBMgr& cb) {
    if (GetFilelocVals(cb, "CUSTOMER", "B01") == 0) {
        for (int column = 1; column <= 7; ++column) (void)cb.GetFilelocStr(column);
        (void)cb.GetFilelocRecSize();
    }
    (void)GetFilelocVals(cb, "INVOICE", "DBF");
    for (const char* name : {"CUSTNAME", "BALANCE", "CUSTNO"}) {
        qv::core::TFldSpec spec{};
        findsItsName(FindField(cb, name, spec), spec, name);
    }
    qv::core::TFldSpec spec{};
    findsItsName(FindDfld(cb, "USERNAME", spec), spec, "USERNAME");
    for (const char* key : {"CUST", "custnamekey"}) (void)GetKeyNum(cb, key);
    if (FindDBFFldName(cb, "INVAMT")) (void)cb.GetFileDBFStr(3);
    for (std::int32_t number : {1, 100, 1000, 2000}) (void)FindErrorRec(cb, number);
    for (const char* name : {"MAIN.RUN", "C:\\APP\\PART.RWN", "entry.frm", "EMPTY.TXT", "NONE.RUN"}) {
        (void)FileExistsFM(cb, name);
        (void)FindMgrRow(cb, name);
        (void)LoadFileBytes(cb, name);
    }
    if (const auto entry = StoreRunEntry(cb, "MAIN"); entry && entry->type != "RUN" && entry->type != "RWN") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    const std::size_t which = (data[0] & 0x7F) % std::size(kTables);
    const DictTable& table = kTables[which];
    TCBMgr& cb = *ws.cb;
    TCBInternal& handle = cb.*table.handle;
    cb.CloseCBFileInt(handle);
    put(ws.path(which), damaged(ws.tables[which], data, size));
    const int opened = cb.OpenCBFileInt(table.name, handle, true);
    if (opened == 1) {
        (cb.*table.bind)();
        lookUp(cb);
    } else if (opened >= 0) {
        std::abort();
    }
    if (which < 2) {
        const auto described = readDescribedFiles(ws.dir);
        if (!described.ok() && described.error().empty()) std::abort();
    }
    // The table as written, for the next input (an open that put its count right rebuilt its index).
    cb.CloseCBFileInt(handle);
    put(ws.path(which), ws.tables[which]);
    if (!ws.indexes[which].empty()) qv::test::putUnlessSame(ws.index(which), ws.indexes[which]);
    if (cb.OpenCBFileInt(table.name, handle, true) != 1) std::abort();
    (cb.*table.bind)();
    if (which >= 7 && LoadFileBytes(cb, "PART.RWN") != "a part") std::abort();
    return 0;
}
