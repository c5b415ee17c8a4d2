#pragma once
// The record list of LISTF and LISTM as a model: a page of list lines, each showing one entry
// of a source (the records of a file or the elements of arrays), the entries just above and
// below the page, and the selected line. Paging, scrolling and searching move the source and
// refill the page; the command's loop turns keys into these calls and shows the lines.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {

// What a list walks. Entries are named by ids that find them again (a record position or an
// element number; 0 is none). Every move leaves the source on the entry it reports.
class ListSource {
public:
    virtual ~ListSource() = default;
    // The list's first entry (last with atEnd); false when the list is empty.
    virtual bool start(bool atEnd) = 0;
    virtual bool next() = 0;
    virtual bool prev() = 0;
    // Back to an entry shown before; false when it is gone.
    virtual bool go(std::int32_t id) = 0;
    virtual std::int32_t current() = 0;
    virtual std::string text() = 0;
    // Type-ahead: the first entry the typed text finds; false leaves the source unmoved.
    virtual bool seek(const std::string& typed) = 0;
};

class RecordList {
public:
    RecordList(ListSource& source, std::int32_t lines);

    std::int32_t lines() const { return static_cast<std::int32_t>(ids_.size()); }
    std::int32_t id(std::int32_t line) const { return ids_[static_cast<std::size_t>(line)]; }
    const std::string& text(std::int32_t line) const { return texts_[static_cast<std::size_t>(line)]; }
    std::int32_t selected() const { return selected_; }   // from 0; -1 none
    std::int32_t top() const { return recTop_; }          // entry above the page; 0 none
    std::int32_t end() const { return recEnd_; }          // entry below the page; 0 none
    std::int32_t lastFilled() const;                      // -1 on an empty page

    // Fills the first page; false for an empty list.
    bool begin(bool atEnd);
    // The keys. canAdd: Down may open an empty line for an addition.
    void pageUp();
    void pageDown();
    void home();
    void toEnd();
    void up();
    void down(bool canAdd);
    // A found entry becomes the first line (type-ahead, searches).
    void showFrom(std::int32_t id);
    // Fills the page again from the entry above it, keeping the selected line when it can.
    void redisplay();
    // The selected line shows its entry again.
    void refreshSelected();
    void select(std::int32_t line);
    // False when an entry on the page cannot be found again.
    bool ok() const { return ok_; }

private:
    void clearLines();
    void put(std::int32_t line);   // the source's current entry on a line
    void fillDown();
    void fillUp();
    void topFromFirst();

    ListSource& src_;
    std::vector<std::int32_t> ids_;
    std::vector<std::string> texts_;
    std::int32_t recTop_ = 0, recEnd_ = 0, selected_ = -1;
    bool ok_ = true;
};

}  // namespace qv::ui::oldstyle
