#pragma once
// What the main form asks of the Program Editor's pages (the source editor implements it).

#include <string>
#include <vector>

namespace qv::ui::dev {

class SourcePages {
public:
    virtual ~SourcePages() = default;
    virtual int pageCount() const = 0;
    virtual bool currentModified() const = 0;
    // What the Edit menu offers for the current page.
    struct EditState {
        bool undo = false, redo = false, selection = false;
    };
    virtual EditState editState() const = 0;
    virtual bool OpenPage(const std::string& name) = 0;
    virtual void OpenFromDialog() = 0;
    // The Open command with an entry of the recent-sources list as the chosen name.
    virtual void OpenRecent(const std::string& entry) = 0;
    virtual bool SavePage(const std::string& name) = 0;
    virtual void SaveAs(const std::string& name) = 0;
    // False when the user kept the page (Cancel).
    virtual bool ClosePage() = 0;
    virtual void PageChanged() = 0;
    virtual void ApplySettings() = 0;
    virtual void ConvertRemarks() = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void Replace() = 0;
    virtual void GotoLine() = 0;
    virtual void ToggleBookmark(int number) = 0;   // 1..10; "0" is 10
    virtual void GotoBookmark(int number) = 0;
    virtual bool HasBookmark(int number) const = 0;
    virtual void Print() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Cut() = 0;
    // Removes the selected text without touching the clipboard.
    virtual void Delete() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void SelectAll() = 0;
    // Inserts text at the caret as if typed there.
    virtual void InsertText(const std::string& text) = 0;
    // The captions of the open pages.
    virtual std::vector<std::string> PageCaptions() const = 0;
    // The page of that file name (without directory, any case) becomes current; false when
    // no page has it.
    virtual bool FindPage(const std::string& name) = 0;
    // The whole text of the current page; setting it counts as an edit.
    virtual std::string CurrentText() const = 0;
    virtual void SetCurrentText(const std::string& text) = 0;
    virtual void SetCurrentModified(bool modified) = 0;
};

}  // namespace qv::ui::dev
