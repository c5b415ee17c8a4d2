/*
 * Reads and writes table columns for program fields. The accessors first turn the field descriptor
 * into a FIELD4 pointer through column(), then call the matching f4 function on it. When no column
 * is found, reads give an empty string or zero and assignments are dropped without a message. Memo
 * columns take the f4memo calls in the text paths.
 */
#include "library/fieldbridge/table_fields.h"

#include "core/errors/error_report.h"

namespace qv::data {

using namespace xbase;

// Column numbers start at 1: with five columns, 1 to 5 are looked up, while 0 and 6 give nullptr.
FIELD4* TableFields::column(const core::TGetFldInfo& f) {
    DATA4* t = btrv_.GetCBFileHandle(static_cast<std::int32_t>(f.CBFilePtr));
    if (!t || f.loc == 0 || static_cast<int>(f.loc) > d4numFields(t)) return nullptr;
    return d4fieldJ(t, static_cast<int>(f.loc));
}

std::string TableFields::xbaseText(const core::TGetFldInfo& f) {
    FIELD4* c = column(f);
    if (!c) return {};
    if (f4type(c) != 'M') return f4str(c);
    std::string text = f4memoStr(c);
    if (text.empty() && f4memoDamaged(c)) {
        // Said once per memo, not at every read of it (a grid reads it at every paint).
        DATA4* t = btrv_.GetCBFileHandle(static_cast<std::int32_t>(f.CBFilePtr));
        // The key joins file, record and column, so the same damaged column in another record
        // still gets its own warning.
        const std::string which = d4fileNameOnly(t) + " record " + std::to_string(d4recNoLow(t)) + " " + f4name(c);
        if (warned_.insert(which).second)
            core::DoWarnErrDirect("The memo " + f4name(c) + " of record " + std::to_string(d4recNoLow(t)) + " in " +
                                  d4fileNameOnly(t) + " is damaged: it reads as empty and is kept as it is.");
    }
    return text;
}

std::int32_t TableFields::xbaseInt(const core::TGetFldInfo& f) {
    FIELD4* c = column(f);
    return c ? f4int(c) : 0;
}

double TableFields::xbaseDouble(const core::TGetFldInfo& f) {
    FIELD4* c = column(f);
    return c ? f4double(c) : 0.0;
}

void TableFields::xbaseAssign(const core::TGetFldInfo& f, std::string_view v) {
    FIELD4* c = column(f);
    if (!c) return;
    if (f4type(c) == 'M') f4memoAssign(c, v);
    else f4assign(c, v);
}

void TableFields::xbaseAssignLong(const core::TGetFldInfo& f, std::int32_t v) {
    if (FIELD4* c = column(f)) f4assignLong(c, v);
}

void TableFields::xbaseAssignDouble(const core::TGetFldInfo& f, double v) {
    if (FIELD4* c = column(f)) f4assignDouble(c, v);
}

void TableFields::xbaseMemoAssign(const core::TGetFldInfo& f, std::string_view v) {
    if (FIELD4* c = column(f)) f4memoAssign(c, v);
}

}  // namespace qv::data
