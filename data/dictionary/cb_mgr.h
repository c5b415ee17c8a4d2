#pragma once
// TCBMgr: the one reader of the dictionary tables. It keeps one open table and one set of
// column handles per table, so each table has exactly one current record, which every
// look-up moves and every accessor reads. The run time never writes these tables: search
// keys are assigned into a record buffer and the record is marked unchanged at once.

#include "data/dictionary/cb_records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::data {

// Status FindCBRecRT gives for a table that is not open or a tag that does not exist.
inline constexpr int kDictNotOpen = -99;
// End and beginning of a table both come back as this.
inline constexpr int kDictEnd = 9;

class TCBMgr {
public:
    // c4 is the library handle the tables are opened under; not owned.
    explicit TCBMgr(xbase::CODE4* c4);
    ~TCBMgr();
    TCBMgr(const TCBMgr&) = delete;
    TCBMgr& operator=(const TCBMgr&) = delete;

    xbase::CODE4* codeBase() const { return c4_; }

    // Binding: columns 1..n in order, then the tags. Call right after the table opened.
    void GetFilelocSpecs();
    void GetFiledictSpecs();
    void GetFileknumSpecs();
    void GetFilekeySpecs();
    void GetFileDBFSpecs();
    void GetFileDfldSpecs();
    void GetErrmsgSpecs();
    void GetFileMgrSpecs();
    static void GetTagInfo(TCBInternal& handle);

    // Opens DataDictPath + name + ".DBF" into the handle. 1 when open, else the library's
    // error code (taken and cleared); -1 when dictFlag is off and the name is not USERS.
    int OpenCBFileInt(std::string_view tableName, TCBInternal& handle, bool dictFlag);
    // Marks the record unchanged, closes, and clears the handle.
    static void CloseCBFileInt(TCBInternal& handle);

    // Positions a table (find letters F L N P M R Y G Z; tag 255 = record order).
    int FindCBRecRT(TCBInternal& handle, char findType, int tagNum);

    // --- current-record accessors (texts keep their trailing blanks) ---------------------
    std::string GetFilelocStr(int index) const;
    void SetFilelocStr(int index, std::string_view value);
    std::int32_t GetFilelocRecSize() const;
    void SetFilelocRecSize(std::int32_t value);
    void BlankFileloc();

    std::string GetFiledictStr(int index) const;
    std::int32_t GetFiledictInt(int index) const;
    void SetFiledictStr(int index, std::string_view value);
    void SetFiledictInt(int index, std::int32_t value);

    std::string GetFileKnumStr(int index) const;
    std::int32_t GetFileKnumKeyNum() const;
    void SetFileKnumStr(int index, std::string_view value);

    std::string GetFilekeyBuffName() const;
    std::string GetFilekeyStr(int slot, int index) const;
    std::int32_t GetFilekeyKeyNum(int slot) const;
    void SetFilekeyBuffName(std::string_view value);

    std::string GetFileDBFStr(int index) const;
    std::int32_t GetFileDBFInt(int index) const;
    void SetFileDBFStr(int index, std::string_view value);

    std::string GetFiledfldStr(int index) const;
    std::int32_t GetFiledfldInt(int index) const;
    void SetFiledfldStr(int index, std::string_view value);

    void SetErrmsgInt(int index, std::int32_t value);
    std::string GetErrmsgNumStr() const;  // the number as the `num` column stores it
    std::string GetErrmsgMsg() const;

    // --- records and handles ----------------------------------------------------------
    TFileLoc FFilelocRecord;
    TFileDict FFiledictRecord;
    TFileKey FFilekeyRecord;
    TFileKnum FFileknumRecord;
    TFileDBF FFileDBFRecord;
    TFileDfld FFiledfldRecord;
    TErrmsg FErrmsgRecord;
    TCBInternal FilelocHandle, FiledictHandle, FilekeyHandle, FileknumHandle, FileDBFHandle, FiledfldHandle,
        ErrmsgHandle, FileMgrHandle;
    TFileMgrRecord FileMgrRecord;

    // Assigns a search value into a column and marks the record unchanged, so that moving
    // off the record never writes it back.
    static void assignKey(const TCBInternal& handle, Col column, std::string_view value);
    static void assignKeyInt(const TCBInternal& handle, Col column, std::int32_t value);
    static std::string colStr(const TCBInternal& handle, Col column);
    static std::int32_t colInt(const TCBInternal& handle, Col column);

private:
    xbase::CODE4* c4_;
};

// The process's dictionary manager (created with the database-file object); nullptr when none.
extern TCBMgr* CB;

}  // namespace qv::data
