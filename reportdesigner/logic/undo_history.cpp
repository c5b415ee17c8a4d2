/*
 * Keeps template snapshots on two stacks whose backs are the nearest steps; undo and redo pop from
 * one and push the caller's current state onto the other.
 */
#include "reportdesigner/logic/undo_history.h"

namespace qv::ui::forge {

void UndoHistory::record(std::string before) {
    if (!undo_.empty() && undo_.back() == before) return;
    undo_.push_back(std::move(before));
    // With 100 steps held, the 101st pushes out the oldest, at the front.
    if (undo_.size() > kSteps) undo_.erase(undo_.begin());
    redo_.clear();
}

std::optional<std::string> UndoHistory::undo(std::string now) {
    if (undo_.empty()) return std::nullopt;
    std::string back = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(now));
    return back;
}

std::optional<std::string> UndoHistory::redo(std::string now) {
    if (redo_.empty()) return std::nullopt;
    std::string forward = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(now));
    return forward;
}

void UndoHistory::clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace qv::ui::forge
