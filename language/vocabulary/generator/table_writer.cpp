#include "language/vocabulary/generator/table_writer.h"

#include <cctype>
#include <map>
#include <sstream>

#include "language/vocabulary/generator/table_check.h"

namespace qv::lang::vocabgen {
namespace {

std::string lit(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"sv";
}

// Lower-case identifier form of a keyword or option word; empty when it has no such form.
std::string ident(const std::string& word) {
    std::string out;
    for (char c : word) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '_') out += static_cast<char>(std::tolower(u));
        else return {};
    }
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) return {};
    return out;
}

void writeRow(std::ostringstream& os, const CommandRow& row, const std::string& tag,
              const std::map<std::string, int>& optionNumbers) {
    if (!row.operands.empty()) {
        os << "const TCStruct rc_" << tag << "[] = {\n";
        for (const auto& op : row.operands) {
            int o = op.main ? 0 : optionNumbers.at(op.word);
            os << "    {" << o << ", " << op.type << ", " << op.pos << ", " << lit(op.letters) << "},\n";
        }
        os << "};\n";
    }
    if (!row.defaults.empty()) {
        os << "const TCDflt cc_" << tag << "[] = {\n";
        for (const auto& d : row.defaults)
            os << "    {" << d.kind << ", " << d.pos << ", " << lit(d.letters) << "},\n";
        os << "};\n";
    }
}

void writeRecord(std::ostringstream& os, const CommandRow& row, const std::string& tag) {
    os << "{" << lit(row.keyword) << ", " << row.number << ", " << row.size << ", "
       << (row.operands.empty() ? std::string("{}") : "rc_" + tag) << ", "
       << (row.defaults.empty() ? std::string("{}") : "cc_" + tag) << ", "
       << (row.special ? "true" : "false") << "}";
}

std::string rowTag(const CommandRow& row, size_t index) {
    auto id = ident(row.keyword);
    return id.empty() ? "row" + std::to_string(index) : id;
}

}  // namespace

std::string writeTablesSource(const TableSource& src) {
    std::map<std::string, int> optionNumbers;
    for (const auto& o : src.options) optionNumbers.emplace(o.word, o.number);

    std::ostringstream os;
    os << "// Generated from vocabulary.tbl by qv_vocab_gen. Do not edit.\n"
          "#include <iterator>\n"
          "#include \"language/vocabulary/vocabulary_data.h\"\n\n"
          "namespace qv::lang {\nusing namespace std::string_view_literals;\n\n"
          "namespace {\n";
    for (size_t i = 0; i < src.commands.size(); ++i) writeRow(os, src.commands[i], rowTag(src.commands[i], i), optionNumbers);
    for (const auto& row : src.specials) writeRow(os, row, "special_" + row.record, optionNumbers);
    os << "}  // namespace\n\nnamespace vocab_data {\n\n";

    os << "const TCmdStruct kCommands[] = {\n";
    for (size_t i = 0; i < src.commands.size(); ++i) {
        os << "    ";
        writeRecord(os, src.commands[i], rowTag(src.commands[i], i));
        os << ",\n";
    }
    os << "};\nstatic_assert(std::size(kCommands) == NumCommands, \"command list size\");\n\n";

    auto words = [&](const char* name, const std::vector<NumberedWord>& list, bool extra, const char* count) {
        os << "const std::string_view " << name << "[] = {\n    \"\"sv,\n";
        for (const auto& w : list) os << "    " << lit(extra ? w.extra : w.word) << ",\n";
        os << "};\nstatic_assert(std::size(" << name << ") == " << count << " + 1);\n\n";
    };
    words("kOptionWords", src.options, false, "NumOptions");
    words("kFunctionNames", src.functions, false, "NumFunctions");
    words("kFunctionHandlers", src.functions, true, "NumFunctions");
    words("kTrapNames", src.traps, false, "NumTraps");

    auto mods = [&](const char* name, const std::vector<NumberedWord>& list) {
        os << "const TSpecialOp " << name << "[] = {\n";
        for (const auto& w : list) os << "    {" << lit(w.word) << ", '" << w.extra << "'},\n";
        os << "};\nstatic_assert(std::size(" << name << ") == NumSpecOpts);\n\n";
    };
    mods("kIfOptions", src.ifOptions);
    mods("kTrapOptions", src.trapOptions);
    os << "}  // namespace vocab_data\n\nnamespace special {\n";
    for (const auto& row : src.specials) {
        os << "const TCmdStruct " << row.record << " = ";
        writeRecord(os, row, "special_" + row.record);
        os << ";\n";
    }
    os << "}  // namespace special\n\n}  // namespace qv::lang\n";
    return os.str();
}

std::string writeSpecLineHeader(const TableSource& src, std::vector<TableError>& errors) {
    std::map<std::string, std::pair<int, int>> names;  // name -> (position, line)
    auto add = [&](const std::string& name, int pos, int line) {
        auto [it, fresh] = names.emplace(name, std::make_pair(pos, line));
        if (!fresh && it->second.first != pos)
            errors.push_back({line, "position name " + name + " already means " +
                                        std::to_string(it->second.first) + " (line " +
                                        std::to_string(it->second.second) + ")"});
    };
    for (const auto& row : src.commands) {
        auto cmd = ident(row.keyword);
        if (cmd.empty()) continue;
        for (const auto& op : row.operands) {
            auto opName = op.main ? std::string("main") : ident(op.word);
            if (opName.empty()) continue;
            std::string base = cmd + "_" + opName;
            int ext = operandExtent(op.type);
            if (ext == 5 && op.type != 30) {
                add(base + "_typ", op.pos, row.line);
                add(base + "_loc", op.pos + 1, row.line);
            } else if (ext == 4) {
                add(base + "_lbl", op.pos, row.line);
            } else if (ext == 1) {
                add(base + "_flg", op.pos, row.line);
            } else if (op.type == 24) {
                add(base + "_col_typ", op.pos, row.line);
                add(base + "_col_loc", op.pos + 1, row.line);
                add(base + "_row_typ", op.pos + 5, row.line);
                add(base + "_row_loc", op.pos + 6, row.line);
            } else if (op.type == 30) {
                add(base + "_flg", op.pos, row.line);
                add(base + "_lbl", op.pos + 1, row.line);
            } else if (ext == 6) {
                add(base + "_flg", op.pos, row.line);
                add(base + "_typ", op.pos + 1, row.line);
                add(base + "_loc", op.pos + 2, row.line);
            }
        }
    }
    for (const auto& p : src.positions) add(p.name, p.pos, p.line);

    std::ostringstream os;
    os << "// Generated from vocabulary.tbl by qv_vocab_gen. Do not edit.\n"
          "// Byte positions inside each command's operand block, as the compilers lay them out.\n"
          "#pragma once\n#include <cstdint>\n\nnamespace qv::lang::specline {\n\n";
    for (const auto& [name, v] : names)
        os << "inline constexpr std::uint16_t " << name << " = " << v.first << ";\n";
    os << "\n}  // namespace qv::lang::specline\n";
    return os.str();
}

}  // namespace qv::lang::vocabgen
