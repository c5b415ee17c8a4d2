#pragma once
// Lotus 1-2-3 worksheets (.WK1, release 2): the report's pages as one sheet.

#include "reports/devices/lotus_family.h"

namespace qv::reports {

class LotusSink final : public LotusFamilySink {
public:
    explicit LotusSink(std::filesystem::path file) : LotusFamilySink(std::move(file), 0x0406) {}
};

}  // namespace qv::reports
