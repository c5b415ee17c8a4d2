// SORTA: sorts parallel arrays by a key evaluated once per element.

#include "core/control/control_commands.h"
#include "core/control/control_positions.h"
#include "core/control/value_store.h"
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/memory/address_space.h"
#include "core/program/operand_services.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/operand_lists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qv::core {

namespace {

// One row of the sort: the key of an array index plus a copy of each move field's bytes at that
// index. SFType decides which of StrVal, NumVal and IntVal is filled; the others keep their
// defaults.
struct TSortField {
    std::int32_t ArrayNum = 0;
    char SFType = 0;
    bool SortAsc = true;
    std::string StrVal;
    double NumVal = 0;
    std::int32_t IntVal = 0;
    std::vector<std::uint8_t> MoveData;
};

// Both the loading of keys in sortArrays and compareItems use this test, so a type added here is
// read and compared as an integer alike.
bool isIntegerKey(char t) { return t == 'B' || t == 'D' || t == 'I' || t == 'R' || t == 'T'; }

// <0, 0, >0 by the type of the first item; descending negates.
int compareItems(const TSortField& a, const TSortField& b, char type) {
    // A type that matches no branch leaves r at 0, so such items count as equal and keep their
    // order.
    int r = 0;
    if (type == 'A') r = a.StrVal < b.StrVal ? -1 : (b.StrVal < a.StrVal ? 1 : 0);
    else if (isIntegerKey(type)) r = a.IntVal < b.IntVal ? -1 : (b.IntVal < a.IntVal ? 1 : 0);
    else if (type == 'N') r = a.NumVal < b.NumVal ? -1 : (b.NumVal < a.NumVal ? 1 : 0);
    return a.SortAsc ? r : -r;
}

// A field whose bytes travel with the key, with the number of elements that may be addressed in
// it.
struct MoveField {
    TGetFldInfo info;
    std::int32_t elements = 1;
};

// Element i (1-based) of a move field.
std::span<std::uint8_t> elementBytes(const MoveField& f, std::int32_t i) {
    // Worked out in 64 bits so that a large index can't wrap round to a low address. With loc 1000
    // and isize 8, element 3 starts at 1000 + 2 * 8 = 1016.
    const std::uint64_t at = std::uint64_t{f.info.loc} + std::uint64_t(i - 1) * std::uint64_t(f.info.isize);
    if (at > 0xffffffffULL) throw RunError(illegal_array_ele_num);
    return addressSpace().bytes(static_cast<Addr>(at), static_cast<std::size_t>(f.info.isize));
}

// Resolves the operands of the move list to fields with known location and element size. Entries
// without usable bytes are dropped, so the result may be empty, and sortArrays then returns
// without touching the counter.
std::vector<MoveField> resolveMoveFields(TPrgData& prg) {
    TGetFldInfo list;
    prg.GetSLFld(pos::sorta_move_typ, list);
    std::vector<MoveField> out;
    for (TSpecLinePtr ref : operandRefList(list)) {
        MoveField m;
        prg.GetFld(ref.Typ, ref.Loc, m.info);
        // An old program's array element names no field spec: take the array itself.
        if (prg.FOldRunPrgStyle && m.info.FldSpecLoc <= prg.NumTempFlds()) {
            ref = prg.BaseFld;
            prg.GetFld(ref.Typ, ref.Loc, m.info);
        }
        if (m.info.typ == 0 || m.info.typ == 'C' || m.info.isize <= 0) continue;   // no bytes of ours to move
        // A field that is not an array holds one element, whatever the count operand says.
        m.elements = m.info.arrayNum > 0 ? m.info.arrayNum : 1;
        out.push_back(m);
    }
    return out;
}

void sortArrays(TPrgData& prg) {
    const std::vector<MoveField> moves = resolveMoveFields(prg);
    std::size_t sum = 0;
    std::int32_t m = 0;
    // sum becomes the bytes held per row and m the smallest element count: arrays of 10 and 6
    // elements give 6, and a plain field brings it down to 1.
    for (const MoveField& f : moves) {
        sum += static_cast<std::size_t>(f.info.isize);
        m = m == 0 ? f.elements : std::min(m, f.elements);
    }
    if (m == 0) m = prg.GetSLInt(pos::sorta_num_typ);
    if (sum == 0 || m == 0) return;

    TGetFldInfo counter;
    const TSpecLinePtr counterRef = prg.GetSLInfo(pos::sorta_cntr_typ);
    prg.GetFld(counterRef.Typ, counterRef.Loc, counter);
    // The counter is checked before anything is stored, so a wrong type ends in a warning with the
    // arrays unchanged.
    if (counter.typ != 'I' && counter.typ != 'R') {
        DoWarnErr(must_be_int);
        return;
    }
    // The counter must hold 1 before the first key is resolved and is raised after each row, so
    // that a key subscripted by it follows the element being read. Three rows leave it at 4.
    std::int32_t c = 1;
    storeInt(prg, counter, counterRef.Loc, c);
    // The requested number is limited to the shortest move field: 50 requested with 6 elements
    // sorts 6. Zero or a negative number reads no row.
    const std::int32_t count = std::min(prg.GetSLInt(pos::sorta_num_typ), m);
    const bool ascending = prg.GetSLTyp(pos::sorta_asc_flg) == 'A';

    std::vector<TSortField> items;
    items.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 1; i <= count; ++i) {
        TGetFldInfo key;
        // Resolved again in each pass, since the counter has changed and the key may now lie
        // elsewhere.
        prg.GetSLFld(pos::sorta_main_typ, key);
        TSortField item;
        item.ArrayNum = i;
        item.SortAsc = ascending;
        // For a key of type 'C' the type of its value comes from CBFldType.
        item.SFType = key.typ == 'C' ? key.CBFldType : key.typ;
        if (key.typ != 0) {
            if (item.SFType == 'A') item.StrVal = valueReader().GetStrValue(prg, key);
            else if (isIntegerKey(item.SFType)) item.IntVal = valueReader().GetIntValue(prg, key);
            else if (item.SFType == 'N') item.NumVal = static_cast<double>(valueReader().GetNumValue(prg, key));
        }
        item.MoveData.reserve(sum);
        // All rows are copied before any is written back; writing earlier would overwrite elements
        // not yet read.
        for (const MoveField& f : moves) {
            const auto b = elementBytes(f, i);
            item.MoveData.insert(item.MoveData.end(), b.begin(), b.end());
        }
        items.push_back(std::move(item));
        storeInt(prg, counter, counterRef.Loc, ++c);
    }
    if (items.empty()) return;

    // The first row's key type governs every comparison, which keeps the ordering consistent
    // across the rows.
    const char type = items.front().SFType;
    // Rows with equal keys keep their original order, in descending sorts too, because negating 0
    // changes nothing.
    std::stable_sort(items.begin(), items.end(),
                     [type](const TSortField& a, const TSortField& b) { return compareItems(a, b, type) < 0; });

    c = 1;
    storeInt(prg, counter, counterRef.Loc, c);
    // Row p goes to element p + 1. The fields are taken in the same order as when reading, so at
    // finds each piece: with sizes 8 and 4 the pieces start at 0 and 8.
    for (std::size_t p = 0; p < items.size(); ++p) {
        std::size_t at = 0;
        for (const MoveField& f : moves) {
            const auto b = elementBytes(f, static_cast<std::int32_t>(p) + 1);
            std::memcpy(b.data(), items[p].MoveData.data() + at, b.size());
            at += b.size();
        }
        items[p].MoveData.clear();
        storeInt(prg, counter, counterRef.Loc, ++c);
    }
}

}  // namespace

// Running out of memory becomes a fatal error that stops the program. A RunError, such as the one
// from elementBytes, isn't caught here and passes to the caller.
void r_sort() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    try {
        sortArrays(*prg);
    } catch (const std::bad_alloc&) {
        DoRunErrDirect("Memory error while trying to sort.");
    }
}

}  // namespace qv::core
