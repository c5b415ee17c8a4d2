#pragma once
// Opening and closing the dictionary as a whole, once per process.

#include "data/dictionary/cb_mgr.h"

#include <functional>
#include <string>

namespace qv::data {

// Opens the seven tables (and the store when UseFileMgr is on) from DataDictPath and binds
// them. False with FileNotFound naming the table that failed; the tables opened so far stay
// open for the caller to close.
bool OpenDictFiles(TCBMgr& cb, std::string& FileNotFound);
// Closes every open dictionary table and the store.
void CloseDictFiles(TCBMgr& cb);

// What the caller of OpenDictFiles shows before it ends the run time.
void ReportDictOpenFailure(const std::string& FileNotFound);

// The main form's "File Mgr In Use" menu check follows FileMgrInUse through this hook.
void setFileMgrMenuCheck(std::function<void(bool)> check);
void SetFileMgrInUse(bool inUse);

}  // namespace qv::data
