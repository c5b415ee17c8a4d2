#pragma once
// The record navigator's tables: which buttons are enabled, where each one goes, how focus
// moves among them, which function keys press them and their hint texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

enum class NavBtn : std::uint8_t { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int kNavButtons = 10;
inline constexpr std::uint16_t kNavAllButEdit = 959;          // what a stored form implies when it omits the set
inline constexpr std::uint16_t kNavNewDefault = 943;          // Insert and Edit hidden
inline constexpr int kNavMinWidth = 20, kNavMinHeight = 18;

struct NavState {
    bool bof = false, eof = false, active = false, modified = false, deleteOk = false, insertOk = false, editOk = false;
};
std::array<bool, kNavButtons> navEnabled(const NavState& s);

struct NavRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const NavRect&) const = default;
};
struct NavLayout {
    int width = 0, height = 0, buttonWidth = 0;
    std::array<NavRect, kNavButtons> buttons{};
};
NavLayout layoutNavigator(std::uint16_t visible, int width, int height, bool aligned);

// Focus moves: to the nearest visible button, ending at First or Refresh.
int navFocusLeft(std::uint16_t visible, int focused);
int navFocusRight(std::uint16_t visible, int focused);

// The button a function-key trap presses, -1 for none.
int navButtonForTrap(std::int32_t trap);

std::string_view navDefaultHint(int button);
// The hints after applying a Hints list (empty entries keep the default).
std::array<std::string, kNavButtons> navHints(const std::vector<std::string>& hints);
// The hint with the function key the form's standard traps give the button.
std::string navHintWithKey(int button, std::string_view hint);

inline constexpr std::string_view kConfirmDeleteMsg = "Are you sure you want to delete this record?";
inline constexpr std::string_view kConfirmSaveMsg = "Are you sure you want to save this record?";
inline constexpr std::string_view kConfirmDeleteCaption = "Confirm deletion";
inline constexpr std::string_view kConfirmSaveCaption = "Confirm save";

}  // namespace qv::ui
