#pragma once
// The open-table records of the dictionary and the column handles of each table's record,
// in column order. Tables are bound by column position, whatever names the .DBF header
// gives the columns; a column the stored table lacks stays nullptr and reads as empty.

#include "data/xbase/table_library.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv::data {

inline constexpr int kMaxDictTags = 24;
inline constexpr int kKeySlots = 24;

// One open dictionary table.
struct TCBInternal {
    xbase::DATA4* FCBFile = nullptr;
    std::array<xbase::TAG4*, kMaxDictTags> tagPtr{};
    int TagNum = -1;
    bool FileOpen = false;
    std::string KeyBufferCB;
};

using Col = xbase::FIELD4*;

struct TFileLoc {
    Col LocBuffName = nullptr, LocFileName = nullptr, LocCompCode = nullptr, LocRecSize = nullptr,
        LocRecType = nullptr, LocLocation = nullptr, LocDescription = nullptr;
};

struct TFileDict {
    Col DictBuffName = nullptr, DictFieldName = nullptr, DictOffset = nullptr, DictType = nullptr,
        DictSize = nullptr, DictDec = nullptr, DictArrayEle = nullptr, DictUpcase = nullptr,
        DictDesc = nullptr, DictPicture = nullptr, DictLCD = nullptr, DictHOffset = nullptr,
        DictHType = nullptr, DictHSize = nullptr, DictHDec = nullptr, DictHArray = nullptr;
};

struct TFileKnum {
    Col KnumBuffName = nullptr, KnumKeyName = nullptr, KnumKeyNum = nullptr;
};

struct TFileKey {
    Col KeyBuffName = nullptr, KeyNumKeys = nullptr;
    // Slot s (1..24) is element s - 1.
    std::array<Col, kKeySlots> KeyName{}, KeyNum{}, KeyField{}, KeySeg{}, KeyOrder{}, KeyDups{},
        KeyModifiable{}, KeyNull{};
};

struct TFileDBF {
    Col DBFBuffName = nullptr, DBFLongName = nullptr, DBFShortName = nullptr, DBFArrayEle = nullptr,
        DBFStartNum = nullptr;
};

struct TFileDfld {
    Col DfldName = nullptr, DfldSize = nullptr, DfldType = nullptr, DfldDec = nullptr,
        DfldArrayEle = nullptr, DfldUpcase = nullptr, DfldPicture = nullptr, DfldDesc = nullptr,
        DfldLCD = nullptr, DfldReset = nullptr;
};

struct TErrmsg {
    Col num = nullptr, msg = nullptr, sze = nullptr;
};

// The file-manager store WQELFMGR.
struct TFileMgrRecord {
    Col FileName = nullptr, FileExt = nullptr, FileLUD = nullptr, FileLUT = nullptr, FileCurr = nullptr,
        FileBkup = nullptr, FileDesc = nullptr;
};

// One entry of a field list for xBase creation; a list ends at the first empty Name.
struct TCBFldInfo {
    std::string Name;
    char Typ = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Dsize = 0;
    std::uint16_t Isize = 0;
    std::uint8_t Dec = 0;
    std::uint16_t ArrayNum = 0;
    std::uint16_t DBFStart = 0;
};

// One entry of a tag list, indexed by key number - 1.
struct TCBKeyInfo {
    std::string Name;
    std::string Expr;
    std::string Filter;
    bool Unique = false;
    bool Descend = false;
    bool IgnoreCase = false;
};

// Column counts of the tables as bound.
inline constexpr int kFilelocCols = 7, kFiledictCols = 16, kFileknumCols = 3, kFilekeyCols = 2 + 8 * kKeySlots,
                     kFileDBFCols = 5, kFiledfldCols = 10, kErrmsgCols = 3, kFileMgrCols = 7;

}  // namespace qv::data
