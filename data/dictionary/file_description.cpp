/*
 * Parses a text description of data files into dictionary content and creates those files on disk.
 * The parser works line by line: FILE opens a definition, FIELD and KEY add to it, and END checks
 * it and moves it to the result. Creation then takes one of two paths by record type: type C
 * becomes an xBase table with one tag per key, and other types become keyed files made from a
 * binary create specification. Field offsets and sizes come from the shared dictionary functions,
 * so the key positions and the column block agree on the record layout.
 */
#include "data/dictionary/file_description.h"

#include "core/shared/field_sizes.h"
#include "data/keyed/file_layout.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>

namespace qv::data {

namespace {

std::string upper(std::string s) {
    // The cast keeps characters above 127 from reaching toupper as negative values, which it does
    // not allow.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The words of a line; a double-quoted text is one word.
std::optional<std::vector<std::string>> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        // A comment starts only where a word could start: in AB#C the sign is part of the word.
        if (line[i] == '#') break;
        if (line[i] == '"') {
            const auto end = line.find('"', i + 1);
            // No value tells the caller of an unclosed quote; a blank line gives an empty list
            // instead.
            if (end == std::string_view::npos) return std::nullopt;
            out.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts digits only, so a sign or a decimal point is refused. The limit of six digits keeps stoi
// from overflowing; callers check the range that they need.
std::optional<int> number(const std::string& s) {
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::stoi(s);
}

bool validName(const std::string& s, std::size_t max) {
    return !s.empty() && s.size() <= max && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

constexpr std::string_view kTypes = "AVBILFNDTPOM";

// Collects the description across lines. current_ holds the file between its FILE and END lines,
// and content_ holds only files that passed END. The line handlers return an empty string for
// success or the message for a failure, to which run() adds the line number. The first error stops
// the parse.
class Parser {
public:
    platform::Result<DictionaryContent> run(std::string_view text) {
        std::istringstream in{std::string(text)};
        std::string line;
        while (std::getline(in, line)) {
            ++lineNo_;
            // getline leaves the carriage return of a Windows line ending, which would otherwise
            // stick to text after it is split off.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto w = words(line);
            if (!w) return fail("a quoted text has no closing quote");
            if (w->empty()) continue;
            const std::string word = upper((*w)[0]);
            std::string error;
            if (word == "FILE") error = file(*w);
            else if (word == "FIELD") error = field(*w);
            else if (word == "KEY") error = key(*w);
            else if (word == "END") error = end();
            else error = "unknown word " + (*w)[0] + " (FILE, FIELD, KEY or END)";
            if (!error.empty()) return fail(error);
        }
        // Reached at the end of the text, so the line number in this message is that of the last
        // line.
        if (current_) return fail("the file " + current_->fileName + " has no END");
        if (content_.files.empty()) return platform::fail("the description names no file");
        return content_;
    }

private:
    platform::Failure fail(const std::string& what) const {
        return platform::fail("line " + std::to_string(lineNo_) + ": " + what);
    }

    // Builds the definition in a local and stores it in current_ only after the last check.
    // Options after the kind come in pairs of a word and its value.
    std::string file(const std::vector<std::string>& w) {
        if (current_) return "FILE inside the file " + current_->fileName + " (END missing)";
        if (w.size() < 3) return "FILE needs a name and a kind (KEYED or XBASE)";
        DictFileDef f;
        f.fileName = upper(w[1]);
        if (!validName(f.fileName, 32)) return "the file name " + w[1] + " is not a plain name";
        const std::string kind = upper(w[2]);
        if (kind == "KEYED") f.recType = 'B';
        else if (kind == "XBASE") f.recType = 'C';
        else return "the kind " + w[2] + " is neither KEYED nor XBASE";
        // The buffer name defaults to the first 8 characters. CUSTOMERS and CUSTOMERX would both
        // get CUSTOMER and be refused below, so one of them needs its own BUFFER.
        f.buffName = f.fileName.substr(0, 8);
        std::string company = "  ";
        for (std::size_t i = 3; i < w.size(); i += 2) {
            const std::string option = upper(w[i]);
            if (i + 1 >= w.size()) return option + " needs a value";
            const std::string& value = w[i + 1];
            if (option == "BUFFER") {
                f.buffName = upper(value);
                if (!validName(f.buffName, 8)) return "the buffer name " + value + " is not a name of up to 8 characters";
            } else if (option == "COMPANY") {
                company = upper(value);
                if (company.size() > 2) return "the company code " + value + " has more than 2 characters";
            } else if (option == "LOCATION") {
                f.location = value;
            } else if (option == "SIZE") {
                const auto n = number(value);
                if (!n || *n < 1 || *n > 65535) return "the record size " + value + " is not a number from 1 to 65535";
                f.recSize = *n;
            } else if (option == "DESCRIPTION") {
                f.description = value;
            } else {
                return "unknown FILE option " + w[i];
            }
        }
        if (f.recType == 'C') {
            if (company != "  ") return "an XBASE file has no company code";
            f.compCode = "C  ";
        } else {
            // The company code is padded to two characters, so the code has three: "7" gives "B7
            // ", and no company gives "B  ".
            f.compCode = "B" + company + std::string(2 - company.size(), ' ');
        }
        // No file is open at this point, so content_ holds each file described so far. The same
        // file name may come again under another company code, but a buffer name may not, because
        // it is what links the dictionary's rows.
        for (const DictFileDef& other : content_.files) {
            if (other.buffName == f.buffName) return "the buffer name " + f.buffName + " is used twice";
            if (other.fileName == f.fileName && other.compCode == f.compCode)
                return "the file " + f.fileName + " is described twice";
        }
        current_ = std::move(f);
        return {};
    }

    std::string field(const std::vector<std::string>& w) {
        if (!current_) return "FIELD outside a FILE";
        if (w.size() < 4) return "FIELD needs a name, a type and a size";
        DictFieldDef d;
        d.name = upper(w[1]);
        if (!validName(d.name, 15)) return "the field name " + w[1] + " is not a name of up to 15 characters";
        const std::string type = upper(w[2]);
        if (type.size() != 1 || kTypes.find(type[0]) == std::string_view::npos)
            return "the type " + w[2] + " is not one of " + std::string(kTypes);
        d.type = type[0];
        const auto size = number(w[3]);
        if (!size || *size < 1 || *size > 65535) return "the size " + w[3] + " is not a number from 1 to 65535";
        d.size = *size;
        std::size_t i = 4;
        // The decimals are optional and are recognised by being a number; any other word here is
        // left for the option loop. They must be below the size: size 8 with 2 decimals passes,
        // size 2 with 2 does not.
        if (i < w.size() && number(w[i])) {
            d.dec = *number(w[i]);
            if (d.dec > 15 || d.dec >= d.size) return "the decimals " + w[i] + " do not fit the size";
            ++i;
        }
        for (; i < w.size(); ++i) {
            const std::string option = upper(w[i]);
            if (option == "UPPER") {
                d.upcase = true;
            } else if (option == "ARRAY") {
                // The count is the next word, so the bounds are tested before it is read, and the
                // index then steps over it.
                const auto n = i + 1 < w.size() ? number(w[i + 1]) : std::nullopt;
                if (!n || *n < 1 || *n > 9999) return "ARRAY needs a number of elements from 1 to 9999";
                d.arrayEle = *n;
                ++i;
            } else if (option == "DESCRIPTION" && i + 1 < w.size()) {
                d.description = w[++i];
            } else {
                return "unknown FIELD option " + w[i];
            }
        }
        if (current_->recType == 'C' && d.type != 'A' && d.type != 'N' && d.type != 'D' && d.type != 'L' && d.type != 'M')
            return "an XBASE field is of type A, N, D, L or M";
        // The dictionary's field names are unique across files.
        for (const DictFileDef& f : content_.files)
            for (const DictFieldDef& other : f.fields)
                if (other.name == d.name) return "the field " + d.name + " is already in " + f.fileName;
        // The open file is not in content_ yet, so its own fields need this separate check.
        for (const DictFieldDef& other : current_->fields)
            if (other.name == d.name) return "the field " + d.name + " is described twice";
        current_->fields.push_back(std::move(d));
        return {};
    }

    std::string key(const std::vector<std::string>& w) {
        if (!current_) return "KEY outside a FILE";
        if (w.size() < 4) return "KEY needs a name, a number and a field";
        DictKeySegmentDef k;
        k.keyName = upper(w[1]);
        if (!validName(k.keyName, 15)) return "the key name " + w[1] + " is not a name of up to 15 characters";
        const auto n = number(w[2]);
        if (!n || *n < 1 || *n > 24) return "the key number " + w[2] + " is not from 1 to 24";
        k.keyNum = *n;
        k.field = upper(w[3]);
        // Only fields already read are known, so a KEY line has to follow the FIELD lines it
        // refers to.
        const bool known = std::any_of(current_->fields.begin(), current_->fields.end(),
                                       [&](const DictFieldDef& f) { return f.name == k.field; });
        if (!known) return "the key field " + w[3] + " is not a field of " + current_->fileName + " (described above)";
        for (std::size_t i = 4; i < w.size(); ++i) {
            const std::string option = upper(w[i]);
            if (option == "UNIQUE") k.unique = true;
            else if (option == "DESCENDING") k.descending = true;
            else if (option == "NOCASE") k.ignoreCase = true;
            else if (option == "FIXED") k.modifiable = false;
            else return "unknown KEY option " + w[i];
        }
        // Within a file a key number and a key name belong together. Repeating the same pair is
        // allowed and adds a further segment to that key; a new name for a used number, or the
        // reverse, is refused.
        for (const DictKeySegmentDef& other : current_->segments) {
            if (other.keyNum == k.keyNum && other.keyName != k.keyName)
                return "the key number " + std::to_string(k.keyNum) + " is already the key " + other.keyName;
            if (other.keyNum != k.keyNum && other.keyName == k.keyName)
                return "the key name " + k.keyName + " already has the number " + std::to_string(other.keyNum);
        }
        if (current_->recType == 'C' && std::any_of(current_->segments.begin(), current_->segments.end(),
                                                    [&](const auto& s) { return s.keyNum == k.keyNum; }))
            return "an XBASE key has one field";
        current_->segments.push_back(std::move(k));
        return {};
    }

    std::string end() {
        if (!current_) return "END without a FILE";
        if (current_->fields.empty()) return "the file " + current_->fileName + " has no field";
        // A stated size may exceed what the fields take, leaving room at the end of the record,
        // but may not cut into them. A size of 0 skips the test and is computed later.
        if (current_->recSize > 0 && current_->recSize < recordSizeOf(*current_))
            return "the record size " + std::to_string(current_->recSize) + " of " + current_->fileName +
                   " is smaller than its fields need (" + std::to_string(recordSizeOf(*current_)) + ")";
        content_.files.push_back(std::move(*current_));
        // Moving out of an optional does not empty it; without the reset the next FILE would be
        // refused as nested.
        current_.reset();
        return {};
    }

    DictionaryContent content_;
    std::optional<DictFileDef> current_;
    int lineNo_ = 0;
};

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Writes the low byte first whatever the machine's byte order: 4096 is stored as 0 and then 16.
void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

keyed::KeyType keyTypeOf(char type) {
    switch (type) {
    case 'B':
    case 'I':
    case 'R': return keyed::KeyType::Integer;
    case 'N': return keyed::KeyType::Float;
    default: return keyed::KeyType::String;
    }
}

}  // namespace

std::string tableColumnOf(const DictFieldDef& field) {
    return field.shortName.empty() ? field.name.substr(0, 10) : field.shortName;
}

// Lays out the create specification: the fixed file part, one entry per key segment, then the
// block describing the columns. Each segment has to name a field of the file, because the search
// below relies on finding it; for parsed descriptions key() has checked this.
std::vector<std::uint8_t> keyedCreateSpec(const DictFileDef& file) {
    std::vector<DictKeySegmentDef> segs = file.segments;
    // Brings the segments of a key together while keeping their order within the key, which
    // decides how it sorts. The order also matters to the key count and the Segmented flag, which
    // both compare neighbours.
    std::stable_sort(segs.begin(), segs.end(), [](const auto& a, const auto& b) { return a.keyNum < b.keyNum; });
    // Counts keys, not segments: the numbers 1, 1, 2 make two keys from three segments.
    int keys = 0;
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (i == 0 || segs[i].keyNum != segs[i - 1].keyNum) ++keys;
    const std::vector<int> offsets = fieldOffsetsOf(file);
    // Zero-filled, so the parts not set below stay 0.
    std::vector<std::uint8_t> spec(keyed::kFileSpecSize + keyed::kKeySegmentSize * segs.size(), 0);
    const int recSize = file.recSize > 0 ? file.recSize : recordSizeOf(file);
    putLe16(spec.data() + keyed::spec_offset::RecordLen, static_cast<std::uint16_t>(recSize));
    putLe16(spec.data() + keyed::spec_offset::PageSize, 4096);
    putLe16(spec.data() + keyed::spec_offset::IndexCount, static_cast<std::uint16_t>(keys));
    for (std::size_t i = 0; i < segs.size(); ++i) {
        std::size_t at = 0;
        while (file.fields[at].name != segs[i].field) ++at;
        const DictFieldDef& f = file.fields[at];
        std::uint8_t* seg = spec.data() + keyed::kFileSpecSize + keyed::kKeySegmentSize * i;
        std::uint16_t flags = keyed::key_flag::ExtendedType;
        // The file format flags the keys that allow duplicates, the reverse of the definition's
        // unique.
        if (!segs[i].unique) flags |= keyed::key_flag::Duplicates;
        if (segs[i].modifiable) flags |= keyed::key_flag::Modifiable;
        if (segs[i].descending) flags |= keyed::key_flag::Descending;
        if (segs[i].ignoreCase) flags |= keyed::key_flag::CaseInsensitive;
        // Marks a segment that the next one continues. For key numbers 1, 1, 2 only the first
        // entry gets it; the last segment of a key must not, or the following key would be joined
        // to it.
        if (i + 1 < segs.size() && segs[i + 1].keyNum == segs[i].keyNum) flags |= keyed::key_flag::Segmented;
        // Key positions count from 1 and field offsets from 0, so a field at the start of the
        // record has position 1.
        putLe16(seg + keyed::spec_offset::KeyPos, static_cast<std::uint16_t>(offsets[at] + 1));
        // The internal size is that of one element, so a key on an array field covers its first
        // element only.
        putLe16(seg + keyed::spec_offset::KeyLen, static_cast<std::uint16_t>(core::GetInternalSize(f.type, f.size)));
        putLe16(seg + keyed::spec_offset::KeyFlags, flags);
        seg[keyed::spec_offset::SegKeyType] = static_cast<std::uint8_t>(keyTypeOf(f.type));
    }
    if (!file.fields.empty()) {
        const std::string block = keyed::fieldBlock(keyedFieldColumns(file));
        spec.insert(spec.end(), block.begin(), block.end());
    }
    return spec;
}

std::vector<keyed::FieldColumn> keyedFieldColumns(const DictFileDef& file) {
    const std::vector<int> offsets = fieldOffsetsOf(file), bytes = fieldBytesOf(file);
    std::vector<keyed::FieldColumn> out;
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        const DictFieldDef& f = file.fields[i];
        const int elements = std::max(f.arrayEle, 1);
        // The byte count covers the whole array, so it is divided among the elements: 40 bytes in
        // 10 elements gives 4 each, and the third lies 8 bytes after the field's start. The name
        // gets a number from 1 up, even for an array declared with one element; a count of 0 means
        // a plain field and keeps the name as it is.
        const int each = bytes[i] / elements;
        for (int e = 0; e < elements; ++e)
            out.push_back({f.arrayEle > 0 ? f.name + "_" + std::to_string(e + 1) : f.name, f.type,
                           static_cast<std::uint32_t>(offsets[i] + e * each), static_cast<std::uint32_t>(each), f.size,
                           f.dec});
    }
    return out;
}

namespace {

platform::Result<void> createKeyed(const std::filesystem::path& path, const DictFileDef& file) {
    std::vector<std::uint8_t> spec = keyedCreateSpec(file);
    keyed::PositionBlock pos{};
    keyed::ClientId client{};
    std::uint32_t len = static_cast<std::uint32_t>(spec.size());
    std::array<char, 255> key{};
    const std::string p = path.string();
    // The path must be shorter than the buffer, so that at least one of its zero bytes remains to
    // end the text.
    if (p.size() >= key.size()) return platform::fail("the path " + p + " is too long");
    std::copy(p.begin(), p.end(), key.begin());
    // Overwrite mode replaces a file already at this path; refusing to do so is left to
    // createDescribedFiles.
    const std::int16_t status = keyed::recordManagerCall(keyed::op::Create, pos, spec.data(), len, key.data(), 255,
                                                         keyed::create_mode::Overwrite, client);
    if (status != 0) return platform::fail("cannot create " + p + " (status " + std::to_string(status) + ")");
    return {};
}

platform::Result<void> createTable(const std::filesystem::path& path, const DictFileDef& file) {
    namespace xb = xbase;
    struct Library {
        xb::CODE4* c4 = xb::code4init();
        ~Library() {
            if (c4) xb::code4initUndo(c4);
        }
    } lib;
    if (!lib.c4) return platform::fail("the table library did not start");
    // Turns off the library's guard against creating over an existing file, so the table is
    // replaced as a keyed file would be.
    xb::code4safety(lib.c4, 0);
    std::vector<xb::FIELD4INFO> cols;
    for (const DictFieldDef& f : file.fields) {
        const std::string column = tableColumnOf(f);
        // Dates, logicals and memo links have the table's own widths.
        const int len = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : f.size;
        // Type A is called C in a table; the other letters allowed for xBase files are the same in
        // both. Only N carries decimals.
        cols.push_back({column, f.type == 'A' ? 'C' : f.type, len, f.type == 'N' ? f.dec : 0});
    }
    // Tags in key-number order, as a keyed file's keys: programs pick a tag by its place.
    std::vector<DictKeySegmentDef> segs = file.segments;
    std::stable_sort(segs.begin(), segs.end(), [](const auto& a, const auto& b) { return a.keyNum < b.keyNum; });
    std::vector<xb::TAG4INFO> tags;
    for (const auto& s : segs) {
        const std::string column = s.field.substr(0, 10);
        // Ignoring case is done in the tag expression itself: the index stores the upper-case
        // form, so searches have to supply upper-case values.
        tags.push_back({s.keyName.substr(0, 10), s.ignoreCase ? "UPPER(" + column + ")" : column, "",
                        s.unique ? 1 : 0, s.descending ? 1 : 0});
    }
    // With a database server the described tables are made there.
    xb::DATA4* d = xb::serverTables() ? xb::d4createServer(lib.c4, path.string(), cols, tags)
                                      : xb::d4create(lib.c4, path.string(), cols, tags);
    if (!d) {
        // The cause is copied while the library is still running, since lib shuts it down on
        // return.
        const std::string why = xb::code4errorCause(lib.c4);
        return platform::fail("cannot create " + path.string() + (why.empty() ? "" : ": " + why));
    }
    xb::d4close(d);
    return {};
}

}  // namespace

// Does not look for an existing file: both paths replace what is there.
platform::Result<void> createDescribedFile(const std::filesystem::path& path, const DictFileDef& file) {
    return file.recType == 'C' ? createTable(path, file) : createKeyed(path, file);
}

// Uses a new parser for each call, because its line count and collected files are not reset
// between runs.
platform::Result<DictionaryContent> parseFileDescription(std::string_view text) { return Parser().run(text); }

std::filesystem::path describedFilePath(const DictFileDef& file, const std::filesystem::path& dataDir) {
    std::filesystem::path dir = dataDir;
    if (!file.location.empty()) {
        std::string loc = file.location;
        std::replace(loc.begin(), loc.end(), '\\', '/');
        dir = std::filesystem::path(loc).is_absolute() ? std::filesystem::path(loc) : dataDir / loc;
    }
    // Trailing blanks of the extension are dropped, as the run time's look-up does.
    const std::string ext = file.recType == 'C' ? std::string("DBF") : trimmedRight(file.compCode);
    return dir / (file.fileName + "." + ext);
}

platform::Result<void> createDescribedFiles(const DictionaryContent& content, const std::filesystem::path& dataDir,
                                            bool overwrite) {
    std::error_code ec;
    // All paths are checked before anything is created, so one existing file stops the run with
    // nothing replaced.
    if (!overwrite) {
        for (const DictFileDef& f : content.files) {
            const auto path = describedFilePath(f, dataDir);
            if (std::filesystem::exists(path, ec))
                return platform::fail(path.string() + " exists (--force replaces it)");
        }
    }
    for (const DictFileDef& f : content.files) {
        const auto path = describedFilePath(f, dataDir);
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return platform::fail("cannot create " + path.parent_path().string() + ": " + ec.message());
        auto made = createDescribedFile(path, f);
        // Stops at the first failure; the files made before it stay on disk.
        if (!made.ok()) return made;
    }
    return {};
}

}  // namespace qv::data
