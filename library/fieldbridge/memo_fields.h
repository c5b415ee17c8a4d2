#pragma once
// The value layer's memo fields (type 'M') backed by the keyed-file memo file; every other
// external field goes on to the implementation installed before.

#include "data/dbfile/btrv.h"
#include "language/values/external_fields.h"

namespace qv::data {

class BtrvMemoFields final : public lang::ExternalFields {
public:
    // next: where xBase fields and pictures go; nullptr: the value layer's stand-in.
    BtrvMemoFields(TBtrv& btrv, lang::ExternalFields* next);

    std::string memoText(const core::TGetFldInfo& fld) override;
    std::int32_t addNewMemoFld(const core::TGetFldInfo& fld) override;
    void updateMemoFldValue(const core::TGetFldInfo& fld, std::int32_t slot, std::string_view text) override;

    std::string xbaseText(const core::TGetFldInfo& f) override { return next().xbaseText(f); }
    std::int32_t xbaseInt(const core::TGetFldInfo& f) override { return next().xbaseInt(f); }
    double xbaseDouble(const core::TGetFldInfo& f) override { return next().xbaseDouble(f); }
    void xbaseAssign(const core::TGetFldInfo& f, std::string_view v) override { next().xbaseAssign(f, v); }
    void xbaseAssignLong(const core::TGetFldInfo& f, std::int32_t v) override { next().xbaseAssignLong(f, v); }
    void xbaseAssignDouble(const core::TGetFldInfo& f, double v) override { next().xbaseAssignDouble(f, v); }
    void xbaseMemoAssign(const core::TGetFldInfo& f, std::string_view v) override { next().xbaseMemoAssign(f, v); }
    bool formatWithPicture(const core::TGetFldInfo& f, double v, std::string& out) override {
        return next().formatWithPicture(f, v, out);
    }

private:
    lang::ExternalFields& next() { return next_ ? *next_ : standIn_; }
    TBtrv& btrv_;
    lang::ExternalFields* next_;
    lang::ExternalFields standIn_;
};

}  // namespace qv::data
