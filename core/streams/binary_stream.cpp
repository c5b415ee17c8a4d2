/*
 * Converts the TPF0 binary form of an object tree to a StreamTree and back. The reader moves one
 * position through the bytes, recursing between objects, properties and values, and checks the
 * bytes left before it takes them; damage is thrown and becomes an error result at
 * readBinaryStream. The writer appends the same layout to one string. Zero bytes close lists,
 * property runs and child runs, and a kind byte precedes each value, so a change to the layout
 * must be made on both sides.
 */
#include "core/streams/binary_stream.h"

#include "core/streams/extended_float.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace qv::core {

namespace {

// Private to this file, so that readBinaryStream can turn damage into a result while other
// exceptions, such as running out of memory, pass through.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BinaryReader {
public:
    // The reader keeps a view, so the bytes must outlive it. Strings placed in the tree are
    // copies.
    explicit BinaryReader(std::string_view b) : b_(b) {}

    StreamTree read() {
        if (!isBinaryStream(b_)) fail("the stream does not begin with TPF0");
        pos_ = kBinaryStreamSignature.size();
        StreamTree tree;
        tree.root = object(0);
        // Form files may be padded (stores keep a few spare bytes); anything else is damage.
        for (std::size_t i = pos_; i < b_.size(); ++i)
            if (b_[i] != 0) fail("bytes follow the end of the root object");
        return tree;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Damaged(what + " (at byte " + std::to_string(pos_) + ")");
    }
    // Written as a subtraction because pos_ never exceeds the size, whereas pos_ + n could
    // overflow for a large n.
    void need(std::size_t n) const {
        if (n > b_.size() - pos_) fail("the stream ends early");
    }
    std::uint8_t byte() {
        need(1);
        return static_cast<std::uint8_t>(b_[pos_++]);
    }
    // Assembles n bytes with the lowest first: 34 12 gives 0x1234. The cast to an unsigned byte
    // comes before widening; otherwise a byte of 0x80 or more could spread its sign over the
    // higher bits.
    std::uint64_t le(std::size_t n) {
        need(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }
    std::string bytes(std::size_t n) {
        need(n);
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::string shortString() { return bytes(byte()); }
    // Compared while still 64 bits wide, before narrowing to size_t, and before any text is
    // allocated. The message can then name the impossible length.
    std::size_t length32() {
        const std::uint64_t n = le(4);
        if (n > b_.size() - pos_) fail("a length of " + std::to_string(n) + " reaches past the end");
        return static_cast<std::size_t>(n);
    }
    // Bounds the recursion, so that a small stream of deeply nested lists or objects cannot
    // exhaust the stack. Objects and values share one count.
    void depth(int d) const {
        if (d > kStreamMaxDepth) fail("objects or values are nested too deeply");
    }

    StreamObject object(int d) {
        depth(d);
        StreamObject o;
        // A first byte from F0 to FF is a prefix whose low four bits are the flags; any other byte
        // is already the length of the class name. F2, for example, gives flags 2. need(1) runs
        // first so that the peek at b_[pos_] stays inside the data.
        if (need(1), (static_cast<std::uint8_t>(b_[pos_]) & 0xF0) == 0xF0) {
            o.flags = byte() & 0x0F;
            if (o.flags & kStreamChildPos) {
                const StreamValue v = value(d + 1);
                if (!v.isInteger()) fail("the child position is not an integer");
                o.childPos = static_cast<std::int32_t>(v.integer);
            }
        }
        o.className = shortString();
        if (o.className.empty()) fail("an object has no class name");
        if (!isStreamSymbol(o.className)) fail("a class name is not a name");
        o.name = shortString();
        if (!o.name.empty() && !isStreamSymbol(o.name)) fail("an object name is not a name");
        properties(o.properties, d);
        // A non-zero byte is the start of the next child, either its prefix or its name length, so
        // the position steps back and object() reads it again. The zero that ends the loop is
        // consumed.
        while (byte() != 0) {
            --pos_;
            o.children.push_back(object(d + 1));
        }
        return o;
    }

    // An empty name ends the run. `d` is the owner's level, so the values lie one level deeper.
    void properties(std::vector<StreamProperty>& props, int d) {
        for (;;) {
            std::string name = shortString();
            if (name.empty()) return;
            if (!isStreamPropertyName(name)) fail("a property name is not a name");
            props.push_back({std::move(name), value(d + 1)});
        }
    }

    StreamValue value(int d) {
        depth(d);
        const std::uint8_t k = byte();
        // Checked before the cast, so that an unknown byte does not reach the switch.
        if (k > kLastStreamValueKind) fail("unknown value kind " + std::to_string(k));
        StreamValue v;
        v.kind = static_cast<StreamValueKind>(k);
        switch (v.kind) {
            case StreamValueKind::Null:
                fail("a value is missing");
            case StreamValueKind::List:
                // The byte read is the next element's kind, so the position steps back for value()
                // to read it; zero closes the list.
                while (byte() != 0) {
                    --pos_;
                    v.list.push_back(value(d + 1));
                }
                break;
            case StreamValueKind::Int8:
                // The cast to the signed type of the stored width restores the sign: a byte of FF
                // becomes -1, not 255. The wider kinds below do the same.
                v.integer = static_cast<std::int8_t>(le(1));
                break;
            case StreamValueKind::Int16:
                v.integer = static_cast<std::int16_t>(le(2));
                break;
            case StreamValueKind::Int32:
                v.integer = static_cast<std::int32_t>(le(4));
                break;
            case StreamValueKind::Int64:
            case StreamValueKind::Currency:
                v.integer = static_cast<std::int64_t>(le(8));
                break;
            case StreamValueKind::Extended:
                // The ten raw bytes are kept beside the converted double because the writer stores
                // those bytes, not `real`. Changing `real` alone therefore does not change what is
                // written.
                need(10);
                std::memcpy(v.extended.data(), b_.data() + pos_, 10);
                pos_ += 10;
                v.real = extendedToDouble(v.extended);
                break;
            case StreamValueKind::Single:
                v.real = std::bit_cast<float>(static_cast<std::uint32_t>(le(4)));
                break;
            case StreamValueKind::Double:
            case StreamValueKind::Date:
                v.real = std::bit_cast<double>(le(8));
                break;
            case StreamValueKind::String:
                v.text = shortString();
                break;
            case StreamValueKind::Ident:
                v.text = shortString();
                if (!isStreamSymbol(v.text)) fail("an identifier is not a name");
                break;
            case StreamValueKind::LString:
            case StreamValueKind::Utf8String:
            case StreamValueKind::Binary:
                v.text = bytes(length32());
                break;
            case StreamValueKind::WString: {
                // The count is in 16-bit units, so 3 characters need 6 bytes. Dividing the
                // remaining bytes by two avoids doubling a count taken from the stream.
                const std::uint64_t n = le(4);
                if (n > (b_.size() - pos_) / 2) fail("a wide string of " + std::to_string(n) + " characters reaches past the end");
                for (std::uint64_t i = 0; i < n; ++i) v.wide += static_cast<char16_t>(le(2));
                break;
            }
            // The kind byte is the whole value; nothing follows it.
            case StreamValueKind::False:
            case StreamValueKind::True:
            case StreamValueKind::Nil:
                break;
            case StreamValueKind::Set:
                for (;;) {
                    std::string e = shortString();
                    if (e.empty()) break;
                    if (!isStreamSymbol(e)) fail("a set element is not a name");
                    v.set.push_back(std::move(e));
                }
                break;
            case StreamValueKind::Collection:
                while (byte() != 0) {
                    --pos_;
                    StreamCollectionItem item;
                    // An item may begin with an integer, its order number, ahead of the list byte
                    // that opens its properties. The kind is peeked at, so that value() can read
                    // the number whole.
                    const auto next = static_cast<StreamValueKind>(static_cast<std::uint8_t>(b_[pos_]));
                    if (next == StreamValueKind::Int8 || next == StreamValueKind::Int16 || next == StreamValueKind::Int32) {
                        item.hasOrder = true;
                        item.order = value(d + 1);
                    }
                    if (byte() != static_cast<std::uint8_t>(StreamValueKind::List)) fail("a collection item does not begin with a list");
                    properties(item.properties, d + 1);
                    v.items.push_back(std::move(item));
                }
                break;
        }
        return v;
    }

    std::string_view b_;
    std::size_t pos_ = 0;
};

class BinaryWriter {
public:
    std::string write(const StreamTree& tree) {
        out_ = kBinaryStreamSignature;
        object(tree.root);
        return std::move(out_);
    }

private:
    void byte(std::uint8_t b) { out_ += static_cast<char>(b); }
    // Keeps the low n bytes, lowest first, so -1 as Int8 becomes FF. The value's kind must be wide
    // enough for its number.
    void le(std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Short strings longer than 255 bytes cannot be stored; they are cut as the writer of
    // the class library cuts them.
    void shortString(const std::string& s) {
        const std::size_t n = s.size() > 255 ? 255 : s.size();
        byte(static_cast<std::uint8_t>(n));
        out_.append(s, 0, n);
    }

    void object(const StreamObject& o) {
        // The prefix is left out when no flags are set; the reader then takes the first byte as
        // the class name's length.
        if (o.flags != 0) {
            byte(static_cast<std::uint8_t>(0xF0 | (o.flags & 0x0F)));
            if (o.flags & kStreamChildPos) value(StreamValue::ofInteger(o.childPos));
        }
        shortString(o.className);
        shortString(o.name);
        properties(o.properties);
        for (const auto& c : o.children) object(c);
        // Closes the child run, and with it the object, even when there are no children.
        byte(0);
    }

    // A property must have a name: an empty one is stored as a zero byte, which the reader takes
    // as the end of the run.
    void properties(const std::vector<StreamProperty>& props) {
        for (const auto& p : props) {
            shortString(p.name);
            value(p.value);
        }
        byte(0);
    }

    void value(const StreamValue& v) {
        // The switch to a long string is made on a local copy of the kind, so the tree is
        // unchanged. Text of 255 bytes stays short, and 256 bytes becomes an LString with a
        // four-byte length.
        StreamValueKind kind = v.kind;
        // A short string that grew past 255 bytes is written as a long one.
        if (kind == StreamValueKind::String && v.text.size() > 255) kind = StreamValueKind::LString;
        byte(static_cast<std::uint8_t>(kind));
        switch (kind) {
            case StreamValueKind::Null:
            case StreamValueKind::False:
            case StreamValueKind::True:
            case StreamValueKind::Nil:
                break;
            case StreamValueKind::List:
                for (const auto& e : v.list) value(e);
                byte(0);
                break;
            case StreamValueKind::Int8:
                le(static_cast<std::uint64_t>(v.integer), 1);
                break;
            case StreamValueKind::Int16:
                le(static_cast<std::uint64_t>(v.integer), 2);
                break;
            case StreamValueKind::Int32:
                le(static_cast<std::uint64_t>(v.integer), 4);
                break;
            case StreamValueKind::Int64:
            case StreamValueKind::Currency:
                le(static_cast<std::uint64_t>(v.integer), 8);
                break;
            case StreamValueKind::Extended:
                for (auto b : v.extended) byte(b);
                break;
            case StreamValueKind::Single:
                le(std::bit_cast<std::uint32_t>(static_cast<float>(v.real)), 4);
                break;
            case StreamValueKind::Double:
            case StreamValueKind::Date:
                le(std::bit_cast<std::uint64_t>(v.real), 8);
                break;
            case StreamValueKind::String:
            case StreamValueKind::Ident:
                shortString(v.text);
                break;
            case StreamValueKind::LString:
            case StreamValueKind::Utf8String:
            case StreamValueKind::Binary:
                le(v.text.size(), 4);
                out_ += v.text;
                break;
            case StreamValueKind::WString:
                // The length counts 16-bit units, matching the reader, not bytes.
                le(v.wide.size(), 4);
                for (char16_t u : v.wide) le(u, 2);
                break;
            case StreamValueKind::Set:
                for (const auto& e : v.set) shortString(e);
                byte(0);
                break;
            case StreamValueKind::Collection:
                for (const auto& item : v.items) {
                    // The order number goes before the list byte, and only for items that had one,
                    // so an item keeps its form through reading and writing.
                    if (item.hasOrder) value(item.order);
                    byte(static_cast<std::uint8_t>(StreamValueKind::List));
                    properties(item.properties);
                }
                byte(0);
                break;
        }
    }

    std::string out_;
};

}  // namespace

// Input shorter than four bytes yields a shorter view that compares unequal, so empty input is
// simply not a stream.
bool isBinaryStream(std::string_view bytes) { return bytes.substr(0, 4) == kBinaryStreamSignature; }

// The size limit is tested before parsing starts. Errors found while parsing carry the byte
// position at which the reader stopped.
platform::Result<StreamTree> readBinaryStream(std::string_view bytes) {
    if (bytes.size() > kStreamMaxBytes) return platform::fail("the stream is larger than 64 MB");
    try {
        return BinaryReader(bytes).read();
    } catch (const Damaged& e) {
        return platform::fail(e.what());
    }
}

// Uses a fresh writer for each call, since write() moves its buffer out. The tree's names are
// stored without the checks the reader makes.
std::string writeBinaryStream(const StreamTree& tree) { return BinaryWriter().write(tree); }

}  // namespace qv::core
