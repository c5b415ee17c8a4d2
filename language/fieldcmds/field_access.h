#pragma once
// Small helpers the field command handlers share.

#include "core/memory/address_space.h"
#include "core/program/get_fld_info.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/field_refresh.h"
#include "core/services/screen_services.h"

#include <cstdint>
#include <span>
#include <string>

namespace qv::lang::fieldcmd {

// The running program; throws RunError when there is none.
core::TPrgData& prg();

// The stored bytes of a resolved operand (checked against its block).
inline std::span<std::uint8_t> storage(const core::TGetFldInfo& f, std::size_t n) {
    return core::addressSpace().bytes(f.loc, n);
}
// The display-size characters of an alpha operand held in program storage.
inline std::span<std::uint8_t> textOf(const core::TGetFldInfo& f) {
    return storage(f, static_cast<std::size_t>(f.dsize > 0 ? f.dsize : 0));
}
inline bool isXbase(const core::TGetFldInfo& f) { return f.typ == 'C'; }

void refreshForm();
inline void refreshSingle(char typ, std::int32_t loc, std::int32_t arrayNum) {
    core::ScreenServices& services = core::screenServices();
    if (const core::QuietFieldRefresh& q = core::quietFieldRefresh; q.services == &services && !*q.placed) {
        const core::TPrgData* p = core::PrgData;
        if (!p || !p->WinPrg) return;
    }
    services.RefreshSingleField(typ, loc, arrayNum);
}

// A warning that names the field (the message's insert).
void warnNamed(std::uint16_t number, const std::string& name);

// The byte location of the field spec a field operand names, or -1 when the operand does not
// name a declared (non-temporary) field as itself: an element, a computed view or a constant.
std::int32_t declaredFieldLoc(core::TPrgData& p, char kind, std::int32_t loc);

// The first letter of an option word stored at a spec-line offset, or the default.
inline char optionLetter(core::TPrgData& p, std::int32_t offset, char dflt) {
    const auto c = static_cast<char>(p.GetSLTyp(offset));
    return c ? c : dflt;
}

// The characters of an alpha target to edit in place: program storage directly, an xBase
// alpha or memo field through a copy padded to its display size that commit() writes back.
class EditableText {
public:
    explicit EditableText(const core::TGetFldInfo& f);
    std::span<std::uint8_t> bytes() { return span_; }
    void commit();

private:
    core::TGetFldInfo field_;
    std::string copy_;
    std::span<std::uint8_t> span_;
};

}  // namespace qv::lang::fieldcmd
