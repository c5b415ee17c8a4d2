/*
 * Opens, binds and closes the dictionary tables held by one TCBMgr and keeps the process-wide open
 * and in-use flags up to date. OpenDictFiles walks a fixed list, then opens the file-manager store
 * if that is switched on. It stops at the first failure it cannot pass over and hands back that
 * file's path. Nothing is closed on that way out, so the caller reports the path and then calls
 * CloseDictFiles.
 */
#include "data/dictionary/dict_files.h"

#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "platform/host.h"

#include <utility>

namespace qv::data {

namespace {
std::function<void(bool)>& menuCheck() {
    static std::function<void(bool)> check;
    return check;
}
}  // namespace

void setFileMgrMenuCheck(std::function<void(bool)> check) { menuCheck() = std::move(check); }

// The flag is set before the hook runs, so a callback that reads FileMgrInUse sees the new value.
void SetFileMgrInUse(bool inUse) {
    core::FileMgrInUse = inUse;
    if (menuCheck()) menuCheck()(inUse);
}

bool OpenDictFiles(TCBMgr& cb, std::string& FileNotFound) {
    struct Table {
        const char* name;
        TCBInternal* handle;
        void (TCBMgr::*bind)();
    };
    const Table tables[] = {
        {"FILELOC", &cb.FilelocHandle, &TCBMgr::GetFilelocSpecs},
        {"FILEDICT", &cb.FiledictHandle, &TCBMgr::GetFiledictSpecs},
        {"FILEKNUM", &cb.FileknumHandle, &TCBMgr::GetFileknumSpecs},
        {"FILEDFLD", &cb.FiledfldHandle, &TCBMgr::GetFileDfldSpecs},
        {"FILEKEY", &cb.FilekeyHandle, &TCBMgr::GetFilekeySpecs},
        {"FILEDBF", &cb.FileDBFHandle, &TCBMgr::GetFileDBFSpecs},
        {"ERRMSG", &cb.ErrmsgHandle, &TCBMgr::GetErrmsgSpecs},
    };
    // Cleared first, so a failed open or a run without the store leaves the flag and the menu
    // check off.
    SetFileMgrInUse(false);
    for (const Table& t : tables) {
        // A result of 1 means opened; binding has to follow, since the column handles come from
        // the open table.
        if (cb.OpenCBFileInt(t.name, *t.handle, true) == 1) {
            (cb.*t.bind)();
            continue;
        }
        const std::string table = t.name;
        // Only FILEDBF may be missing: Ok carries on with its handle closed, and FindDBFFldName
        // then finds nothing. Another answer falls through to the failure return.
        if (table == "FILEDBF") {
            platform::MessageBoxRequest box;
            box.text = "You do not have a FILEDBF.DBF file.  Create one and exit from QEL Vantage 7i and try again.";
            box.buttons = platform::MsgButtons::OkCancel;
            box.icon = platform::MsgIcon::Error;
            box.topmost = true;
            if (platform::host().showMessage(box) == platform::MsgResult::Ok) continue;
        }
        FileNotFound = DataDictPath + table + ".DBF";
        return false;
    }
    if (UseFileMgr) {
        if (cb.OpenCBFileInt("WQELFMGR", cb.FileMgrHandle, true) != 1) {
            FileNotFound = DataDictPath + "WQELFMGR.DBF";
            return false;
        }
        cb.GetFileMgrSpecs();
        SetFileMgrInUse(true);
    }
    DictFilesOpen = true;
    return true;
}

void CloseDictFiles(TCBMgr& cb) {
    for (TCBInternal* h : {&cb.FilelocHandle, &cb.FiledictHandle, &cb.FilekeyHandle, &cb.FileknumHandle,
                           &cb.FileDBFHandle, &cb.FiledfldHandle, &cb.ErrmsgHandle, &cb.FileMgrHandle})
        TCBMgr::CloseCBFileInt(*h);
    DictFilesOpen = false;
}

void ReportDictOpenFailure(const std::string& FileNotFound) {
    platform::MessageBoxRequest box;
    box.caption = "Fatal Error";
    box.text = "Data dictionary file could not be opened: " + FileNotFound;
    box.icon = platform::MsgIcon::Error;
    box.topmost = true;
    platform::host().showMessage(box);
}

}  // namespace qv::data
