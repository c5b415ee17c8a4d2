#pragma once
// The editor-side adapter of the tokenizer: a custom QScintilla lexer that styles each line
// with the tokenizer's classes and keeps the line state in the editor's line states.

#include "developer/highlight/qel_tokenizer.h"
#include "developer/logic/dev_settings.h"

#include <Qsci/qscilexercustom.h>

namespace qv::ui::dev {

class QelLexer final : public QsciLexerCustom {
public:
    explicit QelLexer(QObject* parent = nullptr);
    const char* language() const override { return "QEL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The five styles the settings file names (colours in the Windows form, blue high).
    void applySettings(const SourceEditorSettings& settings);
    static QColor windowsColor(std::uint32_t value);

private:
    QelTokenizer tokenizer_;
};

}  // namespace qv::ui::dev
