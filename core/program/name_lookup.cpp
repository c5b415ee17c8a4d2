// Looking fields and labels up by name, label resolution, form bindings and WITH lists.

#include "core/program/prg_data.h"

#include "core/errors/message_numbers.h"
#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/program_seams.h"
#include "core/runfile/run_file_codec.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace qv::core {

namespace {

// Stored names are compared as 15 raw bytes, so a shorter name must be filled with blanks: "TOTAL"
// gets ten of them, and anything after the 15th character is ignored.
std::string padded15(std::string_view name) {
    std::string s(name.substr(0, 15));
    s.resize(15, ' ');
    return s;
}

// Field and label names may hold accented letters.
std::string upper(std::string_view s) { return platform::cp1252ToUpper(s); }

// Blanks go at both ends, zero bytes only at the far end, where a fixed-width name may be padded
// with them.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

void arrayErrorBox(const std::string& caption, const std::string& text) {
    platform::host().showMessage({caption, text, platform::MsgButtons::Ok, platform::MsgIcon::Error, true});
}

}  // namespace

// Returns the byte location of the spec, not its index: with index 7 it is 7 * PrgFldSpecSize. The
// first match wins, and the compare is exact, so the caller has to pass the name in its stored
// case. On a miss the result is -1 and `out` keeps its old contents.
std::int32_t TPrgData::FindFldByName(std::string_view name, FieldRef* out) const {
    const std::string want = padded15(name);
    const std::int32_t end = std::min<std::int32_t>(+FPci.NumFlds, static_cast<std::int32_t>(FFieldList.size()));
    // Temporaries sit at the front of the list and cannot be found by name.
    for (std::int32_t i = std::max(0, +FPci.NumTempFlds); i < end; ++i) {
        if (std::memcmp(FFieldList[i].Name, want.data(), 15) != 0) continue;
        const std::int32_t loc = i * PrgFldSpecSize;
        if (out) {
            out->FldTyp = 'F';
            out->TypZ = FFieldList[i].Typ == 'Z';
            out->FldLoc = loc;
        }
        return loc;
    }
    return -1;
}

// Upper-cases the name first, unlike FindFldByName. `out` is written only when the field exists
// and is ready to use.
bool TPrgData::FindFldByNameFS(std::string_view name, TFldSpec& out) const {
    const std::int32_t loc = FindFldByName(upper(name));
    if (loc < 0) return false;
    const TFldSpec& f = FFieldList[loc / PrgFldSpecSize];
    if (!f.RdyToUse) return false;
    out = f;
    return true;
}

// Splits a name such as "AMT[3]" into field and element. A number becomes the zero-based
// ArrayElemOffset, here 2; a name, as in "AMT[IDX]", is kept as the location of that field, with
// ArrayTyp 'F', not as its present value. Every failure returns -1, but `out` may be partly filled
// by then.
std::int32_t TPrgData::FindWinFld(std::string_view rawName, WinFldBinding& out) {
    out = WinFldBinding{};
    const std::string whole = trim(rawName);
    std::string mainPart = whole, elemPart;
    const auto open = whole.find('[');
    if (open != std::string::npos) {
        mainPart = trim(whole.substr(0, open));
        // The element part runs from after "[" to before the last character.
        if (whole.size() >= open + 2) elemPart = whole.substr(open + 1, whole.size() - open - 2);
    }
    const std::int32_t loc = FindFldByName(mainPart, &out.field);
    if (loc < 0) return -1;
    GetFld('F', loc, out.FldInfo);
    out.ArrayElemOffset = 0;
    out.ArrayTyp = 0;
    if (open == std::string::npos) return loc;
    // Only a leading 1 to 9 makes it a number; "0" or an empty element goes to the name lookup
    // below.
    if (!elemPart.empty() && elemPart[0] >= '1' && elemPart[0] <= '9') {
        const bool numeric = std::all_of(elemPart.begin(), elemPart.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Nine digits at most keep std::stoi in range: 999999999 still fits in 32 bits, while ten
        // digits might not.
        if (!numeric || elemPart.size() > 9) {
            arrayErrorBox("Array Element Error", "Array element number error: " + whole);
            return -1;
        }
        const std::int32_t n = std::stoi(elemPart);
        // An element count of 0, a field that is not an array, refuses even "[1]".
        if (n > out.FldInfo.arrayNum) {
            arrayErrorBox("Array Element Error", "Array element number exceeds max: " + whole);
            return -1;
        }
        out.ArrayElemOffset = n - 1;
        return loc;
    }
    const std::int32_t idxLoc = FindFldByName(elemPart);
    if (idxLoc < 0) {
        arrayErrorBox("Array Element Error - Name Not Found", "Array Spec: " + elemPart);
        return -1;
    }
    out.ArrayTyp = 'F';
    out.ArrayLoc = idxLoc;
    return loc;
}

void TPrgData::SLSetupWithFlds(std::int32_t specOffset, TPrgData& target) {
    const TSpecLinePtr r = GetSLInfo(specOffset);
    SetupWithFlds(r.Typ, r.Loc, target);
}

// The operand is resolved in this program, but its bytes land in the list of `target`. The list is
// cleared first, so each early return leaves it all zeros.
void TPrgData::SetupWithFlds(char kind, std::int32_t loc, TPrgData& target) {
    target.WithFlds.fill(0);
    TGetFldInfo info;
    GetFld(kind, loc, info);
    // This limit is what bounds the copy below, which has no check of its own.
    if (info.isize > 101) {
        DoWarnErr(too_many_params);
        return;
    }
    if (info.isize <= 0 || info.typ == 0) return;
    const auto bytes = addressSpace().bytes(info.loc, static_cast<std::size_t>(info.isize));
    std::copy(bytes.begin(), bytes.end(), target.WithFlds.begin());
}

// Label numbers start at 1 and table slots at 0, so label 5 is read from slot 4. FirstUsed is
// already a slot: a value of 7 leads to slot 7, which is label 8. Zero, a negative or a too large
// value ends the chain. The result is the code position, or -1 for a bad number.
std::int32_t TPrgData::FixupLabel(std::int32_t number) const {
    if (number < 1 || number > FPci.NumLabels || number > static_cast<std::int32_t>(LabelRTBuffer.size())) return -1;
    std::int32_t idx = number - 1;
    // Redefinitions lead forward; a chain longer than the table is a loop.
    for (std::int32_t steps = 0; steps <= FPci.NumLabels; ++steps) {
        const std::int32_t next = LabelRTBuffer[idx].FirstUsed;
        if (next <= 0 || next >= FPci.NumLabels) break;
        idx = next;
    }
    return LabelRTBuffer[idx].ProgPtr;
}

// Follows the same forward chain as FixupLabel, but returns the number of the last definition, so
// 0 can mean "not found".
std::int32_t TPrgData::GetLabelNumByName(std::string_view name) const {
    if (!FPci.IncLabels) return 0;
    const std::string want = upper(name);
    const std::int32_t n = std::min<std::int32_t>(+FPci.NumLabels, static_cast<std::int32_t>(LabelRTBuffer.size()));
    for (std::int32_t i = 0; i < n; ++i) {
        if (labelName(LabelRTBuffer[i]) != want) continue;
        std::int32_t idx = i;
        // The step limit ends the walk when redefinitions form a loop.
        for (std::int32_t steps = 0; steps <= n; ++steps) {
            const std::int32_t next = LabelRTBuffer[idx].FirstUsed;
            if (next <= 0 || next >= n) break;
            idx = next;
        }
        return idx + 1;
    }
    return 0;
}

// Turns the "not found" value from 0 into -1, because 0 could be a code position.
std::int32_t TPrgData::GetLabelByName(std::string_view name) const {
    const std::int32_t num = GetLabelNumByName(name);
    return num > 0 ? LabelRTBuffer[num - 1].ProgPtr : -1;
}

std::string TPrgData::GetLabelName(std::int32_t number) const {
    if (!FPci.IncLabels || number < 1 || number > FPci.NumLabels ||
        number > static_cast<std::int32_t>(LabelRTBuffer.size()))
        return {};
    return labelName(LabelRTBuffer[number - 1]);
}

// Reads the slot as it stands, without following redefinitions; a bad number gives an empty label.
TLabelStruct TPrgData::GetLabelDirect(std::int32_t number) const {
    if (number < 1 || number > static_cast<std::int32_t>(LabelRTBuffer.size())) return TLabelStruct{};
    return LabelRTBuffer[number - 1];
}

void TPrgData::PutLabelDirect(std::int32_t number, const TLabelStruct& label) {
    if (number < 1 || number > static_cast<std::int32_t>(LabelRTBuffer.size())) return;
    LabelRTBuffer[number - 1] = label;
}

// PrgNum comes from the debug bytes that GetSL reads, so the name belongs to the command fetched
// last and is empty without debug data.
std::string TPrgData::GetPrgName() const {
    if (!FPci.DebugFlg) return {};
    if (PrgNum == runfile::OverlayPrgNum) return "BRZ50.OVL";
    if (PrgNum >= PrgNameRTBuffer.size()) return {};
    std::string s = PrgNameRTBuffer[PrgNum];
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace qv::core
