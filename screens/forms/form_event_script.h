#pragma once
// Runs a form program without a user: key and mouse events read from a file (named by
// QV7_FORM_EVENTS) are posted, one step at a time, to the components of the program's current
// form, each step once the events of the one before have run. Lines:
//   click NAME [BUTTON]    a left click on the component (BUTTON: a navigator's button 0-9)
//   type NAME TEXT         the focus to the component, its text selected, TEXT typed
//   key NAME KEY           the focus to the component and one key: Tab, Return, Escape, Up, Down,
//                          Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Space, F1-F12
//   menu NAME              the menu item chosen
//   close                  the form closed as by its close box (also while a dialog shows)
//   select LIST TEXT       in a dialog of the run time's own, its item TEXT selected
//   popup                  the run time's pop-up menu of running programs shown (a right click
//                          on its main form)
//   running NAME           the item of that menu whose program file is NAME chosen, from the
//                          menu as it was last shown
//   answer BUTTON          in a message box that shows, its text written to stderr and the button
//                          (OK, Yes, No, Cancel, ...) clicked
// While such a dialog shows, NAME is one of its parts by object name: in the dual-list dialog
// List1, List2, IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn, OkBtn, CancelBtn; in the
// file-manager chooser ListBox1, edFileName, btnOk, btnCancel; in the report preview
// reportPreview (the preview itself), firstPage, previousPage, nextPage, lastPage, pageNumber,
// pageOf, zoomKind, zoomPercent, searchText, findNext, print, close. There
//   text NAME              writes the text the part shows to stderr
// Blank lines and lines starting with "#" are skipped. A step whose component is missing is
// reported on stderr and skipped; while the program is still in a routine that lets events
// through, such a step first waits for it (up to 20 s), as a person waits for the window a
// click brings.

#include <string>

namespace qv::ui {

// Starts the events of the file named by QV7_FORM_EVENTS, if any (once per process).
void startFormEventScript();

// Whether steps are still coming: none named, the file could not be read (or was not
// understood), the steps are being played, or all of them have been.
enum class FormEventScript { None, Failed, Playing, Ended };
FormEventScript formEventScriptState();
// The steps of one script text; false with the line's number in error for a bad line.
bool parseFormEventScript(const std::string& text, std::string& error);

}  // namespace qv::ui
