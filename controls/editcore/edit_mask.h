#pragma once
// Edit masks in the class library's grammar, "body;save-literals;blank":
//   L l  letter (required / optional)      A a  letter or digit
//   C c  any character                     0 9  digit          #  digit, + or - (optional)
//   >  upper case from here   <  lower case   <>  no case change    \  next character literal
//   !  optional characters are padded at the front when a value is put in
//   :  time separator   /  date separator   _  a blank literal   anything else  literal
// The second section 0 keeps literals out of the value; the third gives the blank character.
// One engine serves every edit control and grid editor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

class EditMask {
public:
    enum class Slot : std::uint8_t { Literal, Letter, Alnum, Any, Digit, DigitSign };
    enum class Case : std::uint8_t { Keep, Upper, Lower };
    struct Position {
        Slot slot = Slot::Literal;
        bool required = false;
        Case caseMode = Case::Keep;
        char literal = 0;
    };

    EditMask() = default;
    // An empty text is no mask: every character goes in as typed.
    static EditMask parse(std::string_view mask, char timeSeparator = ':', char dateSeparator = '/');

    bool empty() const { return positions_.empty(); }
    std::size_t length() const { return positions_.size(); }
    const Position& at(std::size_t i) const { return positions_[i]; }
    bool saveLiterals() const { return saveLiterals_; }
    char blank() const { return blank_; }
    bool leadingBlanks() const { return leadingBlanks_; }
    bool isLiteral(std::size_t i) const { return positions_[i].slot == Slot::Literal; }

    // Whether ch may stand at slot i, and as which character (case applied).
    bool accepts(std::size_t i, char ch) const;
    char transform(std::size_t i, char ch) const;

    // The edit text with nothing typed: literals and blanks.
    std::string emptyText() const;
    // A value (with or without literals, as saveLiterals says) laid into the edit text.
    std::string toEditText(std::string_view value) const;
    // The value of an edit text: blanks become spaces, literals kept only when saved.
    std::string valueOf(std::string_view editText) const;
    // Every required slot holds a character.
    bool isComplete(std::string_view editText) const;
    // Nothing typed at all.
    bool isBlank(std::string_view editText) const;

    // Editing in overwrite mode, as a masked edit does; each returns false when the key is refused.
    struct State {
        std::string text;
        std::size_t cursor = 0;
    };
    bool type(State& state, char ch) const;
    void backspace(State& state) const;
    void erase(State& state, std::size_t from, std::size_t to) const;   // blanks [from, to)
    std::size_t nextSlot(std::size_t from) const;                        // first slot at or after
    std::size_t previousSlot(std::size_t before) const;                  // last slot before; 0 at start

private:
    std::vector<Position> positions_;
    bool saveLiterals_ = true;
    char blank_ = '_';
    bool leadingBlanks_ = false;
};

}  // namespace qv::ui
