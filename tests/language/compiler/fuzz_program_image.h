#pragma once
// The program the compiler fuzz targets compile into, one image per style, built once. It has
// room for few added fields at a time, so that each input's program is small and the compile
// grows its field list often.

#include "core/program/run_time_globals.h"
#include "tests/support/run_file_builder.h"

#include <cstdint>
#include <vector>

namespace qv::test {

inline const std::vector<std::uint8_t>& fuzzProgramImage(Style style) {
    static const auto build = [](Style st) {
        core::AutoAddFlds = 8;
        RunFileBuilder b(st);
        b.field("OLD", 'A', 10);
        b.label("BASE");
        b.command(87, Ops().zeros(5));
        return b.build();
    };
    static const std::vector<std::uint8_t> old = build(Style::Old), windows = build(Style::Windows);
    return style == Style::Old ? old : windows;
}

}  // namespace qv::test
