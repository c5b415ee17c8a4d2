#pragma once
// The screen painter's edits of a screen's program text: the names it gives components, the
// event-label stubs of "Add Object Events", and renaming a component's labels.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

// Every character that is not an ASCII letter or digit becomes "_"; while `taken` says the
// name is used, the converted text followed by 1, 2, ... (the number replaces the last one).
std::string MakeComponentName(std::string_view text, const std::function<bool(const std::string&)>& taken);

// True when, in some line, the first occurrence of "<label>:" (upper-cased) stands at the
// line's start or right after a blank.
bool LabelExists(const std::vector<std::string>& lines, std::string_view label);

// Each line holding the old name (any case) gets its "<old>.", " <old> ", "<old>'" and
// "<old>\"" occurrences replaced by the new name.
void RenameInSource(std::vector<std::string>& lines, std::string_view oldName, std::string_view newName);

struct EventStub {
    std::string label;
    bool retTrue = false;
    bool columnLayout = false;  // grid columns and menu items
    bool blankBefore = false;   // an empty line before it (a grid column's first event)
};

// What a component offers for stubs. Menu items are in depth-first order, each before its
// sub-items.
struct StubSubject {
    std::string className;
    std::string name;
    std::vector<std::string> columnNames;  // a grid's columns
    std::vector<std::string> menuItems;    // a menu's items
};

// The events of a component's class; empty for a class without events.
std::vector<EventStub> componentEvents(const StubSubject& subject);
bool hasEvents(std::string_view className);

// A page's text as lines (split at line feeds) and back.
std::vector<std::string> splitLines(const std::string& text);
std::string joinLines(const std::vector<std::string>& lines);

// Appends the stubs to the page's lines.
void appendStubs(std::vector<std::string>& lines, const std::vector<EventStub>& stubs);

}  // namespace qv::ui::dev
