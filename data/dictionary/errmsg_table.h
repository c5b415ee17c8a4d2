#pragma once
// The error routines' message table, read from the dictionary's ERRMSG table.

#include "core/errors/error_report.h"
#include "data/dictionary/cb_mgr.h"

namespace qv::data {

// While ERRMSG is not open the texts a new installation's table starts with stand in, so a
// run without a dictionary still shows what went wrong.
class ErrmsgMessageTable final : public core::MessageTable {
public:
    explicit ErrmsgMessageTable(TCBMgr& cb) : cb_(&cb) {}
    ErrmsgMessageTable() = default;
    std::optional<std::string> text(std::uint16_t number) const override;

private:
    TCBMgr* cb_ = nullptr;
};

// The table of a run without a dictionary.
const core::MessageTable& builtInMessageTable();

}  // namespace qv::data
