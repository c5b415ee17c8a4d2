#pragma once
// A pipeline that answers the thirteen events the way the report bridge's row buffers do:
// rows numbered from 1, row 0 the names, each row of a linked buffer carrying the master
// row that was current when it was written, and first, last and end decided by each row's
// state against the master's current row.

#include "reports/engine/pipeline.h"

#include <map>
#include <string>
#include <vector>

namespace qv::reports::test {

class RowBufferPipeline final : public Pipeline {
public:
    // `number` is the pipeline's number; 1 ignores links.
    RowBufferPipeline(int number, std::vector<std::string> fields, RowBufferPipeline* master = nullptr)
        : number_(number), fields_(std::move(fields)), master_(master) {}

    // A row of values, remembering the master's current row (its most recent one while rows are
    // written).
    void addRow(std::vector<std::string> values, int masterRow = 0) { rows_.push_back({std::move(values), masterRow}); }
    // As printing starts: the count (the name row included) and the index back to 0.
    void startPrint() {
        count_ = static_cast<int>(rows_.size()) + 1;
        index_ = 0;
    }
    int index() const { return index_; }

    void OpenDataSet() override { index_ = 1; }
    void CloseDataSet() override { index_ = 0; }
    bool CheckBOF() override { return index_ == 0; }
    bool CheckEOF() override { return index_ >= count_ || (linked() && state() == 1); }
    void GotoFirstRecord() override;
    void GotoLastRecord() override;
    void TraverseBy(std::int32_t k) override;
    std::int32_t GetBookmark() override { return index_; }
    void GotoBookmark(std::int32_t b) override { index_ = b; }
    std::string GetDataSetName() override { return "JIT" + std::to_string(number_); }
    FieldValue GetFieldValue(std::string_view name) override { return GetFieldAsString(name); }
    std::string GetFieldAsString(std::string_view name) override;
    double GetFieldAsDouble(std::string_view name) override;

private:
    struct Row {
        std::vector<std::string> values;
        int masterRow = 0;
    };
    bool linked() const { return number_ != 1 && master_; }
    // -1, 0 or +1: before the master's row, in it, after it.
    int state() const;

    int number_;
    std::vector<std::string> fields_;
    RowBufferPipeline* master_;
    std::vector<Row> rows_;
    int count_ = 1, index_ = 0;
};

}  // namespace qv::reports::test
