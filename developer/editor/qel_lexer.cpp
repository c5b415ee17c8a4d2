/*
 * Colours QEL text in the editor by passing each line through the tokenizer and using the token
 * classes directly as style numbers, so the two numberings must agree. Style 32, the editor's
 * default style, paints text without a class. The state a line hands to the next is stored in the
 * editor per line, which lets styling begin in the middle of a text. The look starts from the
 * defaults and applyLook() can replace it.
 */
#include "developer/editor/qel_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QFont>

namespace qv::ui::dev {
namespace {
// Reads the value as 0xRRGGBB: 0x0000FF is blue here, while windowsColor() takes red from the low
// byte and makes the same value red.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
}  // namespace

QelLexer::QelLexer(QObject* parent) : QsciLexerCustom(parent) {
    QFont base("Liberation Mono");
    base.setStyleHint(QFont::Monospace);
    base.setPointSize(10);   // 13 pixels at 96 DPI; the editor takes point sizes
    setDefaultFont(base);
    setDefaultPaper(Qt::white);
    for (int s = 0; s < kStyleCount; ++s) {
        const StyleLook& look = defaultLook(s);
        QFont f = base;
        f.setBold(look.bold);
        f.setItalic(look.italic);
        f.setUnderline(look.underline);
        setFont(f, s);
        setColor(rgb(look.rgb), s);
        setPaper(look.background == kNoBackground ? QColor(Qt::white) : rgb(look.background), s);
    }
    // Unclassed text is painted in the default style: black on white.
    setColor(Qt::black, 32);
}

QString QelLexer::description(int style) const {
    if (style < 0 || style >= kStyleCount) return {};
    return QString::fromLatin1(defaultLook(style).name);
}

QColor QelLexer::windowsColor(std::uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

void QelLexer::applyLook(const EditorLook& look) {
    for (int s = 0; s < kStyleCount; ++s) {
        const EditorStyle& style = look.styles[static_cast<std::size_t>(s)];
        setColor(rgb(style.rgb), s);
        setPaper(style.background == kNoBackground ? QColor(Qt::white) : rgb(style.background), s);
        // Starting from the font already set keeps its family and size; the look changes just
        // weight, slant and underline.
        QFont f = font(s);
        f.setBold(style.bold);
        f.setItalic(style.italic);
        f.setUnderline(style.underline);
        setFont(f, s);
    }
}

void QelLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
    const int lineCount = ed->lines();
    // Resumes from the state the previous line left behind; the first line starts from 0.
    int state = firstLine > 0 ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, firstLine - 1)) : 0;
    std::vector<Token> tokens;
    for (int line = firstLine; line < lineCount; ++line) {
        const long lineStart = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long lineEnd = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lineCount ? ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                                               : lineEnd;
        const QByteArray bytes = ed->bytes(static_cast<int>(lineStart), static_cast<int>(lineEnd));
        const int nextState = tokenizer_.tokenizeLine(std::string_view(bytes.constData(), bytes.size()), state, tokens);
        startStyling(static_cast<int>(lineStart));
        std::size_t at = 0;
        for (const Token& t : tokens) {
            // Styles are laid down in one unbroken run from lineStart, so a gap before a token
            // must be filled too: with at 0 and a token at 4, four bytes get style 32.
            if (t.start > at) setStyling(static_cast<int>(t.start - at), 32);
            setStyling(static_cast<int>(t.length), t.cls < 0 ? 32 : t.cls);
            at = t.start + t.length;
        }
        // Covers what follows the last token, including the line end: for "AB\r\n" with one token
        // of 2 bytes, next - lineStart is 4 and 2 bytes remain.
        const long rest = next - lineStart - static_cast<long>(at);
        if (rest > 0) setStyling(static_cast<int>(rest), 32);
        // Must be read before the new state overwrites it, because the test that ends the loop
        // compares the two.
        const int old = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line));
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, nextState);
        state = nextState;
        // Past the asked range, go on only while the state handed to the next line changed.
        if (line >= lastLine && old == nextState) break;
    }
}

}  // namespace qv::ui::dev
