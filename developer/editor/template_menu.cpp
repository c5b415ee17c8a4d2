/*
 * Shows the code templates in a popup menu at the caret and, as a separate step, expands one into
 * the text. The menu yields only an index into the caller's list, while insertion takes the
 * template itself.
 */
#include "developer/editor/template_menu.h"

#include "platform/codepage/codepage.h"

#include <Qsci/qsciscintilla.h>

#include <QMenu>

namespace qv::ui::dev {
namespace {
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
}  // namespace

// Returns -1 both for an empty list and for a menu dismissed without a choice, so check before
// indexing. The call blocks until the menu closes.
int chooseTemplateAtCaret(QsciScintilla& view, const std::vector<CodeTemplate>& templates) {
    if (templates.empty()) return -1;
    QMenu menu(&view);
    for (std::size_t i = 0; i < templates.size(); ++i)
        menu.addAction(qt(templates[i].description + "  " + templates[i].name))->setData(static_cast<int>(i));
    const long pos = view.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(view.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(view.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int lineHeight = static_cast<int>(view.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL, 0L));
    // Just below the caret's line, in the text's own coordinates.
    QAction* chosen = menu.exec(view.viewport()->mapToGlobal(QPoint(x, y + lineHeight)));
    return chosen ? chosen->data().toInt() : -1;
}

// The caret offset counts CP1252 bytes, so the text before it is re-encoded to measure it: "für "
// is 4 bytes there but 5 in UTF-8, putting the caret at start + 5.
void insertTemplateAt(QsciScintilla& view, const CodeTemplate& t, const char* lineEnd) {
    const auto [text, caret] = expandTemplate(t, lineEnd);
    int line = 0, col = 0;
    view.getCursorPosition(&line, &col);
    const long start = view.positionFromLineIndex(line, col);
    view.insert(qt(text));
    // The caret goes where the template's "|" stood (positions count UTF-8 bytes).
    const long caretPos = start + static_cast<long>(qt(text.substr(0, caret)).toUtf8().size());
    // Also drops any selection and scrolls the caret into view.
    view.SendScintilla(QsciScintilla::SCI_GOTOPOS, caretPos);
}

}  // namespace qv::ui::dev
