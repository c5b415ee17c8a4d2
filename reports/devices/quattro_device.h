#pragma once
// Quattro worksheets (.WQ1, Quattro Pro for DOS): the report's pages as one sheet.

#include "reports/devices/lotus_family.h"

namespace qv::reports {

class QuattroSink final : public LotusFamilySink {
public:
    explicit QuattroSink(std::filesystem::path file) : LotusFamilySink(std::move(file), 0x5120) {}
};

}  // namespace qv::reports
