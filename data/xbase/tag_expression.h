#pragma once
// The expressions of tags and filters: column names, text and number literals, .T. and .F.,
// "+" (joining texts or adding numbers), .NOT., and the functions STR, DTOS, IIF, UPPER,
// DELETED, SUBSTR, TRIM, LEFT and RIGHT. An expression is parsed once against a table's
// columns and then evaluated on record bytes. Its key text has a fixed length, so that the
// keys of one tag compare as bytes.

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
    const std::string& source() const { return source_; }

    struct Node;

private:
    TagExpression() = default;
    std::unique_ptr<Node> root_;
    std::string source_;
};

}  // namespace qv::data::xbase
