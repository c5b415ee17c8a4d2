/*
 * Serves rows held in memory through a cursor, position_, that counts among the visible rows and
 * not among the stored ones. End tests, relative moves and field reads go through visibleCount or
 * visibleRow, which for a linked pipeline first bring the list of matching row indexes up to date
 * with the master's current row. The master must therefore outlive a pipeline linked to it. A move
 * of the master leaves position_ alone, so a walk over a new master row starts with
 * GotoFirstRecord.
 */
#include "reports/engine/table_pipeline.h"

#include "core/streams/stream_tree.h"

#include <cstdlib>

namespace qv::reports {

TablePipeline::TablePipeline(std::string name, std::vector<std::string> columns, std::vector<std::vector<FieldValue>> rows)
    : name_(std::move(name)), columns_(std::move(columns)), rows_(std::move(rows)) {}

void TablePipeline::addRow(std::vector<FieldValue> row) { rows_.push_back(std::move(row)); }

void TablePipeline::linkTo(Pipeline& master, std::string masterField, std::string detailField) {
    master_ = &master;
    masterField_ = std::move(masterField);
    detailField_ = std::move(detailField);
}

int TablePipeline::column(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (core::sameStreamName(columns_[i], name)) return static_cast<int>(i);
    return -1;
}

// The list is kept while the master's key text and the number of stored rows stay the same; the
// count is compared because addRow can append a match without the master moving. Rows too short to
// hold the detail field are left out, and an unknown detail field shows no rows.
void TablePipeline::refreshLinkedRows() {
    const std::string key = master_->GetFieldAsString(masterField_);
    if (linkedValid_ && key == linkedKey_ && linkedFrom_ == rows_.size()) return;
    linkedRows_.clear();
    const int link = column(detailField_);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (link >= 0 && static_cast<std::size_t>(link) < rows_[i].size() && fieldText(rows_[i][link]) == key)
            linkedRows_.push_back(i);
    linkedKey_ = key;
    linkedFrom_ = rows_.size();
    linkedValid_ = true;
}

std::size_t TablePipeline::visibleCount() {
    if (!master_) return rows_.size();
    refreshLinkedRows();
    return linkedRows_.size();
}

const std::vector<FieldValue>* TablePipeline::visibleRow(std::int32_t position) {
    // visibleCount also refreshes linkedRows_, so this test has to come before the list is
    // indexed.
    if (position < 0 || static_cast<std::size_t>(position) >= visibleCount()) return nullptr;
    return &rows_[master_ ? linkedRows_[position] : static_cast<std::size_t>(position)];
}

void TablePipeline::OpenDataSet() {
    open_ = true;
    position_ = 0;
}

void TablePipeline::CloseDataSet() {
    open_ = false;
    position_ = -1;
}

bool TablePipeline::CheckBOF() { return position_ < 0; }

bool TablePipeline::CheckEOF() { return position_ >= static_cast<std::int32_t>(visibleCount()); }

void TablePipeline::GotoFirstRecord() { position_ = 0; }

void TablePipeline::GotoLastRecord() { position_ = static_cast<std::int32_t>(visibleCount()) - 1; }

void TablePipeline::TraverseBy(std::int32_t count) {
    // The sum is made in 64 bits so that a large count cannot overflow, then held between -1 and
    // size. From position 3 of 5 rows, +4 gives 7 and stops at 5, while -9 gives -6 and stops at
    // -1.
    const auto size = static_cast<std::int64_t>(visibleCount());
    const std::int64_t to = std::int64_t{position_} + count;
    position_ = static_cast<std::int32_t>(to < -1 ? -1 : to > size ? size : to);
}

std::int32_t TablePipeline::GetBookmark() { return position_; }

void TablePipeline::GotoBookmark(std::int32_t bookmark) { position_ = bookmark; }

std::string TablePipeline::GetDataSetName() { return name_; }

FieldValue TablePipeline::GetFieldValue(std::string_view fieldName) {
    const int c = column(fieldName);
    const auto* row = c < 0 ? nullptr : visibleRow(position_);
    if (!row) return {};
    return static_cast<std::size_t>(c) < row->size() ? (*row)[c] : FieldValue{};
}

std::string TablePipeline::GetFieldAsString(std::string_view fieldName) { return fieldText(GetFieldValue(fieldName)); }

double TablePipeline::GetFieldAsDouble(std::string_view fieldName) {
    const FieldValue v = GetFieldValue(fieldName);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // A text counts as the number it begins with, and as 0 if it begins with none.
    if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

}  // namespace qv::reports
