#include "developer/logic/dict_view.h"

#include "data/compiledict/dictionary_for_compiler.h"
#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/table_library.h"

namespace qv::ui::dev {

struct DictView::State {
    data::xbase::CODE4* c4 = nullptr;
    std::unique_ptr<data::TCBMgr> cb;
    std::unique_ptr<data::DictionaryForCompiler> lookups;
    bool open = false;
};

DictView::DictView() : s_(std::make_unique<State>()) {}
DictView::~DictView() { close(); }

bool DictView::open(const std::string& dictPath, bool useFileMgr, std::string& failedPath) {
    close();
    s_->c4 = data::xbase::code4init();
    if (!s_->c4) {
        failedPath = dictPath;
        return false;
    }
    s_->cb = std::make_unique<data::TCBMgr>(s_->c4);
    data::DataDictPath = dictPath;
    data::UseFileMgr = useFileMgr;
    if (!data::OpenDictFiles(*s_->cb, failedPath)) {
        close();
        return false;
    }
    s_->lookups = std::make_unique<data::DictionaryForCompiler>(*s_->cb);
    s_->open = true;
    return true;
}

void DictView::close() {
    s_->lookups.reset();
    if (s_->cb) data::CloseDictFiles(*s_->cb);
    s_->cb.reset();
    if (s_->c4) data::xbase::code4initUndo(s_->c4);
    s_->c4 = nullptr;
    s_->open = false;
}

bool DictView::isOpen() const { return s_->open; }
const lang::CompileDictionary* DictView::lookups() const { return s_->lookups.get(); }
data::TCBMgr* DictView::manager() const { return s_->cb.get(); }

std::vector<DictFileEntry> DictView::files() {
    std::vector<DictFileEntry> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    for (int rc = cb.FindCBRecRT(cb.FilelocHandle, 'F', 1); rc == 0; rc = cb.FindCBRecRT(cb.FilelocHandle, 'N', 1)) {
        DictFileEntry e{data::rtrim(cb.GetFilelocStr(2)), data::rtrim(cb.GetFilelocStr(1))};
        const auto first = e.fileName.find_first_not_of(' ');
        e.fileName = first == std::string::npos ? "" : e.fileName.substr(first);
        bool listed = false;
        for (const auto& f : out) listed = listed || f.fileName == e.fileName;
        if (!listed) out.push_back(std::move(e));
    }
    return out;
}

std::vector<DictFieldRow> DictView::fields(const std::string& bufferName) {
    std::vector<DictFieldRow> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    const std::string padded = data::padRight(data::upper(bufferName), 8);
    // At or after offset 0: a buffer whose first field lies further on still lists from it.
    cb.FiledictHandle.KeyBufferCB = padded + "    0";
    for (int rc = cb.FindCBRecRT(cb.FiledictHandle, 'Z', 1); rc == 0 && data::padRight(cb.GetFiledictStr(1), 8) == padded;
         rc = cb.FindCBRecRT(cb.FiledictHandle, 'N', 1)) {
        out.push_back({data::rtrim(cb.GetFiledictStr(2)), data::rtrim(cb.GetFiledictStr(4)),
                       std::to_string(cb.GetFiledictInt(5)), std::to_string(cb.GetFiledictInt(6)),
                       std::to_string(cb.GetFiledictInt(7)), data::rtrim(cb.GetFiledictStr(8)),
                       data::rtrim(cb.GetFiledictStr(9))});
    }
    return out;
}

std::vector<std::string> DictView::keys(const std::string& bufferName) {
    std::vector<std::string> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    const std::string padded = data::padRight(data::upper(bufferName), 8);
    cb.FileknumHandle.KeyBufferCB = padded;
    for (int rc = cb.FindCBRecRT(cb.FileknumHandle, 'Z', 1); rc == 0 && data::padRight(cb.GetFileKnumStr(1), 8) == padded;
         rc = cb.FindCBRecRT(cb.FileknumHandle, 'N', 1))
        out.push_back(data::rtrim(cb.GetFileKnumStr(2)));
    return out;
}

}  // namespace qv::ui::dev
