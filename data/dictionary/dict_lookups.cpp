/*
 * Finds single dictionary rows by name or number and copies what they hold into the caller's field
 * spec or result. The look-ups put the wanted value into the table's record buffer, seek through a
 * tag, then read the column back and compare, because a seek alone may stop on a longer or shorter
 * name. They share each table's current record, so a second look-up on the same table replaces
 * what the first one found.
 */
#include "data/dictionary/dict_lookups.h"

#include "core/shared/field_sizes.h"
#include "data/dictionary/dict_globals.h"

#include <cstring>

namespace qv::data {

namespace {

// Exact look-up: the key is built from the record buffer through the tag's own expression,
// so it has the stored widths, and the row found must carry the whole name.
bool seekByName(TCBMgr& cb, TCBInternal& handle, Col column, int tag, std::string_view name) {
    // A table that is not open or a column that was not bound counts as not found, so callers need
    // no check of their own.
    if (!handle.FileOpen || !column) return false;
    const std::string wanted = rtrim(upper(name));
    if (wanted.empty()) return false;
    TCBMgr::assignKey(handle, column, wanted);
    Stat = cb.FindCBRecRT(handle, 'M', tag);
    return Stat == 0 && rtrim(upper(TCBMgr::colStr(handle, column))) == wanted;
}

// The name fills all 15 bytes with no terminating NUL: a 4-letter name is followed by 11 blanks.
// Read it by width, not as a C string.
void copyName(char (&dest)[15], std::string_view text) {
    const std::string padded = padRight(text, kFieldNameWidth);
    std::memcpy(dest, padded.data(), kFieldNameWidth);
}

}  // namespace

bool FindField(TCBMgr& cb, std::string_view name, core::TFldSpec& spec) {
    // Tag 2 is the third FILEDICT tag, on the field name alone, so the buffer name plays no part
    // in the match.
    if (!seekByName(cb, cb.FiledictHandle, cb.FFiledictRecord.DictFieldName, 2, name)) return false;
    copyName(spec.Name, cb.GetFiledictStr(2));
    spec.Pos = static_cast<std::uint32_t>(cb.GetFiledictInt(3));
    const std::string type = cb.GetFiledictStr(4);
    spec.Typ = type.empty() ? ' ' : type[0];
    spec.Dec = static_cast<std::uint8_t>(cb.GetFiledictInt(6));
    spec.Dsize = cb.GetFiledictInt(5);
    spec.ArrayNum = cb.GetFiledictInt(7);
    spec.FileFld = true;
    spec.UpcaseFlg = rtrim(cb.GetFiledictStr(8)) == "Y";
    spec.Alloc = 0;
    spec.Isize = core::GetInternalSize(spec.Typ, spec.Dsize);
    return true;
}

bool FindDfld(TCBMgr& cb, std::string_view name, core::TFldSpec& spec) {
    if (!seekByName(cb, cb.FiledfldHandle, cb.FFiledfldRecord.DfldName, 0, name)) return false;
    // Done only after the row is found, so a failed look-up leaves the caller's spec untouched;
    // Pos and Alloc stay 0 from here.
    std::memset(static_cast<void*>(&spec), 0, sizeof spec);
    copyName(spec.Name, cb.GetFiledfldStr(1));
    const std::string type = cb.GetFiledfldStr(3);
    spec.Typ = type.empty() ? ' ' : type[0];
    spec.Dec = static_cast<std::uint8_t>(cb.GetFiledfldInt(4));
    spec.Dsize = cb.GetFiledfldInt(2);
    spec.ArrayNum = cb.GetFiledfldInt(5);
    spec.FileFld = false;
    spec.UpcaseFlg = rtrim(cb.GetFiledfldStr(6)) == "Y";
    spec.Isize = core::GetInternalSize(spec.Typ, spec.Dsize);
    return true;
}

bool FindDBFFldName(TCBMgr& cb, std::string_view name) {
    return seekByName(cb, cb.FileDBFHandle, cb.FFileDBFRecord.DBFLongName, 0, name);
}

std::int32_t GetKeyNum(TCBMgr& cb, std::string_view name) {
    if (!seekByName(cb, cb.FileknumHandle, cb.FFileknumRecord.KnumKeyName, 0, name)) return 0;
    return cb.GetFileKnumKeyNum();
}

int GetFileloc(TCBMgr& cb) {
    TCBInternal& h = cb.FilelocHandle;
    if (!h.FileOpen) return -1;
    // Clears the record's changed flag, so the search values standing in the buffer are not
    // written over the current row when the seek moves away.
    d4changed(h.FCBFile, 0);
    const std::string name = rtrim(cb.GetFilelocStr(2));
    const std::string code = cb.GetFilelocStr(3);
    int rc = cb.FindCBRecRT(h, 'M', 1);
    if (rc == kDictNotOpen) return -1;
    // The tag's key is a prefix look-up underneath; a shorter stored name must not match.
    if (rc == 0 && (rtrim(cb.GetFilelocStr(2)) != name || cb.GetFilelocStr(3) != code)) rc = xbase::r4after;
    return rc;
}

int GetFilelocVals(TCBMgr& cb, std::string_view fileName, std::string_view extension) {
    std::string ext = upper(extension);
    // Tested after upper-casing, so "dbf" is mapped as well.
    if (ext == "DBF") ext = "C  ";
    cb.SetFilelocStr(2, upper(fileName));
    cb.SetFilelocStr(3, ext);
    return GetFileloc(cb);
}

std::optional<std::string> FindErrorRec(TCBMgr& cb, std::int32_t number) {
    TCBInternal& h = cb.ErrmsgHandle;
    if (!h.FileOpen || !cb.FErrmsgRecord.num) return std::nullopt;
    cb.SetErrmsgInt(1, number);
    // The number is read back as the column's own text, which gives the key its stored width; the
    // same text then checks the row found.
    const std::string key = cb.GetErrmsgNumStr();
    h.KeyBufferCB = key;
    Stat = cb.FindCBRecRT(h, 'Y', 0);
    if (Stat != 0 || cb.GetErrmsgNumStr() != key) return std::nullopt;
    return rtrim(cb.GetErrmsgMsg());
}

}  // namespace qv::data
