#pragma once
// TFileControl: what the database-file object keeps per open file (handle 1..999).

#include "core/memory/address_space.h"
#include "core/program/get_fld_info.h"
#include "data/dbfile/file_back_ends.h"
#include "data/dbfile/file_layout_buff.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace qv::core {
class TPrgData;
}

namespace qv::data {

// One cached keyed-file memo field of the current record.
struct TMemoFldSpec {
    core::TPrgData* CurrMemoFldPrgData = nullptr;
    core::TGetFldInfo CurrMemoFldInfo;
    std::uint32_t CurrMemoSpecNum = 0;  // memo number
    std::uint32_t CurrMemoLength = 0;
    std::uint32_t CurrMemoLink = 0;     // creation stamp
    std::string MemoStr;
    bool Changed = false;  // the text was replaced since it was read
};

// One re-open of a file by a called program: the binding that comes back when it is popped.
struct TBuffInfo {
    std::int32_t Num = 0;       // the file-buffer entry number of the previous binding
    std::int32_t ListPtr = 0;
    char UpdtUDFTyp = 0;        // the previous update condition
    std::int32_t UpdtUDFLoc = 0;
    std::int32_t PrgNum = 0;    // counter of the program that re-opened
};

struct TFileControl {
    bool FFileOpen = false;
    std::string FFileName;          // full name as opened (host form)
    std::string FFileNameOnly;      // without directory and extension, blank padded to 32
    std::int32_t FRnum = 0;
    std::int32_t FRsze = 0;
    std::int32_t FRszeRemain = 0;
    char FType = ' ';
    std::int32_t FHandleNum = -1;
    core::Addr FBuffPtr = 0;        // the record buffer, in the program-visible address space
    std::vector<std::uint8_t> FExtraBuffPtr;  // the change-detection copy
    bool FBuffAlloc = false;
    bool FBuffRemove = false;
    std::int32_t FBuffNum = 0;
    char FLockType = 'N';
    std::int32_t FTotKeySize = 0;
    std::int32_t FActiveKeyNum = 255;
    char FFindType = 0;
    bool FAnyLocked = false;
    std::int32_t FPtr = 0;
    std::int32_t FRecStart = 0;
    std::int32_t FLastRecSize = 0;
    std::int32_t FLastLineEnd = 2;        // bytes of the last text line's end: CR LF, or a bare LF or CR
    std::uint8_t FLastLineEndChar = 10;   // the bare one
    std::int32_t FError = 0;
    bool FBof = false, FEof = false, FActive = false, FModified = false;
    std::int32_t FLocalOpen = 0;    // counter of the program that opened the file
    std::vector<TBuffInfo> FROpenHldr;  // newest last
    std::uint8_t FInternalKind = 0;     // the system's own opens: 1 FILELOC, 2 ERRMSG, 3 USERS
    TFileSpecBuff FFileStatBuff;
    std::string FKeyBufferCB;
    std::int32_t FFileNameSize = 0;
    std::string FFileID;
    char FFileUpdtUDFTyp = 0;       // the update condition; 'X' means set
    std::int32_t FFileUpdtUDFLoc = 0;
    std::vector<TMemoFldSpec> FMemoFldSpecArray;
    std::string FCBBuffName;
    std::array<std::uint8_t, 16> FClientID{};
    bool FInternal = false;
    bool FReadOnly = false;

    // The back end holding the open file; its own pieces (position block, table, fd).
    std::unique_ptr<FileBackEnd> backEnd;
    KeyedBackEnd* keyedFile() const { return backEndAs<KeyedBackEnd>(); }
    XbaseBackEnd* xbaseFile() const { return backEndAs<XbaseBackEnd>(); }
    SequentialBackEnd* sequentialFile() const { return backEndAs<SequentialBackEnd>(); }

private:
    // The back ends are final classes, so their exact type answers, without the search of a
    // dynamic_cast (every find and save asks several times).
    template <class T>
    T* backEndAs() const {
        static_assert(std::is_final_v<T>);
        FileBackEnd* p = backEnd.get();
        return p && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
    }
};

}  // namespace qv::data
