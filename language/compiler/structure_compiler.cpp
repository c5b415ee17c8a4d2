// The structure compiler: block commands, jumps, routine heads, user-command calls, ON,
// MOUNT, SCAN and DEFINE.

#include <algorithm>
#include <charconv>

#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"

namespace qv::lang {
namespace {

inline constexpr std::size_t kMaxStructures = 50;
inline constexpr std::size_t kMaxOnLabels = 50;

// Empty parts are kept so that positions stay meaningful: "I;;9" gives I, an empty part and 9, and
// an empty string gives one empty part.
std::vector<std::string> splitAt(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto k = s.find(sep, start);
        std::string part(s.substr(start, k == std::string_view::npos ? std::string_view::npos : k - start));
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        out.push_back(part);
        if (k == std::string_view::npos) break;
        start = k + 1;
    }
    return out;
}

std::string tok(const std::vector<std::string>& t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

}  // namespace

// Pushes a block named by the word that will close it. Loc and LocHldr take the end of the spec
// data, where the next record will start, and Run takes that record's index. The head record
// therefore has to be the next one saved, with its exit target in its first four bytes unless the
// caller moves LocHldr.
bool TRTCompilerFull::OpenStructure(std::string_view typ, std::string_view keyword) {
    if (ActiveStructures.size() >= kMaxStructures) {
        CompileError(rtcomp_msg::TooManyStructures, keyword);
        return false;
    }
    TStructHldr s;
    s.Typ = std::string(typ);
    s.Loc = target_->specSize();
    s.LocHldr = target_->specSize();
    s.Run = target_->codeCount();
    ActiveStructures.push_back(std::move(s));
    return true;
}

// Pops the innermost block and writes its exit target. It must run before the caller emits the
// block's closing records, as the target is counted ahead from the current code count. On a type
// mismatch the innermost block is dropped too.
bool TRTCompilerFull::CloseStructure(std::string_view typ, std::string_view keyword) {
    if (ActiveStructures.empty()) {
        CompileError(rtcomp_msg::EndWithoutBegin, keyword);
        return false;
    }
    TStructHldr& top = ActiveStructures.back();
    if (top.Typ != typ) {
        CompileError(std::string(rtcomp_msg::WrongEnd1) + std::string(typ) + rtcomp_msg::WrongEnd2 +
                         rtcomp_msg::WrongEnd3 + top.Typ,
                     {});
        ActiveStructures.pop_back();
        return false;
    }
    // The number of closing records the exit has to skip. ENDW, ENDS and a plain NEXT add one
    // after this call, a windows-style NEXT two. With 15 records so far, ENDW puts its back jump
    // at 15 and the exit goes to 16.
    int d = 1;
    if (typ == "END BRACE" || typ == "ENDC" || typ == "ENDIF") d = 0;
    else if (typ == "NEXT" && target_->windowsStyle()) d = 2;
    // A SELECT without any CASE has no exit field of its own: its head holds the value.
    if (!(typ == "ENDC" && top.cases == 0)) patchJump(top.LocHldr, target_->codeCount() + d);
    ActiveStructures.pop_back();
    return true;
}

// Returns an index into ActiveStructures, or -1. Loops are also looked for outside the innermost
// block, so an EXIT inside an IF still finds its WHILE; ENDIF, ENDC and END BRACE match only the
// innermost block.
int TRTCompilerFull::CheckForStruct(std::string_view typ) const {
    if (ActiveStructures.empty()) return -1;
    if (ActiveStructures.back().Typ == typ) return static_cast<int>(ActiveStructures.size()) - 1;
    if (typ == "ENDW" || typ == "NEXT" || typ == "ENDS")
        for (int i = static_cast<int>(ActiveStructures.size()) - 1; i >= 0; --i)
            if (ActiveStructures[static_cast<std::size_t>(i)].Typ == typ) return i;
    return -1;
}

// Fills in a forward target inside a record already saved. recordIndex may name a record not yet
// emitted; its position is stored low byte first.
void TRTCompilerFull::patchJump(std::int32_t location, std::int32_t recordIndex) {
    const auto v = static_cast<std::uint32_t>(target_->codePosition(recordIndex));
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (!target_->patchSpec(location, b)) CompileError(rtcomp_msg::FatalDuringCompile, {});
}

// Overwrites SpecLineHldr, so a caller must call this before it starts to fill its own record.
void TRTCompilerFull::emitJump(std::uint16_t number, std::int32_t value) {
    SpecLineHldr.fill(0);
    putI32(0, value);
    SaveSLComp(number, 4);
}

// The operand is the location of the block's exit cell, not a code position. The cell is filled
// when the block closes, so many jumps can share it without a patch of their own. EXIT, FEXIT and
// SEXIT use this as well.
void TRTCompilerFull::SetupElse(int level) {
    emitJump(special::AbsJmp.Num, ActiveStructures[static_cast<std::size_t>(level)].LocHldr);
}

// Builds a 20-byte condition record: false target at 0, exit cell at 6, operands from 10, modifier
// letter at 15, label at 16. With no modifier or with DO the block stays open for ELSE and ENDIF;
// other modifiers make the record stand alone.
void TRTCompilerFull::CompIfCmd(std::string_view word, bool firstForm, const std::vector<std::string>& t,
                                std::size_t p) {
    const bool isCase = word == "CASE";
    if (!isCase && firstForm && !OpenStructure("ENDIF", word)) return;
    TStructHldr& s = ActiveStructures.back();
    // The exit cell stays in the first IF's record. An ELSE_IF moves only Loc, its own false
    // target, so all branches leave through one cell.
    if (!isCase && firstForm) s.LocHldr = target_->specSize() + 6;
    s.Loc = target_->specSize();
    SpecLineHldr.fill(0);
    const std::string arg = tok(t, p + 1);
    std::uint16_t number = special::DoIf.Num;
    if (word == "IF") {
        putOperand(10, expr(arg));
    } else if (word == "IFDUP") {
        number = 140;
        std::uint8_t key = 0;
        std::int32_t buffer = 0;
        if (!keyOperand(arg, key, buffer)) {
            // No record was saved, so the block must go too, or its cells would refer to whatever
            // is saved next.
            if (firstForm) ActiveStructures.pop_back();
            return;
        }
        SpecLineHldr[10] = key;
        putI32(11, buffer);
    } else if (word == "IFNA") {
        number = 141;
        TCStruct e{0, 6, 10, {}};
        DoComps(e, t, p + 1, {});
    }
    const std::string mod = tok(t, p + 2);
    if (mod.empty() || mod == "DO") {
        putByte(15, 'D');
        SaveSLComp(number, 20);
        return;
    }
    const char letter = CheckSpecOpt(IfOptions(), mod);
    if (!firstForm) {
        // A one-line ELSE_IF would end the whole block: refused, the block stays open.
        CompileError(rtcomp_msg::ElseIfModifier, mod);
        return;
    }
    ActiveStructures.pop_back();   // a one-line IF opens no block
    if (letter == 0) {
        CompileError(rtcomp_msg::UnknownModifier, mod);
        return;
    }
    if (policy_.warnIfRetValue && mod == "RET") {
        const std::string next = tok(t, p + 3);
        if (!next.empty() && !next.starts_with("(*") && !next.starts_with("//"))
            CompileError(rtcomp_msg::IfRetValue, next, true);
    }
    putByte(15, letter);
    if (letter == 'G' || letter == 'S') putI32(16, LookupLabel(tok(t, p + 3), false));
    SaveSLComp(number, 20);
    // The rest of the line is compiled as a command of its own, after the condition record is
    // saved, so its code follows the test.
    if (letter == 'T' && p + 3 < t.size()) CompileCommand(std::vector<std::string>(t.begin() + static_cast<std::ptrdiff_t>(p) + 3, t.end()), 0);
}

// The record holds the selector at 0, the flag at 5, the label count at 6 and four bytes per label
// from 7, so its size varies: three labels take 7 + 4 * 3 = 19 bytes.
void TRTCompilerFull::CompOnCmd(const std::vector<std::string>& t, std::size_t p) {
    SpecLineHldr.fill(0);
    const std::string how = tok(t, p + 2);
    char flag = 0;
    if (how == "GOTO") flag = '1';
    else if (how == "GOSUB") flag = '2';
    else {
        CompileError(rtcomp_msg::UnknownModifier, how);
        return;
    }
    auto labels = splitAt(tok(t, p + 3), ',');
    if (labels.size() > kMaxOnLabels) {
        CompileError(rtcomp_msg::TooManyOnLabels, tok(t, p + 3));
        return;
    }
    putOperand(0, expr(tok(t, p + 1)));
    putByte(5, flag);
    SpecLineHldr[6] = static_cast<std::uint8_t>(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) putI32(7 + 4 * i, LookupLabel(labels[i], false));
    SaveSLComp(special::OnCmd.Num, static_cast<std::uint16_t>(7 + 4 * labels.size()));
}

// Takes counter;start;stop;step, with or without outer parentheses. It emits the assignment of the
// start value, then the 25-byte loop head to which NEXT and FLOOP jump back.
void TRTCompilerFull::CompForCmd(const std::vector<std::string>& t, std::size_t p) {
    std::string arg = tok(t, p + 1);
    if (arg.size() >= 2 && arg.front() == '(' && arg.back() == ')') arg = arg.substr(1, arg.size() - 2);
    auto parts = splitAt(arg, ';');
    // Padding to four parts lets the checks below read missing ones as empty: "I;1" reports the
    // missing stop value.
    parts.resize(std::max<std::size_t>(parts.size(), 4));
    if (parts[1].empty()) return CompileError(rtcomp_msg::NoForInit, {});
    if (parts[2].empty()) return CompileError(rtcomp_msg::NoForStop, {});
    if (parts[3].empty()) return CompileError(rtcomp_msg::NoForStep, {});
    const TParseResult counter = fieldRef(parts[0]);
    const TParseResult start = expr(parts[1]);
    const TParseResult stop = expr(parts[2]);
    const TParseResult step = expr(parts[3]);
    SpecLineHldr.fill(0);
    putOperand(0, counter);
    putOperand(5, start);
    SaveSLComp(special::EqualCmd.Num, special::EqualCmd.Size);
    // The first pass skips the loop head: with n records so far, this jump is n, the head n + 1
    // and the body n + 2. In windows style the head also runs on entry.
    if (!target_->windowsStyle()) emitJump(special::AbsDirectJmp.Num, target_->codePosition(target_->codeCount() + 2));
    if (!OpenStructure("NEXT", "FOR")) return;
    SpecLineHldr.fill(0);
    putOperand(4, stop);
    putOperand(9, step);
    putOperand(14, counter);
    putOperand(20, start);
    // A windows-style NEXT repeats these operands in its own record. The first four bytes of the
    // copy stay zero, because the exit target is patched into the saved record only.
    ActiveStructures.back().head.assign(SpecLineHldr.begin(), SpecLineHldr.begin() + 25);
    SaveSLComp(72, 25);
}

// Compiles one statement, chosen by command number. Words that belong to a block find it with
// inStruct, which reports the given message when there is none. The index it returns is valid only
// until CloseStructure pops the entry.
void TRTCompilerFull::CompSpecLineSpcl(const TCmdStruct& cmd, const std::vector<std::string>& t, std::size_t p) {
    const std::string kw = tok(t, p);
    const std::string arg = tok(t, p + 1);
    auto inStruct = [&](std::string_view typ, const char* notIn) {
        const int lvl = CheckForStruct(typ);
        if (lvl < 0) CompileError(notIn, {});
        return lvl;
    };
    // Back jumps carry the head's code position itself, as it is already known; exits carry the
    // location of a cell filled later.
    auto headJump = [&](int lvl) { return target_->codePosition(ActiveStructures[static_cast<std::size_t>(lvl)].Run); };
    auto exitCell = [&](int lvl) { return ActiveStructures[static_cast<std::size_t>(lvl)].LocHldr; };
    // A conditional jump record: target at 0, condition at 4.
    auto condJump = [&](std::uint16_t number, std::int32_t where, std::string_view cond) {
        SpecLineHldr.fill(0);
        putI32(0, where);
        putOperand(4, expr(cond));
        SaveSLComp(number, 9);
    };
    switch (cmd.Num) {
    case 59: CompIfCmd("IF", true, t, p); return;
    case 140: CompIfCmd("IFDUP", true, t, p); return;
    case 141: CompIfCmd("IFNA", true, t, p); return;
    case 66: {   // ELSE
        const int lvl = inStruct("ENDIF", rtcomp_msg::ElseWithoutIf);
        if (lvl < 0) return;
        // Loc is negative once an ELSE has used the false target, so neither a second ELSE nor a
        // later ELSE_IF is accepted.
        if (ActiveStructures[lvl].Loc < 0) return CompileError(rtcomp_msg::DoubleElse, {});
        // The jump that ends the true branch comes first, so that the false target lands behind
        // it. With IF at record 10 and its body at 11 and 12, the jump is 13 and a false condition
        // goes to 14.
        SetupElse(lvl);
        patchJump(ActiveStructures[lvl].Loc, target_->codeCount());
        ActiveStructures[lvl].Loc = -1;
        return;
    }
    case 503: {  // ELSE_IF
        const int lvl = inStruct("ENDIF", rtcomp_msg::ElseWithoutIf);
        if (lvl < 0) return;
        if (ActiveStructures[lvl].Loc < 0) return CompileError(rtcomp_msg::DoubleElse, {});
        SetupElse(lvl);
        patchJump(ActiveStructures[lvl].Loc, target_->codeCount());
        ActiveStructures[lvl].Loc = -1;
        CompIfCmd("IF", false, t, p);
        return;
    }
    case 502: {  // ENDIF
        const int lvl = inStruct("ENDIF", rtcomp_msg::EndifWithoutIf);
        if (lvl < 0) return;
        // Emitted before the patches, so that without an ELSE both the false target and the exit
        // point to the record after this jump.
        SetupElse(lvl);
        if (ActiveStructures[lvl].Loc >= 0) patchJump(ActiveStructures[lvl].Loc, target_->codeCount());
        CloseStructure("ENDIF", kw);
        return;
    }
    case 67:     // WHILE
        if (!OpenStructure("ENDW", kw)) return;
        // The zero holds the place of the exit target, which CloseStructure writes at the start of
        // this record.
        condJump(67, 0, arg);
        return;
    case 504: {  // LOOP
        const int lvl = inStruct("ENDW", rtcomp_msg::LoopWithoutWhile);
        if (lvl >= 0) emitJump(special::AbsDirectJmp.Num, headJump(lvl));
        return;
    }
    case 508: {  // EXIT
        const int lvl = inStruct("ENDW", rtcomp_msg::ExitWithoutWhile);
        if (lvl >= 0) SetupElse(lvl);
        return;
    }
    case 70: {   // LOOP_IF
        const int lvl = inStruct("ENDW", rtcomp_msg::LoopIfWithoutWhile);
        if (lvl >= 0) condJump(70, headJump(lvl), arg);
        return;
    }
    case 71: {   // EXIT_IF
        const int lvl = inStruct("ENDW", rtcomp_msg::ExitIfWithoutWhile);
        if (lvl >= 0) condJump(71, exitCell(lvl), arg);
        return;
    }
    case 69: {   // ENDW
        const int lvl = CheckForStruct("ENDW");
        // Read before CloseStructure pops the entry. If another block is innermost, CloseStructure
        // reports it and no back jump is emitted.
        const std::int32_t head = lvl >= 0 ? ActiveStructures[lvl].Run : 0;
        if (!CloseStructure("ENDW", kw)) return;
        emitJump(special::AbsDirectJmp.Num, target_->codePosition(head));
        return;
    }
    case 68:     // SELECT
        if (!OpenStructure("ENDC", kw)) return;
        FirstCase = true;
        SpecLineHldr.fill(0);
        // The selector fills the start of this record, where LocHldr still points, so the first
        // CASE has to move the exit cell into its own record.
        putOperand(0, expr(arg));
        SaveSLComp(68, 5);
        return;
    case 147: {  // CASE
        const int lvl = inStruct("ENDC", rtcomp_msg::CaseWithoutSelect);
        if (lvl < 0) return;
        if (lvl != static_cast<int>(ActiveStructures.size()) - 1) return CompileError(rtcomp_msg::SelectProblem, {});
        const std::string after = tok(t, p + 2);
        if (!after.empty() && after != "DO") return CompileError(rtcomp_msg::CaseNotDo, after);
        std::int32_t value = 0;
        auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        // The whole token must be an integer of 32 bits: 7A stops before its end and 3000000000 is
        // out of range, so both are refused.
        if (arg.empty() || ec != std::errc() || ptr != arg.data() + arg.size())
            return CompileError(rtcomp_msg::CaseValueNotInteger, arg);
        TStructHldr& s = ActiveStructures[lvl];
        if (s.cases == 0) {
            s.LocHldr = target_->specSize() + 6;
        } else {
            if (s.Loc < 0) return CompileError(rtcomp_msg::SelectProblem, {});
            // Ends the previous case with a jump to the exit and sends its no-match target past
            // that jump. With a CASE at record 21 and its body at 22, the jump is 23 and this CASE
            // is 24.
            SetupElse(lvl);
            patchJump(s.Loc, target_->codeCount());
        }
        ++s.cases;
        FirstCase = false;
        s.Loc = target_->specSize();
        SpecLineHldr.fill(0);
        putI32(11, value);
        SaveSLComp(147, 20);
        return;
    }
    case 506: {  // OTHERWISE
        const int lvl = inStruct("ENDC", rtcomp_msg::OtherwiseWithoutSelect);
        if (lvl < 0) return;
        TStructHldr& s = ActiveStructures[lvl];
        // The exit cell lies in the first CASE, so one must come before OTHERWISE. Loc is negative
        // after an OTHERWISE, which rules out a second one.
        if (s.cases == 0 || s.Loc < 0) return CompileError(rtcomp_msg::SelectProblem, {});
        SetupElse(lvl);
        patchJump(s.Loc, target_->codeCount());
        s.Loc = -1;
        return;
    }
    case 507: {  // ENDC
        const int lvl = inStruct("ENDC", rtcomp_msg::EndcWithoutSelect);
        if (lvl < 0) return;
        TStructHldr& s = ActiveStructures[lvl];
        // The last case needs no jump: its no-match target and the exit both go to the next
        // record.
        if (s.cases > 0 && s.Loc >= 0) patchJump(s.Loc, target_->codeCount());
        CloseStructure("ENDC", kw);
        return;
    }
    case 72: CompForCmd(t, p); return;
    case 510: {  // FLOOP
        const int lvl = inStruct("NEXT", rtcomp_msg::FloopWithoutFor);
        if (lvl < 0) return;
        if (target_->windowsStyle()) {
            SpecLineHldr.fill(0);
            putI32(0, headJump(lvl));
            // The constant Y as the condition lets the conditional record serve for a plain FLOOP.
            putOperand(4, {'C', alphaConst("Y")});
            SaveSLComp(70, 9);
        } else {
            emitJump(special::AbsDirectJmp.Num, headJump(lvl));
        }
        return;
    }
    case 511: {  // FEXIT
        const int lvl = inStruct("NEXT", rtcomp_msg::FexitWithoutFor);
        if (lvl >= 0) SetupElse(lvl);
        return;
    }
    case 512: {  // FLOOP_IF
        const int lvl = inStruct("NEXT", rtcomp_msg::FloopIfWithoutFor);
        if (lvl >= 0) condJump(70, headJump(lvl), arg);
        return;
    }
    case 513: {  // FEXIT_IF
        const int lvl = inStruct("NEXT", rtcomp_msg::FexitIfWithoutFor);
        if (lvl >= 0) condJump(71, exitCell(lvl), arg);
        return;
    }
    case 220: {  // NEXT
        const int lvl = CheckForStruct("NEXT");
        const std::int32_t head = lvl >= 0 ? ActiveStructures[lvl].Run : 0;
        const std::vector<std::uint8_t> block = lvl >= 0 ? ActiveStructures[lvl].head : std::vector<std::uint8_t>{};
        if (!CloseStructure("NEXT", kw)) return;
        if (target_->windowsStyle()) {
            SpecLineHldr.fill(0);
            std::copy(block.begin(), block.end(), SpecLineHldr.begin());
            SaveSLComp(220, 25);
        }
        emitJump(special::AbsDirectJmp.Num, target_->codePosition(head));
        return;
    }
    case 137: {  // SCAN
        SpecLineHldr.fill(0);
        // Saved before the block opens, so Run is the SCAN record and looping back does not repeat
        // the start record.
        SaveSLComp(special::StartScan.Num, 0);
        if (!OpenStructure("ENDS", kw)) return;
        CompSpecLine(cmd, t, p);
        SaveSLComp(cmd.Num, cmd.Size);
        return;
    }
    case 516: case 517: {  // SLOOP, SLOOP_IF
        const int lvl = inStruct("ENDS", cmd.Num == 516 ? rtcomp_msg::SloopWithoutScan : rtcomp_msg::SloopIfWithoutScan);
        if (lvl < 0) return;
        SpecLineHldr.fill(0);
        putI32(0, headJump(lvl));
        if (cmd.Num == 517) putOperand(4, expr(arg));
        SaveSLComp(special::SetScanFlg.Num, special::SetScanFlg.Size);
        return;
    }
    case 514: {  // SEXIT
        const int lvl = inStruct("ENDS", rtcomp_msg::SexitWithoutScan);
        if (lvl >= 0) SetupElse(lvl);
        return;
    }
    case 515: {  // SEXIT_IF
        const int lvl = inStruct("ENDS", rtcomp_msg::SexitIfWithoutScan);
        if (lvl >= 0) condJump(71, exitCell(lvl), arg);
        return;
    }
    case 518: {  // ENDS
        const int lvl = inStruct("ENDS", rtcomp_msg::EndsWithoutScan);
        if (lvl < 0) return;
        const std::int32_t head = ActiveStructures[lvl].Run;
        if (!CloseStructure("ENDS", kw)) return;
        SpecLineHldr.fill(0);
        putI32(0, target_->codePosition(head));
        SaveSLComp(special::SetScanFlg.Num, special::SetScanFlg.Size);
        return;
    }
    case 192:    // {
        if (!OpenStructure("END BRACE", kw)) return;
        SpecLineHldr.fill(0);
        // Four zero bytes, which the closing brace fills with the position of the record after the
        // block.
        SaveSLComp(192, 4);
        return;
    case 193:    // }
        CloseStructure("END BRACE", kw);
        return;
    case 73: case 74: {  // FUNC, CMD
        std::string name = arg;
        std::string params = tok(t, p + 2);
        if (auto open = name.find('('); open != std::string::npos) {
            const auto close = name.rfind(')');
            // "F(A,B)" gives the name F and the parameters A,B. Without a closing parenthesis the
            // rest of the token is taken; without an opening one the parameters come from the next
            // token.
            params = name.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
            name = name.substr(0, open);
        }
        // A call NAME(...) runs the built-in function and a statement NAME runs the command, so
        // such a routine would be defined but never run.
        if (cmd.Num == 73 && findFunction(name) != 0) {
            CompileError(rtcomp_msg::FuncNamedAsFunction, name);
            return;
        }
        if (cmd.Num == 74 && findCommandEntry(name) != nullptr) {
            CompileError(rtcomp_msg::CmdNamedAsCommand, name);
            return;
        }
        const std::int32_t label = LookupLabel(name, true);
        SpecLineHldr.fill(0);
        putI32(0, label);
        if (!params.empty()) {
            const std::int32_t loc = listConst(params, false, false);
            if (loc >= 0) putOperand(4, {'C', loc});
        }
        SaveSLComp(cmd.Num, cmd.Size);
        return;
    }
    case 75: {   // a call of a user-defined command
        SpecLineHldr.fill(0);
        putI32(0, LookupLabel(kw, false));
        if (!arg.empty()) {
            const std::int32_t loc = listConst(arg, false, false);
            if (loc >= 0) putOperand(4, {'C', loc});
        }
        SaveSLComp(75, 9);
        return;
    }
    case 30: CompOnCmd(t, p); return;
    case 28: {   // MOUNT
        const std::int32_t at = target_->specSize();
        // The command word is dropped, so CompSpecLine finds the mount's argument in the command's
        // place. The min keeps the range valid when no tokens are left.
        std::vector<std::string> rest(t.begin() + static_cast<std::ptrdiff_t>(std::min(p + 1, t.size())), t.end());
        CompSpecLine(cmd, rest, 0);
        const char typ = static_cast<char>(SpecLineHldr[5]);
        // Only a TYPE given in the statement names the format's kind.
        bool typeGiven = std::find(t.begin(), t.end(), "TYPE") != t.end();
        for (int i = 0; i < 5; ++i) SpecLineHldr[i] = 0;
        LookupMount(arg, typeGiven ? typ : 0, at);
        SaveSLComp(28, cmd.Size);
        return;
    }
    case 102: {  // REMOUNT
        const std::int32_t at = target_->specSize();
        SpecLineHldr.fill(0);
        LookupMount(arg, 'S', at);
        SaveSLComp(102, cmd.Size);
        return;
    }
    case 501: CompileDefine(t, p); return;
    default:
        CompSpecLine(cmd, t, p);
        // Command number 0 and numbers above LastTrueCmdNum pass through CompSpecLine, but no
        // record is saved for them here.
        if (cmd.Num <= LastTrueCmdNum && cmd.Num != 0) SaveSLComp(cmd.Num, cmd.Size);
        return;
    }
}

}  // namespace qv::lang
