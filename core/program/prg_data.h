#pragma once
// TPrgData: one loaded program. It owns the buffers of its run file (the command records,
// constants, operand bytes, labels, source names and field specs), the storage of its
// fields, its execution position and current spec line, and the per-program state that the
// commands of every subsystem keep. Operand resolution (GetFld and its spec-line readers)
// lives here too, because it is defined over these buffers.
//
// Invariants kept here:
// - the field list always has NumFlds() entries; the last NumExtraFlds() are extra slots,
//   a free one has first name byte 254;
// - every ready non-file, non-allocated field points into storage segment 0;
// - the code, spec and label vectors are sized to their capacities (MaxRT...); the header's
//   sizes are the append positions after loading;
// - the constant buffer lives in the address space (operands point into it).

#include "core/errors/error_report.h"
#include "core/memory/address_space.h"
#include "core/memory/change_epochs.h"
#include "core/program/attention.h"
#include "core/program/get_fld_info.h"
#include "core/program/program_seams.h"
#include "core/runfile/run_file_layout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::core {

inline constexpr std::int32_t TempDataAreaSize = 1572840;
inline constexpr std::int32_t TruePrgDataTag = 19530623;
inline constexpr std::size_t CompileConstBufferSize = 2029;

// A saved spec line (around nested evaluation).
struct TSaveSpecLine {
    std::array<std::uint8_t, runfile::SpecLineSize> line;   // only the first `used` bytes are filled
    std::int32_t used = 0;
    TPrgPtr PrgInfo{};
    std::int32_t FSLSizeHldr = 0;
    std::int32_t FSLLocHldr = 0;
    std::int32_t FPrgPtr = 0;
};

// Saved temporaries (around user-function calls). A call saves a temporary just before its
// first change inside the call, so that it saves and puts back only what it changes; a change
// of the field list as a whole, or more temporaries than the mask holds, saves them all.
struct TempFieldsHolder {
    std::vector<TFldSpec> specs;    // room for `count`; only the saved ones are filled
    std::size_t count = 0;
    std::uint64_t saved = 0;        // bit i: specs[i] holds temporary i as the call found it
    bool all = false;               // every one is saved
    TempFieldsHolder* outer = nullptr;   // the guard of the call this one runs inside
};

// The result of FindFldByName: what a form binding needs of a field.
struct FieldRef {
    char FldTyp = 0;
    bool TypZ = false;
    std::int32_t FldLoc = -1;
};

// The result of FindWinFld, copied by the forms subsystem into its binding.
struct WinFldBinding {
    FieldRef field;
    TGetFldInfo FldInfo;
    std::int32_t ArrayElemOffset = 0;
    char ArrayTyp = 0;
    std::int32_t ArrayLoc = 0;
};

// Per-program state of another subsystem, created on first use and destroyed with the program.
class ProgramState {
public:
    virtual ~ProgramState() = default;
};

// The slot of a state type in every program's state table: the same number for the same type
// in the run time and in the windowed part it loads.
std::size_t programStateSlot(const std::type_info& type);

enum class ChainRunKind { ptOld, ptNew };

class TPrgData final : public ErrorSubject {
public:
    // Loads a run file from disk (or from the file-manager store when it is in use).
    // ProgramFound tells whether it worked; the warning has been shown when it did not.
    TPrgData(const std::string& fileName, bool winPrg, TPrgData* callingPrg);
    // Loads a run file from bytes already in memory; encipheredImage: the bytes are an .RWN image.
    TPrgData(std::span<const std::uint8_t> image, const std::string& fileName, bool winPrg,
             TPrgData* callingPrg, bool encipheredImage = false);
    ~TPrgData() override;
    TPrgData(const TPrgData&) = delete;
    TPrgData& operator=(const TPrgData&) = delete;

    // Ends the program: releases everything and hands control back. Runs once; the destructor
    // calls it when nobody did.
    void Destroy();

    // ErrorSubject
    bool debugFlg() const override { return FPci.DebugFlg; }
    std::string prgName() const override { return GetPrgName(); }
    std::int32_t prgLine() const override { return PrgLineNum; }
    bool winPrg() const override { return WinPrg; }
    void setQuitPrg() override { QuitPrg = true; }
    void setExitLoop() override { ExitLoop = true; }
    void jumpToLabel(std::int32_t labelNumber) override;

    // --- properties over the header -----------------------------------------------------
    std::int32_t RunCodeSize() const { return FPci.CodeSize; }
    std::int32_t ConstSize() const { return FPci.ConstSize; }
    std::int32_t RunSpecSize() const { return FPci.SpecSize; }
    std::int32_t NumFlds() const { return FPci.NumFlds; }
    std::int32_t CrTempFlds() const { return FPci.TempFlds; }
    std::int32_t NumTempFlds() const { return FPci.NumTempFlds; }
    std::int32_t TempDataSize() const { return FPci.TempFldSize; }
    std::int32_t NumExtraFlds() const { return FPci.NumExtraFlds; }
    bool DebugOn() const { return FPci.DebugFlg; }
    std::int32_t NumLbls() const { return FPci.NumLabels; }
    bool UseNewFldSpec() const { return FPci.NewFldSpec; }
    bool UseAsMainMenu() const { return FPci.MainMenuPrg; }
    bool UDFStart20() const { return FPci.UDFsStartAt20; }
    std::int32_t FormNameLoc() const { return FPci.WinFormLoc; }
    bool FormsEncrypted() const { return FPci.WinFormsEncrypted; }
    std::int32_t FormEncryptPhraseLoc() const { return FPci.WinEncryptLoc; }
    std::int32_t LastProcNum() const { return FPci.LastProcNum; }
    bool Pro30() const { return FPci.NewQEL30Prg; }
    bool Brz51active() const { return FPci.fBrz51Active; }
    std::int32_t PrgPtr() const { return FPrgPtr; }
    std::int32_t ProgramIDNum() const { return FPrgCounter; }
    std::int32_t TempRemain() const { return TempDataAreaSize - TempDataUsed; }
    Addr CurTempDataPtr() const { return TempData + static_cast<Addr>(TempDataUsed); }
    std::int32_t GetTempRemain() const { return TempRemain(); }
    Addr GetCurTempDataPtr() const { return CurTempDataPtr(); }
    static constexpr std::int32_t TrapListLength = 640;
    // One-shot flags: reading clears them.
    bool NoVldMsg() { return std::exchange(FNoVldMsg, false); }
    bool DoAutoEnter() { return std::exchange(FDoAutoEnter, false); }
    bool ButtonClickAlready() { return std::exchange(FButtonClickAlready, false); }

    // --- run-time additions to the buffers -------------------------------------------------
    bool AddToCode(const TPrgPtr& record);
    bool AddToSL(std::int32_t count, const std::uint8_t* bytes);
    std::int32_t PutConst(std::int32_t count, const std::uint8_t* bytes);
    std::int32_t AddToLabels(const TLabelStruct& label);
    std::int32_t AddNewFld(const TFldSpec& spec);
    bool InitAutoAddFlds();
    std::int32_t GetTotFields() const { return FPci.NumFlds - FPci.NumTempFlds; }
    std::int32_t GetNetFields() const { return FPci.NumFlds + ExtraFldsAdded - FPci.NumTempFlds; }

    // --- binding file fields ----------------------------------------------------------------
    void UpdateFields(std::int32_t buffNum, Addr buffAddr, std::int32_t fileHndl);
    void BtrvUpdateFields(std::string_view buffName, std::int32_t fileHndl, bool force);
    // dbfFieldOf gives the xBase field reference of a field number of the table.
    void CBUpdateFields(std::string_view buffName, std::uint32_t table, bool force, std::int32_t fileHndl,
                        std::uint32_t (*dbfFieldOf)(std::uint32_t table, std::int32_t fieldNum));
    void CloseFields(std::int32_t fileHndl, Addr buffAddr);

    // The holder guards the temporaries from here on until it is restored (innermost first).
    std::unique_ptr<TempFieldsHolder> SaveTempFields();
    void RestoreTempFields(std::unique_ptr<TempFieldsHolder> holder);
    // Whether a user-function call guards the temporaries: then a spec written through a
    // pointer kept from TempFieldSpec is noted with NoteTempWrite first.
    bool GuardingTemps() const { return tempGuard_ != nullptr; }
    void NoteTempWrite(const TFldSpec* f) {
        if (tempGuard_) [[unlikely]]
            guardTemp(static_cast<std::size_t>(f - FFieldList.data()));
    }

    // --- form list (Windows-style programs) ----------------------------------------------
    std::int32_t FindWinForm(std::string_view name) const;
    void SetFormActive(std::int32_t index);
    void RedisplayAllForms();
    void CloseWinForm(ProgramForm* form);
    void CloseWinFormAll();

    // --- fetching and the command's spec line ------------------------------------------------
    void GetCmd();
    void GetPrgInfo(TPrgPtr& dest);
    void ResetPrgPtr(std::int32_t specOffset);
    // Continues at a code location as a jump operand holds it (old-style files count bytes).
    void JumpToCodeLoc(std::int32_t loc) {
        FPrgPtr = FOldRunPrgStyle ? loc / static_cast<std::int32_t>(runfile::PrgPtrOldSize) : loc;
    }
    void GetSL(std::int32_t specLoc, std::int32_t size);
    // GetSL without the copy: the line is loaded from the spec buffer when something first
    // reads, saves or changes it. size counts the debug bytes already; lineNum and prgNum are
    // what GetSL read from them (setsLine: it read them at all).
    void DeferSL(std::int32_t specLoc, std::int32_t size, bool setsLine, std::uint16_t lineNum,
                 std::uint16_t prgNum) {
        lineWillChange();
        linePending_ = true;
        FSLLocHldr = specLoc;
        FSLSizeHldr = size;
        if (setsLine) {
            PrgLineNum = lineNum;
            PrgNum = prgNum;
        }
    }
    // The command's spec line (loaded first if it was deferred).
    const std::array<std::uint8_t, runfile::SpecLineSize>& SpecLine() const {
        loadPendingLine();
        return FSpecLine;
    }
    // Advanced by every write of run code or spec bytes, so that whatever was decoded from
    // them can tell it is stale. Whoever writes SpecRTBuffer or CodeRTBuffer directly calls
    // CodeWritten().
    std::uint64_t CodeGeneration() const { return codeGeneration_; }
    void CodeWritten() {
        ++codeGeneration_;
        ++codeEpoch;
    }
    void PutSL();
    // Offset in the run file's spec buffer of a location (checked); -1 when outside.
    std::int32_t GetSLAbs(std::int32_t location) const;
    bool PutSLAbs(std::int32_t location, std::int32_t size, const std::uint8_t* bytes);
    // By value: a fixed-size copy, no allocation.
    TSaveSpecLine SaveSpecLine() const;
    void RestoreSpecLine(const TSaveSpecLine& saved);
    void ClearSpecLine();

    // Keeps the command's spec line and position across nested evaluation (an expression operand),
    // copying the line only when something is about to change it: most expressions never
    // do. restore() puts back what was there; leaving without it (an error is on its way
    // out) keeps the line as it is. Scopes nest strictly, as the evaluations do.
    class SpecLineScope {
    public:
        explicit SpecLineScope(TPrgData& prg)
            : prg_(prg), outer_(prg.topLineScope_) {
            prg.loadPendingLine();   // a deferred line is the one to keep
            saved_.PrgInfo = prg.PrgInfo;
            saved_.FSLSizeHldr = prg.FSLSizeHldr;
            saved_.FSLLocHldr = prg.FSLLocHldr;
            saved_.FPrgPtr = prg.FPrgPtr;
            prg.topLineScope_ = this;
        }
        ~SpecLineScope() { prg_.topLineScope_ = outer_; }
        SpecLineScope(const SpecLineScope&) = delete;
        SpecLineScope& operator=(const SpecLineScope&) = delete;
        void restore();

    private:
        friend class TPrgData;
        TPrgData& prg_;
        SpecLineScope* outer_;
        bool copied_ = false;
        TSaveSpecLine saved_;   // the line part only once copied_
    };

    std::uint8_t GetSLTyp(std::int32_t offset) const;
    std::int32_t GetSLLoc(std::int32_t offset) const;
    bool GetSLFlag(std::int32_t offset) const;
    TSpecLinePtr GetSLInfo(std::int32_t offset) const;
    void PutSLInfo(std::int32_t offset, const TSpecLinePtr& ref);
    void GetSLFld(std::int32_t offset, TGetFldInfo& info);
    std::int32_t GetSLInt(std::int32_t offset);
    char GetSLChr(std::int32_t offset);
    std::string GetSLString(std::int32_t offset);
    long double GetSLNum(std::int32_t offset);
    bool GetSLBool(std::int32_t offset);
    struct Point {
        std::int32_t X = 0, Y = 0;
    };
    Point GetSLAt(std::int32_t offset);
    bool GetSLMemOrFld(std::int32_t fldOffset, std::int32_t memOffset, TGetFldInfo& info);

    // --- typed readers over (kind, location) ------------------------------------------------
    std::int32_t GetInt(char kind, std::int32_t loc);
    long double GetNum(char kind, std::int32_t loc);
    std::string GetString(char kind, std::int32_t loc);
    bool GetBool(char kind, std::int32_t loc);
    std::int32_t GetDate(char kind, std::int32_t loc);
    std::int32_t GetTime(char kind, std::int32_t loc);
    char GetChr(char kind, std::int32_t loc);

    // --- resolution --------------------------------------------------------------------------
    void GetFld(char kind, std::int32_t loc, TGetFldInfo& info);
    void GetMacroFld(std::int32_t loc, TGetFldInfo& info);
    void GetMacroFld1(TGetFldInfo& info);
    bool GetFldAlpha(char kind, std::int32_t loc, TGetFldInfo& info, std::int32_t receiveFldLoc = 0);
    bool GetMemOrFld(char fldKind, std::int32_t fldLoc, TGetFldInfo& info, std::int32_t memLoc, char memKind);

    // --- field specs -------------------------------------------------------------------------
    TFldSpec GetFldSpec(std::int32_t byteLoc);
    void PutFldSpec(std::int32_t byteLoc, const TFldSpec& spec);
    TFldSpec GetFieldDirectRT(std::int32_t byteLoc) const;
    void PutFieldDirectRT(std::int32_t byteLoc, const TFldSpec& spec);
    TFldSpec GetFieldDirect(std::int32_t index) const;
    void PutFieldDirect(std::int32_t index, const TFldSpec& spec);
    void ChgFld(std::int32_t byteLoc, char newTyp, std::uint8_t dec, std::int32_t isize, std::int32_t dsize, Addr loc);
    // ChgFld on a spec already found (by fieldIndex).
    static void ChgFldSpec(TFldSpec& f, char newTyp, std::uint8_t dec, std::int32_t isize, std::int32_t dsize,
                           Addr loc) {
        f.Typ = newTyp;
        f.Dec = dec;
        f.Isize = isize;
        f.Dsize = dsize;
        f.Pos = loc;
        f.RdyToUse = newTyp != 0;
    }
    // A field spec at loc as GetFld('F') describes it, before an xBase column or a value
    // expression (which only resolving applies) come in.
    static void DescribeFldSpec(const TFldSpec& f, std::int32_t loc, TGetFldInfo& info) {
        info.typ = f.Typ == 'V' ? 'A' : f.Typ;
        info.loc = f.Pos;
        info.dec = f.Dec;
        info.dsize = f.Dsize;
        info.isize = f.Isize;
        info.arrayNum = f.ArrayNum;
        info.elemNum = 0;
        info.fileHndl = f.Name[0] == runfile::TempFieldMark ? -1 : f.FileFld ? f.FileHndl : 0;
        info.keyNum = f.FileFld ? f.KeyNum : 0;
        info.IsUpper = f.UpcaseFlg;
        info.MemoFldArrayNum = f.MemoFldArrayNum;
        info.PictTyp = f.PictTyp;
        info.PictLoc = f.PictLoc;
        info.FldSpecLoc = loc;
        info.CBFldType = 0;
        info.CBFilePtr = 0;
        info.CBFldStart = 0;
    }
    // The index of a field byte location; throws RunError when it names no field.
    std::int32_t fieldIndex(std::int32_t byteLoc) const {
        // The usual spec size divides by a constant (a multiply), the old one by the variable.
        const std::int32_t idx = PrgFldSpecSize == static_cast<std::int32_t>(runfile::FldSpecSize)
                                     ? byteLoc / static_cast<std::int32_t>(runfile::FldSpecSize)
                                     : byteLoc / PrgFldSpecSize;
        if (byteLoc < 0 || idx * PrgFldSpecSize != byteLoc || idx >= static_cast<std::int32_t>(FFieldList.size()))
            badFieldLocation(byteLoc);
        return idx;
    }

    // The field list. Every change of a spec (type, size, storage, binding, a slot added or
    // freed) comes through ChangeFieldList, PutFldSpec, PutFieldDirect(RT), ChgFld or a member
    // of this class, all of which start a new generation, so that anything holding resolved
    // descriptors can tell they are stale. Write through the reference at once: one kept
    // across an operand resolution outlives its generation. Temporaries are the exception
    // (TempFieldSpec): they are redeclared on every store and never held resolved.
    const std::vector<TFldSpec>& FieldList() const { return FFieldList; }
    std::vector<TFldSpec>& ChangeFieldList() {
        newFieldGeneration();
        return FFieldList;
    }
    std::uint64_t FieldGeneration() const { return fieldGeneration_; }
    // The spec of an expression temporary at byteLoc for redeclaring in place, or nullptr when
    // the location names another field; no new generation.
    TFldSpec* TempFieldSpec(std::int32_t byteLoc) {
        const auto idx = static_cast<std::size_t>(fieldIndex(byteLoc));
        TFldSpec& f = FFieldList[idx];
        if (f.Name[0] != runfile::TempFieldMark) return nullptr;
        if (tempGuard_) [[unlikely]]
            guardTemp(idx);
        return &f;
    }

    // --- lookups by name ---------------------------------------------------------------------
    std::int32_t FindFldByName(std::string_view name, FieldRef* out = nullptr) const;
    bool FindFldByNameFS(std::string_view name, TFldSpec& out) const;
    std::int32_t FindWinFld(std::string_view name, WinFldBinding& out);
    void SLSetupWithFlds(std::int32_t specOffset, TPrgData& target);
    void SetupWithFlds(char kind, std::int32_t loc, TPrgData& target);

    // --- labels ------------------------------------------------------------------------------
    std::int32_t FixupLabel(std::int32_t number) const;
    std::int32_t GetLabelByName(std::string_view name) const;
    std::int32_t GetLabelNumByName(std::string_view name) const;
    std::string GetLabelName(std::int32_t number) const;
    TLabelStruct GetLabelDirect(std::int32_t number) const;
    void PutLabelDirect(std::int32_t number, const TLabelStruct& label);
    std::string GetPrgName() const;
    std::int32_t GetPrgLine() const { return PrgLineNum; }

    // --- constant buffer ------------------------------------------------------------------------
    Addr constAddr(std::int32_t offset) const { return ConstRTBuffer.addr() + static_cast<Addr>(offset); }
    std::span<std::uint8_t> constBytes() { return ConstRTBuffer.span(); }

    // --- per-program state of other subsystems ------------------------------------------------
    // Each state type is given a slot number once, so that a lookup is an index, not a hash of
    // the type's name (commands and functions look their state up on every call).
    template <class T>
    T& state() {
        static const std::size_t slot = programStateSlot(typeid(T));
        if (slot >= states_.size()) states_.resize(slot + 1);
        auto& held = states_[slot];
        if (!held) held = std::make_unique<T>();
        return static_cast<T&>(*held);
    }

    // ============================ fields ======================================================
    // Run-file buffers.
    TPci FPci{};
    std::vector<TPrgPtr> CodeRTBuffer;          // new style
    std::vector<TPrgPtrOld> OldCodeRTBuffer;    // old style
    std::int32_t MaxRTCodeSize = 0;
    AddressBlock ConstRTBuffer;
    std::int32_t MaxRTConstSize = 0;
    std::vector<std::uint8_t> SpecRTBuffer;
    std::int32_t MaxRTSpecSize = 0;
    std::vector<TLabelStruct> LabelRTBuffer;
    std::int32_t MaxRTNumLabels = 0;
    std::vector<TLabelSpecOld> OldLabelRTBuffer;
    std::vector<std::string> PrgNameRTBuffer;
    std::array<TBufferList, 100> FileBufferList{};   // buffer number n is element n - 1
    std::int32_t FRunCodeStart = 0, FSpecCodeStart = 0, FFileBuffStart = 0, FConstantsStart = 0,
                 FFldNamesStart = 0, FLabelsStart = 0, FLabelNamesStart = 0, FPrgNamesStart = 0;
    bool FOldRunPrgStyle = false;
    bool WinComp = false;
    std::int32_t PrgFldSpecSize = 77;
    bool ProgramFound = false;

    // Execution position and spec line.
    std::int32_t FPrgPtr = 0;
    TPrgPtr PrgInfo{};
    std::int32_t FSLLocHldr = 0;
    std::int32_t FSLSizeHldr = 0;
    std::uint16_t PrgLineNum = 0;
    std::uint16_t PrgNum = 0;
    std::int32_t PrgPtrHldr = 0;
    std::int32_t FPrgCounter = 0;

    // Fields and temporary data.
    std::array<AddressBlock, 5> FDefPtr;
    std::array<std::int32_t, 5> FDefSize{};
    AddressBlock TempDataBlock;
    Addr TempData = 0;
    std::int32_t TempDataUsed = 0;
    std::int32_t TempDataUsedHldr = 0;
    std::int32_t ExtraFldsAdded = 0;
    std::int32_t LastFldLoc = 0;
    bool FldsAllocated = false;
    std::array<std::uint8_t, CompileConstBufferSize> CompileConstBuffer{};
    std::int32_t CompileConstBufferLoc = 0;
    std::int32_t CompileConstBufferMaxSize = static_cast<std::int32_t>(CompileConstBufferSize);
    std::int32_t CompileConstBufferSize_ = 0;

    // Calls and the value returned.
    AttentionFlag UDFReturn{false};
    std::int32_t UDFPtr = 0;
    TGetFldInfo FromFld;
    bool LastPostUDFResult = true;
    bool TLLCall = false;
    std::array<TGetFldInfo, 7> TLLFldInfoArray{};
    std::int32_t TLLFldNum = 0;
    AttentionFlag TrapWaiting{false};
    std::int32_t TrapWaitingNum = 0;

    // Chaining and the program list.
    TPrgData* LastPrg = nullptr;
    TPrgData* ChainedFrom = nullptr;
    TPrgData* ChainedTo = nullptr;
    AttentionFlag ChainWaiting{false};
    std::int32_t ChainNextLineNum = -1;
    std::string ChainProgramName;
    ChainRunKind ChainRunType = ChainRunKind::ptOld;
    bool PrgNoDelete = false, PrgNoSave = false, PrgAlerted = false;
    bool CallPrg = false, PrgAdded = false, ThisIsFirstPrg = false;
    std::string CurrentPrgName;
    bool ParamsAsStr = false;
    std::string ParamsStr;
    std::array<std::uint8_t, 111> WithFlds{};
    std::int32_t TruePrgData = 0;

    // Control state.
    // What the interpreter loop stops for raises its attention word.
    AttentionFlag QuitPrg{false}, EscPressed{false};
    bool QuitMsg = false, KeyPressed = false, WaitAnyKey = false;
    bool EnterExit = false, ExitLoop = false, FromLoopCmd = false, ForCmd = false;
    AttentionFlag DoPM{true};
    // The open-files and start routines of a Windows-style program are running.
    bool DuringInitialSetup = false;
    // PRINT_REPORT is producing a report of this program; its forms may not close meanwhile.
    bool ReportRunning = false;
    std::int32_t LastErrorNum = 0;
    bool DoAskQuestion = false;
    std::int32_t LastKey = 0, LastShift = 0;
    std::uint16_t LastChr = 0;   // key values reach 339
    std::int32_t NumSecsRemain = 0;
    bool ResetRandom = false, StrNoTrim = false;
    bool ExecPrgOk = false;   // the last outside program could not be started
    bool DuringGetArray = false;
    TSpecLinePtr BaseFld{};
    TSpecLinePtr ArrayFld{};

    // Screens of old-style programs (the rest lives in the screens subsystem's state).
    std::int32_t PictureHandle = 1, HotSpotHandle = 1;
    bool ScreenOn = true, NoGrayOut = false, NoBaseWind = false;
    std::string CaptionHldr;
    TSpecLinePtr WrapFldSpec{};

    // Windows-style forms.
    bool WinPrg = false;
    std::vector<std::unique_ptr<ProgramForm>> ScrnArray;
    ProgramForm* WinForm = nullptr;
    bool WinFormKeepActive = false;
    std::uint32_t WFBorderIcons = 0;
    std::int32_t ModalFormCount = 0;

    // Output and printing.
    char FPrtWhere = 'S';
    std::int32_t PrintCurrLocX = 1, PrintCurrLocY = 1;
    std::int32_t PrintPaper = 66, PrintWidth = 80, PrintLines = 60, PrintReg = 12, PrintCmp = 7;

    // Lists.
    bool FNoVldMsg = false, FDoAutoEnter = false, FButtonClickAlready = false;

    // Files and data.
    std::int32_t FDfltHndl = 0, FDfltKey = 0, FPrimaryHndl = 0, FPrimaryKey = 0;
    std::array<std::int32_t, 3> NonQelFileNum{};
    std::int32_t ActiveNonQelFile = 1;
    bool TransactionActive = false;
    std::array<std::uint8_t, 16> LocalClientID{};
    std::array<std::uintptr_t, 16> DLLArray{};

private:
    std::vector<TFldSpec> FFieldList;
    // Advanced by every change of the list; a cache of resolved descriptors keys on it.
    std::uint64_t fieldGeneration_ = 1;
    // Called before (and after) every change of the list as a whole.
    void newFieldGeneration() {
        if (tempGuard_) [[unlikely]]
            guardAllTemps();
        bumpFieldGeneration();
    }
    void bumpFieldGeneration() {
        ++fieldGeneration_;
        ++storageEpoch;
    }
    // The innermost user-function call's saved temporaries, or null outside calls.
    TempFieldsHolder* tempGuard_ = nullptr;
    [[gnu::cold]] void guardTemp(std::size_t idx);
    [[gnu::cold]] void guardAllTemps();
    // Starts a new generation on entry and on exit of a member that changes the list.
    struct FieldListChange {
        explicit FieldListChange(TPrgData& p) : p_(p) { p_.newFieldGeneration(); }
        ~FieldListChange() { p_.newFieldGeneration(); }
        TPrgData& p_;
    };

    [[noreturn]] static void badFieldLocation(std::int32_t byteLoc);
    void load(std::span<const std::uint8_t> image, const std::string& fileName, bool winPrg,
              TPrgData* callingPrg, bool enciphered);
    void initInstance(bool winPrg, TPrgData* callingPrg);
    bool loadImage(std::span<const std::uint8_t> image, bool callerWin);
    std::optional<std::string> assignStorage();
    void initialState();
    void resolveField(std::int32_t loc, TGetFldInfo& info, bool applyValueExp);
    void resolveMacro(TGetFldInfo& info, bool duringArray);
    void resolveElement(char kind, std::int32_t loc, TGetFldInfo& info);
    Addr nextLiteralCell();
    const std::uint8_t* constPtr(std::int32_t offset, std::size_t size) const;

    // Change it only through GetSL, DeferSL, PutSLInfo, RestoreSpecLine and ClearSpecLine:
    // they keep the open SpecLineScopes and the count of bytes in use (beyond which it is all
    // zero). Read it only after loadPendingLine().
    mutable std::array<std::uint8_t, runfile::SpecLineSize> FSpecLine{};
    // DeferSL left the line at FSLLocHldr unloaded.
    mutable bool linePending_ = false;
    void loadPendingLine() const {
        if (linePending_) loadDeferredLine();
    }
    void loadDeferredLine() const;
    std::uint64_t codeGeneration_ = 1;

    // Before any write of FSpecLine: the scopes that have not copied it yet do so now.
    void lineWillChange() {
        if (topLineScope_ && !topLineScope_->copied_) copyLineForScopes();
    }
    void copyLineForScopes();
    // Bytes of FSpecLine that may be nonzero; the rest are zero.
    mutable std::int32_t specLineUsed_ = 0;
    SpecLineScope* topLineScope_ = nullptr;

    bool destroyed_ = false;
    AddressBlock literalCells_;
    std::uint32_t nextLiteral_ = 0;
    std::vector<std::unique_ptr<ProgramState>> states_;  // by programStateSlot
};

}  // namespace qv::core
