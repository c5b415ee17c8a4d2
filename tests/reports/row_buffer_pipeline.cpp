/*
 * Walks buffered rows by an index that starts at 1 and, when linked, shows only those written for
 * the master's current row. Every move of a linked pipeline rests on state(), which reads the
 * master's index afresh, so after the master moves the detail must be positioned again. Rows of
 * one master row must lie together, in rising order.
 */
#include "tests/reports/row_buffer_pipeline.h"

#include "core/streams/stream_tree.h"

#include <cstdlib>

namespace qv::reports::test {

// Gives -1 before the group, 0 inside it and 1 after it. Index 0 is before everything and count_
// is one past the last record. A row of master row 3 gives 1 while the master is on 2.
int RowBufferPipeline::state() const {
    if (index_ == 0) return -1;
    if (index_ >= count_) return 1;
    if (!linked()) return 0;
    const int m = rows_[static_cast<std::size_t>(index_ - 1)].masterRow;
    const int current = master_->index();
    return m == current ? 0 : m > current ? 1 : -1;
}

// Searches from the current position: forward when before the group, otherwise back to the row
// ahead of it and one step on. With an empty group it stops on the first later row, or at count_.
void RowBufferPipeline::GotoFirstRecord() {
    if (!linked()) {
        index_ = 1;
        return;
    }
    if (index_ == 1 && state() == 0) return;
    if (state() == -1) {
        while (index_ < count_ && state() == -1) ++index_;
        return;
    }
    while (index_ > 1 && state() >= 0) --index_;
    if (state() < 0) ++index_;
}

// From behind the group it steps back to the first row that is not behind; for an empty group that
// is a row of an earlier master row. Otherwise it runs past the group and takes one step back.
void RowBufferPipeline::GotoLastRecord() {
    if (!linked()) {
        index_ = count_ - 1;
        return;
    }
    if (state() == 1) {
        while (index_ > 1 && state() == 1) --index_;
        return;
    }
    while (index_ < count_ && state() <= 0) ++index_;
    --index_;
}

void RowBufferPipeline::TraverseBy(std::int32_t k) {
    if (!linked()) {
        index_ += k;
        return;
    }
    // Linked moves go row by row and stop at either end of the group, while an unlinked index is
    // moved without limits.
    for (std::int32_t i = 0; i < (k < 0 ? -k : k); ++i) {
        if (k > 0 && !CheckEOF()) ++index_;
        if (k < 0 && !CheckBOF()) --index_;
    }
}

std::string RowBufferPipeline::GetFieldAsString(std::string_view name) {
    if (index_ < 1 || index_ > static_cast<int>(rows_.size())) return {};
    for (std::size_t c = 0; c < fields_.size(); ++c)
        if (core::sameStreamName(fields_[c], name)) {
            const auto& values = rows_[static_cast<std::size_t>(index_ - 1)].values;
            // A row may hold fewer values than there are fields; the missing ones read as empty.
            return c < values.size() ? values[c] : std::string();
        }
    return {};
}

double RowBufferPipeline::GetFieldAsDouble(std::string_view name) {
    return std::strtod(GetFieldAsString(name).c_str(), nullptr);
}

}  // namespace qv::reports::test
