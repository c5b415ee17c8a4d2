// The record list's paging as a table over a plain source of numbered entries: which entries
// each page shows, what lies above and below it, and which line is selected.
#include "screens/oldstyle/record_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {
namespace {

class Numbers final : public ListSource {
public:
    explicit Numbers(std::int32_t count) : count_(count) {}
    // An empty source fails here and leaves at_ at 0. Otherwise the assigned number is at least 1,
    // so the assignment itself counts as success.
    bool start(bool atEnd) override { return count_ > 0 && (at_ = atEnd ? count_ : 1); }
    bool next() override { return at_ < count_ && ++at_; }
    // The old value decides the result: stepping from 2 to 1 yields 2, so the move succeeds, while
    // on entry 1 nothing changes.
    bool prev() override { return at_ > 1 && at_--; }
    bool go(std::int32_t id) override { return id >= 1 && id <= count_ && (at_ = id); }
    std::int32_t current() override { return at_; }
    std::string text() override { return "entry " + std::to_string(at_); }
    bool seek(const std::string& typed) override {
        const int n = std::stoi(typed);
        return n >= 1 && n <= count_ && (at_ = n);
    }
    // Public, so that a test can shrink the source under a running list; go() compares with the
    // count of that moment and then refuses the higher ids.
    std::int32_t count_, at_ = 0;
};

struct Page {
    std::int32_t first, last;   // entries on the lines (0, 0: none)
    // top and end are the ids of the entries just outside the page, 0 where there is none: a page
    // showing 5 to 22 has top 4 and end 23. selected is a line index from 0, not an id.
    std::int32_t top, end, selected;
};

Page pageOf(const RecordList& l) {
    // On an empty page lastFilled() is -1, which is no line to ask id() for, so last becomes 0.
    Page p{l.id(0), l.lastFilled() < 0 ? 0 : l.id(l.lastFilled()), l.top(), l.end(), l.selected()};
    return p;
}

TEST(RecordList, PagingTable) {
    struct Step {
        const char* what;
        std::function<void(RecordList&)> act;
        Page want;
    };
    // 25 entries on 18 lines.
    Numbers src(25);
    RecordList list(src, 18);
    ASSERT_TRUE(list.begin(false));
    const Step steps[] = {
        {"the first page", [](RecordList&) {}, {1, 18, 0, 19, 0}},
        {"page down: the last line comes to the top", [](RecordList& l) { l.pageDown(); }, {18, 25, 17, 0, 7}},
        {"page up again", [](RecordList& l) { l.pageUp(); }, {1, 18, 0, 19, 0}},
        {"up on the first line of the first page stays", [](RecordList& l) { l.up(); }, {1, 18, 0, 19, 0}},
        {"end", [](RecordList& l) { l.toEnd(); }, {8, 25, 7, 0, 17}},
        {"down on the last entry without additions stays", [](RecordList& l) { l.down(false); }, {8, 25, 7, 0, 17}},
        {"with additions an empty line opens", [](RecordList& l) { l.down(true); }, {9, 25, 8, 0, 17}},
        {"home", [](RecordList& l) { l.home(); }, {1, 18, 0, 19, 0}},
        {"up from the top of a later page scrolls by one",
         [](RecordList& l) { l.showFrom(5); l.up(); }, {4, 21, 3, 22, 0}},
        {"down on the last line of a full page scrolls by one",
         [](RecordList& l) { l.select(17); l.down(false); }, {5, 22, 4, 23, 17}},
        {"a found entry becomes the first line", [](RecordList& l) { l.showFrom(20); }, {20, 25, 19, 0, 0}},
        {"redisplay fills from the entry above the page", [](RecordList& l) { l.select(3); l.redisplay(); },
         {20, 25, 19, 0, 3}},
    };
    for (const Step& s : steps) {
        s.act(list);
        const Page got = pageOf(list);
        EXPECT_EQ(got.first, s.want.first) << s.what;
        EXPECT_EQ(got.last, s.want.last) << s.what;
        EXPECT_EQ(got.top, s.want.top) << s.what;
        EXPECT_EQ(got.end, s.want.end) << s.what;
        EXPECT_EQ(got.selected, s.want.selected) << s.what;
        EXPECT_TRUE(list.ok()) << s.what;
    }
    EXPECT_EQ(list.text(0), "entry 20");
}

TEST(RecordList, ShortAndEmptyLists) {
    Numbers three(3);
    RecordList a(three, 5);
    ASSERT_TRUE(a.begin(true));
    EXPECT_EQ(a.id(0), 1);
    EXPECT_EQ(a.lastFilled(), 2);
    EXPECT_EQ(a.selected(), 2) << "at the end the last filled line is selected";
    a.pageDown();
    a.pageUp();
    EXPECT_EQ(a.id(0), 1) << "a page that holds everything does not move";
    a.down(true);
    EXPECT_EQ(a.selected(), 3) << "the empty line below the entries, for an addition";
    a.down(true);
    EXPECT_EQ(a.selected(), 3) << "nothing below an empty line";
    Numbers none(0);
    RecordList b(none, 5);
    EXPECT_FALSE(b.begin(false));
    EXPECT_EQ(b.lastFilled(), -1);
    EXPECT_EQ(b.selected(), 0);
}

// An entry that went away while it was on the page stops the list.
TEST(RecordList, AnEntryThatCannotBeFoundAgainEndsTheList) {
    Numbers src(30);
    RecordList list(src, 10);
    ASSERT_TRUE(list.begin(false));
    list.pageDown();
    // The page now starts at entry 10, so each id on it is above the new count and go() refuses
    // it.
    src.count_ = 5;
    list.pageUp();
    EXPECT_FALSE(list.ok());
}

}  // namespace
}  // namespace qv::ui::oldstyle
