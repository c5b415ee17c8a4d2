#pragma once
// TBtrv: the database-file object. Every data file a program touches is opened here by its
// dictionary name, lives in one of the back ends, and is known by its handle 1..999. File
// operations never raise: they leave a status in FStat and in the file's FError.

#include "core/program/prg_data.h"
#include "data/dbfile/file_control.h"
#include "data/dictionary/btrv_memo_record.h"
#include "data/dictionary/cb_mgr.h"
#include "platform/host.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::data {

inline constexpr std::int32_t kMaxFiles = 999;

// The file controls by handle (1..kMaxFiles; 0 is scratch), each made at its handle's first
// use: a run uses few of them, and making all up front wrote most of a megabyte at start-up.
class FileControlTable {
public:
    TFileControl& operator[](std::size_t handle) {
        auto& slot = slots_[handle];
        if (!slot) slot = std::make_unique<TFileControl>();
        return *slot;
    }
    // nullptr for a handle never used.
    TFileControl* find(std::size_t handle) const { return slots_[handle].get(); }
    std::size_t openCount() const {
        std::size_t n = 0;
        for (std::size_t h = 1; h < slots_.size(); ++h) n += slots_[h] && slots_[h]->FFileOpen;
        return n;
    }

private:
    std::array<std::unique_ptr<TFileControl>, kMaxFiles + 1> slots_;
};

// Settings the object reads (the run time's start-up fills them from its settings files).
struct TBtrvSettings {
    bool MultiUser = false;
    bool UseCodeBase = false;
    bool UseBtrvMemos = false;
    bool CBTransProcActive = false;
    int NumRetries = 2;
    int TimeBtwnRetry = 2;     // seconds; at most 4 are slept per try
    std::int64_t MaxWriteGap = std::int64_t(64) << 20;  // bytes a WRITE may start past the end
    std::string DfltPath;      // default data directory, with its trailing separator
    std::string CompanyCode = "01";
    std::string ComputerName = "QV";
};

// The operands of an opening command (OPENV layout; OPEN knows a subset).
struct OpenRequest {
    std::string fileName;      // may carry a directory and an extension
    std::string ext;           // EXT
    char lock = 0;             // LOCK letter N R F A X D O
    std::int32_t errLabel = 0; // ERR: -1 silent, a label number, 0 a box
    std::string owner;         // OWNER
    std::string path;          // PATH
    std::string fd;            // FD (buffer name)
    char type = 0;             // TYPE letter T X D F B C
    std::optional<std::int32_t> size;  // SIZE
    std::optional<core::TGetFldInfo> buff;  // BUFF: a field whose storage is the record buffer
    bool create = false;       // CREATE
    char updateTyp = 0;        // UPDATE: 'X' and the expression's location
    std::int32_t updateLoc = 0;
    bool addAllFlds = false;   // ADDALLFLDS
};

// Open results.
enum : std::int32_t { kOpenOk = 0, kOpenNoDict = 1, kOpenFailed = 2, kOpenNoHandle = 3, kOpenNoBtrieve = -20 };

// Program traps the opening runs (the traps themselves belong to the program stack).
inline constexpr int kTrapRLCK = 32;
inline constexpr int kTrapLEXIT = 17;

// What the object asks of the subsystems around it.
struct BtrvHooks {
    // Runs the program's trap when it is set; true when it was set.
    std::function<bool(core::TPrgData&, int trap)> runTrap;
    // Saves the record (the update condition held).
    std::function<void(std::int32_t handle)> saveRec;
    // Reads the files related to a file after a find (relations live with the scoped commands).
    std::function<void(core::TPrgData&, std::int32_t handle)> checkRelated;
};

inline constexpr int kTrapRSRCH = 31;

class TBtrv {
public:
    explicit TBtrv(TBtrvSettings settings, TCBMgr* cb = nullptr);
    ~TBtrv();
    TBtrv(const TBtrv&) = delete;
    TBtrv& operator=(const TBtrv&) = delete;

    TBtrvSettings& settings() { return settings_; }
    BtrvHooks& hooks() { return hooks_; }
    xbase::CODE4* codeBase() const { return CBase_; }
    TCBMgr& dictionary() { return *cb_; }
    bool FileMgrActive() const { return FileMgrActive_; }
    // The xBase transaction log, opened (or made) once; false when it cannot be.
    bool OpenTransactionLog();
    // Whether any xBase table is open.
    bool AnyTableOpen();

    std::int32_t Status() const { return FStat; }
    std::int32_t FStat = 0;
    bool ChangeCheckOff = false;
    bool FNoRelateSearch = false;

    // --- opening ------------------------------------------------------------------------
    // Opens the file the request describes for the program; 0 opened (handle set), 1 no
    // dictionary row, 2 open failed, 3 no handle.
    std::int32_t Open(core::TPrgData* prg, const OpenRequest& request, std::int32_t& handle);
    // The system's own opens of FILELOC (1), ERRMSG (2) and USERS (3) from DataDictPath.
    std::int32_t OpenInternal(std::uint8_t internal, std::int32_t& handle);
    // FILELOC look-ups of Part of the open (extension "DBF" is sought as "C  ").
    std::int32_t GetFileloc();
    std::int32_t GetFilelocVals(std::string_view fileName, std::string_view extension);
    std::int32_t GetFileLocValsHandle(std::int32_t handle);
    // Closes one handle for every program.
    void CloseFile(std::int32_t handle) { closeOne(handle, false); }
    void CloseAll();
    std::int32_t OpenCount() const;

    // --- handles and their state -------------------------------------------------------
    bool CheckHandle(std::int32_t handle);
    TFileControl* control(std::int32_t handle);  // nullptr unless open
    bool GetFileStatus(int which, std::int32_t handle);
    char GetFileType(std::int32_t handle);
    core::Addr GetFileBuffLoc(std::int32_t handle);
    std::int32_t GetFileBuffSize(std::int32_t handle);
    std::int32_t GetFileBuffNum(std::int32_t handle);
    std::string GetFileName(std::int32_t handle, char what);
    keyed::PositionBlock* GetPosBlock(std::int32_t handle);
    std::int32_t GetLastFileError(std::int32_t handle);
    void SetLastFileError(std::int32_t handle, std::int32_t value);
    void SetBOFValue(std::int32_t handle);
    // A file operand: none (0), 'B' buffer entry, 'C' short name, else the integer value.
    std::int32_t FindFileHandle(core::TPrgData& prg, char typ, std::int32_t loc, bool noError, bool updtDflt);
    std::int32_t FindSLFileHandle(core::TPrgData& prg, std::int32_t slOffset, bool updtDflt);

    // --- buffers -----------------------------------------------------------------------
    bool SetFileBuff(core::TPrgData& prg, std::int32_t handle, core::Addr buffPtr);
    void CallAddAllFlds(core::TPrgData& prg, std::int32_t handle, bool incCBFile);
    void UpdateExtraBuff(std::int32_t handle);
    void CheckForChanges(std::int32_t handle);
    bool AddFldToBuff(std::int32_t handle, const core::TGetFldInfo& fld);
    // Empties the buffer being built field by field.
    void ResetSeqBuffer(std::int32_t handle);

    // --- keyed-file memo fields --------------------------------------------------------
    void OpenBtrvMemoFile();
    bool MemoFileOpen() const { return memo_ && memo_->isOpen(); }
    std::string GetMemoFldValue(const core::TGetFldInfo& fld);
    std::int32_t AddNewMemoFld(const core::TGetFldInfo& fld);
    void UpdateMemoFldValue(std::int32_t fileNum, std::int32_t arrayNum, std::string_view text);
    // Writes the file's cached memos under fresh memo numbers and points the record at them;
    // the old texts stay until FinishMemoSave is told the record write succeeded.
    bool SaveMemoFldsToDisk(std::int32_t fileNum);
    void FinishMemoSave(std::int32_t fileNum, bool recordSaved);
    void ClearMemoFlds(std::int32_t fileNum);
    bool GetBtrvMemoRec(std::uint32_t memoNum, std::uint32_t chunk, bool lock, std::uint32_t link);
    bool SaveBtrvMemoRec();
    bool DelBtrvMemoRec();
    TBtrvMemo FBtrvMemo;
    bool FBtrvMemoActive = false;

    // --- finds ----------------------------------------------------------------------------
    // Reads a record into the file's buffer by find-type letter (F L N P M R Y G Z D %).
    // The result is FStat (0 found, 4 not found, 9 end or condition not met, 84/85 locked).
    std::int32_t FindRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum,
                         bool noClear, bool noLock, bool keyOnly, core::TSpecLinePtr val, core::TSpecLinePtr doWhile,
                         core::TSpecLinePtr doFor, std::int32_t keyNum);
    std::int32_t FindCBRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum,
                           bool noClear, bool noLock, bool keyOnly, core::TSpecLinePtr val,
                           core::TSpecLinePtr doWhile, core::TSpecLinePtr doFor, std::int32_t keyNum);
    void SetKeyValue(std::int32_t handle, std::int32_t keyNumber, core::TSpecLinePtr val);
    void SetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, core::TSpecLinePtr val);
    void SetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, std::string_view keyVal);
    void MoveKeySegs(std::int32_t handle);
    void MoveKeySegsCB(std::int32_t handle, xbase::TAG4* tag);
    void PresetKey(std::int32_t handle, std::span<const std::uint8_t> key);
    // Selects tag indexNum (0: record order) of an xBase table; 0 when selected.
    std::int32_t SetIndex(std::int32_t handle, std::int32_t indexNum);
    std::int32_t GetPosition(std::int32_t handle);
    std::int32_t GetPercentage(std::int32_t handle);
    std::int32_t TotalNumRecs(std::int32_t handle);

    // --- writes, locks and transactions -----------------------------------------------------
    bool SaveRec(std::int32_t handle, bool noClear, bool unlock);
    bool DelRec(std::int32_t handle);
    void ClearBuffer(std::int32_t handle, bool recNumOnly, bool noCheck);
    void UnlockRecord(std::int32_t handle);
    void UnlockAll();
    bool LockRecord(std::int32_t handle, bool lockRec);
    // 19 begin, 20 end, 21 abort; FStat takes the status.
    void Trans(std::int32_t opCode);
    // A program that ends inside its keyed transaction has it aborted: left open, the
    // next program of this run time would write into it and its changes would be lost.
    void AbortProgramTransaction(core::TPrgData& prg);
    // Ends the program's keyed transaction and its xBase transaction as one commit: both or
    // neither survive a crash. FStat is the keyed status; the answer the xBase library's.
    int CommitKeyedAndTables(core::TPrgData* prg);
    // OWNER, READ and WRITE read their operands from the current spec line.
    void SetOwner();
    void ReadWriteNonBtrieve(int doWhat);

    // --- xBase utilities --------------------------------------------------------------------
    void ResetCBFields(std::int32_t handle);
    bool ChkDupCB(std::int32_t handle, std::string_view keyName, bool chkForLock);
    bool CBXferRecord(std::int32_t toHandle, std::int32_t fromHandle);
    bool CBPack(std::int32_t handle);
    bool CBReindex(std::int32_t handle);
    bool CBRecDeleted(std::int32_t handle);
    bool CBFileChanged(std::int32_t handle);
    xbase::DATA4* GetCBFileHandle(std::int32_t handle);

    // --- closing and sharing ----------------------------------------------------------------
    bool CloseFile(std::int32_t handle, bool allFiles, bool delFile);
    void ClosePrgFiles();
    bool ROpen(std::int32_t handle, char compFldTyp, bool addAll, std::int32_t checkUDFLoc);

    // --- messages ---------------------------------------------------------------------------
    bool GetErrMsgOrFld(core::TGetFldInfo& msgFld, std::int32_t msgFldLoc, std::string& msg,
                        std::int32_t defaultMsg);
    static std::string ErrMsgInsert(std::string insertTo, std::string_view insertWhat);
    bool FindErrorRec(std::int32_t msgNum);
    platform::MsgResult AskFileQuestion(std::int32_t handle, std::string_view title, std::int32_t msg);
    void FileError(std::int32_t errorLabel, std::int32_t handle, std::int32_t btrvStat, std::int32_t errNum);
    bool DisplayLockInfo(core::TPrgData* prg, const std::string& shortName);

    // The record-manager client id used for a program's files and its transactions.
    static keyed::ClientId clientFor(const core::TPrgData* prg);

    // The run started without a dictionary (the table not found, as a path): opening a
    // file that needs its dictionary row ends the program with that.
    void setDictionaryAbsent(std::string notFound) { dictionaryAbsent_ = std::move(notFound); }

private:
    std::string dictionaryAbsent_;
    // The program whose keyed transaction is open (one per client id at a time).
    const core::TPrgData* keyedTransOwner_ = nullptr;
    bool FilelocRecordOpen() const;
    std::int32_t openProgramFile(core::TPrgData* prg, const OpenRequest& request, std::int32_t& handle);
    std::int32_t finishOpen(core::TPrgData* prg, const OpenRequest* request, std::int32_t& handle,
                            std::unique_ptr<FileBackEnd> backEnd, char recType, const std::string& fullName,
                            const std::string& fnOnly, char lock, std::int32_t recSize, bool internal,
                            std::uint8_t internalKind, bool dictFile, core::Addr givenBuff);
    std::int32_t CreateHandle(core::TPrgData* prg, std::uint8_t internal, char recType, char updTyp,
                              std::int32_t updLoc, std::int32_t recStart, std::unique_ptr<FileBackEnd> backEnd,
                              core::Addr buffLoc, const std::string& fullName, const std::string& fnOnly, char lock,
                              std::int32_t recSize);
    bool retryLockedOpen(core::TPrgData* prg, KeyedBackEnd& file, const std::string& hostPath,
                         const std::string& owner, std::int8_t mode, const std::string& fnOnly, std::int16_t& status);
    std::uint32_t newMemoNumber();
    bool runTrap(core::TPrgData& prg, int trap);
    // Find helpers.
    std::int16_t keyedRead(TFileControl& f, std::uint16_t operation);
    std::int32_t sequentialRead(std::int32_t handle, TFileControl& f, char letter, std::int32_t recNum,
                                std::int32_t errLabel);
    bool readSequentialAt(TFileControl& f, std::int64_t at, std::int32_t& status);
    std::int32_t lockRetries(core::TPrgData* prg, std::int32_t handle, TFileControl& f,
                             const std::function<std::int32_t()>& readAgain, bool& ended);
    bool conditionsHold(core::TPrgData* prg, core::TSpecLinePtr doWhile, core::TSpecLinePtr doFor, bool& whileFailed);
    void findFailure(core::TPrgData* prg, std::int32_t handle, TFileControl& f, char letter, bool noClear,
                     std::int32_t errLabel);
    void afterFind(core::TPrgData* prg, std::int32_t handle);
    bool keyOnlyFind(core::TPrgData* prg, std::int32_t handle, TFileControl& f, std::uint16_t operation);
    std::int32_t cbLockFind(core::TPrgData* prg, std::int32_t handle, TFileControl& f, bool keyOnly);
    // The find on an xBase table without its error label.
    std::int32_t findCBRecord(std::int32_t handle, char findType, std::int32_t recNum, bool noClear, bool noLock,
                              bool keyOnly, core::TSpecLinePtr val, core::TSpecLinePtr doWhile,
                              core::TSpecLinePtr doFor, std::int32_t keyNum);
    void closeOne(std::int32_t handle, bool delFile);
    void bindTableFields(core::TPrgData& prg, std::int32_t handle, bool force);
    xbase::TAG4* tagOf(std::int32_t handle, std::int32_t keyNum);
    void popHolder(core::TPrgData* prg, std::int32_t handle);
    // Writes the text's chunks from 1; `inPlace`: chunks already there are updated. The
    // number of chunks written, 0 when a write failed.
    std::uint32_t writeMemoText(std::uint32_t number, std::uint32_t stamp, const std::string& text, bool inPlace = false);
    std::string readMemoText(std::uint32_t number, std::uint32_t stamp);
    void deleteMemoChunks(std::uint32_t number, std::uint32_t stamp, std::uint32_t fromChunk);
    // (number, stamp) of every memo the file's current record points at (dictionary fields
    // of type M, array elements included).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> recordMemoLinks(std::int32_t handle);

    TBtrvSettings settings_;
    BtrvHooks hooks_;
    xbase::CODE4* CBase_ = nullptr;
    std::unique_ptr<TCBMgr> ownCB_;
    TCBMgr* cb_ = nullptr;
    bool FileMgrActive_ = false;
    bool transLogOpen_ = false;
    FileControlTable FFileInfo;                          // element 0 scratch
    std::string currentBuffName_;                        // the FILELOC buffer name of the open in hand
    std::unique_ptr<KeyedBackEnd> memo_;
    bool memoFileWasEmpty_ = false;
    // Memos whose old chunks go once the record write is known to have succeeded (or the
    // new chunks, when it failed): file handle -> (number, stamp, replaced number, stamp).
    struct PendingMemo {
        std::uint32_t number = 0, stamp = 0, oldNumber = 0, oldStamp = 0;
        core::Addr fieldLoc = 0;
        std::uint32_t oldLength = 0;
        // Rewritten under its own number: the chunks past the new end, and the old text to
        // put back when the record write fails.
        bool inPlace = false;
        std::uint32_t chunks = 0;
        std::string oldText;
    };
    std::array<std::vector<PendingMemo>, kMaxFiles + 1> pendingMemos_;
};

// The process's database-file object; nullptr when none.
extern TBtrv* Btrv;
extern std::int32_t GloLastFileHndl;

}  // namespace qv::data
