// CompileCommand: one tokenized statement to command records, through the generic option
// loop of the command's table row or the structure compiler.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "language/compiler/compiler_messages.h"
#include "language/compiler/expr_front_ends.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"

namespace qv::lang {
namespace {

// A text shorter than the prefix compares unequal, because substr stops at its end.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Strips one pair of quotes, and only when both ends carry the same mark. A lone quote character
// or a mixed pair such as 'AB" comes back as it is.
std::string unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

// Splits at top-level commas only, keeping quotes in the items: A,F(B,C),"D,E" gives three items.
// Empty text gives one empty item, so callers can count on at least one.
std::vector<std::string> splitCommas(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            // An unmatched closing bracket takes the depth below zero, which is why the comma test
            // accepts any depth up to 0.
            --depth;
        } else if (c == ',' && depth <= 0) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    for (auto& p : out) {
        while (!p.empty() && p.front() == ' ') p.erase(p.begin());
        while (!p.empty() && p.back() == ' ') p.pop_back();
    }
    return out;
}

}  // namespace

// An omitted operand is no error here: empty text gives the empty result, and callers that require
// a value test for it themselves.
TParseResult TRTCompilerFull::expr(std::string_view text) {
    if (text.empty()) return {};
    return ParseExpr(*exprTarget_, text, *sink_, policy_.expr);
}

// Compiles a field operand. Under digitFieldIsImmediate a leading digit makes it a number carried
// in the location itself, so 12 gives type 'N' with 12. The whole text must convert and fit 32
// bits; 12AB is reported and gives the empty result.
TParseResult TRTCompilerFull::fieldRef(std::string_view text) {
    if (text.empty()) return {};
    if (policy_.digitFieldIsImmediate && std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) {
            CompileError(rtcomp_msg::NumericFieldNotConverted, text);
            return {};
        }
        return {'N', v};
    }
    ExprCompileConfig cfg;
    cfg.limits = policy_.expr.limits;
    cfg.upcase = false;
    cfg.userConstants = policy_.expr.userConstants;
    return ExprCompiler(*exprTarget_, *sink_, cfg).compileField(text);
}

// An operand takes five bytes: the type, then the location with its low byte first. 'N' with 258
// is stored as 'N', 2, 1, 0, 0. One that would cross the end of the block is not written at all,
// not even its type.
void TRTCompilerFull::putOperand(std::size_t at, TParseResult r) {
    if (at + 5 > SpecLineHldr.size()) return;
    SpecLineHldr[at] = static_cast<std::uint8_t>(r.typ);
    putI32(at + 1, r.loc);
}

void TRTCompilerFull::putI32(std::size_t at, std::int32_t v) {
    if (at + 4 > SpecLineHldr.size()) return;
    const auto u = static_cast<std::uint32_t>(v);
    // The shifts work on the unsigned copy, so negative values keep their bit pattern: -1 becomes
    // four bytes of 255.
    for (int i = 0; i < 4; ++i) SpecLineHldr[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Stores text as a constant entry: 'A', a zero, the length in two bytes with the low one first,
// then the characters. AB becomes 'A', 0, 2, 0, 'A', 'B'. When the buffer is full it returns -1
// and sets FatalError; some callers still put the -1 into the block, but SaveSLComp writes no
// record once the flag is set.
std::int32_t TRTCompilerFull::alphaConst(std::string_view text) {
    std::vector<std::uint8_t> e{'A', 0, static_cast<std::uint8_t>(text.size() & 0xFF),
                                static_cast<std::uint8_t>((text.size() >> 8) & 0xFF)};
    e.insert(e.end(), text.begin(), text.end());
    const std::int32_t off = target_->putConst(e);
    if (off < 0) {
        CompileError(compiler_msg::ConstBufferFull, {});
        FatalError = true;
    }
    return off;
}

// Compiles a comma list into one constant of five bytes per item plus a closing zero, so two items
// make 11 bytes of body. At most 99 items are kept. With chainWith each item must be of type 'C'
// or 'F' or be empty; otherwise the result is -1 and the caller leaves its operand unset.
std::int32_t TRTCompilerFull::listConst(std::string_view text, bool fields, bool chainWith) {
    std::vector<std::string> items = splitCommas(text);
    if (items.size() > 99) items.resize(99);
    std::vector<std::uint8_t> body;
    for (const auto& item : items) {
        TParseResult r = fields ? fieldRef(item) : expr(item);
        if (chainWith && r.typ != 'C' && r.typ != 'F' && r.typ != 0) {
            CompileError(rtcomp_msg::ChainWith, item);
            return -1;
        }
        body.push_back(static_cast<std::uint8_t>(r.typ));
        for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(r.loc) >> (8 * i)));
    }
    // The closing zero stands where the type byte of a further item would be.
    body.push_back(0);
    return alphaConst(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

// Looks up a key by name and gives its number and the file buffer it belongs to. The outputs are
// set only when it returns true. A compile without a dictionary reports the key as not found.
bool TRTCompilerFull::keyOperand(std::string_view name, std::uint8_t& keyNum, std::int32_t& buffer) {
    CompileDictionary::Key key;
    if (!dict_ || !dict_->findKey(name, key)) {
        CompileError(rtcomp_msg::KeyNotFound, name);
        return false;
    }
    keyNum = key.number;
    buffer = ChkFileBuff(key.bufferName);
    // Entries count from 1; the file commands of an old-style program add one to the
    // number they read, so its run file holds the entry less one.
    if (!target_->windowsStyle() && buffer > 0) --buffer;
    return true;
}

// A result of 0 means the target had no buffer number to give; the error is then already reported
// and the 0 is passed on.
std::int32_t TRTCompilerFull::ChkFileBuff(std::string_view name) {
    const std::int32_t n = target_->fileBuffer(name);
    if (n == 0) CompileError(rtcomp_msg::TooManyFiles, target_->fullBufferName(name));
    return n;
}

// Compiles the statement whose command word is t[p]; earlier words are ignored. The words are
// taken by value because a glued FOR is split in place.
void TRTCompilerFull::CompileCommand(std::vector<std::string> t, std::size_t p) {
    if (p >= t.size()) return;
    // "FOR(" glued to its argument.
    if (startsWith(t[p], "FOR(") && t[p].size() > 4) {
        // Drops the four characters of "FOR(" and the last one, the closing parenthesis: FOR(I)
        // becomes the words FOR and I.
        std::string arg = t[p].substr(4, t[p].size() - 5);
        t[p] = "FOR";
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(p) + 1, arg);
    }
    // This reference must be taken after the insert above, which may move the words in memory.
    const std::string& kw = t[p];
    if (kw.size() > 1 && kw[0] == '#') {
        SetCompilerDirective(t, p);
        return;
    }
    // Assignments: the field is the main operand, the sign an option word.
    if (p + 1 < t.size() && (t[p + 1] == "=" || t[p + 1] == "->")) {
        const TCmdStruct* cmd = findCommandEntry(t[p + 1]);
        if (!cmd) return;
        // The sign is put in front as the command word and also stays in its place as an option: X
        // = 5 becomes =, X, =, 5. CompSpecLine then takes X as main operand and 5 as the value of
        // the option =.
        std::vector<std::string> a{t[p + 1], t[p]};
        a.insert(a.end(), t.begin() + static_cast<std::ptrdiff_t>(p) + 1, t.end());
        CompSpecLine(*cmd, a, 0);
        SaveSLComp(cmd->Num, cmd->Size);
        return;
    }
    const TCmdStruct* cmd = findCommandEntry(kw);
    if (!cmd) {
        // An unknown word is an error unless one of the two flags is set; then it goes to the
        // structure compiler with a row that has no options.
        if (!UDXFlag && !UDCFlag) {
            CompileError(rtcomp_msg::CommandNotFound, kw);
            return;
        }
        static const TCmdStruct userCmd{"", 75, 9, {}, {}, true};
        CompSpecLineSpcl(userCmd, t, p);
        return;
    }
    if (cmd->SpclCmp) {
        CompSpecLineSpcl(*cmd, t, p);
        return;
    }
    CompSpecLine(*cmd, t, p);
    // Rows numbered above LastTrueCmdNum write no record here. Number 0 is shared by other rows,
    // so only the one named NOP is saved under it.
    if (cmd->Num <= LastTrueCmdNum && (cmd->Num != 0 || cmd->Name == "NOP")) SaveSLComp(cmd->Num, cmd->Size);
}

// Fills the operand block from the words after t[p]. It must start as zeros, since DoCompsDflt
// takes a zero byte to mean that no option has set it. A row without options leaves the block all
// zero.
void TRTCompilerFull::CompSpecLine(const TCmdStruct& cmd, const std::vector<std::string>& t, std::size_t p) {
    SpecLineHldr.fill(0);
    mountType_ = 0;
    if (cmd.Options.empty()) return;
    std::size_t next = p + 1;
    if (cmd.Options.front().O == 0) {
        DoComps(cmd.Options.front(), t, next, {});
        // A leading row with O of 0 describes the main operand, which always counts as one word,
        // whatever DoComps returns.
        next = p + 2;
    }
    while (next < t.size() && !FatalError) {
        const std::string& word = t[next];
        const int n = CheckOption(word);
        // After a word that is no option, or none of this command's, the loop moves on by one
        // word, so a single statement can report several errors.
        if (n == 0) {
            CompileError(rtcomp_msg::NotAllowedOption, word);
            ++next;
            continue;
        }
        auto it = std::find_if(cmd.Options.begin(), cmd.Options.end(),
                               [n](const TCStruct& e) { return e.O == n; });
        if (it == cmd.Options.end()) {
            CompileError(rtcomp_msg::NotPartOfCommand, word);
            ++next;
            continue;
        }
        ++next;
        // DoComps starts at the word after the option and returns how many words it used, 0 for an
        // option that takes no value.
        next += DoComps(*it, t, next, word);
    }
    DoCompsDflt(cmd);
}

// Encodes one option: D selects the form and S is its offset in the block. Missing words read as
// empty text but still count in the result; the index may then pass the end, where the caller's
// loop stops.
std::size_t TRTCompilerFull::DoComps(const TCStruct& e, const std::vector<std::string>& t, std::size_t v,
                                     std::string_view optionWord) {
    const bool has = v < t.size();
    const std::string value = has ? t[v] : std::string();
    const std::string extra = v + 1 < t.size() ? t[v + 1] : std::string();
    const std::size_t S = e.S;
    // Only the first character counts, and case matters: YES gives 'Y', while a missing or
    // unlisted value gives the fallback.
    auto letterIn = [&](std::string_view letters, char fallback) {
        if (!value.empty() && letters.find(value[0]) != std::string_view::npos) return value[0];
        return fallback;
    };
    switch (e.D) {
    case 1: case 2:
        putOperand(S, expr(value));
        return 1;
    case 3:
        putOperand(S, fieldRef(value));
        return 1;
    // A label is four plain bytes without a type byte, unlike the five-byte operands.
    case 4: case 16:
        if (value.empty()) {
            CompileError(rtcomp_msg::NoLabelValue, {});
            return 1;
        }
        putI32(S, LookupLabel(value, false));
        return 1;
    case 5:
        if (!value.empty()) putOperand(S, {'C', alphaConst(unquote(value))});
        return 1;
    // A leading @ names a field that supplies the text; anything else becomes a text constant
    // without its quotes.
    case 6:
        if (!value.empty() && value[0] == '@') putOperand(S, fieldRef(std::string_view(value).substr(1)));
        else if (!value.empty()) putOperand(S, {'C', alphaConst(unquote(value))});
        return 1;
    case 7: putByte(S, letterIn("YN", 'Y')); return 1;
    case 8: putByte(S, letterIn("NY", 'N')); return 1;
    case 9: putByte(S, letterIn(e.C, e.C.empty() ? 0 : e.C[0])); return 1;
    case 37:
        if (value.empty()) CompileError(rtcomp_msg::NoFindType, {}, true);
        putByte(S, letterIn(e.C, e.C.empty() ? 0 : e.C[0]));
        return 1;
    // FLIST is followed by one field, stored as a list of a single item, and so uses two words.
    // Otherwise D chooses how the items compile: 12 as fields, 34 as expressions held to the
    // chainWith types, 10 as plain expressions.
    case 10: case 12: case 34:
        if (value == "FLIST") {
            TParseResult r = fieldRef(extra);
            std::vector<std::uint8_t> body{static_cast<std::uint8_t>(r.typ)};
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(r.loc) >> (8 * i)));
            body.push_back(0);
            putOperand(S, {'C', alphaConst(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()))});
            return 2;
        }
        if (!value.empty()) {
            const std::int32_t loc = listConst(value, e.D == 12, e.D == 34);
            if (loc >= 0) putOperand(S, {'C', loc});
        }
        return 1;
    // Trap names become a text constant with one byte per trap number and a closing zero. Unknown
    // names are reported and left out.
    case 15: {
        std::string nums;
        for (const auto& name : splitCommas(value)) {
            const int n = findTrap(name);
            if (n == 0) {
                CompileError(rtcomp_msg::NotAllowedOption, name);
                continue;
            }
            nums.push_back(static_cast<char>(n));
        }
        nums.push_back('\0');
        putOperand(S, {'C', alphaConst(nums)});
        return 1;
    }
    // The meaning depends on byte 15, which an earlier option of the statement must have set. For
    // 'N' or 'P' the value is a text or an @field; otherwise it is a key name, whose number goes
    // to offset 5 and whose buffer goes to S.
    case 17: {
        const char ft = static_cast<char>(SpecLineHldr[15]);
        if (ft == 'N' || ft == 'P') {
            if (!value.empty() && value[0] == '@') putOperand(S, fieldRef(std::string_view(value).substr(1)));
            else if (!value.empty()) putOperand(S, {'C', alphaConst(unquote(value))});
            return 1;
        }
        std::uint8_t key = 0;
        std::int32_t buffer = 0;
        if (keyOperand(value, key, buffer)) {
            putOperand(5, {'N', key});
            putOperand(S, {'N', buffer});
        }
        return 1;
    }
    // The field list is stored only if byte 15 already holds 'R'; its word is used up either way.
    case 18:
        if (static_cast<char>(SpecLineHldr[15]) == 'R' && !value.empty()) {
            const std::int32_t loc = listConst(value, true, false);
            if (loc >= 0) putOperand(S, {'C', loc});
        }
        return 1;
    // NO_ERR is kept as -1, which sets it apart from an omitted option, whose bytes stay 0.
    case 19:
        if (value == "NO_ERR") putI32(S, -1);
        else if (!value.empty()) putI32(S, LookupLabel(value, false));
        return 1;
    // Three forms share one operand: @0 is the number 255, @ with other text is an expression, and
    // a bare word is a key name of which only the number is stored.
    case 20:
        if (value == "@0") putOperand(S, {'N', 255});
        else if (!value.empty() && value[0] == '@') putOperand(S, expr(std::string_view(value).substr(1)));
        else {
            std::uint8_t key = 0;
            std::int32_t buffer = 0;
            if (keyOperand(value, key, buffer)) putOperand(S, {'N', key});
        }
        return 1;
    case 22:
        if (value.empty()) {
            CompileError(rtcomp_msg::MustHaveFD, {});
            return 1;
        }
        putOperand(S, {'N', ChkFileBuff(value)});
        return 1;
    case 23: putByte(S, e.C.empty() ? 0 : e.C[0]); return 0;
    // One word holds two operands: 10,5 puts 10 at S and 5 at S + 5. A missing second part gives
    // the empty result.
    case 24: {
        auto parts = splitCommas(value);
        putOperand(S, expr(parts.size() > 0 ? parts[0] : std::string()));
        putOperand(S + 5, expr(parts.size() > 1 ? parts[1] : std::string()));
        return 1;
    }
    case 25: putByte(S, 'Y'); return 0;
    case 26: putByte(S, 'N'); return 0;
    // The letters 'N' and 'F' need a count or other expression in the next word, hence two words;
    // 'A' and 'R' stand alone.
    case 28: {
        const char c = letterIn("ARNF", 'A');
        putByte(S, c);
        if (c == 'N' || c == 'F') {
            putOperand(S + 1, expr(extra));
            return 2;
        }
        return 1;
    }
    case 29: putByte(S, optionWord.empty() ? 0 : optionWord[0]); return 0;
    // The letter comes from the option word, not from the value. Only 'G' and 'S' go on to use a
    // label word, with 0 stored when it is missing.
    case 30: {
        const char c = CheckSpecOpt(TrapOptions(), optionWord);
        putByte(S, c);
        if (c == 'G' || c == 'S') {
            putI32(S + 1, value.empty() ? 0 : LookupLabel(value, false));
            return 1;
        }
        return 0;
    }
    case 32:
        putByte(S, value.empty() ? 0 : value[0]);
        putOperand(S + 1, fieldRef(extra));
        return 2;
    // The type byte tells the two forms apart: an @ value carries its expression's type, a label
    // carries type 0 with the label number as location.
    case 33:
        if (!value.empty() && value[0] == '@') putOperand(S, expr(std::string_view(value).substr(1)));
        else if (!value.empty()) putOperand(S, {0, LookupLabel(value, false)});
        return 1;
    case 35: {
        const char c = (!optionWord.empty() && std::string_view("CAT").find(optionWord[0]) != std::string_view::npos)
                           ? optionWord[0] : 'C';
        putByte(S, c);
        if (c == 'A' || c == 'T') {
            putOperand(S + 1, expr(value));
            return 1;
        }
        return 0;
    }
    case 36:
        putByte(S, e.C.empty() ? 0 : e.C[0]);
        putOperand(S + 1, expr(value));
        return 1;
    default:
        // These kinds write nothing to the block; their value word is only passed over.
        if (e.D >= 101 && e.D <= 136) return 1;
        CompileError(rtcomp_msg::NotAllowedOption, value);
        return 1;
    }
}

// Runs after the options and fills only places that are still zero, so what the statement says
// wins over the row's defaults. The range test comes first because it guards the read of the byte.
void TRTCompilerFull::DoCompsDflt(const TCmdStruct& cmd) {
    for (const auto& d : cmd.Dflts) {
        if (d.S >= SpecLineHldr.size() || SpecLineHldr[d.S] != 0) continue;
        switch (d.D) {
        case 7: putByte(d.S, 'Y'); break;
        case 8: putByte(d.S, 'N'); break;
        case 9: putByte(d.S, d.C.empty() ? 0 : d.C[0]); break;
        // Unlike kind 23 in DoComps, which writes the letter into the block, the default stores it
        // as a bare one-byte constant and points to it with an operand of type 's'.
        case 23: {
            const std::uint8_t c = d.C.empty() ? 0 : static_cast<std::uint8_t>(d.C[0]);
            const std::int32_t loc = target_->putConst(std::span(&c, 1));
            if (loc >= 0) putOperand(d.S, {'s', loc});
            break;
        }
        default: break;
        }
    }
}

// Hands the first size bytes of the block to the target as one record. The length passed on leaves
// out the debug words: 9 operand bytes with debug words are 13 bytes of data, still announced as
// 9.
void TRTCompilerFull::SaveSLComp(std::uint16_t number, std::uint16_t size, std::uint8_t exit) {
    if (FatalError) return;
    const std::size_t n = std::min<std::size_t>(size, SpecLineHldr.size());
    std::vector<std::uint8_t> bytes(SpecLineHldr.begin(), SpecLineHldr.begin() + static_cast<std::ptrdiff_t>(n));
    // The debug words follow the target program's flag, so that its reader finds them.
    if (target_->debugProgram()) {
        const auto line = static_cast<std::uint16_t>(policy_.realDebugWords ? SourceFileLineNum : 0);
        const auto source = static_cast<std::uint16_t>(policy_.realDebugWords ? SourceFileNum : 0);
        for (std::uint16_t w : {line, source}) {
            bytes.push_back(static_cast<std::uint8_t>(w));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
    }
    switch (target_->appendCommand(number, exit, static_cast<std::uint8_t>(n), bytes)) {
    case ProgramTarget::Append::Done: return;
    case ProgramTarget::Append::CodeFull: CompileError(rtcomp_msg::RunCodeBufferSmall, {}); break;
    case ProgramTarget::Append::SpecFull: CompileError(rtcomp_msg::SpecBufferSmall, {}); break;
    }
    // A full buffer ends the compile: the exception leaves the statement, and the flag keeps any
    // later call from saving a record.
    FatalError = true;
    throw SpecCodeExcpt{};
}

}  // namespace qv::lang
