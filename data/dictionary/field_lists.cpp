/*
 * Turns dictionary rows into the column and tag lists for an xBase table. The three field
 * functions share walkFields, which steps through FILEDICT by offset, joins each row with its
 * FILEDBF row and hands it to a visitor. GetKeysForInit instead reads one FILEKEY row and builds
 * an index expression per key. The work moves the current records of the shared handles and sets
 * the global Stat, so callers cannot count on their positions afterwards.
 */
#include "data/dictionary/field_lists.h"

#include "core/runfile/run_file_layout.h"
#include "core/shared/field_sizes.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"

#include <string>

namespace qv::data {

namespace {

// Decimal digits of n: 9 gives 1, 10 gives 2, and 0 still gives 1.
int digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// One FILEDICT row as the lists need it.
struct DictRow {
    std::string fieldName;
    char typ = ' ';
    int offset = 0, size = 0, dec = 0, elements = 0;
    bool hTypeBlank = true;
    bool hasDbf = false;
    std::string shortName;
    int startNum = 0;
};

// Walks the file's FILEDICT rows in offset order; false when the file has no field at
// offset 0, or (requireDbf) a field has no FILEDBF row.
template <class Visit>
bool walkFields(TCBMgr& cb, std::string_view buffName, bool requireDbf, Visit&& visit) {
    TCBInternal& h = cb.FiledictHandle;
    if (!h.FileOpen || !cb.FFiledictRecord.DictBuffName) return false;
    const std::string wanted = rtrim(buffName);
    TCBMgr::assignKey(h, cb.FFiledictRecord.DictBuffName, wanted);
    TCBMgr::assignKeyInt(h, cb.FFiledictRecord.DictOffset, 0);
    Stat = cb.FindCBRecRT(h, 'M', 1);
    // The row found may belong to another file or start past offset 0, so both are checked before
    // the walk begins.
    if (Stat != 0 || rtrim(cb.GetFiledictStr(1)) != wanted || cb.GetFiledictInt(3) != 0) return false;
    while (Stat == 0 && rtrim(cb.GetFiledictStr(1)) == wanted) {
        DictRow row;
        row.fieldName = cb.GetFiledictStr(2);
        const std::string type = cb.GetFiledictStr(4);
        row.typ = type.empty() ? ' ' : type[0];
        row.offset = cb.GetFiledictInt(3);
        row.size = cb.GetFiledictInt(5);
        row.dec = cb.GetFiledictInt(6);
        row.elements = cb.GetFiledictInt(7);
        row.hTypeBlank = rtrim(cb.GetFiledictStr(13)).empty();
        // This also places FILEDBF on the field's row, which the two reads below depend on.
        row.hasDbf = FindDBFFldName(cb, row.fieldName);
        if (!row.hasDbf && requireDbf) return false;
        if (row.hasDbf) {
            row.shortName = rtrim(cb.GetFileDBFStr(3));
            row.startNum = cb.GetFileDBFInt(5);
        }
        // A visitor returns false to abandon the walk, which then counts as failed. It must leave
        // FILEDICT where it is, since the next step goes on from the current row.
        if (!visit(row)) return false;
        Stat = cb.FindCBRecRT(h, 'N', 1);
    }
    return true;
}

void terminate(std::vector<TCBFldInfo>& list) { list.push_back(TCBFldInfo{}); }

}  // namespace

// The name is cut so that it and the number fit in 10 characters, and the number is zero-padded to
// the width of the element count. CUSTOMERNO with 12 elements keeps 8 characters, so element 3
// becomes CUSTOMER03. A field with 0 or 1 elements keeps its plain name.
std::string ElementName(std::string_view shortName, int elements, int e) {
    const std::string s = rtrim(shortName);
    if (elements <= 1) return s;
    const int d = digits(elements);
    std::size_t keep = s.size();
    if (static_cast<int>(keep) + d > 10) keep = static_cast<std::size_t>(10 - d);
    std::string name = s.substr(0, keep) + std::string(static_cast<std::size_t>(d), '0');
    const std::string number = std::to_string(e);
    name.replace(name.size() - number.size(), number.size(), number);
    return name;
}

int GetNumFieldsForInit(TCBMgr& cb, std::string_view buffName) {
    int total = 0;
    const bool ok = walkFields(cb, buffName, true, [&](const DictRow& row) {
        // A scalar may be stored with 0 elements but still takes one column.
        total += row.elements > 1 ? row.elements : 1;
        return true;
    });
    return ok ? total : -1;
}

bool GetFieldsForInit(TCBMgr& cb, std::string_view buffName, std::vector<TCBFldInfo>& list,
                      std::size_t maxEntries) {
    list.clear();
    const bool ok = walkFields(cb, buffName, true, [&](const DictRow& row) {
        const int count = row.elements > 1 ? row.elements : 1;
        const int isize = core::GetInternalSize(row.typ, row.size);
        for (int e = 1; e <= count; ++e) {
            // Stopping here makes the whole call fail; the list keeps what was written and still
            // gets its end entry.
            if (list.size() >= maxEntries) return false;
            TCBFldInfo info;
            info.Name = ElementName(row.shortName, row.elements, e);
            info.Typ = row.typ;
            info.Dsize = static_cast<std::uint16_t>(row.size);
            info.Isize = static_cast<std::uint16_t>(isize);
            // Elements lie one after another in the record: with offset 20 and an internal size of
            // 4, element 3 starts at 28. Its column number moves along too, so a first column of 5
            // gives 7.
            info.Offset = static_cast<std::uint16_t>(row.offset + isize * (e - 1));
            info.Dec = static_cast<std::uint8_t>(row.dec);
            info.ArrayNum = static_cast<std::uint16_t>(e);
            info.DBFStart = static_cast<std::uint16_t>(row.startNum + e - 1);
            list.push_back(std::move(info));
        }
        return true;
    });
    const bool any = !list.empty();
    terminate(list);
    return ok && any;
}

bool GetAllFieldsForFile(TCBMgr& cb, std::string_view buffName, std::vector<TCBFldInfo>& list,
                         std::size_t maxEntries, bool requireDbfRow) {
    list.clear();
    const bool ok = walkFields(cb, buffName, requireDbfRow, [&](const DictRow& row) {
        // True skips the field and goes on; false would end the walk as a failure.
        if (row.hTypeBlank) return true;
        if (list.size() >= maxEntries) return false;
        TCBFldInfo info;
        // Here the entry has the padded dictionary name, not the xBase column name that
        // GetFieldsForInit uses.
        info.Name = padRight(rtrim(row.fieldName), kFieldNameWidth);
        info.Typ = row.typ;
        info.Dsize = static_cast<std::uint16_t>(row.size);
        info.Isize = static_cast<std::uint16_t>(core::GetInternalSize(row.typ, row.size));
        info.Offset = static_cast<std::uint16_t>(row.offset);
        info.Dec = static_cast<std::uint8_t>(row.dec);
        // In this list ArrayNum holds the element count, as the array is one entry; in
        // GetFieldsForInit it is the element's own number.
        info.ArrayNum = static_cast<std::uint16_t>(row.elements);
        info.DBFStart = static_cast<std::uint16_t>(row.startNum);
        list.push_back(std::move(info));
        return true;
    });
    const bool any = !list.empty();
    terminate(list);
    return ok && any;
}

namespace {

// Converts a column to text so that segments can be joined with "+". STR gives numbers a fixed
// width and DTOS writes dates as year, month, day, so the text of dates sorts in date order. A
// numeric QTY of size 8 with 2 decimals becomes STR(QTY,8,2). A field that is not found is used as
// it stands.
std::string segmentExpression(TCBMgr& cb, const std::string& longName, const std::string& c) {
    core::TFldSpec spec{};
    if (!FindField(cb, longName, spec)) return c;
    switch (spec.Typ) {
        case 'B':
        case 'I':
        case 'N':
        case 'R':
            return "STR(" + c + "," + std::to_string(spec.Dsize) + "," + std::to_string(spec.Dec) + ")";
        case 'T': return "STR(" + c + ",6,0)";
        case 'D': return "DTOS(" + c + ")";
        case 'L': return "IIF(" + c + ",\"T\",\"F\")";
        default: return c;
    }
}

}  // namespace

bool GetKeysForInit(TCBMgr& cb, std::string_view buffName, std::vector<TCBKeyInfo>& list) {
    list.clear();
    TCBInternal& h = cb.FilekeyHandle;
    if (!h.FileOpen || !cb.FFilekeyRecord.KeyBuffName) return false;
    const std::string wanted = rtrim(buffName);
    TCBMgr::assignKey(h, cb.FFilekeyRecord.KeyBuffName, wanted);
    Stat = cb.FindCBRecRT(h, 'M', 0);
    if (Stat != 0 || rtrim(cb.GetFilekeyBuffName()) != wanted) return false;
    // FILEDICT and FILEDBF move under the segment look-ups; FILEKEY stays on this row.
    int previous = 0;
    bool ok = true;
    // The segments sit side by side in this one row; the first slot with a blank key name, or with
    // a key number out of range, ends them.
    for (int s = 1; s <= kKeySlots; ++s) {
        if (rtrim(cb.GetFilekeyStr(s, 3)).empty()) break;
        const int k = cb.GetFilekeyKeyNum(s);
        if (k < 1 || k > kKeySlots) break;
        const std::string field = cb.GetFilekeyStr(s, 5);
        const std::string name = rtrim(cb.GetFilekeyStr(s, 3));
        const bool dupsNo = rtrim(cb.GetFilekeyStr(s, 8)) == "N";
        const bool descending = rtrim(cb.GetFilekeyStr(s, 7)) == "D";
        const bool ignoreCase = rtrim(cb.GetFilekeyStr(s, 10)) == "Y";
        if (!FindDBFFldName(cb, field)) {
            ok = false;
            break;
        }
        const std::string c = rtrim(cb.GetFileDBFStr(3));
        const std::string longName = cb.GetFileDBFStr(2);
        const std::string expr = segmentExpression(cb, longName, c);
        // Grows the list only when needed, so a key's place follows from its number and not from
        // the order of the slots.
        if (list.size() < static_cast<std::size_t>(k)) list.resize(static_cast<std::size_t>(k));
        TCBKeyInfo& entry = list[static_cast<std::size_t>(k - 1)];
        // The first segment of a key sets its name and flags; directly following segments with the
        // same number only extend the expression. NAME and then QTY under key 1 give
        // NAME+STR(QTY,8,2). Starting previous at 0 makes the first slot open a key, since k is at
        // least 1.
        if (k != previous) {
            entry.Name = name;
            entry.Expr = expr;
            entry.Filter = ".NOT. DELETED()";
            entry.Unique = dupsNo;
            entry.Descend = descending;
            entry.IgnoreCase = ignoreCase;
        } else {
            entry.Expr += "+" + expr;
        }
        previous = k;
    }
    const bool any = !list.empty();
    // The end entry is added after a failed lookup too, so the list is closed whatever the result.
    list.push_back(TCBKeyInfo{});
    return ok && any;
}

}  // namespace qv::data
