#pragma once
// Edits of a designed form that change its component tree: each goes through the form's
// stream (what the run time loads), so a designed form never holds what a file could not.

#include "core/streams/stream_tree.h"

#include <string>
#include <vector>

namespace qv::ui {
class TQELForm;
class FormComponent;
}  // namespace qv::ui

namespace qv::ui::dev {

// The form as the binary stream a save writes.
std::string formSnapshot(const TQELForm& form);
// Loads a stream into the form; false with the loader's error (the form is then empty).
bool restoreForm(TQELForm& form, const std::string& bytes, std::string& error);

// The object of that name in the tree (the root by its own name), or nullptr.
core::StreamObject* findObject(core::StreamObject& root, const std::string& name);
// Takes the objects of these names out of the tree, each with its children; returns them in
// tree order.
std::vector<core::StreamObject> takeObjects(core::StreamObject& root, const std::vector<std::string>& names);
// Every object name in the tree, the root's too.
void collectNames(const core::StreamObject& o, std::vector<std::string>& out);
// Moves the named objects to the end (front) or the start (back) of their parent's children.
void reorderObjects(core::StreamObject& root, const std::vector<std::string>& names, bool toFront);

// Whether a class takes children dropped on it.
bool isContainerClass(const std::string& className);
// The size a newly placed component of the class gets.
struct PlacedSize {
    int width, height;
};
PlacedSize placedSize(const std::string& className);

}  // namespace qv::ui::dev
