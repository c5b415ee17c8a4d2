#pragma once
// The report bridge's fields of a running program.

#include "library/reports/report_fields.h"

namespace qv::reports {

class ProgramFields final : public ReportFields {
public:
    explicit ProgramFields(core::TPrgData& prg) : prg_(prg) {}
    std::optional<core::WinFldBinding> find(std::string_view name) override;
    std::string text(const core::WinFldBinding& binding, bool currentElement) override;

private:
    core::TPrgData& prg_;
};

}  // namespace qv::reports
