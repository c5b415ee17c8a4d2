// Creating a program instance: obtaining the run file, reading it into the buffers, giving
// every field its storage, and the initial state.

#include "core/program/prg_data.h"

#include "core/cipher/decrypt_routines.h"
#include "core/errors/message_numbers.h"
#include "core/program/live_programs.h"
#include "core/program/operand_services.h"
#include "core/program/reset_fields.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/run_file_codec.h"
#include "core/runfile/run_file_reader.h"
#include "core/shared/field_sizes.h"
#include "platform/codepage/codepage.h"
#include "platform/files/whole_file.h"
#include "platform/paths/windows_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace qv::core {

namespace {

// Together these size literalCells_, one block of 256 * 8 = 2048 bytes that loadImage allocates
// and Destroy releases.
constexpr std::size_t LiteralCellCount = 256;
constexpr std::size_t LiteralCellSize = 8;

// Text that is all blanks gives an empty string: the first loop stops at e, and the second then
// has nothing left to strip.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Names and extensions may hold accented letters: upper-case them as the code page does.
std::string upper(std::string_view s) { return platform::cp1252ToUpper(s); }

// The span only borrows the string's bytes, so the string must outlive every use of it. The
// constructors keep theirs in a local until loadImage has returned.
std::span<const std::uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The overlay in the run time's own directory, in whatever case it is stored.
std::optional<std::string> readOverlayFile() {
    const auto dir = runTimeDirectory();
    std::error_code ec;
    // With the error_code form, a directory that can't be opened gives an empty iteration, and the
    // caller gets nullopt just as when no name matches.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (upper(entry.path().filename().string()) == OverlayFileName && entry.is_regular_file(ec))
            return platform::readWholeFile(entry.path());
    }
    return std::nullopt;
}

// A run file that does not decipher was written under another phrase: say so, not "rights".
std::string phraseMismatchMessage(const std::string& name) {
    return "The run file " + name +
           " could not be deciphered: it was compiled under another Run File Phrase than this "
           "installation's ([Cipher Phrases] in QELPRO7.INI).";
}

std::string unableToRunMessage(const std::string& name) {
    return "Unable to run the following program due to either a lack of user rights, or due to a "
           "temporary internal out of memory condition  (so please try exiting the software and trying "
           "again to troubleshoot): " +
           name;
}

}  // namespace

// A failure doesn't throw: it shows a message and returns with ProgramFound still false, so
// whoever creates the object must test that flag. Destroy takes its short path for such an
// instance.
TPrgData::TPrgData(const std::string& fileName, bool winPrg, TPrgData* callingPrg) {
    // Must come before anything that can fail. It registers the instance and counts an old-style
    // program in BaseFormCntr, and Destroy undoes both even when the load failed.
    initInstance(winPrg, callingPrg);
    const std::string name = trimmed(fileName);
    std::string bytes;
    bool enciphered = false;
    if (FileMgrInUse) {
        auto entry = programSeams().storeRunEntry(name);
        if (!entry) {
            DoWarnErrDirect("Run program: " + name + " was not found.");
            return;
        }
        if (!entry->loaded) {
            DoWarnErrDirect("Out of memory during program load, or unable to load the program: " + name);
            return;
        }
        // For a stored program the entry's type decides whether to decipher; for a file on disk,
        // the extension of its name does.
        if (upper(entry->type) == "RWN") {
            if (!DecryptRWN(entry->bytes, bytes)) {
                DoWarnErrDirect("Out of memory during program load, or unable to load the program: " + name);
                return;
            }
        } else {
            bytes = std::move(entry->bytes);
        }
    } else {
        // The error_code form reports a bad path as false instead of throwing, so a directory or
        // an unreachable name ends in the same "was not found" message.
        std::error_code ec;
        if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
            DoWarnErrDirect("Run program: " + name + " was not found.");
            return;
        }
        auto raw = platform::readWholeFile(name);
        if (!raw) {
            DoWarnErrDirect(unableToRunMessage(name));
            return;
        }
        // The name's own extension: a directory called X.RWN holds plain run files too.
        enciphered = upper(platform::splitWindowsName(name).extension) == "RWN";
        if (enciphered) {
            if (!DecryptRWN(*raw, bytes)) {
                DoWarnErrDirect(phraseMismatchMessage(name));
                return;
            }
        } else {
            bytes = std::move(*raw);
        }
    }
    // Set before loadImage, which puts this name in its message about a damaged run file.
    CurrentPrgName = name;
    ProgramFound = loadImage(asBytes(bytes), enciphered);
}

// Loads from bytes already in memory, without looking at the store or the disk; fileName only
// supplies the program's name. A deciphered copy goes into a local, so the caller's image stays
// unchanged.
TPrgData::TPrgData(std::span<const std::uint8_t> image, const std::string& fileName, bool winPrg,
                   TPrgData* callingPrg, bool encipheredImage) {
    initInstance(winPrg, callingPrg);
    CurrentPrgName = trimmed(fileName);
    if (encipheredImage) {
        std::string plain;
        if (!DecryptRWN(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), plain)) {
            DoWarnErrDirect(phraseMismatchMessage(CurrentPrgName));
            return;
        }
        ProgramFound = loadImage(asBytes(plain), true);
        return;
    }
    ProgramFound = loadImage(image, false);
}

void TPrgData::initInstance(bool winPrg, TPrgData* callingPrg) {
    registerLiveProgram(this);
    FldsAllocated = false;
    // The 16 base bytes go in first, then the last two are overwritten with the low 16 bits of the
    // counter, low byte first: 0x0102 puts 0x02 in byte 14 and 0x01 in byte 15.
    std::memcpy(LocalClientID.data(), BaseClientID, 16);
    LocalClientID[14] = static_cast<std::uint8_t>(LastClientCntr);
    LocalClientID[15] = static_cast<std::uint8_t>(LastClientCntr >> 8);
    WinPrg = winPrg;
    if (!winPrg) {
        WrapFldSpec = {};
        // Paired with the decrement in Destroy, which releases the base window when the count
        // reaches zero. Windows-style programs take no part in the count.
        ++BaseFormCntr;
        if (callingPrg && !callingPrg->WinPrg) CaptionHldr = callingPrg->CaptionHldr;
    }
    // Not owned. assignStorage takes reset values from this program, and Destroy may return
    // control to it, but only after checking that it is still live.
    LastPrg = callingPrg;
    FFileBuffStart = 0;
    ProgramFound = QuitPrg = QuitMsg = NoBaseWind = false;
}

// Reads the image, merges the overlay, fills the buffers, then gives the fields storage and sets
// the initial state. Each failure shows its message and returns false, which leaves ProgramFound
// false; buffers filled by then stay with the instance until it is destroyed.
bool TPrgData::loadImage(std::span<const std::uint8_t> bytes, bool fromRwn) {
    FieldListChange change(*this);
    (void)fromRwn;  // an enciphered run file may have no form; nothing further depends on it
    RunFileReadResult read = readRunFile(bytes);
    if (read.problem == RunFileProblem::NotAProgram) {
        DoWarnErrDirect(notAProgramMessage());
        return false;
    }
    if (!read.image) {
        DoWarnErrDirect(damagedRunFileMessage(CurrentPrgName, read.detail));
        return false;
    }
    RunFileImage& img = *read.image;
    FOldRunPrgStyle = img.oldStyle;
    WinComp = !img.oldStyle;

    // Byte 77 of a new-style file says whether this is the main-menu program; the process
    // decides. Old-style files keep theirs: there it is the version-3 flag.
    if (!img.oldStyle) {
        // An active main menu clears the flag. Otherwise it is set when FirstPrgMainMenu holds
        // outside the start-up run, and in the remaining case the file's own value stands.
        if (MainMenuPrgActive) img.pci.MainMenuPrg = false;
        else if (FirstPrgMainMenu && !DuringStartUpRun) img.pci.MainMenuPrg = true;
    }

    if (img.oldStyle && img.pci.UDFsStartAt20) {   // ObjUsed
        auto ovl = readOverlayFile();
        if (!ovl) {
            DoWarnErrDirect(OverlayMissingMessage);
            return false;
        }
        RunFileReadResult ovlRead = readOverlay(asBytes(*ovl));
        if (!ovlRead.image) {
            DoWarnErrDirect(damagedRunFileMessage(OverlayFileName, ovlRead.detail));
            return false;
        }
        // Has to happen before the members below are filled, since they copy or move their
        // contents out of img.
        applyOverlay(img, *ovlRead.image);
    }

    FPci = img.pci;
    FileBufferList = img.buffers;
    FFileBuffStart = static_cast<std::int32_t>(runfile::BufferTableOffset);
    FRunCodeStart = img.codeStart;
    FConstantsStart = img.constStart;
    FSpecCodeStart = img.specStart;
    FLabelsStart = img.labelsStart;
    FLabelNamesStart = img.labelNamesStart;
    FPrgNamesStart = img.prgNamesStart;
    FFldNamesStart = img.fieldsStart;

    // Counted before the code is moved out of img. The count is needed again at the end, when
    // CodeSize is set.
    const std::size_t numRecs = img.oldStyle ? img.oldCode.size() : img.code.size();
    try {
        if (img.oldStyle) {
            OldCodeRTBuffer = std::move(img.oldCode);
            OldCodeRTBuffer.resize(numRecs + 100);
            MaxRTCodeSize = static_cast<std::int32_t>(OldCodeRTBuffer.size());
        } else {
            CodeRTBuffer = std::move(img.code);
            // The spare records leave room for code added at run time, and MaxRTCodeSize includes
            // them: 250 loaded records give a maximum of 1250, while CodeSize later becomes 251.
            CodeRTBuffer.resize(numRecs + 1000);
            MaxRTCodeSize = static_cast<std::int32_t>(CodeRTBuffer.size());
        }
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during run code buffer creation. ");
        return false;
    }
    // This block reports failed allocation by testing false, hence a check here where the vectors
    // around it rely on catching bad_alloc.
    ConstRTBuffer = AddressBlock(img.constants.size() + 5000);
    if (!ConstRTBuffer) {
        DoWarnErrDirect("Out of memory during constant buffer creation. ");
        return false;
    }
    std::copy(img.constants.begin(), img.constants.end(), ConstRTBuffer.data());
    MaxRTConstSize = static_cast<std::int32_t>(ConstRTBuffer.size());
    try {
        SpecRTBuffer = std::move(img.spec);
        SpecRTBuffer.resize(SpecRTBuffer.size() + 5000);
        MaxRTSpecSize = static_cast<std::int32_t>(SpecRTBuffer.size());
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during spec code buffer creation. ");
        return false;
    }
    try {
        LabelRTBuffer = std::move(img.labels);
        LabelRTBuffer.resize(LabelRTBuffer.size() + (img.oldStyle ? 5 : 500));
        MaxRTNumLabels = static_cast<std::int32_t>(LabelRTBuffer.size());
        OldLabelRTBuffer = std::move(img.oldLabelNames);
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during label buffer creation. ");
        return false;
    }
    PrgNameRTBuffer = std::move(img.prgNames);

    // Storage segment 0 and the temporary area.
    const std::int64_t segSize = std::max<std::int64_t>(std::int64_t{FPci.DefFldSegSize} + 100, TempDataAreaSize);
    // At least TempDataAreaSize bytes, even for a program that declares little storage. The size
    // is worked out in 64 bits so that adding 100 can't overflow.
    FDefPtr[0] = AddressBlock(static_cast<std::size_t>(segSize));
    TempDataBlock = AddressBlock(TempDataAreaSize);
    literalCells_ = AddressBlock(LiteralCellCount * LiteralCellSize);
    if (!FDefPtr[0] || !TempDataBlock || !literalCells_) {
        DoRunErr(no_memory_avail);
        return false;
    }
    // assignStorage takes this as the limit of segment 0 and TempData as the address of the
    // temporaries, so both must be set before it is called.
    FDefSize[0] = static_cast<std::int32_t>(segSize);
    TempData = TempDataBlock.addr();
    TempDataUsed = TempDataUsedHldr = 0;

    FFieldList = std::move(img.fields);
    // The count comes from the list itself. The two must stay equal from here on: for a loaded
    // program, Destroy treats a difference as an unusable instance and terminates the application.
    FPci.NumFlds = static_cast<std::int32_t>(FFieldList.size());
    // Needed before InitAutoAddFlds, which divides by it. It also turns a field's byte location
    // into its index.
    PrgFldSpecSize = img.oldStyle ? static_cast<std::int32_t>(runfile::FldSpecOldSize)
                                  : static_cast<std::int32_t>(runfile::FldSpecSize);
    InitAutoAddFlds();

    // A returned text says what is wrong with which field; nullopt means that every field was
    // handled.
    if (auto bad = assignStorage()) {
        DoWarnErrDirect(damagedRunFileMessage(CurrentPrgName, *bad));
        return false;
    }
    FldsAllocated = true;
    if (img.oldStyle) {
        // Runs after assignStorage, because only then is Pos an address. The search skips
        // temporaries and ends at the first field of this name that has storage of its own.
        for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
            TFldSpec& f = FFieldList[i];
            if (trimmed(std::string_view(f.Name, 15)) == "LOGON.CHR" && f.RdyToUse && !f.FileFld) {
                if (addressSpace().valid(f.Pos, 1)) *addressSpace().at(f.Pos) = 'z';
                break;
            }
        }
    }
    initialState();

    // From here on the sizes are the positions where run-time additions go.
    FPci.CodeSize = static_cast<std::int32_t>(numRecs) + 1;
    FPci.ConstSize += 1;
    FPci.SpecSize += 1;
    if (img.oldStyle) {
        // The flag must be copied before it is cleared. In an old-style file it doesn't mark a
        // main menu, so it may not stay set where later code would read it as one.
        FPci.NewQEL30Prg = FPci.MainMenuPrg;   // QEL30Prg
        FPci.MainMenuPrg = false;
        FPci.UDFsStartAt20 = false;            // ObjUsed
    }
    return true;
}

// Storage for every field in order. File fields wait for their buffer; reset fields the caller
// also has take a copy of the caller's; the rest get consecutive storage in segment 0, which
// must hold them.
std::optional<std::string> TPrgData::assignStorage() {
    // Works through the list once, with running as the next free offset in segment 0. The first
    // field that can't be placed ends the load, and fields before it keep what they were given.
    FieldListChange change(*this);
    const Addr segStart = FDefPtr[0].addr();
    const std::int64_t segSize = FDefSize[0];
    std::int64_t running = 0;
    auto fail = [](std::int32_t i, const char* what) { return "field " + std::to_string(i) + " " + what; };
    // Temporaries come without storage: they start at the temporary area and are
    // re-declared by every store.
    for (std::int32_t i = 0; i < std::min(FPci.NumTempFlds, FPci.NumFlds); ++i) {
        FFieldList[i].Pos = TempData;
        FFieldList[i].RdyToUse = true;
    }
    for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
        TFldSpec& f = FFieldList[i];
        // Unused slots, such as those InitAutoAddFlds appends, get no storage. The cast makes the
        // comparison independent of whether char is signed.
        if (static_cast<std::uint8_t>(f.Name[0]) == runfile::FreeSlotMark) continue;
        const std::int32_t elemSize = GetInternalSize(f.Typ, f.Dsize);
        if (elemSize < 0) return fail(i, "has a negative size");
        if (f.FileFld) {
            f.Isize = elemSize;
            continue;
        }
        if (f.ResetFlg && LastPrg && LastPrg->ProgramFound) {
            // The caller's value, in storage of this program's own: the caller may end
            // first (a loaded program outlives the one that loaded it). The value goes back
            // when this program ends.
            const std::int32_t callerLoc = LastPrg->FindFldByName(std::string_view(f.Name, 15));
            if (callerLoc >= 0) {
                // FindFldByName gives a byte location in the caller's list, so it is divided by
                // the caller's spec size, which differs from this program's when one is old-style
                // and the other new. With specs of 100 bytes, location 700 would be index 7.
                const std::int32_t callerIndex = callerLoc / LastPrg->PrgFldSpecSize;
                const TFldSpec theirs = LastPrg->FFieldList[static_cast<std::size_t>(callerIndex)];
                // A caller's field that can't be copied isn't an error: the field then gets
                // ordinary storage below, like one the caller doesn't have.
                if (copyableField(theirs)) {
                    if (!takeCopyOf(f, theirs)) return fail(i, "has no room for the caller's value");
                    linkResetField(*this, i, *LastPrg, callerIndex);
                    continue;
                }
            }
        }
        // For a field with an initial value, Pos arrives holding that value's location in the
        // constants. It must be saved before Pos becomes the storage address.
        const std::uint32_t initLoc = f.Pos;
        const std::int64_t elements = f.ArrayNum > 0 ? f.ArrayNum : 1;
        const bool overlay = f.Typ == 'V';
        // A 'V' field takes an offset without using it up, so the next field starts at the same
        // place: at running 40, a 'V' field of 20 bytes and the field after it both begin at 40.
        const std::int64_t advance = overlay ? 0 : f.Isize;
        const std::int64_t span = std::max<std::int64_t>(overlay ? f.Isize : advance, std::int64_t{elemSize} * elements);
        // Checked before any address is given out or byte written. With 4100 bytes in the segment
        // and 4080 used, five elements of 8 bytes would end at 4120 and are refused.
        if (running + span > segSize) return fail(i, "does not fit in the field storage");
        f.Pos = segStart + static_cast<Addr>(running);
        f.RdyToUse = true;
        running += advance;
        if (overlay) {
            f.Typ = 'A';
        } else {
            // Until now Isize was the field's whole length, already added to running through
            // advance. From here on it is the size of one element.
            f.Isize = elemSize;
            // A text never assigned reads as blanks, not as zero bytes that end it early
            // when it is joined, shown or written to a record.
            if (f.Typ == 'A' && !f.InitValFlg)
                std::memset(addressSpace().at(f.Pos), ' ', static_cast<std::size_t>(std::int64_t{elemSize} * elements));
        }
        if (f.InitValFlg) {
            // Converted by the value layer when it is installed, as the compiler does.
            if (initLoc > static_cast<std::uint32_t>(INT32_MAX) ||
                !valueReader().ApplyInitValue(*this, f, static_cast<std::int32_t>(initLoc)))
                return fail(i, "has an initial value outside the constants");
        }
    }
    return std::nullopt;
}

void TPrgData::initialState() {
    PictureHandle = HotSpotHandle = 1;
    ScreenOn = true;
    FPrtWhere = 'S';
    PrintCurrLocX = PrintCurrLocY = 1;
    DoPM = true;
    PrintPaper = 66;
    PrintWidth = 80;
    PrintLines = 60;
    PrintReg = 12;
    PrintCmp = 7;
    ActiveNonQelFile = 1;
    LastPostUDFResult = true;
    // Called only once storage is assigned, so a load that failed earlier uses up no number.
    FPrgCounter = PrgCounter++;
    ChainNextLineNum = -1;
    PrgNoDelete = ChainNoDelete;
    PrgNoSave = ChainNoSave;
    TruePrgData = TruePrgDataTag;
    DLLArray.fill(0);
}

// False means either that nothing was to be added or that the list couldn't grow. loadImage
// ignores the result and goes on with the list as it was.
bool TPrgData::InitAutoAddFlds() {
    FieldListChange change(*this);
    if (AutoAddFlds <= 0) return false;
    // Field byte locations are 32-bit: keep the list addressable.
    const std::int64_t limit = std::int64_t{0x7fffffff} / PrgFldSpecSize;
    // With specs of 100 bytes the limit would be 21474836 fields, the most whose byte locations
    // still fit in a signed 32-bit number.
    if (std::int64_t{FPci.NumFlds} + AutoAddFlds > limit) {
        DoWarnErrDirect("Out of memory during field buffer expansion. ");
        return false;
    }
    try {
        TFldSpec slot{};
        slot.Name[0] = static_cast<char>(runfile::FreeSlotMark);
        FFieldList.resize(FFieldList.size() + static_cast<std::size_t>(AutoAddFlds), slot);
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during field buffer expansion. ");
        return false;
    }
    // Raised only after the resize has succeeded, so a failed expansion leaves NumFlds equal to
    // the length of the list.
    FPci.NumExtraFlds += AutoAddFlds;
    FPci.NumFlds += AutoAddFlds;
    return true;
}

}  // namespace qv::core
