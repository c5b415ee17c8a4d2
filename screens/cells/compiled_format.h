#pragma once
// The reader of the compiled screen formats a program carries in its constant area (the
// bytes the compilers write). It never reads past the bytes it is given: a damaged or cut
// format ends where its bytes end. Report formats are read by the print engine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::ui::cells {

// One 16-byte field record.
struct TScrnFld {
    char Typ = 0;
    std::int32_t Loc = 0;
    std::uint8_t Col = 0, Row = 0, dcolor = 0;
    std::int32_t picture = 0, fld_offset = 0;
};
inline constexpr std::size_t ScrnFldSize = 16;

// What MOUNT's work buffer holds at most (after the size word).
inline constexpr std::size_t MountBufferSize = 20000;
// Field records one MOUNT of a screen turns into controls.
inline constexpr std::size_t MaxMountFields = 254;

struct ScreenFormat {
    std::vector<std::string> lines;    // text lines in order, without their carriage returns
    std::vector<TScrnFld> fields;      // every field section's records, in order
    bool cut = false;                  // the bytes ended before the format did
    bool sizeWordBounded = false;      // the size word claimed more than there is or fits
};

// sizeWord: run files of the new style start the format with its total size; pro30: 3.0
// programs put one extra byte after a colour tag.
ScreenFormat readScreenFormat(std::span<const std::uint8_t> constArea, std::size_t loc, bool sizeWord, bool pro30);

}  // namespace qv::ui::cells
