#pragma once
// Component streams as a tree: each object has a class, a name, its properties in the order
// in which the stream holds them, and its children. Forms and report templates are both
// stored this way; what a class or a property means is the business of the registry that
// turns a tree into objects, not of this layer.
//
// Texts (strings, identifiers, names) are kept as the stream's own bytes (code page 1252);
// wide strings as UTF-16 code units.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

// The value kinds of the binary form, numbered as the stream stores them.
enum class StreamValueKind : std::uint8_t {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    Utf8String = 20,
    Double = 21,
};
inline constexpr std::uint8_t kLastStreamValueKind = 21;

struct StreamProperty;
struct StreamCollectionItem;

struct StreamValue {
    StreamValueKind kind = StreamValueKind::Null;
    std::int64_t integer = 0;           // Int8..Int64; Currency as its 1/10000 units
    double real = 0;                    // Extended, Single, Double, Date
    std::array<std::uint8_t, 10> extended{};  // Extended: the stored 80 bits, written back as read
    std::string text;                   // String, LString, Ident, Utf8String (its bytes), Binary
    std::u16string wide;                // WString
    std::vector<std::string> set;       // Set: the element names
    std::vector<StreamValue> list;      // List
    std::vector<StreamCollectionItem> items;  // Collection

    static StreamValue ofInteger(std::int64_t v);   // the smallest integer kind that holds v
    static StreamValue ofString(std::string bytes);  // String up to 255 bytes, else LString
    static StreamValue ofWide(std::u16string units);
    static StreamValue ofIdent(std::string name);
    static StreamValue ofBool(bool v);
    static StreamValue ofExtended(double v);
    static StreamValue ofReal(StreamValueKind kind, double v);  // Single, Double, Date
    static StreamValue ofCurrency(std::int64_t units);
    static StreamValue ofBinary(std::string bytes);
    static StreamValue ofSet(std::vector<std::string> names);
    static StreamValue ofList(std::vector<StreamValue> values);
    static StreamValue nil();

    bool isInteger() const;
    bool isString() const;  // String, LString, WString, Utf8String
    bool isReal() const;    // Extended, Single, Double, Date, Currency
    // The value as a number (integers, reals, currency; False/True as 0/1; otherwise 0).
    double number() const;
    // A text value as code-page bytes (wide characters outside the code page become '?');
    // an identifier as its name; otherwise empty.
    std::string bytes() const;

    bool operator==(const StreamValue&) const;
};

struct StreamProperty {
    std::string name;  // may be dotted ("Font.Name")
    StreamValue value;
    bool operator==(const StreamProperty&) const = default;
};

struct StreamCollectionItem {
    bool hasOrder = false;
    StreamValue order;  // an integer kind when hasOrder
    std::vector<StreamProperty> properties;
    bool operator==(const StreamCollectionItem&) const = default;
};

// Filer flags of an object header.
inline constexpr std::uint8_t kStreamInherited = 1;
inline constexpr std::uint8_t kStreamChildPos = 2;
inline constexpr std::uint8_t kStreamInline = 4;

struct StreamObject {
    std::uint8_t flags = 0;
    std::int32_t childPos = 0;  // with kStreamChildPos
    std::string className;
    std::string name;
    std::vector<StreamProperty> properties;
    std::vector<StreamObject> children;

    // The first property of that name (case-insensitive), or nullptr.
    const StreamProperty* property(std::string_view propName) const;
    bool operator==(const StreamObject&) const = default;
};

struct StreamTree {
    StreamObject root;
    bool operator==(const StreamTree&) const = default;
};

// Limits every reader keeps, so that a damaged or hostile stream cannot exhaust the stack
// or memory.
inline constexpr int kStreamMaxDepth = 64;             // objects and values nested
inline constexpr std::size_t kStreamMaxBytes = 64u << 20;  // one stream

// Case-insensitive comparison of stream names (ASCII letters).
bool sameStreamName(std::string_view a, std::string_view b);

// What the text form can hold as a class, object, property or identifier name: a letter or
// underscore, then letters, digits, underscores and dots. Bytes from 0x80 up are code-page
// letters. A name a text stream would take for one of its own words is not a property name.
bool isStreamSymbolStart(char c);
bool isStreamSymbolChar(char c);
bool isStreamSymbol(std::string_view s);
bool isStreamPropertyName(std::string_view s);

}  // namespace qv::core

namespace qv::core {
// UTF-8 bytes as UTF-16 code units (malformed bytes become U+FFFD).
std::u16string streamUtf8ToUtf16(std::string_view utf8);
}  // namespace qv::core
