/*
 * Answers the grid controller's calls from plain containers, so a test can arrange the data
 * beforehand and inspect the result afterwards. A successful find copies a record into both buffer
 * and asRead; field edits change buffer alone, and a save writes buffer back to records. Failures
 * are left in stat, which the controller fetches through GetBtrvStatus. A field that has an entry
 * in arrays bypasses the buffer and is read and written by element.
 */
#pragma once
// A grid host over an in-memory keyed file (records in key order, positions, a record
// buffer that overlays the fields, statuses 0/5/9/84/85, locks held elsewhere) and program
// arrays for list mode. Every callback is logged.

#include "controls/grid/grid_controller.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

class FakeGridHost final : public ui::GridHost {
public:
    struct Record {
        // Assigned once from nextPos and kept when the key changes, so it identifies the record
        // even after it moves within the vector.
        std::int32_t pos = 0;
        std::vector<std::string> fields;   // field 0 is the key
    };
    // Field names and their locations (index into fields).
    std::vector<std::string> fieldNames{"CODE", "NAME"};
    // DoFindRec moves by index through this vector, so next, previous and key searches depend on
    // the order being kept.
    std::vector<Record> records;           // kept in key order
    std::vector<std::string> buffer{"", ""};
    // Copy of buffer as of the last load, save or clear; the record counts as modified while the
    // two differ.
    std::vector<std::string> asRead{"", ""};
    std::int32_t current = 0;              // position of the active record, 0 none
    std::int32_t stat = 0, nextPos = 1;
    // Holds record positions, not indexes. A locking fetch by position or a save of such a record
    // fails with status 84.
    std::set<std::int32_t> lockedElsewhere;
    std::vector<std::string> log;
    bool logging = true;
    // List mode.
    std::map<std::string, std::vector<std::string>> arrays;
    std::int32_t counter = 0, activeCount = 0;
    std::map<std::int32_t, bool> labelAnswers;   // row-event labels: location -> answer

    void add(const std::string& code, const std::string& name) {
        Record r{nextPos++, {code, name}};
        // upper_bound places an equal key after the existing ones. No duplicate check is made
        // here; only DoSaveRec refuses duplicates.
        records.insert(std::upper_bound(records.begin(), records.end(), r, [](const Record& a, const Record& b) { return a.fields[0] < b.fields[0]; }), r);
    }
    // Gives -1 for an unknown position, and for 0 as well, since positions start at 1.
    int indexOf(std::int32_t pos) const {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].pos == pos) return static_cast<int>(i);
        return -1;
    }
    void load(int i) {
        current = records[static_cast<std::size_t>(i)].pos;
        buffer = asRead = records[static_cast<std::size_t>(i)].fields;
    }
    void note(std::string s) {
        if (logging) log.push_back(std::move(s));
    }

    bool DoGetBool(char, std::int32_t) override { note("GetBool"); return true; }
    bool DoGetFileStatus(int which, std::int32_t) override {
        note("FileStatus " + std::to_string(which));
        // Question 2 asks whether a record is active, every other number whether it has been
        // changed.
        return which == 2 ? current != 0 : buffer != asRead;
    }
    char DoGetFileType(std::int32_t) override { return fileType; }
    void DoFindRec(std::int32_t, char type, std::int32_t, std::int32_t recNum, bool, bool noLock, bool, ui::GridOperand,
                   ui::GridOperand, ui::GridOperand, std::int32_t) override {
        note(std::string("Find ") + type);
        const int n = static_cast<int>(records.size());
        // With no active record this is -1, and then both the next and the previous find fail.
        int at = indexOf(current);
        stat = 0;
        switch (type) {
            case 'F': at = n ? 0 : -1; break;
            case 'L': at = n ? n - 1 : -1; break;
            case 'N': at = at >= 0 && at + 1 < n ? at + 1 : -1; break;
            case 'P': at = at > 0 ? at - 1 : -1; break;
            case 'D':
                at = indexOf(recNum);
                // Returns before load, so the previously active record and its buffer stay in
                // place when the lock is refused.
                if (at >= 0 && !noLock && lockedElsewhere.count(recNum)) {
                    stat = 84;
                    return;
                }
                break;
            case 'Z': {
                at = -1;
                // Uses the key preset last and takes the first record at or above it. With C001 to
                // C030, "C017" lands on index 16, while "ZZZ" finds nothing. With no preset key
                // the first record matches.
                const std::string key = preset.empty() ? std::string() : preset.back();
                for (int i = 0; i < n; ++i)
                    if (records[static_cast<std::size_t>(i)].fields[0] >= key) {
                        at = i;
                        break;
                    }
                break;
            }
            // Maps 0 to 100 onto the first to the last index: with 20 records, 50 gives 0.5 * 19 =
            // 9.5, rounded to index 10.
            case '%': at = n ? static_cast<int>(std::lround(recNum / 100.0 * (n - 1))) : -1; break;
            default: at = -1;
        }
        // A miss changes only the status: 4 for a fetch by position, 9 for the other finds. The
        // active record and buffer stay as they were.
        if (at < 0) {
            stat = type == 'D' ? 4 : 9;
            return;
        }
        load(at);
    }
    bool DoSaveRec(std::int32_t, bool, bool) override {
        note("Save");
        // A unique key: another record with the same code is a duplicate.
        for (const auto& r : records)
            if (r.fields[0] == buffer[0] && r.pos != current) {
                // The record's own position is excluded above, so saving it with an unchanged key
                // is no duplicate.
                stat = 5;
                return false;
            }
        if (lockedElsewhere.count(current)) {
            stat = 84;
            return false;
        }
        stat = 0;
        // No active record means the buffer is a new one. add() consumes a position from nextPos,
        // hence the minus one to make the new record active.
        if (current == 0) {
            add(buffer[0], buffer[1]);
            current = nextPos - 1;
        } else {
            int i = indexOf(current);
            // Erased and inserted again rather than changed in place, because an edited key may
            // belong elsewhere in the order.
            records.erase(records.begin() + i);
            Record r{current, buffer};
            records.insert(std::upper_bound(records.begin(), records.end(), r, [](const Record& a, const Record& b) { return a.fields[0] < b.fields[0]; }), r);
        }
        // Saved contents become the comparison base, so the record no longer counts as modified.
        asRead = buffer;
        return true;
    }
    void DoDeleteRec(std::int32_t) override {
        note("Delete");
        int i = indexOf(current);
        if (i < 0) {
            stat = 8;
            return;
        }
        records.erase(records.begin() + i);
        // The buffer keeps the deleted record's text; only the active position is dropped.
        current = 0;
        stat = 0;
    }
    void DoClearRec(std::int32_t, bool, bool) override {
        note("Clear");
        current = 0;
        // Both copies are blanked together, so a cleared record starts out unmodified. The size
        // follows fieldNames, which tests may replace.
        buffer = asRead = std::vector<std::string>(fieldNames.size());
    }
    bool DoMoveStartValue(std::int32_t, std::int32_t, ui::GridOperand, ui::GridOperand, ui::GridOperand, bool atEnd, bool) override {
        note("MoveStartValue");
        if (records.empty()) {
            stat = 9;
            return false;
        }
        // Only atEnd matters here: the last record when it is set, otherwise the first.
        load(atEnd ? static_cast<int>(records.size()) - 1 : 0);
        stat = 0;
        return true;
    }
    void DoPresetKey(std::int32_t, std::string_view key) override { preset.emplace_back(key); }
    void DoSetKeyValueCB(std::int32_t, std::int32_t, std::string_view key) override { preset.emplace_back(key); }
    char fileType = 'B';
    // Any non-empty text gives the same fixed value, so a test can predict the key bytes without
    // parsing a date or number.
    std::int32_t DoGetDateValue(const std::string& text) override { return text.empty() ? 0 : 730000; }
    double DoGetNumValue(const std::string& text) override { return text.empty() ? 0 : 12.5; }
    std::vector<std::int32_t> inserted;
    void OnAutoInsertRow(std::int32_t row) override { inserted.push_back(row); }
    std::int32_t GetBtrvStatus(std::int32_t) override { return stat; }
    void SetBtrvStatus(std::int32_t, std::int32_t v) override { stat = v; }
    void DoSetModified(std::int32_t, std::int32_t which) override { note("SetModified " + std::to_string(which)); }
    std::int32_t GetTotalNumRecs(std::int32_t) override { return static_cast<std::int32_t>(records.size()); }
    std::int32_t DoGetPosition(std::int32_t) override { return current; }
    std::int32_t DoGetPercentage(std::int32_t) override {
        note("Percentage");
        int i = indexOf(current);
        // Integer division puts the first record at 0 and the last at 100; index 9 of 20 gives 900
        // / 19 = 47. A single record gives 0, which avoids dividing by zero.
        return records.size() > 1 && i >= 0 ? static_cast<std::int32_t>(i * 100 / (records.size() - 1)) : 0;
    }
    // Binds by exact name and returns 0, or -1 for an unknown name, leaving f untouched. The
    // location is the index into fieldNames that later calls pass back.
    std::int32_t DoFindWinFld(const std::string& name, ui::GridFieldBinding& f) override {
        note("FindWinFld " + name);
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i] == name) {
                f.typ = 'F';
                f.loc = static_cast<std::int32_t>(i);
                f.elements = arrays.count(name) ? static_cast<std::int32_t>(arrays[name].size()) : 1;
                return 0;
            }
        return -1;
    }
    // The offset counts from 0 here, while GetElement and PutElement count from 1. A read outside
    // the array gives "?", so it shows up in a cell comparison.
    std::string DoGetWinString(char, std::int32_t loc, std::int32_t offset) override {
        const std::string& name = fieldNames[static_cast<std::size_t>(loc)];
        if (arrays.count(name)) {
            auto& a = arrays[name];
            return offset >= 0 && offset < static_cast<std::int32_t>(a.size()) ? a[static_cast<std::size_t>(offset)] : std::string("?");
        }
        return buffer[static_cast<std::size_t>(loc)];
    }
    void DoRefreshWinScreen() override { note("Refresh"); }
    void DoRunWinPrgLoc(std::int32_t loc) override { note("Run " + std::to_string(loc)); }
    // The element counts from 0 and must lie inside the array, as it is not checked. For a field
    // without an array it is ignored.
    void DoSaveFldValue(const ui::GridFieldBinding& f, std::int32_t element, const std::string& text) override {
        note("SaveFld " + std::to_string(f.loc) + "=" + text);
        const std::string& name = fieldNames[static_cast<std::size_t>(f.loc)];
        if (arrays.count(name)) arrays[name][static_cast<std::size_t>(element)] = text;
        else buffer[static_cast<std::size_t>(f.loc)] = text;
    }
    std::string GetElement(const ui::GridFieldBinding& f, std::int32_t n) override {
        auto& a = arrays[fieldNames[static_cast<std::size_t>(f.loc)]];
        return n >= 1 && n <= static_cast<std::int32_t>(a.size()) ? a[static_cast<std::size_t>(n - 1)] : std::string();
    }
    void PutElement(const ui::GridFieldBinding& f, std::int32_t n, const std::string& bytes) override {
        note("PutElement " + fieldNames[static_cast<std::size_t>(f.loc)] + "[" + std::to_string(n) + "]");
        auto& a = arrays[fieldNames[static_cast<std::size_t>(f.loc)]];
        // An element outside the array is dropped, though the call has already been logged.
        if (n >= 1 && n <= static_cast<std::int32_t>(a.size())) a[static_cast<std::size_t>(n - 1)] = bytes;
    }
    std::vector<std::string> preset;   // keys preset by a fast search
    std::int32_t GetListCntr() override { return counter; }
    void PutListCntr(std::int32_t v) override { counter = v; }
    void PutActiveCount(std::int32_t v) override { activeCount = v; }
    // A label with no entry in labelAnswers permits the operation, so tests need only list the
    // refusals. DoClearRec and the finds ask no such question.
    bool OnCanSaveRow(std::int32_t, std::int32_t loc) override { note("CanSave"); return labelAnswers.count(loc) ? labelAnswers[loc] : true; }
    bool OnCanDeleteRow(std::int32_t, std::int32_t loc) override { note("CanDelete"); return labelAnswers.count(loc) ? labelAnswers[loc] : true; }
    bool OnCanAddRow(std::int32_t, std::int32_t loc) override { note("CanAdd"); return labelAnswers.count(loc) ? labelAnswers[loc] : true; }
};

// Reports a constant window height and counts change notices, for tests that need no message
// queue.
class FixedSink final : public ui::GridSink {
public:
    explicit FixedSink(int rows) : rows_(rows) {}
    int visibleDataRows() override { return rows_; }
    void gridChanged() override { ++changes; }
    int changes = 0;
    int rows_;
};

}  // namespace qv::test
