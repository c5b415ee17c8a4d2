/*
 * Hands memo reads, new memo slots and updates straight to the TBtrv object; an update passes just
 * the file handle of the field descriptor, with slot and text.
 */
#include "library/fieldbridge/memo_fields.h"

namespace qv::data {

BtrvMemoFields::BtrvMemoFields(TBtrv& btrv, lang::ExternalFields* next) : btrv_(btrv), next_(next) {}

std::string BtrvMemoFields::memoText(const core::TGetFldInfo& fld) { return btrv_.GetMemoFldValue(fld); }

std::int32_t BtrvMemoFields::addNewMemoFld(const core::TGetFldInfo& fld) { return btrv_.AddNewMemoFld(fld); }

void BtrvMemoFields::updateMemoFldValue(const core::TGetFldInfo& fld, std::int32_t slot, std::string_view text) {
    btrv_.UpdateMemoFldValue(fld.fileHndl, slot, text);
}

}  // namespace qv::data
