#pragma once
// The value layer's xBase fields: a program field bound to a table reads and writes the
// column of the table's current record. The field's table reference is the file handle and
// its field reference the column number. Memo fields of keyed files go on to `next`.

#include "data/dbfile/btrv.h"
#include "language/values/external_fields.h"

#include <set>
#include <string>

namespace qv::data {

class TableFields final : public lang::ExternalFields {
public:
    TableFields(TBtrv& btrv, lang::ExternalFields* next) : btrv_(btrv), next_(next) {}

    std::string xbaseText(const core::TGetFldInfo& f) override;
    std::int32_t xbaseInt(const core::TGetFldInfo& f) override;
    double xbaseDouble(const core::TGetFldInfo& f) override;
    void xbaseAssign(const core::TGetFldInfo& f, std::string_view v) override;
    void xbaseAssignLong(const core::TGetFldInfo& f, std::int32_t v) override;
    void xbaseAssignDouble(const core::TGetFldInfo& f, double v) override;
    void xbaseMemoAssign(const core::TGetFldInfo& f, std::string_view v) override;

    std::string memoText(const core::TGetFldInfo& f) override { return next().memoText(f); }
    std::int32_t addNewMemoFld(const core::TGetFldInfo& f) override { return next().addNewMemoFld(f); }
    void updateMemoFldValue(const core::TGetFldInfo& f, std::int32_t slot, std::string_view text) override {
        next().updateMemoFldValue(f, slot, text);
    }
    bool formatWithPicture(const core::TGetFldInfo& f, double v, std::string& out) override {
        return next().formatWithPicture(f, v, out);
    }

private:
    xbase::FIELD4* column(const core::TGetFldInfo& f);
    lang::ExternalFields& next() { return next_ ? *next_ : standIn_; }
    TBtrv& btrv_;
    lang::ExternalFields* next_;
    lang::ExternalFields standIn_;
    std::set<std::string> warned_;  // damaged memos already named
};

}  // namespace qv::data
