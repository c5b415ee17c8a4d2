#pragma once
// The editor-side adapter of the tokenizer: a custom QScintilla lexer that styles each line
// with the tokenizer's classes and keeps the line state in the editor's line states.

#include "developer/highlight/qel_tokenizer.h"
#include "developer/logic/editor_look.h"

#include <Qsci/qscilexercustom.h>

namespace qv::ui::dev {

class QelLexer final : public QsciLexerCustom {
public:
    explicit QelLexer(QObject* parent = nullptr);
    const char* language() const override { return "QEL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Every style's colours and font style from the editor's model look.
    void applyLook(const EditorLook& look);
    static QColor windowsColor(std::uint32_t value);

private:
    QelTokenizer tokenizer_;
};

}  // namespace qv::ui::dev
