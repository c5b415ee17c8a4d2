/*
 * Turns a draft into the bytes of a MIME message, and received bytes back into plain fields, with
 * GMime doing the MIME work both ways. Text is converted from CP1252 to UTF-8 before GMime gets it
 * and back when it is read out; attachment contents pass through as raw bytes. Building runs from
 * headers to body to attachments and ends in one in-memory stream. Reading takes the header fields
 * first and then walks the parts with visit, which fills the result through a Walk. Both entry
 * points start GMime, and nothing else is kept between calls.
 */
#include "library/functions/email/mail_message.h"

#include "platform/codepage/codepage.h"

#include <gmime/gmime.h>

#include <fmt/format.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <langinfo.h>
#include <mutex>

namespace qv::lang::mail {
namespace {

using platform::fail;

// GMime must be started before its first object is made, so both public functions call this first;
// call_once lets them do so repeatedly and from several threads.
void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject reference released when it goes out of scope.
template <class T>
struct Ref {
    // Holds one reference that the caller already owns and hands over; null is allowed and then
    // nothing is released. Copying is ruled out because two holders would release the same
    // reference twice.
    T* p = nullptr;
    explicit Ref(T* q) : p(q) {}
    ~Ref() { if (p) g_object_unref(p); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p; }
};

std::string utf8(std::string_view cp1252) { return platform::cp1252ToUtf8(cp1252); }
std::string cp(std::string_view u) { return platform::utf8ToCp1252(u); }

// The byte array still belongs to the stream, so its bytes are copied out before the caller's Ref
// releases the stream.
std::string streamBytes(GMimeStream* s) {
    GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(s));
    return a ? std::string(reinterpret_cast<const char*>(a->data), a->len) : std::string{};
}

// Splits at LF and drops one CR before it. "a\r\n\r\nb\n" gives "a", "" and "b": empty lines in
// between stay, but a final line end adds no empty line, and empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// Formats the day as the message states it, without moving it to the local time zone. tm counts
// years from 1900 and months from 0, so 5 March 2024 is stored as 124, 2, 5. The layout comes from
// the current locale's D_FMT; if it did not fit the buffer, strftime would return 0 and the text
// would be empty.
std::string shortDate(GDateTime* d) {
    if (!d) return {};
    std::tm tm{};
    tm.tm_year = g_date_time_get_year(d) - 1900;
    tm.tm_mon = g_date_time_get_month(d) - 1;
    tm.tm_mday = g_date_time_get_day_of_month(d);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, nl_langinfo(D_FMT), &tm);
    return std::string(buf, n);
}

void addBox(GMimeMessage* m, GMimeAddressType type, const Mailbox& box) {
    const std::string name = utf8(box.name), addr = utf8(box.address);
    // An empty name goes in as null, so that the header carries the bare address without an empty
    // display name.
    g_mime_message_add_mailbox(m, type, name.empty() ? nullptr : name.c_str(), addr.c_str());
}

// What visit carries from part to part. haveText makes the first text part win, so in a message
// that offers plain text and then HTML the body is the plain text.
struct Walk {
    Received* out;
    bool haveText = false;
};

void visit(GMimeObject* parent, GMimeObject* part, gpointer data) {
    (void)parent;
    auto* w = static_cast<Walk*>(data);
    if (!GMIME_IS_PART(part)) return;
    GMimePart* p = GMIME_PART(part);
    // Attachments are sorted out before the text test; otherwise an attached text file could be
    // taken for the message body.
    if (g_mime_part_is_attachment(p)) {
        Attachment a;
        const char* name = g_mime_part_get_filename(p);
        // The message need not name an attachment; the name is then empty and the contents are
        // still kept.
        a.name = name ? cp(name) : std::string{};
        if (GMimeDataWrapper* content = g_mime_part_get_content(p)) {
            Ref<GMimeStream> mem(g_mime_stream_mem_new());
            // Writing through the data wrapper undoes the transfer encoding, so bytes receives the
            // file's contents and not its base64 text.
            g_mime_data_wrapper_write_to_stream(content, mem.get());
            a.bytes = streamBytes(mem.get());
        }
        w->out->attachments.push_back(std::move(a));
        return;
    }
    if (!w->haveText && GMIME_IS_TEXT_PART(part)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        if (text) {
            w->out->body = splitLines(cp(text));
            g_free(text);
        }
        // Set even when no text came back, so a later text part does not take the place of the
        // first one.
        w->haveText = true;
    }
}

}  // namespace

platform::Result<std::string> buildMessage(const Draft& draft) {
    initGMime();
    Ref<GMimeMessage> m(g_mime_message_new(TRUE));
    addBox(m.get(), GMIME_ADDRESS_TYPE_FROM, draft.from);
    for (const auto& b : draft.to) addBox(m.get(), GMIME_ADDRESS_TYPE_TO, b);
    for (const auto& b : draft.cc) addBox(m.get(), GMIME_ADDRESS_TYPE_CC, b);
    if (!draft.replyTo.empty()) {
        const std::string r = utf8(draft.replyTo);
        // The reply address is free text that may hold a name, so it is parsed instead of added
        // like the other mailboxes. Text that yields no address leaves the message without a
        // Reply-To. The append takes the addresses over from the parsed list, which is then
        // released.
        if (InternetAddressList* list = internet_address_list_parse(nullptr, r.c_str())) {
            internet_address_list_append(g_mime_message_get_reply_to(m.get()), list);
            g_object_unref(list);
        }
    }
    const std::string subject = utf8(draft.subject);
    g_mime_message_set_subject(m.get(), subject.c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(m.get(), now);
    g_date_time_unref(now);
    char* id = g_mime_utils_generate_message_id("qv7.localhost");
    g_mime_message_set_message_id(m.get(), id);
    g_free(id);

    std::string text;
    // Each line gets its own LF, the last one included: "Hi" and "Bob" become "Hi\nBob\n". The CR
    // is added when the whole message is written out.
    for (const auto& line : draft.body) text += utf8(line) + "\n";
    GMimeTextPart* body = g_mime_text_part_new_with_subtype(draft.html ? "html" : "plain");
    g_mime_text_part_set_text(body, text.c_str());
    // Always UTF-8, also for a body that happens to be ASCII.
    g_mime_text_part_set_charset(body, "utf-8");
    g_mime_part_set_content_encoding(GMIME_PART(body), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);

    if (draft.attachments.empty()) {
        g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(body));
        g_object_unref(body);
    } else {
        Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body));
        // The multipart holds its own reference by now. Releasing ours here, before the loop,
        // means that the early return for an unreadable file leaks nothing.
        g_object_unref(body);
        for (const auto& file : draft.attachments) {
            std::ifstream in(file, std::ios::binary);
            // One unreadable file fails the whole build, so no message goes out with an attachment
            // missing.
            if (!in) return fail(fmt::format("The file {} cannot be read", file.string()));
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Ref<GMimePart> att(g_mime_part_new_with_type("application", "octet-stream"));
            const std::string name = utf8(file.filename().string());
            g_mime_part_set_filename(att.get(), name.c_str());
            // The memory stream takes a copy of the buffer, so bytes may go out of scope at the
            // end of this round while the part lives on in the multipart.
            Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
            Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
            g_mime_part_set_content(att.get(), content.get());
            g_mime_part_set_content_encoding(att.get(), GMIME_CONTENT_ENCODING_BASE64);
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(att.get()));
        }
        g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* options = g_mime_format_options_new();
    // SMTP wants CR LF line ends, while the body was joined with LF alone.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(m.get()), options, out.get());
    g_mime_format_options_free(options);
    return streamBytes(out.get());
}

platform::Result<Received> parseMessage(std::string_view bytes) {
    initGMime();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GMimeMessage* raw = g_mime_parser_construct_message(parser.get(), nullptr);
    if (!raw) return fail("The message could not be read");
    Ref<GMimeMessage> m(raw);
    Received r;
    if (InternetAddressList* from = g_mime_message_get_from(m.get())) {
        // FALSE asks for readable text instead of the encoded header form. The returned string is
        // ours to free, unlike the address list and the subject, which belong to the message.
        char* s = internet_address_list_to_string(from, nullptr, FALSE);
        if (s) {
            r.from = cp(s);
            g_free(s);
        }
    }
    if (const char* s = g_mime_message_get_subject(m.get())) r.subject = cp(s);
    r.date = shortDate(g_mime_message_get_date(m.get()));
    Walk w{&r};
    g_mime_message_foreach(m.get(), visit, &w);
    return r;
}

}  // namespace qv::lang::mail
