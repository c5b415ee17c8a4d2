/*
 * Holds a fixed page of entry ids and texts and keeps it in step with a source that can only step,
 * restart or return to a known id. Each operation first positions the source, then copies entries
 * onto lines and notes the ids just above and below the page. An id of 0 there means nothing lies
 * beyond, which stops paging that way. A failed return to a known entry clears ok_, and nothing
 * sets it again. Call begin before the key operations.
 */
#include "screens/oldstyle/record_list.h"

#include <algorithm>

namespace qv::ui::oldstyle {

// At least one line is made, since put(0) and id(0) are used without a range test.
RecordList::RecordList(ListSource& source, std::int32_t lines)
    : src_(source), ids_(static_cast<std::size_t>(std::max(1, lines)), 0),
      texts_(static_cast<std::size_t>(std::max(1, lines))) {}

std::int32_t RecordList::lastFilled() const {
    for (std::int32_t l = lines() - 1; l >= 0; --l)
        if (id(l) != 0) return l;
    return -1;
}

void RecordList::clearLines() {
    std::fill(ids_.begin(), ids_.end(), 0);
    std::fill(texts_.begin(), texts_.end(), std::string());
}

void RecordList::put(std::int32_t line) {
    ids_[static_cast<std::size_t>(line)] = src_.current();
    texts_[static_cast<std::size_t>(line)] = src_.text();
}

// Filling downward leaves the source below the first line, so it has to go back there before one
// step up can find the entry above.
void RecordList::topFromFirst() {
    recTop_ = 0;
    if (id(0) == 0) return;
    if (!src_.go(id(0))) {
        ok_ = false;
        return;
    }
    if (src_.prev()) recTop_ = src_.current();
}

// From the source's entry downward; the page's first line is that entry.
void RecordList::fillDown() {
    clearLines();
    put(0);
    recEnd_ = 0;
    bool more = true;
    for (std::int32_t l = 1; l < lines(); ++l) {
        if (!src_.next()) {
            more = false;
            break;
        }
        put(l);
    }
    // One step past a full page finds the entry below. With 5 lines and entries 1 to 8, starting
    // at 1 shows 1 to 5 and sets recEnd_ to 6.
    if (more && src_.next()) recEnd_ = src_.current();
    topFromFirst();
}

// From the source's entry upward, pushing what the page shows down; the entry that falls off
// the last line is the one below the page.
void RecordList::fillUp() {
    recTop_ = 0;
    const auto n = static_cast<std::size_t>(lines());
    std::int32_t pushed = 0;
    for (;;) {
        recEnd_ = ids_[n - 1];
        std::rotate(ids_.rbegin(), ids_.rbegin() + 1, ids_.rend());
        std::rotate(texts_.rbegin(), texts_.rbegin() + 1, texts_.rend());
        put(0);
        ++pushed;
        // Stopping one short of a full page keeps one old line in view: with 4 lines showing 5 to
        // 8, paging up from 4 gives 2 to 5, recEnd_ 6 and recTop_ 1. An emptied page goes on until
        // its last line is filled.
        if (ids_[n - 1] != 0 && pushed >= lines() - 1) {
            if (src_.prev()) recTop_ = src_.current();
            return;
        }
        if (!src_.prev()) return;
    }
}

bool RecordList::begin(bool atEnd) {
    clearLines();
    recTop_ = recEnd_ = 0;
    if (!src_.start(atEnd)) {
        selected_ = 0;
        return false;
    }
    if (atEnd) {
        fillUp();
        selected_ = std::max(0, lastFilled());
    } else {
        fillDown();
        selected_ = 0;
    }
    return true;
}

void RecordList::pageUp() {
    if (recTop_ == 0) return;
    if (!src_.go(recTop_)) {
        ok_ = false;
        return;
    }
    fillUp();
    select(0);
}

void RecordList::pageDown() {
    if (recEnd_ == 0) return;
    // The last entry shown becomes the first line of the new page, so 5 to 8 is followed by 8 to
    // 11.
    if (!src_.go(id(lastFilled()))) {
        ok_ = false;
        return;
    }
    fillDown();
    select(std::max(0, lastFilled()));
}

void RecordList::home() {
    clearLines();
    recTop_ = recEnd_ = 0;
    if (src_.start(false)) fillDown();
    recTop_ = 0;
    select(0);
}

void RecordList::toEnd() {
    if (recEnd_ == 0) {
        select(std::max(0, lastFilled()));
        return;
    }
    clearLines();
    if (src_.start(true)) fillUp();
    recEnd_ = 0;
    select(std::max(0, lastFilled()));
}

void RecordList::up() {
    if (selected_ > 0) {
        select(selected_ - 1);
        return;
    }
    if (recTop_ == 0) return;
    if (!src_.go(recTop_)) {
        ok_ = false;
        return;
    }
    const auto n = static_cast<std::size_t>(lines());
    // An empty last line means nothing falls off the page, so recEnd_ keeps its value.
    if (ids_[n - 1] != 0) recEnd_ = ids_[n - 1];
    std::rotate(ids_.rbegin(), ids_.rbegin() + 1, ids_.rend());
    std::rotate(texts_.rbegin(), texts_.rbegin() + 1, texts_.rend());
    put(0);
    recTop_ = src_.prev() ? src_.current() : 0;
    select(0);
}

void RecordList::down(bool canAdd) {
    if (selected_ < 0 || id(selected_) == 0) return;
    const std::int32_t last = lastFilled();
    if (selected_ < last) {
        select(selected_ + 1);
        return;
    }
    if (last < lines() - 1) {
        // An empty line below a page that is not full: there an entry can be added.
        if (canAdd) select(last + 1);
        return;
    }
    if (recEnd_ == 0 && !canAdd) return;
    recTop_ = id(0);
    std::rotate(ids_.begin(), ids_.begin() + 1, ids_.end());
    std::rotate(texts_.begin(), texts_.begin() + 1, texts_.end());
    const auto n = static_cast<std::size_t>(lines());
    // The rotation brought the old first line round to the bottom. Cleared, it stays as the empty
    // line for an addition when no entry follows.
    ids_[n - 1] = 0;
    texts_[n - 1].clear();
    if (recEnd_ != 0) {
        if (!src_.go(recEnd_)) {
            ok_ = false;
            return;
        }
        put(lines() - 1);
        recEnd_ = src_.next() ? src_.current() : 0;
    }
    select(lines() - 1);
}

void RecordList::showFrom(std::int32_t entry) {
    if (!src_.go(entry)) {
        ok_ = false;
        return;
    }
    fillDown();
    select(0);
}

void RecordList::redisplay() {
    const std::int32_t keep = selected_;
    clearLines();
    bool any = false;
    // Starting from the entry above still works when the page's first entry has gone. If nothing
    // follows it, the list starts over from its first entry.
    if (recTop_ != 0) {
        if (!src_.go(recTop_)) {
            ok_ = false;
            return;
        }
        any = src_.next();
    }
    if (!any) any = src_.start(false);
    recTop_ = recEnd_ = 0;
    if (any) fillDown();
    select(std::min(keep, std::max(0, lastFilled())));
}

void RecordList::refreshSelected() {
    if (selected_ < 0 || id(selected_) == 0) return;
    if (!src_.go(id(selected_))) {
        ok_ = false;
        return;
    }
    put(selected_);
}

// Limits the line to the page, not to filled lines, because down may select an empty one.
void RecordList::select(std::int32_t line) { selected_ = std::clamp(line, 0, lines() - 1); }

}  // namespace qv::ui::oldstyle
