/*
 * Keeps a Qt line edit and a parsed mask in step: the widget holds the text as displayed, while
 * the mask converts it to and from the value that callers save. With an empty mask each conversion
 * is a plain pass-through. Keys are offered to maskKey, which edits a copy of text and caret
 * through the mask and then writes both back in one go.
 */
#include "controls/widgets/masked_line_edit.h"

#include "controls/widgets/qt_bridge.h"
#include "language/values/date_time.h"

#include <QKeyEvent>

namespace qv::ui {

MaskedLineEdit::MaskedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskedLineEdit::setEditMask(const std::string& mask) {
    // Read the value while the old mask is still in place, since it alone knows which characters
    // are its literals.
    std::string value = maskedValue();
    maskText_ = mask;
    mask_ = EditMask::parse(mask, ':', lang::dateTimeSettings().DateSeparator);
    if (mask_.empty()) {
        // 32767 is Qt's own default limit, so this lifts the length that an earlier mask had set.
        setMaxLength(32767);
        setText(toQt(value));
        return;
    }
    setMaxLength(static_cast<int>(mask_.length()));
    setText(toQt(mask_.toEditText(value)));
}

std::string MaskedLineEdit::editText() const { return fromQt(text()); }

// Going through the value and back lays the given text out in the mask's own positions before it
// is shown.
void MaskedLineEdit::setEditText(const std::string& t) { showText(toQt(mask_.empty() ? t : mask_.toEditText(mask_.valueOf(t)))); }

// The same text again keeps the selection and caret (a refresh while the user is in it).
void MaskedLineEdit::showText(const QString& t) {
    if (t != text()) setText(t);
}

std::string MaskedLineEdit::maskedValue() const { return mask_.empty() ? editText() : mask_.valueOf(editText()); }

void MaskedLineEdit::setMaskedValue(const std::string& value) { showText(toQt(mask_.empty() ? value : mask_.toEditText(value))); }

bool MaskedLineEdit::maskKey(QKeyEvent& event) {
    if (mask_.empty() || isReadOnly()) return false;
    EditMask::State s{editText(), static_cast<std::size_t>(cursorPosition())};
    // The caret and erase positions count mask places, so text of another length is laid out
    // afresh before the edit.
    if (s.text.size() != mask_.length()) s.text = mask_.toEditText(mask_.valueOf(s.text));
    // setText moves the caret to the end and emits no textEdited, so both are put right by hand. A
    // key that changed nothing is still accepted but is not reported as an edit.
    auto commit = [&] {
        const QString before = text();
        setText(toQt(s.text));
        setCursorPosition(static_cast<int>(s.cursor));
        event.accept();
        // The user's edit, as Qt reports a typed change.
        if (text() != before) emit textEdited(text());
        return true;
    };
    auto selection = [&](std::size_t& from, std::size_t& to) {
        if (!hasSelectedText()) return false;
        from = static_cast<std::size_t>(selectionStart());
        to = from + static_cast<std::size_t>(selectedText().size());
        return true;
    };
    std::size_t from = 0, to = 0;
    if (event.key() == Qt::Key_Backspace) {
        if (selection(from, to)) mask_.erase(s, from, to);
        else mask_.backspace(s);
        return commit();
    }
    if (event.key() == Qt::Key_Delete) {
        // Without a selection Delete covers the single place at the caret, as the half-open range
        // from cursor to cursor + 1.
        if (!selection(from, to)) {
            from = s.cursor;
            to = s.cursor + 1;
        }
        mask_.erase(s, from, to);
        return commit();
    }
    // Backspace and Delete were taken above with whatever modifiers; other Ctrl and Alt
    // combinations go back to the caller, so shortcuts still work.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const std::string typed = fromQt(event.text());
    if (typed.empty() || static_cast<unsigned char>(typed[0]) < ' ') return false;
    // Typing over a selection blanks it first, then each character goes in at the caret position
    // the mask keeps in s.
    if (selection(from, to)) {
        mask_.erase(s, from, to);
    }
    for (char c : typed) mask_.type(s, c);
    return commit();
}

}  // namespace qv::ui
