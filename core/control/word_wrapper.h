#pragma once
// Breaks a text into the lines of a memo of a given width. The engine measures in
// character cells; the GUI layer may install a wrapper that measures with a font (its
// cellWidth then being the pixels of one column).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

class WordWrapper {
public:
    virtual ~WordWrapper() = default;
    // The width of one screen column in the wrapper's units.
    virtual std::int32_t cellWidth() const = 0;
    virtual std::vector<std::string> wrap(std::string_view text, std::int32_t width) const = 0;
};

// Character cells: a line holds `width` characters. Lines break after the last blank that
// fits; a word longer than a line is cut at the width; CR, LF and CR LF end a line.
// Lines carry no trailing blanks (a blank-padded field wraps like its text).
class CellWordWrapper final : public WordWrapper {
public:
    std::int32_t cellWidth() const override { return 1; }
    std::vector<std::string> wrap(std::string_view text, std::int32_t width) const override;
};

WordWrapper& wordWrapper();
void setWordWrapper(WordWrapper* wrapper);   // nullptr: the character-cell wrapper

}  // namespace qv::core
