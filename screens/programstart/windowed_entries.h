#pragma once
// The windowed part's table entries and seams while the part is not loaded yet: each entry
// stands for the part's handler of its number and loads the part on first use, after which
// the part's own handlers take the entries' places.

#include <cstdint>
#include <span>

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

class WindowedPart;

// The numbers the part's families register (form commands, form functions, the data grid).
std::span<const std::uint16_t> windowedCommandNumbers();
std::span<const std::uint16_t> windowedFunctionNumbers();

// At the part's place in the order of families: its handlers when it is in, else the entries.
void registerWindowedFamilies(core::Dispatch& tables);
// The part came in after the tables were filled: its handlers replace the entries still there.
void takeWindowedFamilies(core::Dispatch& tables, WindowedPart& part);

// The printer, the windows of printing, the file-manager chooser, the conversion progress
// window and the forms' menu operations, answered by the part (loaded when first needed).
void installWindowedSeams();
void uninstallWindowedSeams();

}  // namespace qv::ui
