#pragma once
// Byte layouts of a run file. The reader and every writer use these definitions, so what one
// writes the other reads byte for byte. Records are packed; all integers are little-endian
// and go through run_file_codec.h, never through a cast of a file buffer.

#include <cstddef>
#include <cstdint>

namespace qv::core {

namespace runfile {
inline constexpr std::size_t HeaderSize = 94;
inline constexpr std::size_t HeaderBlockSize = 128;   // header + 34 reserved zero bytes
inline constexpr std::size_t BufferTableOffset = 128;
inline constexpr std::size_t BufferCount = 100;
inline constexpr std::size_t BufferRecordSize = 16;
inline constexpr std::size_t CodeOffset = BufferTableOffset + BufferCount * BufferRecordSize;  // 1728
inline constexpr std::size_t PrgPtrSize = 8;
inline constexpr std::size_t PrgPtrOldSize = 7;
inline constexpr std::size_t LabelRecordSize = 53;
inline constexpr std::size_t LabelOffsetOldSize = 4;
inline constexpr std::size_t LabelSpecOldSize = 18;
inline constexpr std::size_t PrgNameSize = 60;
inline constexpr std::size_t FldSpecSize = 77;
inline constexpr std::size_t FldSpecOldSize = 48;
inline constexpr std::size_t DebugBytes = 4;          // PrgLineNum, PrgNum after each spec line
inline constexpr std::size_t SpecLineSize = 260;      // largest SLSize (255) + the debug bytes
inline constexpr std::uint16_t OverlayPrgNum = 999;
inline constexpr char NewStyleTag[5] = {'Q', 'W', 'I', 'N', 'B'};
inline constexpr char OldStyleTag[5] = {'Q', 'E', 'L', '3', '2'};
inline constexpr std::uint8_t FreeSlotMark = 254;     // first name byte of a free extra field slot
inline constexpr char TempFieldMark = 5;              // first name byte of a compiler temporary
}  // namespace runfile

#pragma pack(push, 1)

struct TQELDate {
    std::uint8_t Day;
    std::uint8_t Month;
    std::uint16_t Year;
};
static_assert(sizeof(TQELDate) == 4);

// The 94-byte header. Bytes 77 and 78 mean different things in the two styles; the member
// names are the new style's, the old style's meaning is in the comment.
struct TPci {
    std::int32_t CodeSize;
    std::int32_t ConstSize;
    std::int32_t SpecSize;        // every byte of the run file's spec buffer, debug bytes included
    std::int32_t LabelSize;
    std::int32_t ScrnFldNum;
    std::int32_t NumFlds;
    std::int32_t TempFlds;
    std::int32_t NumTempFlds;
    std::int32_t FldNameSize;
    std::int32_t TempFldSize;
    std::int32_t DefFldSegSize;
    std::int32_t NumExtraFlds;
    std::int32_t PrgNames;
    bool DebugFlg;
    char ProType[5];
    std::int32_t NumLabels;
    bool NewFldSpec;
    bool ChkUpVld;
    bool IncLabels;
    std::uint8_t Reserved[8];
    std::uint8_t Variant[4];      // new style: CompileDate (TQELDate); old style: opaque
    bool MainMenuPrg;             // old style: QEL30Prg
    bool UDFsStartAt20;           // old style: ObjUsed
    std::int32_t WinFormLoc;
    bool WinFormsEncrypted;
    std::int32_t WinEncryptLoc;
    std::int32_t LastProcNum;
    bool NewQEL30Prg;
    bool fBrz51Active;
};
static_assert(sizeof(TPci) == runfile::HeaderSize);
static_assert(offsetof(TPci, DebugFlg) == 52);
static_assert(offsetof(TPci, ProType) == 53);
static_assert(offsetof(TPci, NumLabels) == 58);
static_assert(offsetof(TPci, NewFldSpec) == 62);
static_assert(offsetof(TPci, IncLabels) == 64);
static_assert(offsetof(TPci, Variant) == 73);
static_assert(offsetof(TPci, MainMenuPrg) == 77);
static_assert(offsetof(TPci, UDFsStartAt20) == 78);
static_assert(offsetof(TPci, WinFormLoc) == 79);
static_assert(offsetof(TPci, WinFormsEncrypted) == 83);
static_assert(offsetof(TPci, WinEncryptLoc) == 84);
static_assert(offsetof(TPci, LastProcNum) == 88);
static_assert(offsetof(TPci, NewQEL30Prg) == 92);
static_assert(offsetof(TPci, fBrz51Active) == 93);

struct TBufferList {
    char Name[8];                 // blank padded
    std::uint32_t BuffPtr;        // run time: record buffer address
    std::int32_t FileHndl;        // run time: open file's handle
};
static_assert(sizeof(TBufferList) == runfile::BufferRecordSize);

struct TPrgPtr {
    std::uint16_t CmdNum;
    std::uint8_t Exit;
    std::uint8_t SLSize;
    std::int32_t SLPtr;
};
static_assert(sizeof(TPrgPtr) == runfile::PrgPtrSize);
static_assert(offsetof(TPrgPtr, SLPtr) == 4);

struct TPrgPtrOld {
    std::uint8_t CmdNum;
    std::uint8_t Exit;
    std::uint8_t SLSize;
    std::int32_t SLPtr;
};
static_assert(sizeof(TPrgPtrOld) == runfile::PrgPtrOldSize);
static_assert(offsetof(TPrgPtrOld, SLPtr) == 3);

struct TLabelStruct {
    std::uint8_t Name[33];        // length byte + 32 characters, upper case
    std::int32_t LineNum;
    std::int32_t ProgNum;
    std::int32_t ProgPtr;         // code position, -1 while undefined
    std::int32_t FirstUsed;       // 0, or the 0-based index of the redefining record
    std::int32_t Previous;        // 0, or the 1-based number of the earlier record
};
static_assert(sizeof(TLabelStruct) == runfile::LabelRecordSize);
static_assert(offsetof(TLabelStruct, LineNum) == 33);
static_assert(offsetof(TLabelStruct, ProgPtr) == 41);
static_assert(offsetof(TLabelStruct, Previous) == 49);

struct TLabelSpecOld {
    char Name[14];                // blank padded
    std::int32_t PrgLoc;
};
static_assert(sizeof(TLabelSpecOld) == runfile::LabelSpecOldSize);

struct TFldSpec {
    char Name[15];                // upper case, blank padded; 254 first = free extra slot
    std::uint32_t Pos;            // in the file: offset; at run time: storage address
    char Typ;
    std::uint8_t Dec;
    std::int32_t Dsize;
    std::int32_t ArrayNum;
    bool FileFld;
    char PictTyp;
    std::int32_t PictLoc;
    bool ResetFlg;
    bool UpcaseFlg;
    std::uint8_t Alloc;
    std::int32_t Isize;           // in the file: all elements; at run time: one element
    std::uint8_t KeyNum;
    std::uint8_t FBuffNum;
    bool RdyToUse;
    bool InitValFlg;
    char ValueExpTyp;
    std::int32_t ValueExpLoc;
    std::int32_t MemoFldArrayNum;
    std::uint16_t FileHndl;
    bool DBFField;
    std::uint16_t DBFFldStart;
    std::uint32_t DBFFldPtr;
    std::uint32_t DBFFilePtr;
    std::uint8_t DBFBuffer[9];    // length byte + 8 characters
};
static_assert(sizeof(TFldSpec) == runfile::FldSpecSize);
static_assert(offsetof(TFldSpec, Pos) == 15);
static_assert(offsetof(TFldSpec, Typ) == 19);
static_assert(offsetof(TFldSpec, Dsize) == 21);
static_assert(offsetof(TFldSpec, ArrayNum) == 25);
static_assert(offsetof(TFldSpec, FileFld) == 29);
static_assert(offsetof(TFldSpec, PictLoc) == 31);
static_assert(offsetof(TFldSpec, Alloc) == 37);
static_assert(offsetof(TFldSpec, Isize) == 38);
static_assert(offsetof(TFldSpec, KeyNum) == 42);
static_assert(offsetof(TFldSpec, RdyToUse) == 44);
static_assert(offsetof(TFldSpec, InitValFlg) == 45);
static_assert(offsetof(TFldSpec, ValueExpTyp) == 46);
static_assert(offsetof(TFldSpec, MemoFldArrayNum) == 51);
static_assert(offsetof(TFldSpec, FileHndl) == 55);
static_assert(offsetof(TFldSpec, DBFField) == 57);
static_assert(offsetof(TFldSpec, DBFFldStart) == 58);
static_assert(offsetof(TFldSpec, DBFFldPtr) == 60);
static_assert(offsetof(TFldSpec, DBFFilePtr) == 64);
static_assert(offsetof(TFldSpec, DBFBuffer) == 68);

// Old-style field spec: TFldSpec up to InitValFlg, then FileHndl.
inline constexpr std::size_t FldSpecOldCommonBytes = 46;
inline constexpr std::size_t FldSpecOldFileHndlOffset = 46;

// An operand reference {kind, location} as stored in spec lines and constants.
struct TSpecLinePtr {
    char Typ;
    std::int32_t Loc;
};
static_assert(sizeof(TSpecLinePtr) == 5);

// A pointer value (type P): what it designates.
struct TPPtr {
    std::uint32_t Loc;
    char Typ;
    std::uint8_t Dec;
    std::int32_t Isize;
    std::int32_t Dsize;
};
static_assert(sizeof(TPPtr) == 14);

// Header of a typed constant of a type other than B, L, I and R; the data follows.
struct TConstHeader {
    char Typ;
    std::uint8_t Dec;
    std::uint16_t Dsize;
};
static_assert(sizeof(TConstHeader) == 4);

#pragma pack(pop)

}  // namespace qv::core
