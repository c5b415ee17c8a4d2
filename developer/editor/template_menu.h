#pragma once
// Code templates in an editor: the Ctrl+J list at the caret and the insertion of a template
// with the caret where its "|" stood.

#include "developer/logic/code_templates.h"

#include <cstddef>
#include <string>
#include <vector>

class QsciScintilla;

namespace qv::ui::dev {

// Shows the templates' "description  name" entries at the caret; the index chosen, or -1.
int chooseTemplateAtCaret(QsciScintilla& view, const std::vector<CodeTemplate>& templates);
// Inserts the template at the caret with `lineEnd` between its lines.
void insertTemplateAt(QsciScintilla& view, const CodeTemplate& t, const char* lineEnd);

}  // namespace qv::ui::dev
