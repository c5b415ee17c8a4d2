/*
 * Opens dictionary tables through the xBase library, binds their columns by position and moves or
 * reads the current record. A table is first opened with OpenCBFileInt and then bound with its own
 * Specs method, which ends in GetTagInfo; until that sets FileOpen, searches answer kDictNotOpen
 * and the readers give empty text or 0. For a keyed search the caller puts values into the record
 * buffer with the Set methods, and FindCBRecRT builds the key from that buffer. The index numbers
 * of the accessors follow the order of the binding lists, so the two must change together.
 */
#include "data/dictionary/cb_mgr.h"

#include "data/dictionary/dict_globals.h"

namespace qv::data {

using namespace xbase;

TCBMgr* CB = nullptr;

TCBMgr::TCBMgr(CODE4* c4) : c4_(c4) {}

TCBMgr::~TCBMgr() {
    // The handles are listed by hand: one that is added to the class but not here would leave its
    // table open.
    for (TCBInternal* h : {&FilelocHandle, &FiledictHandle, &FilekeyHandle, &FileknumHandle, &FileDBFHandle,
                           &FiledfldHandle, &ErrmsgHandle, &FileMgrHandle})
        CloseCBFileInt(*h);
}

namespace {

// Binds columns 1..n of the table, in order, to the handles listed.
void bindColumns(TCBInternal& handle, std::initializer_list<Col*> columns) {
    int j = 1;
    // Columns the table lacks are bound to nullptr instead of failing. A FILELOC table with 5
    // columns leaves LocLocation and LocDescription null, so GetFilelocStr(6) gives an empty
    // string.
    const int available = handle.FCBFile ? d4numFields(handle.FCBFile) : 0;
    for (Col* column : columns) {
        *column = j <= available ? d4fieldJ(handle.FCBFile, j) : nullptr;
        ++j;
    }
}

}  // namespace

void TCBMgr::GetTagInfo(TCBInternal& handle) {
    handle.tagPtr.fill(nullptr);
    if (handle.FCBFile) {
        TAG4* tag = d4tagNext(handle.FCBFile, nullptr);
        // A tag's number is its place in the library's own order, from 0. Tags beyond kMaxDictTags
        // are dropped and can't be selected by number.
        for (int i = 0; tag && i < kMaxDictTags; ++i) {
            handle.tagPtr[static_cast<std::size_t>(i)] = tag;
            tag = d4tagNext(handle.FCBFile, tag);
        }
    }
    // -1 stands for no tag chosen yet, so the first search with a number from 0 up, or 255, really
    // selects its order in the library.
    handle.TagNum = -1;
    handle.FileOpen = true;
}

void TCBMgr::GetFilelocSpecs() {
    auto& r = FFilelocRecord;
    bindColumns(FilelocHandle, {&r.LocBuffName, &r.LocFileName, &r.LocCompCode, &r.LocRecSize, &r.LocRecType,
                                &r.LocLocation, &r.LocDescription});
    GetTagInfo(FilelocHandle);
}

void TCBMgr::GetFiledictSpecs() {
    auto& r = FFiledictRecord;
    bindColumns(FiledictHandle, {&r.DictBuffName, &r.DictFieldName, &r.DictOffset, &r.DictType, &r.DictSize,
                                 &r.DictDec, &r.DictArrayEle, &r.DictUpcase, &r.DictDesc, &r.DictPicture,
                                 &r.DictLCD, &r.DictHOffset, &r.DictHType, &r.DictHSize, &r.DictHDec,
                                 &r.DictHArray});
    GetTagInfo(FiledictHandle);
}

void TCBMgr::GetFileknumSpecs() {
    auto& r = FFileknumRecord;
    bindColumns(FileknumHandle, {&r.KnumBuffName, &r.KnumKeyName, &r.KnumKeyNum});
    GetTagInfo(FileknumHandle);
}

void TCBMgr::GetFilekeySpecs() {
    auto& r = FFilekeyRecord;
    const int available = FilekeyHandle.FCBFile ? d4numFields(FilekeyHandle.FCBFile) : 0;
    auto at = [&](int j) { return j <= available ? d4fieldJ(FilekeyHandle.FCBFile, j) : nullptr; };
    r.KeyBuffName = at(1);
    r.KeyNumKeys = at(2);
    // After the two leading columns the table holds eight groups of kKeySlots columns, one whole
    // group after another. Counting group g and slot s from 0, the column is 3 + g * kKeySlots +
    // s, so the first KeyField column is 3 + 2 * kKeySlots. Reordering this list would bind the
    // wrong columns without an error.
    std::array<std::array<Col, kKeySlots>*, 8> groups{&r.KeyName, &r.KeyNum,   &r.KeyField,      &r.KeySeg,
                                                      &r.KeyOrder, &r.KeyDups, &r.KeyModifiable, &r.KeyNull};
    int j = 3;
    for (auto* group : groups)
        for (int s = 0; s < kKeySlots; ++s) (*group)[static_cast<std::size_t>(s)] = at(j++);
    GetTagInfo(FilekeyHandle);
}

void TCBMgr::GetFileDBFSpecs() {
    auto& r = FFileDBFRecord;
    bindColumns(FileDBFHandle, {&r.DBFBuffName, &r.DBFLongName, &r.DBFShortName, &r.DBFArrayEle, &r.DBFStartNum});
    GetTagInfo(FileDBFHandle);
}

void TCBMgr::GetFileDfldSpecs() {
    auto& r = FFiledfldRecord;
    bindColumns(FiledfldHandle, {&r.DfldName, &r.DfldSize, &r.DfldType, &r.DfldDec, &r.DfldArrayEle, &r.DfldUpcase,
                                 &r.DfldPicture, &r.DfldDesc, &r.DfldLCD, &r.DfldReset});
    GetTagInfo(FiledfldHandle);
}

void TCBMgr::GetErrmsgSpecs() {
    auto& r = FErrmsgRecord;
    bindColumns(ErrmsgHandle, {&r.num, &r.msg, &r.sze});
    GetTagInfo(ErrmsgHandle);
}

void TCBMgr::GetFileMgrSpecs() {
    auto& r = FileMgrRecord;
    bindColumns(FileMgrHandle,
                {&r.FileName, &r.FileExt, &r.FileLUD, &r.FileLUT, &r.FileCurr, &r.FileBkup, &r.FileDesc});
    GetTagInfo(FileMgrHandle);
}

int TCBMgr::OpenCBFileInt(std::string_view tableName, TCBInternal& handle, bool dictFlag) {
    // This test comes before the close, so a result of -1 leaves the table already in the handle
    // open. Every later failure leaves the handle closed.
    if (!dictFlag && upper(tableName) != "USERS") return -1;
    CloseCBFileInt(handle);
    // Only trailing blanks are removed. The table name is appended directly, with no separator
    // added here.
    const std::string dir = rtrim(DataDictPath);
    // A longer path would name a different directory once cut, so it is refused.
    if (dir.size() > kMaxDictPathLength) return e4open;
    auto path = resolveDataPath(dir + std::string(tableName) + ".DBF");
    if (!path) return e4open;
    DATA4* d = d4open(c4_, path->string());
    if (!d) {
        // When the library recorded no error, e4open is returned, so a failed open never comes
        // back as 0.
        int code = code4errorCode(c4_, 0);
        return code != 0 ? code : e4open;
    }
    // FileOpen stays false here; the table becomes usable only when GetTagInfo has run after the
    // columns are bound.
    handle.FCBFile = d;
    return 1;
}

void TCBMgr::CloseCBFileInt(TCBInternal& handle) {
    if (handle.FCBFile) {
        // Closing a record still marked as changed would write it, and the buffer may hold search
        // values instead of real data.
        d4changed(handle.FCBFile, 0);
        d4close(handle.FCBFile);
    }
    handle.FCBFile = nullptr;
    handle.FileOpen = false;
    handle.TagNum = -1;
    // The tag pointers belong to the table just closed and must not outlive it.
    handle.tagPtr.fill(nullptr);
    handle.KeyBufferCB.clear();
}

// Selects the order, builds the key if the letter asks for it, then moves. 0 means a record was
// found; a library code such as r4after from an exact seek is passed on unchanged.
int TCBMgr::FindCBRecRT(TCBInternal& handle, char findType, int tagNum) {
    if (!handle.FileOpen || !handle.FCBFile) return kDictNotOpen;
    DATA4* d = handle.FCBFile;
    // The library is asked to switch only when the number differs from the last one. TagNum is
    // stored after the switch succeeds, so a failed one is tried again next time.
    if (tagNum != handle.TagNum) {
        if (tagNum == 255) {
            if (d4tagSelectP(d, nullptr) != 0) return kDictNotOpen;
        } else {
            if (tagNum < 0 || tagNum >= kMaxDictTags) return kDictNotOpen;
            TAG4* tag = handle.tagPtr[static_cast<std::size_t>(tagNum)];
            if (!tag || d4tagSelectP(d, tag) != 0) return kDictNotOpen;
        }
        handle.TagNum = tagNum;
    }
    // G, M and R compute the key by evaluating the tag's expression on the record buffer, so the
    // key columns must be assigned before the call. Y and Z seek with the key left from an earlier
    // call. In record order (255) there is no tag, so G, M and R give kDictNotOpen.
    if (findType == 'G' || findType == 'M' || findType == 'R') {
        TAG4* tag = d4tagSelected(d);
        if (!tag) return kDictNotOpen;
        EXPR4* expr = expr4parse(d, t4exprCB(tag));
        if (!expr) return code4errorCode(c4_, 0);
        handle.KeyBufferCB = expr4str(expr);
        expr4free(expr);
    }
    // Moving off a changed record would save it, so the mark is cleared before any move.
    d4changed(d, 0);
    int rc = 0;
    switch (findType) {
        case 'F': rc = d4top(d); break;
        case 'L': rc = d4bottom(d); break;
        case 'N': rc = d4skip(d, 1); break;
        case 'P': rc = d4skip(d, -1); break;
        case 'M':
        case 'R':
        case 'Y': rc = d4seek(d, handle.KeyBufferCB); break;
        case 'G':
        case 'Z':
            rc = d4seek(d, handle.KeyBufferCB);
            // G and Z accept the next higher key. With keys A and C, a search for B stops on C: G
            // returns 0, while M stops there too but returns r4after.
            if (rc == r4after) rc = 0;
            break;
        default: return kDictNotOpen;
    }
    if (rc == r4eof || rc == r4bof) return kDictEnd;
    // A move can report 0 and still leave no current record, which counts as the end as well.
    if (rc == 0 && (d4eof(d) || d4bof(d))) return kDictEnd;
    return rc;
}

// --- column helpers ---------------------------------------------------------------------

std::string TCBMgr::colStr(const TCBInternal& handle, Col column) {
    // A null column comes from a narrow table or from an index that has no text column, and both
    // read as empty.
    if (!handle.FileOpen || !column) return {};
    return f4str(column);
}

std::int32_t TCBMgr::colInt(const TCBInternal& handle, Col column) {
    // The caller can't tell this 0 from a stored 0.
    if (!handle.FileOpen || !column) return 0;
    return f4int(column);
}

void TCBMgr::assignKey(const TCBInternal& handle, Col column, std::string_view value) {
    // The value is dropped silently, so the buffer keeps its old content and a following search
    // uses that.
    if (!handle.FileOpen || !column) return;
    f4assign(column, value);
    d4changed(handle.FCBFile, 0);
}

void TCBMgr::assignKeyInt(const TCBInternal& handle, Col column, std::int32_t value) {
    if (!handle.FileOpen || !column) return;
    f4assignLong(column, value);
    d4changed(handle.FCBFile, 0);
}

// --- FILELOC ------------------------------------------------------------------------------

namespace {
// The index is the column's position in the table. Column 4 is a number with its own accessors,
// and column 7 can't be reached this way.
Col filelocStrCol(const TFileLoc& r, int index) {
    switch (index) {
        case 1: return r.LocBuffName;
        case 2: return r.LocFileName;
        case 3: return r.LocCompCode;
        case 5: return r.LocRecType;
        case 6: return r.LocLocation;
        default: return nullptr;
    }
}
}  // namespace

std::string TCBMgr::GetFilelocStr(int index) const {
    return colStr(FilelocHandle, filelocStrCol(FFilelocRecord, index));
}
void TCBMgr::SetFilelocStr(int index, std::string_view value) {
    assignKey(FilelocHandle, filelocStrCol(FFilelocRecord, index), value);
}
std::int32_t TCBMgr::GetFilelocRecSize() const { return colInt(FilelocHandle, FFilelocRecord.LocRecSize); }
void TCBMgr::SetFilelocRecSize(std::int32_t value) { assignKeyInt(FilelocHandle, FFilelocRecord.LocRecSize, value); }

void TCBMgr::BlankFileloc() {
    if (!FilelocHandle.FileOpen) return;
    // Clears what the last record left in the buffer, so a key built next holds only values
    // assigned afterwards.
    d4blank(FilelocHandle.FCBFile);
    d4changed(FilelocHandle.FCBFile, 0);
}

// --- FILEDICT -----------------------------------------------------------------------------

namespace {
Col filedictStrCol(const TFileDict& r, int index) {
    switch (index) {
        case 1: return r.DictBuffName;
        case 2: return r.DictFieldName;
        case 4: return r.DictType;
        case 8: return r.DictUpcase;
        case 9: return r.DictDesc;
        case 10: return r.DictPicture;
        case 13: return r.DictHType;
        default: return nullptr;
    }
}
// Shares one numbering with filedictStrCol, and each index belongs to at most one of them. Asking
// for a column as the wrong kind gives nullptr, hence 0 or empty text: GetFiledictInt(4) is 0
// because column 4 is text. Column 11 is in neither.
Col filedictIntCol(const TFileDict& r, int index) {
    switch (index) {
        case 3: return r.DictOffset;
        case 5: return r.DictSize;
        case 6: return r.DictDec;
        case 7: return r.DictArrayEle;
        case 12: return r.DictHOffset;
        case 14: return r.DictHSize;
        case 15: return r.DictHDec;
        case 16: return r.DictHArray;
        default: return nullptr;
    }
}
}  // namespace

std::string TCBMgr::GetFiledictStr(int index) const {
    return colStr(FiledictHandle, filedictStrCol(FFiledictRecord, index));
}
std::int32_t TCBMgr::GetFiledictInt(int index) const {
    return colInt(FiledictHandle, filedictIntCol(FFiledictRecord, index));
}
void TCBMgr::SetFiledictStr(int index, std::string_view value) {
    assignKey(FiledictHandle, filedictStrCol(FFiledictRecord, index), value);
}
void TCBMgr::SetFiledictInt(int index, std::int32_t value) {
    assignKeyInt(FiledictHandle, filedictIntCol(FFiledictRecord, index), value);
}

// --- FILEKNUM -----------------------------------------------------------------------------

namespace {
Col knumStrCol(const TFileKnum& r, int index) {
    return index == 1 ? r.KnumBuffName : index == 2 ? r.KnumKeyName : nullptr;
}
}  // namespace

std::string TCBMgr::GetFileKnumStr(int index) const {
    return colStr(FileknumHandle, knumStrCol(FFileknumRecord, index));
}
std::int32_t TCBMgr::GetFileKnumKeyNum() const { return colInt(FileknumHandle, FFileknumRecord.KnumKeyNum); }
void TCBMgr::SetFileKnumStr(int index, std::string_view value) {
    assignKey(FileknumHandle, knumStrCol(FFileknumRecord, index), value);
}

// --- FILEKEY ------------------------------------------------------------------------------

std::string TCBMgr::GetFilekeyBuffName() const { return colStr(FilekeyHandle, FFilekeyRecord.KeyBuffName); }

std::string TCBMgr::GetFilekeyStr(int slot, int index) const {
    // Slots count from 1 for callers and from 0 in the arrays.
    if (slot < 1 || slot > kKeySlots) return {};
    const auto s = static_cast<std::size_t>(slot - 1);
    const auto& r = FFilekeyRecord;
    Col column = nullptr;
    // Here the index names a group of columns, not a single column: GetFilekeyStr(2, 5) reads
    // KeyField[1]. Index 4 is the numeric group, read by GetFilekeyKeyNum.
    switch (index) {
        case 3: column = r.KeyName[s]; break;
        case 5: column = r.KeyField[s]; break;
        case 6: column = r.KeySeg[s]; break;
        case 7: column = r.KeyOrder[s]; break;
        case 8: column = r.KeyDups[s]; break;
        case 9: column = r.KeyModifiable[s]; break;
        case 10: column = r.KeyNull[s]; break;
        default: break;
    }
    return colStr(FilekeyHandle, column);
}

std::int32_t TCBMgr::GetFilekeyKeyNum(int slot) const {
    if (slot < 1 || slot > kKeySlots) return 0;
    return colInt(FilekeyHandle, FFilekeyRecord.KeyNum[static_cast<std::size_t>(slot - 1)]);
}

void TCBMgr::SetFilekeyBuffName(std::string_view value) {
    assignKey(FilekeyHandle, FFilekeyRecord.KeyBuffName, value);
}

// --- FILEDBF ------------------------------------------------------------------------------

namespace {
Col dbfStrCol(const TFileDBF& r, int index) {
    switch (index) {
        case 1: return r.DBFBuffName;
        case 2: return r.DBFLongName;
        case 3: return r.DBFShortName;
        default: return nullptr;
    }
}
}  // namespace

std::string TCBMgr::GetFileDBFStr(int index) const { return colStr(FileDBFHandle, dbfStrCol(FFileDBFRecord, index)); }
std::int32_t TCBMgr::GetFileDBFInt(int index) const {
    // Columns 4 and 5 are the numeric ones; 1 to 3 are text and give 0 here.
    Col column = index == 4 ? FFileDBFRecord.DBFArrayEle : index == 5 ? FFileDBFRecord.DBFStartNum : nullptr;
    return colInt(FileDBFHandle, column);
}
void TCBMgr::SetFileDBFStr(int index, std::string_view value) {
    assignKey(FileDBFHandle, dbfStrCol(FFileDBFRecord, index), value);
}

// --- FILEDFLD -----------------------------------------------------------------------------

namespace {
// Columns 2, 4 and 5 are read by GetFiledfldInt, and column 9 by neither.
Col dfldStrCol(const TFileDfld& r, int index) {
    switch (index) {
        case 1: return r.DfldName;
        case 3: return r.DfldType;
        case 6: return r.DfldUpcase;
        case 7: return r.DfldPicture;
        case 8: return r.DfldDesc;
        case 10: return r.DfldReset;
        default: return nullptr;
    }
}
}  // namespace

std::string TCBMgr::GetFiledfldStr(int index) const {
    return colStr(FiledfldHandle, dfldStrCol(FFiledfldRecord, index));
}
std::int32_t TCBMgr::GetFiledfldInt(int index) const {
    const auto& r = FFiledfldRecord;
    Col column = index == 2 ? r.DfldSize : index == 4 ? r.DfldDec : index == 5 ? r.DfldArrayEle : nullptr;
    return colInt(FiledfldHandle, column);
}
void TCBMgr::SetFiledfldStr(int index, std::string_view value) {
    assignKey(FiledfldHandle, dfldStrCol(FFiledfldRecord, index), value);
}

// --- ERRMSG -------------------------------------------------------------------------------

void TCBMgr::SetErrmsgInt(int index, std::int32_t value) {
    // Index 2 is the message text, so it finds no column here and the assignment is ignored.
    Col column = index == 1 ? FErrmsgRecord.num : index == 3 ? FErrmsgRecord.sze : nullptr;
    assignKeyInt(ErrmsgHandle, column, value);
}
std::string TCBMgr::GetErrmsgNumStr() const { return colStr(ErrmsgHandle, FErrmsgRecord.num); }
std::string TCBMgr::GetErrmsgMsg() const { return colStr(ErrmsgHandle, FErrmsgRecord.msg); }

}  // namespace qv::data
