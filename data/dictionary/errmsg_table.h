#pragma once
// The error routines' message table, read from the dictionary's ERRMSG table.

#include "core/errors/error_report.h"
#include "data/dictionary/cb_mgr.h"

namespace qv::data {

class ErrmsgMessageTable final : public core::MessageTable {
public:
    explicit ErrmsgMessageTable(TCBMgr& cb) : cb_(cb) {}
    std::optional<std::string> text(std::uint16_t number) const override;

private:
    TCBMgr& cb_;
};

}  // namespace qv::data
