/*
 * Runs the text entries of a form: a masked line that can force its letter case, the same line
 * with a button at its right edge, and a multi-line memo. A key press goes first to the shared
 * keyDown, then to the class's own handling of Return, and what neither takes goes on to the mask
 * or the Qt editor. Return moves on through the DoMarkEnter callback when one is set, otherwise
 * through postTab. Qt holds the texts as Unicode, and toQt and fromQt convert them where they are
 * read or written as code page 1252.
 */
#include "controls/widgets/text_entries.h"

#include "controls/widgets/qt_bridge.h"
#include "platform/codepage/codepage.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QToolButton>

namespace qv::ui {
namespace {

constexpr KeySteps kAlphaSteps{false, true, true, true, true};
// Differs from kAlphaSteps only in the first flag, which lets the shared steps take Return on key
// down; TQELComboEnter therefore turns its own returnOnKeyPress off.
constexpr KeySteps kComboEnterSteps{true, true, true, true, true};
constexpr KeySteps kMemoSteps{false, true, false, true, true};

bool isReturn(const QKeyEvent& k) { return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter; }

const std::vector<std::string> kCharCaseIds{"ecNormal", "ecUpperCase", "ecLowerCase"};

template <class T>
void addLineRows(PropertyTable& t) {
    TableBuilder<T> b(t);
    b.text("Text", [](const T& c) { return c.maskedValue(); }, [](T& c, const std::string& v) { c.setMaskedValue(v); });
    b.text("EditText", [](const T& c) { return c.editText(); }, [](T& c, const std::string& v) { c.setEditText(v); });
    b.text("EditMask", [](const T& c) { return c.editMaskText(); }, [](T& c, const std::string& v) { c.setEditMask(v); });
    // 0 in the table means no limit, which QLineEdit holds as 32767: storing 0 sets 32767 and
    // reads back as 0, while 20 passes unchanged.
    b.integer("MaxLength", [](const T& c) { return c.maxLength() == 32767 ? 0 : c.maxLength(); },
              [](T& c, std::int64_t v) { c.setMaxLength(v > 0 ? static_cast<int>(v) : 32767); });
    b.integer("SelectStart", [](const T& c) { return c.cursorPosition(); }, [](T& c, std::int64_t v) { c.setCursorPosition(static_cast<int>(v)); });
    b.boolean("ReadOnly", [](const T& c) { return c.isReadOnly(); }, [](T& c, bool v) { c.setReadOnly(v); });
    // Only whether the text is hidden survives, not the character: storing '#' switches to
    // password display and reads back as '*'.
    b.character("PasswordChar", [](const T& c) { return c.echoMode() == QLineEdit::Password ? '*' : '\0'; },
                [](T& c, char v) { c.setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal); });
    b.boolean("Modified", [](const T& c) { return c.isModified(); }, [](T& c, bool v) { c.setModified(v); });
}

}  // namespace

std::string applyCharCase(std::string text, CharCase c) {
    if (c == CharCase::ecUpperCase) return platform::cp1252ToUpper(text);
    if (c == CharCase::ecLowerCase)
        for (char& ch : text) {
            // The unsigned copy matters: as a signed char, 0xC9 would be negative and miss the
            // range. Accented capitals lie 32 below their small letters, so 0xC9 becomes 0xE9;
            // 0xD7 is the multiplication sign and stays.
            auto u = static_cast<unsigned char>(ch);
            if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) ch = static_cast<char>(u + 32);
        }
    return text;
}

TQELENTER::TQELENTER(QWidget* parent) : FieldWidget(parent, kAlphaSteps) {
    // textEdited reports only the user's edits, so the setText inside does not call this again; it
    // does raise textChanged and with it OnChange.
    QObject::connect(this, &QLineEdit::textEdited, this, [this] {
        if (charCase_ == CharCase::ecNormal) return;
        // setText moves the cursor to the end, so its place is noted first and put back
        // afterwards.
        int at = cursorPosition();
        std::string t = editText(), c = applyCharCase(t, charCase_);
        if (c != t) {
            setText(toQt(c));
            setCursorPosition(at);
        }
    });
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
    // During construction a derived override is not reached, so this version runs for a
    // TQELComboEnter as well.
    TQELENTER::SetFSGridPtr(nullptr);
}

// Converts the text already present; going back to ecNormal leaves it as it stands.
void TQELENTER::setCharCase(CharCase c) {
    charCase_ = c;
    if (c != CharCase::ecNormal) setText(toQt(applyCharCase(editText(), c)));
}

void TQELENTER::SetFSGridPtr(QWidget* grid) {
    if (grid) {
        // Serving a grid ends the entry's binding for good.
        core().DataPtr = nullptr;
        core().FWinScrnFld.reset();
        core().FieldName.clear();
    }
    FieldControl::SetFSGridPtr(grid);
}

bool TQELENTER::returnOnKeyPress(QKeyEvent& k) {
    if (!isReturn(k) || !core().ReturnIsTab) return false;
    if (core().DoMarkEnter) core().DoMarkEnter(core().FSGridPtr);
    else postTab();
    k.accept();
    return true;
}

// Keys are taken here because QWidget::event uses Tab and Backtab to move the focus before
// keyPressEvent would see them. The first step that returns true ends the key.
bool TQELENTER::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (keyDown(k) || returnOnKeyPress(k) || maskKey(k)) return true;
    }
    return FieldWidget::event(e);
}

const PropertyTable& TQELENTER::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        addAutoSelectRow(t);
        addLineRows<TQELENTER>(t);
        TableBuilder<TQELENTER> b(t);
        b.text("AllowedChrs", [](const TQELENTER& c) { return c.AllowedChrs; }, [](TQELENTER& c, const std::string& v) { c.AllowedChrs = v; });
        // A number outside 0 to 2 is stored as ecNormal.
        b.enumeration("CharCase", kCharCaseIds, [](const TQELENTER& c) { return static_cast<int>(c.charCase()); },
                      [](TQELENTER& c, int v) { c.setCharCase(static_cast<CharCase>(v < 0 || v > 2 ? 0 : v)); });
        return t;
    }();
    return table;
}

TQELComboEnter::TQELComboEnter(QWidget* parent) : TQELENTER(parent), button_(new QToolButton(this)) {
    // The entry reaches the shared steps with Return on key down.
    setKeySteps(kComboEnterSteps);
    mouseActivation = true;
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    // A click on the button must not take the focus out of the entry.
    button_->setFocusPolicy(Qt::NoFocus);
    setTextMargins(0, 0, 20, 0);
}

void TQELComboEnter::resizeEvent(QResizeEvent* e) {
    TQELENTER::resizeEvent(e);
    // The button is a square with 2 pixels left free around it. At a height of 22 it is 18 wide
    // and starts 20 from the right edge, just where the text margin ends.
    int h = height() - 4;
    button_->setGeometry(width() - h - 2, 2, h, h);
}

TQELMemo::TQELMemo(QWidget* parent) : FieldWidget(parent, kMemoSteps) {
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

// Memo texts hold their line breaks as CR LF, as the old-style memo editor and memo files of
// such systems do; the editor itself works with LF.
std::string TQELMemo::entryValue() const {
    const std::string plain = fromQt(toPlainText());
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void TQELMemo::setValueText(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    // A CR before an LF is dropped and a lone CR becomes an LF, so "a\r\nb\rc" is shown as three
    // lines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') plain += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') plain += '\n';
    }
    setPlainText(toQt(plain));
}

void TQELMemo::SetFSGridPtr(QWidget* grid) {
    if (grid) {
        core().DataPtr = nullptr;
        core().FWinScrnFld.reset();
        core().FieldName.clear();
    }
    FieldControl::SetFSGridPtr(grid);
}

bool TQELMemo::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto& k = static_cast<QKeyEvent&>(*e);
        if (keyDown(k)) return true;
        // With ReturnIsTab off, Return falls through to the editor and breaks the line.
        if (isReturn(k) && core().ReturnIsTab) {
            // Never a line break: the grid's Enter or the next control.
            if (core().DoMarkEnter) core().DoMarkEnter(core().FSGridPtr);
            else postTab();
            return true;
        }
    }
    return FieldWidget::event(e);
}

void TQELMemo::focusInEvent(QFocusEvent* e) {
    // Asked before the base handler runs, since handling the focus there may change the answer.
    // The text is selected on entering the field, not when the focus returns while still inside.
    const bool entering = !inside();
    FieldWidget::focusInEvent(e);
    if (DoSelectAll && entering) selectAll();
}

const PropertyTable& TQELMemo::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        addFieldControlRows(t, {});
        TableBuilder<TQELMemo> b(t);
        b.lines("Lines",
                [](const TQELMemo& c) {
                    std::vector<std::string> out;
                    for (auto block = c.document()->begin(); block.isValid(); block = block.next()) out.push_back(fromQt(block.text()));
                    // An empty document still has one empty block; without this it would read as
                    // one blank line instead of no lines.
                    if (out.size() == 1 && out[0].empty()) out.clear();
                    return out;
                },
                [](TQELMemo& c, const std::vector<std::string>& v) {
                    std::string all;
                    // The break goes between lines and not after the last, so two lines come back
                    // as two blocks.
                    for (std::size_t i = 0; i < v.size(); ++i) all += (i ? "\n" : "") + v[i];
                    c.setPlainText(toQt(all));
                });
        b.text("Text", [](const TQELMemo& c) { return c.entryValue(); }, [](TQELMemo& c, const std::string& v) { c.setValueText(v); });
        b.text("AllowedChrs", [](const TQELMemo& c) { return c.AllowedChrs; }, [](TQELMemo& c, const std::string& v) { c.AllowedChrs = v; });
        b.boolean("DoSelectAll", [](const TQELMemo& c) { return c.DoSelectAll; }, [](TQELMemo& c, bool v) { c.DoSelectAll = v; });
        b.integer("MaxLength", [](const TQELMemo& c) { return c.maxLength; }, [](TQELMemo& c, std::int64_t v) { c.maxLength = static_cast<int>(v); });
        b.boolean("ReadOnly", [](const TQELMemo& c) { return c.isReadOnly(); }, [](TQELMemo& c, bool v) { c.setReadOnly(v); });
        // The position counts a line break as one character, although entryValue gives it two.
        b.integer("SelectStart", [](const TQELMemo& c) { return c.textCursor().position(); },
                  [](TQELMemo& c, std::int64_t v) {
                      // textCursor returns a copy, so the move takes effect only through
                      // setTextCursor.
                      auto cur = c.textCursor();
                      cur.setPosition(static_cast<int>(v));
                      c.setTextCursor(cur);
                  });
        return t;
    }();
    return table;
}

}  // namespace qv::ui
