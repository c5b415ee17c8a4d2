/*
 * Resolves the operands that the field commands work on and gives access to their text. Handlers
 * start from prg() and read operands through it. An EditableText then offers a target's characters
 * as one span, whether they sit in program storage or in a copy of an xBase field, and its
 * commit() must follow the edits for the copy to be written back.
 */
#include "language/fieldcmds/field_access.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "language/values/external_fields.h"

namespace qv::lang::fieldcmd {

core::TPrgData& prg() {
    if (!core::PrgData) throw core::RunError::direct("A field command ran with no program running");
    return *core::PrgData;
}

void refreshForm() { core::screenServices().RefreshForm(); }


void warnNamed(std::uint16_t number, const std::string& name) { core::DoWarnErrMsg(0, number, name, 0); }

std::int32_t declaredFieldLoc(core::TPrgData& p, char kind, std::int32_t loc) {
    std::int32_t byteLoc = -1;
    if (kind == 'F') {
        byteLoc = loc;
    } else if (kind == 'M') {
        core::TGetFldInfo info;
        p.GetFld(kind, loc, info);
        // For kind M the operand must resolve to a whole field in program storage, since an
        // element or a file handle of -1 has no spec of its own to return.
        if (info.typ == 0 || info.elemNum != 0 || info.fileHndl == -1 || info.FldSpecLoc <= 0) return -1;
        byteLoc = info.FldSpecLoc;
    } else {
        return -1;
    }
    // The location must fall on the start of a spec: with a spec size of 50, 100 gives index 2
    // while 110 is refused.
    if (byteLoc < 0 || byteLoc % p.PrgFldSpecSize != 0) return -1;
    const std::int32_t index = byteLoc / p.PrgFldSpecSize;
    if (index < p.FPci.NumTempFlds || index >= static_cast<std::int32_t>(p.FieldList().size())) return -1;
    if (p.FieldList()[static_cast<std::size_t>(index)].ValueExpTyp != 0) return -1;
    return byteLoc;
}

EditableText::EditableText(const core::TGetFldInfo& f) : field_(f) {
    if (isXbase(f)) {
        copy_ = externalFields().xbaseText(f);
        // Padding comes before span_ is taken, because resize may move the characters of copy_ and
        // leave the span dangling.
        if (f.dsize > 0 && copy_.size() < static_cast<std::size_t>(f.dsize)) copy_.resize(static_cast<std::size_t>(f.dsize), ' ');
        span_ = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(copy_.data()), copy_.size());
    } else {
        span_ = textOf(f);
    }
}

void EditableText::commit() {
    // Edits to program storage were made in place through span_, so there is nothing to write
    // back.
    if (!isXbase(field_)) return;
    if (field_.CBFldType == 'M') externalFields().xbaseMemoAssign(field_, copy_);
    else externalFields().xbaseAssign(field_, copy_);
}

}  // namespace qv::lang::fieldcmd
