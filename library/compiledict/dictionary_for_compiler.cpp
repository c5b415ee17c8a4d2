#include "library/compiledict/dictionary_for_compiler.h"

#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"

#include <string>

namespace qv::data {

bool DictionaryForCompiler::findField(std::string_view name, Field& out) const {
    if (!FindField(cb_, name, out.spec)) return false;
    out.bufferName = rtrim(cb_.GetFiledictStr(1));
    // FindDBFFldName leaves FILEDBF on the field's row: its first column number is read there.
    out.xbase = FindDBFFldName(cb_, name);
    out.dbfStart = out.xbase ? static_cast<std::uint16_t>(cb_.GetFileDBFInt(5)) : 0;
    return true;
}

bool DictionaryForCompiler::findKey(std::string_view name, Key& out) const {
    const std::int32_t n = GetKeyNum(cb_, name);
    // A field spec holds the key number in one byte.
    if (n <= 0 || n > 255) return false;
    out.number = static_cast<std::uint8_t>(n);
    // GetKeyNum leaves FILEKNUM on the key's row: the key belongs to that row's buffer.
    out.bufferName = rtrim(cb_.GetFileKnumStr(1));
    return true;
}

std::vector<DictionaryForCompiler::Field> DictionaryForCompiler::fieldsOfBuffer(std::string_view bufferName) const {
    // The names first, in offset order: each look-up below moves the table's current record.
    std::vector<std::string> names;
    TCBInternal& h = cb_.FiledictHandle;
    if (!h.FileOpen || !cb_.FFiledictRecord.DictBuffName) return {};
    const std::string wanted = rtrim(upper(bufferName));
    if (wanted.empty()) return {};
    TCBMgr::assignKey(h, cb_.FFiledictRecord.DictBuffName, wanted);
    TCBMgr::assignKeyInt(h, cb_.FFiledictRecord.DictOffset, 0);
    int stat = cb_.FindCBRecRT(h, 'M', 1);
    while (stat == 0 && rtrim(cb_.GetFiledictStr(1)) == wanted) {
        names.push_back(rtrim(cb_.GetFiledictStr(2)));
        stat = cb_.FindCBRecRT(h, 'N', 1);
    }
    std::vector<Field> out;
    for (const auto& n : names) {
        Field f;
        if (!n.empty() && findField(n, f)) out.push_back(std::move(f));
    }
    return out;
}

}  // namespace qv::data
