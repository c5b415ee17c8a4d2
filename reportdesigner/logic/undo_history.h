#pragma once
// Undo and redo of the designer: every change keeps the template as it stood before, in
// its text form, so an undo is the template read back. Templates are small; a hundred
// steps cost little.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui::forge {

class UndoHistory {
public:
    static constexpr std::size_t kSteps = 100;
    // Before a change: the template as it is now.
    void record(std::string before);
    // The template to go back to, given the template as it is now (which redo brings back).
    std::optional<std::string> undo(std::string now);
    std::optional<std::string> redo(std::string now);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void clear();

private:
    std::vector<std::string> undo_, redo_;
};

}  // namespace qv::ui::forge
