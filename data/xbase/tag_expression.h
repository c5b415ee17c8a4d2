#pragma once
// The expressions of tags and filters: column names, text and number literals, .T. and .F.,
// "+" and "-", the comparisons = == # <> != < <= > >= and $, .AND., .OR., .NOT., parentheses,
// and the functions STR, DTOS, DTOC, CTOD, VAL, IIF, UPPER, DELETED, SUBSTR, TRIM/RTRIM, LEFT
// and RIGHT. An expression is parsed once against a table's columns and then evaluated on
// record bytes. Its key text has a fixed length; the index stores it in a form whose bytes
// order as the values do (numbers by value, texts by bytes).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/xbase/dbf_layout.h"

namespace qv::data::xbase {

enum class ValueKind { Char, Num, Date, Logical };

struct ExprValue {
    ValueKind kind = ValueKind::Char;
    std::string text;
    double number = 0;  // Num; Date: the Julian day
    bool logical = false;
};

class TagExpression {
public:
    // nullopt and why when the text does not parse against the columns.
    static std::optional<TagExpression> parse(std::string_view text, const std::vector<FieldDef>& fields,
                                              std::string& why);
    TagExpression(TagExpression&&) noexcept;
    TagExpression& operator=(TagExpression&&) noexcept;
    ~TagExpression();

    ExprValue evaluate(std::span<const char> record) const;
    // The value as key text of exactly keyLength() bytes.
    std::string keyText(std::span<const char> record) const;
    // The value as text (trimmed results stay trimmed).
    std::string text(std::span<const char> record) const;
    bool truth(std::span<const char> record) const;
    int keyLength() const;
    ValueKind kind() const;

    // The stored (order-preserving) form of a key text: texts stay as they are, each number
    // part (a numeric result or an STR() piece of a joined key) becomes 8 bytes that order by
    // value. A shorter text gives the stored form of its leading parts, for seeks on a prefix.
    std::string storedKey(std::string_view keyText) const;
    std::string storedKeyOf(std::span<const char> record) const;
    int storedKeyLength() const;
    const std::string& source() const { return source_; }

    struct Node;

private:
    TagExpression() = default;
    struct Segment {
        bool number = false;
        int textLength = 0;
    };
    std::unique_ptr<Node> root_;
    std::string source_;
    std::vector<Segment> segments_;
};

}  // namespace qv::data::xbase
