#pragma once
// Creates the dictionary of a new installation: the seven tables, the file-manager store
// and the keyed memo file, with the ERRMSG texts, and optionally files described in it.

#include "platform/result.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::data {

struct DictFieldDef {
    std::string name;        // dictionary field name (unique in the dictionary)
    char type = 'A';
    int size = 0;
    int dec = 0;
    int arrayEle = 0;
    bool upcase = false;
    int offset = -1;         // -1: after the previous field
    char hType = 0;          // 0: the field's type; ' ' leaves it out of the all-fields list
    std::string shortName;   // xBase column name (xBase files); empty: the first 10 characters
    std::string description;
};

struct DictKeySegmentDef {
    std::string keyName;
    int keyNum = 1;
    std::string field;
    bool descending = false;
    bool unique = false;     // stored as duplicates 'N'
    bool ignoreCase = false;
    bool modifiable = true;
};

struct DictFileDef {
    std::string buffName;    // FD name
    std::string fileName;
    std::string compCode;    // the extension under which FILELOC registers it ("C  " for .DBF)
    char recType = 'B';
    std::string location;
    int recSize = 0;         // 0: computed from the fields
    std::vector<DictFieldDef> fields;
    std::vector<DictKeySegmentDef> segments;
    std::string description;
    // FILEDBF rows for a file that is not an xBase table: the columns it gets when converted.
    bool xbaseColumns = false;
};

struct DictDefinedFieldDef {
    std::string name;
    char type = 'A';
    int size = 0;
    int dec = 0;
    int arrayEle = 0;
    bool upcase = false;
};

struct StoreFileDef {
    std::string name;        // upper case, no extension
    std::string ext;
    std::string contents;
};

struct DictionaryContent {
    std::vector<DictFileDef> files;
    std::vector<DictDefinedFieldDef> definedFields;
    std::vector<StoreFileDef> storeFiles;
    // Replaces or adds ERRMSG texts.
    std::map<int, std::string> messages;
    // false: the ERRMSG table starts empty but for `messages`.
    bool defaultMessages = true;
};

struct DictBuildOptions {
    // Renames a column (table, 1-based column, default name) -> name; tables are read by
    // position, so any names work.
    std::function<std::string(const std::string&, int, const std::string&)> columnName;
    bool createStore = true;
    bool createMemoFile = true;
    bool createFiledbf = true;
    // FILELOC rows for the dictionary tables themselves (company code "C", this directory),
    // so that programs can open them by name.
    bool registerDictionaryTables = true;
};

// Creates (overwriting) the tables in dir. Fails with the reason.
platform::Result<void> buildDictionary(const std::filesystem::path& dir, const DictionaryContent& content,
                                       const DictBuildOptions& options = {});

// The record length a file's fields need (offsets and internal sizes).
int recordSizeOf(const DictFileDef& file);
// Each field's offset in the record, in the order of the definition.
std::vector<int> fieldOffsetsOf(const DictFileDef& file);
// Each field's bytes in the record (all its elements), in the order of the definition.
std::vector<int> fieldBytesOf(const DictFileDef& file);

}  // namespace qv::data
