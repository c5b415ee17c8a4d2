#pragma once
// Operand positions of the block and jump commands that the structure compiler lays out
// (those the vocabulary names come from its spec-line constants).

#include "language/vocabulary/specline.h"

#include <cstdint>

namespace qv::core::pos {

using namespace lang::specline;

inline constexpr std::uint16_t on_val_typ = 0;
inline constexpr std::uint16_t on_tosub_flag = 5;
inline constexpr std::uint16_t on_num_labels = 6;
inline constexpr std::uint16_t on_label_start = 7;
inline constexpr std::uint16_t abs_goto = 0;
inline constexpr std::uint16_t direct_goto = 0;
inline constexpr std::uint16_t while_endif_goto = 0;
inline constexpr std::uint16_t while_typ = 4;
inline constexpr std::uint16_t loop_goto = 0;
inline constexpr std::uint16_t loop_typ = 4;
inline constexpr std::uint16_t for_step_typ = 9;
inline constexpr std::uint16_t for_cntr_typ = 14;
inline constexpr std::uint16_t for_start_typ = 20;
inline constexpr std::uint16_t select_typ = 0;
inline constexpr std::uint16_t case_goto = 0;
inline constexpr std::uint16_t case_value_loc = 11;
inline constexpr std::uint16_t ptr_fld_typ = 0;
inline constexpr std::uint16_t ptr_target_typ = 5;

}  // namespace qv::core::pos
