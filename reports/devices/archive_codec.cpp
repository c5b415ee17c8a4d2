/*
 * Converts document details and pages to and from the byte records of a report archive. Encoding
 * visits each drawing command with Put, which writes a kind byte and then the fields; decoding
 * takes the same sequence through Get and getCommand, so a field changed on one side must change
 * on the other. Get remembers the first problem it meets and the decoders ask for it once their
 * reads are done, which spares a check after each field. Ranges and enum values are tested when
 * decoding, not when encoding.
 */
#include "reports/devices/archive_codec.h"

#include "core/runfile/le_codec.h"
#include "reports/devices/archive_format.h"

#include <bit>
#include <cmath>

namespace qv::reports {
namespace {

using core::ByteReader;
using core::ByteWriter;
using platform::fail;

// These numbers are stored in archives, so a new kind goes at the end; renumbering would make
// existing files decode as other commands. They start at 1, so a zero byte is no command.
enum class Kind : std::uint8_t { Text = 1, Shape, Line, Image, Barcode, CheckBox };

// The smallest encoding of a command: its kind and a box.
constexpr std::size_t kMinCommandSize = 1 + 4 * 8;

// The length goes first, so the bytes may hold anything, zeros included; image data is written
// this way too. "abc" takes 4 + 3 = 7 bytes.
void putText(ByteWriter& w, std::string_view t) {
    w.u32(static_cast<std::uint32_t>(t.size()));
    w.text(t);
}
void putBox(ByteWriter& w, const Box& b) {
    w.i64(b.left);
    w.i64(b.top);
    w.i64(b.width);
    w.i64(b.height);
}
void putFont(ByteWriter& w, const Font& f) {
    putText(w, f.name);
    w.i32(f.size);
    w.i32(f.color);
    w.i32(f.style);
    w.i32(f.charset);
}

// The visitor for std::visit, with an overload for each command type. Each one writes its Kind
// first and then the fields in the order getCommand reads them.
struct Put {
    ByteWriter& w;
    void operator()(const TextCommand& t) const {
        w.u8(static_cast<std::uint8_t>(Kind::Text));
        putBox(w, t.box);
        putBox(w, t.clip);
        w.u32(static_cast<std::uint32_t>(t.lines.size()));
        for (const auto& line : t.lines) putText(w, line);
        w.i64(t.lineHeight);
        putFont(w, t.font);
        w.u8(static_cast<std::uint8_t>(t.alignment));
        w.boolean(t.transparent);
        w.i32(t.background);
    }
    void operator()(const ShapeCommand& s) const {
        w.u8(static_cast<std::uint8_t>(Kind::Shape));
        putBox(w, s.box);
        w.u8(static_cast<std::uint8_t>(s.kind));
        w.i64(s.cornerWidth);
        w.i64(s.cornerHeight);
        w.i32(s.pen.color);
        w.u8(static_cast<std::uint8_t>(s.pen.style));
        w.i32(s.pen.width);
        w.i64(s.penWidth);
        w.i32(s.brush.color);
        w.u8(static_cast<std::uint8_t>(s.brush.style));
    }
    void operator()(const LineCommand& l) const {
        w.u8(static_cast<std::uint8_t>(Kind::Line));
        w.i64(l.x1);
        w.i64(l.y1);
        w.i64(l.x2);
        w.i64(l.y2);
        w.i32(l.color);
        w.u8(static_cast<std::uint8_t>(l.style));
        w.i64(l.thickness);
        w.boolean(l.doubleLine);
    }
    void operator()(const ImageCommand& im) const {
        w.u8(static_cast<std::uint8_t>(Kind::Image));
        putBox(w, im.box);
        putText(w, im.format);
        putText(w, im.bytes);
        w.boolean(im.stretch);
        w.boolean(im.center);
        w.boolean(im.maintainAspectRatio);
    }
    void operator()(const BarcodeCommand& b) const {
        w.u8(static_cast<std::uint8_t>(Kind::Barcode));
        putBox(w, b.box);
        putText(w, b.value);
        putText(w, b.symbology);
        putText(w, b.addOnCode);
        w.u8(static_cast<std::uint8_t>(b.orientation));
        w.i32(b.barColor);
        w.i32(b.background);
        w.boolean(b.transparent);
        w.boolean(b.printHumanReadable);
        w.boolean(b.calcCheckDigit);
        w.boolean(b.autoEncode);
        w.boolean(b.bearerBars);
        // The double travels as its 64 raw bits, so the ratio comes back exactly.
        w.u64(std::bit_cast<std::uint64_t>(b.wideBarRatio));
        w.i64(b.barWidth);
        putFont(w, b.font);
    }
    void operator()(const CheckBoxCommand& c) const {
        w.u8(static_cast<std::uint8_t>(Kind::CheckBox));
        putBox(w, c.box);
        w.boolean(c.checked);
        w.i32(c.color);
    }
};

// Reads what a writer above wrote, remembering the first thing that is wrong.
class Get {
public:
    explicit Get(std::span<const std::uint8_t> bytes) : r_(bytes) {}

    const std::string& problem() const { return problem_; }
    // Two kinds of failure count: a read past the end shows in the reader's own flag, while a
    // value that makes no sense is noted in problem_.
    bool ok() const { return problem_.empty() && !r_.failed(); }
    void wrong(std::string what) {
        if (problem_.empty()) problem_ = std::move(what);
    }
    std::size_t remaining() const { return r_.remaining(); }
    std::size_t position() const { return r_.position(); }
    bool failed() const { return r_.failed(); }

    std::uint8_t u8() { return r_.u8(); }
    std::int32_t i32() { return r_.i32(); }
    std::uint32_t u32() { return r_.u32(); }
    std::uint64_t u64() { return r_.u64(); }
    bool boolean() {
        const std::uint8_t v = r_.u8();
        if (v > 1) wrong("a yes/no value is neither");
        return v != 0;
    }
    std::string text() {
        const std::uint32_t n = r_.u32();
        // Tested before the read, so a length of 4,000,000,000 in a short page is refused without
        // allocating for it.
        if (n > r_.remaining()) {
            wrong("a text runs past the end of its page");
            return {};
        }
        return r_.text(n);
    }
    Coord coord() {
        const std::int64_t v = r_.i64();
        // Both limits are allowed values. One outside them is still returned, but the noted
        // problem makes the decoder refuse the whole record.
        if (v < -kCoordLimit || v > kCoordLimit) wrong("a length is out of range");
        return v;
    }
    // `last` is the highest value accepted, so the enum must run from 0 up to it. When the model
    // gains a value after it, the calls in getCommand need the new last one, or pages using it are
    // refused.
    template <class E>
    E enumeration(int last) {
        const std::uint8_t v = r_.u8();
        if (v > last) wrong("an unknown style or kind");
        return static_cast<E>(v);
    }
    Box box() {
        Box b;
        b.left = coord();
        b.top = coord();
        b.width = coord();
        b.height = coord();
        return b;
    }
    Font font() {
        Font f;
        f.name = text();
        f.size = i32();
        f.color = i32();
        f.style = i32();
        f.charset = i32();
        return f;
    }

private:
    ByteReader r_;
    std::string problem_;
};

// Reads one command as Put wrote it. After a problem it may return a half-filled command;
// decodeArchivePage then leaves its loop and drops the page.
DrawCommand getCommand(Get& g) {
    const std::uint8_t kind = g.u8();
    switch (static_cast<Kind>(kind)) {
        case Kind::Text: {
            TextCommand t;
            t.box = g.box();
            t.clip = g.box();
            const std::uint32_t lines = g.u32();
            // Each line takes at least the 4 bytes of its length, so 40 remaining bytes hold at
            // most 10 lines. A larger count must not reach reserve.
            if (lines > g.remaining() / 4) {
                g.wrong("a text has more lines than its page holds");
                return t;
            }
            t.lines.reserve(lines);
            for (std::uint32_t i = 0; i < lines && g.ok(); ++i) t.lines.push_back(g.text());
            t.lineHeight = g.coord();
            t.font = g.font();
            t.alignment = g.enumeration<Alignment>(static_cast<int>(Alignment::taCenter));
            t.transparent = g.boolean();
            t.background = g.i32();
            return t;
        }
        case Kind::Shape: {
            ShapeCommand s;
            s.box = g.box();
            s.kind = g.enumeration<ShapeKind>(static_cast<int>(ShapeKind::Ellipse));
            s.cornerWidth = g.coord();
            s.cornerHeight = g.coord();
            s.pen.color = g.i32();
            s.pen.style = g.enumeration<PenStyle>(static_cast<int>(PenStyle::psInsideFrame));
            s.pen.width = g.i32();
            s.penWidth = g.coord();
            s.brush.color = g.i32();
            s.brush.style = g.enumeration<BrushStyle>(static_cast<int>(BrushStyle::bsDiagCross));
            return s;
        }
        case Kind::Line: {
            LineCommand l;
            l.x1 = g.coord();
            l.y1 = g.coord();
            l.x2 = g.coord();
            l.y2 = g.coord();
            l.color = g.i32();
            l.style = g.enumeration<PenStyle>(static_cast<int>(PenStyle::psInsideFrame));
            l.thickness = g.coord();
            l.doubleLine = g.boolean();
            return l;
        }
        case Kind::Image: {
            ImageCommand im;
            im.box = g.box();
            im.format = g.text();
            im.bytes = g.text();
            im.stretch = g.boolean();
            im.center = g.boolean();
            im.maintainAspectRatio = g.boolean();
            return im;
        }
        case Kind::Barcode: {
            BarcodeCommand b;
            b.box = g.box();
            b.value = g.text();
            b.symbology = g.text();
            b.addOnCode = g.text();
            b.orientation = g.enumeration<BarCodeOrientation>(static_cast<int>(BarCodeOrientation::orBottomToTop));
            b.barColor = g.i32();
            b.background = g.i32();
            b.transparent = g.boolean();
            b.printHumanReadable = g.boolean();
            b.calcCheckDigit = g.boolean();
            b.autoEncode = g.boolean();
            b.bearerBars = g.boolean();
            b.wideBarRatio = std::bit_cast<double>(g.u64());
            // Not every 64-bit pattern is a usable number; infinities and NaN are turned away
            // here.
            if (!std::isfinite(b.wideBarRatio)) g.wrong("a bar code's ratio is not a number");
            b.barWidth = g.coord();
            b.font = g.font();
            return b;
        }
        case Kind::CheckBox: {
            CheckBoxCommand c;
            c.box = g.box();
            c.checked = g.boolean();
            c.color = g.i32();
            return c;
        }
    }
    // Reached when the kind byte matches no case. The empty line only satisfies the return type,
    // since the noted problem gets the page refused.
    g.wrong("an unknown drawing command " + std::to_string(kind));
    return LineCommand{};
}

}  // namespace

std::vector<std::uint8_t> encodeArchiveHeader(const DocumentInfo& info) {
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    // Five magic bytes and the u16 version make up kArchiveHeaderSize; the document part follows
    // at once, with no length of its own.
    w.chars(kArchiveMagic);
    w.u16(kArchiveVersion);
    putText(w, info.documentName);
    putText(w, info.printerName);
    w.i64(info.paperWidth);
    w.i64(info.paperHeight);
    w.u8(static_cast<std::uint8_t>(info.orientation));
    w.i32(info.copies);
    return out;
}

std::vector<std::uint8_t> encodeArchivePage(const Page& page) {
    std::vector<std::uint8_t> out(4);  // the record's length, filled in below
    ByteWriter w(out);
    w.i32(page.absoluteNumber);
    w.i32(page.pageNo);
    w.i64(page.width);
    w.i64(page.height);
    w.u8(static_cast<std::uint8_t>(page.orientation));
    w.u32(static_cast<std::uint32_t>(page.commands.size()));
    const Put put{w};
    for (const DrawCommand& c : page.commands) std::visit(put, c);
    // Filled in last, when the size is known, and without its own 4 bytes: a record of 104 bytes
    // stores 100. A page with no commands still stores 29, so it is not mistaken for the 0 that
    // ends the pages.
    platform::storeU32(out.data(), static_cast<std::uint32_t>(out.size() - 4));
    return out;
}

std::vector<std::uint8_t> encodeArchiveEnd(std::uint32_t pageCount) {
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    // This zero stands where the next page's length would, which is how the reader knows the pages
    // are over.
    w.u32(0);
    w.u32(pageCount);
    return out;
}

// `bytes` may run on into the pages, so leftover bytes are no error here. `used` tells the caller
// where the first page record starts and is set only on success.
platform::Result<DocumentInfo> decodeArchiveDocument(std::span<const std::uint8_t> bytes, std::size_t& used) {
    Get g(bytes);
    DocumentInfo info;
    info.documentName = g.text();
    info.printerName = g.text();
    info.paperWidth = g.coord();
    info.paperHeight = g.coord();
    info.orientation = g.enumeration<Orientation>(static_cast<int>(Orientation::poLandscape));
    info.copies = g.i32();
    // Asked first because a read past the end can leave problem() empty, and the message below
    // would then give no reason.
    if (g.failed()) return fail("its document part is cut short");
    if (!g.ok()) return fail("its document part is damaged: " + g.problem());
    used = g.position();
    return info;
}

platform::Result<Page> decodeArchivePage(std::span<const std::uint8_t> bytes) {
    Get g(bytes);
    Page page;
    page.absoluteNumber = g.i32();
    page.pageNo = g.i32();
    page.width = g.coord();
    page.height = g.coord();
    page.orientation = g.enumeration<Orientation>(static_cast<int>(Orientation::poLandscape));
    const std::uint32_t count = g.u32();
    // With kMinCommandSize at 33, 330 remaining bytes admit at most 10 commands, which bounds the
    // reserve below.
    if (count > g.remaining() / kMinCommandSize) return fail("a page claims more drawing commands than it holds");
    page.commands.reserve(count);
    for (std::uint32_t i = 0; i < count && g.ok(); ++i) page.commands.push_back(getCommand(g));
    if (g.failed()) return fail("a page is cut short");
    if (!g.ok()) return fail("a page is damaged: " + g.problem());
    // The commands must use up the record exactly; leftover bytes mean the count and the length
    // disagree.
    if (g.remaining() != 0) return fail("a page has bytes after its last drawing command");
    // coord() lets zero and negative values through, so a page's size needs this test of its own.
    if (page.width <= 0 || page.height <= 0) return fail("a page has no size");
    return page;
}

}  // namespace qv::reports
