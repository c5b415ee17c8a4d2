/*
 * Turns run-file records into structs and back through ByteReader and ByteWriter, one member at a
 * time. The order of calls in a function is the file format itself: a decoder and its encoder must
 * handle the same members in the same order and widths, or everything after them in the stream
 * shifts. Decoders return a struct even when the input runs out, with zeros for what was missing,
 * so the caller has to test failed(). Operand references and pointer values work on raw bytes
 * instead, and the last helpers handle length-prefixed names.
 */
#pragma once
// Encoding and decoding of the run-file records, member by member, little-endian.

#include "core/runfile/le_codec.h"
#include "core/runfile/run_file_layout.h"

namespace qv::core {

// Consumes exactly 94 bytes; the reserved bytes that fill up the 128-byte header block are left
// for the caller to skip.
inline TPci decodePci(ByteReader& r) {
    TPci h{};
    h.CodeSize = r.i32();
    h.ConstSize = r.i32();
    h.SpecSize = r.i32();
    h.LabelSize = r.i32();
    h.ScrnFldNum = r.i32();
    h.NumFlds = r.i32();
    h.TempFlds = r.i32();
    h.NumTempFlds = r.i32();
    h.FldNameSize = r.i32();
    h.TempFldSize = r.i32();
    h.DefFldSegSize = r.i32();
    h.NumExtraFlds = r.i32();
    h.PrgNames = r.i32();
    // Any nonzero byte reads as true and is written back as 1, so a flag byte of 255 does not
    // survive a decode and encode unchanged.
    h.DebugFlg = r.boolean();
    r.chars(h.ProType);
    h.NumLabels = r.i32();
    h.NewFldSpec = r.boolean();
    h.ChkUpVld = r.boolean();
    h.IncLabels = r.boolean();
    for (auto& b : h.Reserved) b = r.u8();
    // Kept as four raw bytes because their meaning depends on the run file's style, which this
    // function does not look at.
    for (auto& b : h.Variant) b = r.u8();
    h.MainMenuPrg = r.boolean();
    h.UDFsStartAt20 = r.boolean();
    h.WinFormLoc = r.i32();
    h.WinFormsEncrypted = r.boolean();
    h.WinEncryptLoc = r.i32();
    h.LastProcNum = r.i32();
    h.NewQEL30Prg = r.boolean();
    h.fBrz51Active = r.boolean();
    return h;
}

// Writes the 94 header bytes only, without the padding up to the buffer table.
inline void encodePci(ByteWriter& w, const TPci& h) {
    w.i32(h.CodeSize);
    w.i32(h.ConstSize);
    w.i32(h.SpecSize);
    w.i32(h.LabelSize);
    w.i32(h.ScrnFldNum);
    w.i32(h.NumFlds);
    w.i32(h.TempFlds);
    w.i32(h.NumTempFlds);
    w.i32(h.FldNameSize);
    w.i32(h.TempFldSize);
    w.i32(h.DefFldSegSize);
    w.i32(h.NumExtraFlds);
    w.i32(h.PrgNames);
    w.boolean(h.DebugFlg);
    w.chars(h.ProType);
    w.i32(h.NumLabels);
    w.boolean(h.NewFldSpec);
    w.boolean(h.ChkUpVld);
    w.boolean(h.IncLabels);
    for (auto b : h.Reserved) w.u8(b);
    for (auto b : h.Variant) w.u8(b);
    w.boolean(h.MainMenuPrg);
    w.boolean(h.UDFsStartAt20);
    w.i32(h.WinFormLoc);
    w.boolean(h.WinFormsEncrypted);
    w.i32(h.WinEncryptLoc);
    w.i32(h.LastProcNum);
    w.boolean(h.NewQEL30Prg);
    w.boolean(h.fBrz51Active);
}

inline TBufferList decodeBufferList(ByteReader& r) {
    TBufferList b{};
    r.chars(b.Name);
    // BuffPtr and FileHndl hold run-time values, yet they take up 8 of the record's 16 bytes and
    // must be read to stay aligned with the next record.
    b.BuffPtr = r.u32();
    b.FileHndl = r.i32();
    return b;
}
inline void encodeBufferList(ByteWriter& w, const TBufferList& b) {
    w.chars(b.Name);
    w.u32(b.BuffPtr);
    w.i32(b.FileHndl);
}

inline TPrgPtr decodePrgPtr(ByteReader& r) {
    TPrgPtr p{};
    p.CmdNum = r.u16();
    p.Exit = r.u8();
    p.SLSize = r.u8();
    p.SLPtr = r.i32();
    return p;
}
inline void encodePrgPtr(ByteWriter& w, const TPrgPtr& p) {
    w.u16(p.CmdNum);
    w.u8(p.Exit);
    w.u8(p.SLSize);
    w.i32(p.SLPtr);
}

// The command number is one byte here, not two, so a record takes 7 bytes and SLPtr starts at
// offset 3.
inline TPrgPtrOld decodePrgPtrOld(ByteReader& r) {
    TPrgPtrOld p{};
    p.CmdNum = r.u8();
    p.Exit = r.u8();
    p.SLSize = r.u8();
    p.SLPtr = r.i32();
    return p;
}
inline void encodePrgPtrOld(ByteWriter& w, const TPrgPtrOld& p) {
    w.u8(p.CmdNum);
    w.u8(p.Exit);
    w.u8(p.SLSize);
    w.i32(p.SLPtr);
}

inline TLabelStruct decodeLabel(ByteReader& r) {
    TLabelStruct l{};
    // Copies the length byte and all 32 characters unchecked; labelName limits the length when the
    // name is used.
    for (auto& b : l.Name) b = r.u8();
    l.LineNum = r.i32();
    l.ProgNum = r.i32();
    l.ProgPtr = r.i32();
    l.FirstUsed = r.i32();
    l.Previous = r.i32();
    return l;
}
inline void encodeLabel(ByteWriter& w, const TLabelStruct& l) {
    for (auto b : l.Name) w.u8(b);
    w.i32(l.LineNum);
    w.i32(l.ProgNum);
    w.i32(l.ProgPtr);
    w.i32(l.FirstUsed);
    w.i32(l.Previous);
}

inline TLabelSpecOld decodeLabelOld(ByteReader& r) {
    TLabelSpecOld l{};
    r.chars(l.Name);
    l.PrgLoc = r.i32();
    return l;
}
inline void encodeLabelOld(ByteWriter& w, const TLabelSpecOld& l) {
    w.chars(l.Name);
    w.i32(l.PrgLoc);
}

namespace detail {
// The 46 bytes that old and new field records share. A member added or moved here changes both
// formats at once.
inline void decodeFldCommon(ByteReader& r, TFldSpec& f) {
    r.chars(f.Name);
    f.Pos = r.u32();
    f.Typ = r.chr();
    f.Dec = r.u8();
    f.Dsize = r.i32();
    f.ArrayNum = r.i32();
    f.FileFld = r.boolean();
    f.PictTyp = r.chr();
    f.PictLoc = r.i32();
    f.ResetFlg = r.boolean();
    f.UpcaseFlg = r.boolean();
    f.Alloc = r.u8();
    f.Isize = r.i32();
    f.KeyNum = r.u8();
    f.FBuffNum = r.u8();
    f.RdyToUse = r.boolean();
    f.InitValFlg = r.boolean();
}
inline void encodeFldCommon(ByteWriter& w, const TFldSpec& f) {
    w.chars(f.Name);
    w.u32(f.Pos);
    w.chr(f.Typ);
    w.u8(f.Dec);
    w.i32(f.Dsize);
    w.i32(f.ArrayNum);
    w.boolean(f.FileFld);
    w.chr(f.PictTyp);
    w.i32(f.PictLoc);
    w.boolean(f.ResetFlg);
    w.boolean(f.UpcaseFlg);
    w.u8(f.Alloc);
    w.i32(f.Isize);
    w.u8(f.KeyNum);
    w.u8(f.FBuffNum);
    w.boolean(f.RdyToUse);
    w.boolean(f.InitValFlg);
}
}  // namespace detail

// 46 common bytes and 31 more make the 77-byte record. Pos and Isize come back with their file
// meaning, an offset and the size of all elements, and are not converted here.
inline TFldSpec decodeFldSpec(ByteReader& r) {
    TFldSpec f{};
    detail::decodeFldCommon(r, f);
    f.ValueExpTyp = r.chr();
    f.ValueExpLoc = r.i32();
    f.MemoFldArrayNum = r.i32();
    f.FileHndl = r.u16();
    f.DBFField = r.boolean();
    f.DBFFldStart = r.u16();
    f.DBFFldPtr = r.u32();
    f.DBFFilePtr = r.u32();
    for (auto& b : f.DBFBuffer) b = r.u8();
    return f;
}
inline void encodeFldSpec(ByteWriter& w, const TFldSpec& f) {
    detail::encodeFldCommon(w, f);
    w.chr(f.ValueExpTyp);
    w.i32(f.ValueExpLoc);
    w.i32(f.MemoFldArrayNum);
    w.u16(f.FileHndl);
    w.boolean(f.DBFField);
    w.u16(f.DBFFldStart);
    w.u32(f.DBFFldPtr);
    w.u32(f.DBFFilePtr);
    for (auto b : f.DBFBuffer) w.u8(b);
}

// An old 48-byte record, widened: the common bytes, FileHndl moved, the rest zero.
inline TFldSpec decodeFldSpecOld(ByteReader& r) {
    TFldSpec f{};
    detail::decodeFldCommon(r, f);
    // In the old record FileHndl follows InitValFlg directly at offset 46, while the new one has
    // it at 55.
    f.FileHndl = r.u16();
    return f;
}
// Of the members after InitValFlg only FileHndl is stored; value expression, memo and DBF members
// are lost in the old format.
inline void encodeFldSpecOld(ByteWriter& w, const TFldSpec& f) {
    detail::encodeFldCommon(w, f);
    w.u16(f.FileHndl);
}

// Nothing is checked against an end here: the caller must guarantee 5 readable bytes at p.
inline TSpecLinePtr decodeSpecLinePtr(const std::uint8_t* p) {
    return TSpecLinePtr{static_cast<char>(p[0]), loadI32(p + 1)};
}
inline void encodeSpecLinePtr(std::uint8_t* p, const TSpecLinePtr& s) {
    p[0] = static_cast<std::uint8_t>(s.Typ);
    storeI32(p + 1, s.Loc);
}

// Needs 14 readable bytes: Loc at 0, Typ at 4, Dec at 5, Isize at 6 and Dsize at 10.
inline TPPtr decodePPtr(const std::uint8_t* p) {
    return TPPtr{loadU32(p), static_cast<char>(p[4]), p[5], loadI32(p + 6), loadI32(p + 10)};
}
inline void encodePPtr(std::uint8_t* p, const TPPtr& v) {
    storeU32(p, v.Loc);
    p[4] = static_cast<std::uint8_t>(v.Typ);
    p[5] = v.Dec;
    storeI32(p + 6, v.Isize);
    storeI32(p + 10, v.Dsize);
}

// Label and field names: the label name is a length-prefixed string.
inline std::string labelName(const TLabelStruct& l) {
    // A length byte above 32, say 200, is cut to 32 so that the copy stays inside Name.
    std::size_t n = l.Name[0] > 32 ? 32 : l.Name[0];
    return std::string(reinterpret_cast<const char*>(l.Name + 1), n);
}
// Cuts the name to 32 characters and zeroes the unused rest: ABC gives length 3, the three letters
// and 29 zeros. Case is stored as given, so upper case is up to the caller.
inline void setLabelName(TLabelStruct& l, std::string_view name) {
    std::size_t n = name.size() > 32 ? 32 : name.size();
    l.Name[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < 32; ++i)
        l.Name[1 + i] = i < n ? static_cast<std::uint8_t>(name[i]) : 0;
}
inline std::string bufferNameOf(const TFldSpec& f) {
    std::size_t n = f.DBFBuffer[0] > 8 ? 8 : f.DBFBuffer[0];
    return std::string(reinterpret_cast<const char*>(f.DBFBuffer + 1), n);
}
inline void setBufferName(TFldSpec& f, std::string_view name) {
    std::size_t n = name.size() > 8 ? 8 : name.size();
    // The length is 8 even for a shorter name, which is filled with blanks, so CUST comes back
    // from bufferNameOf as CUST and four blanks. Compare names with the padding in mind.
    f.DBFBuffer[0] = 8;
    for (std::size_t i = 0; i < 8; ++i)
        f.DBFBuffer[1 + i] = static_cast<std::uint8_t>(i < n ? name[i] : ' ');
}

}  // namespace qv::core
