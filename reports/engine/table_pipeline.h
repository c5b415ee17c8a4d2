#pragma once
// A pipeline over rows held in memory, for tests and the designer's preview. Linked to a
// master, it shows only the rows whose detail field equals the master's field in the
// master's current row, as a detail pipeline of a master/detail report does.

#include "reports/engine/pipeline.h"

#include <string>
#include <vector>

namespace qv::reports {

class TablePipeline final : public Pipeline {
public:
    TablePipeline(std::string name, std::vector<std::string> columns, std::vector<std::vector<FieldValue>> rows = {});

    void addRow(std::vector<FieldValue> row);
    void linkTo(Pipeline& master, std::string masterField, std::string detailField);

    void OpenDataSet() override;
    void CloseDataSet() override;
    bool CheckBOF() override;
    bool CheckEOF() override;
    void GotoFirstRecord() override;
    void GotoLastRecord() override;
    void TraverseBy(std::int32_t count) override;
    std::int32_t GetBookmark() override;
    void GotoBookmark(std::int32_t bookmark) override;
    std::string GetDataSetName() override;
    FieldValue GetFieldValue(std::string_view fieldName) override;
    std::string GetFieldAsString(std::string_view fieldName) override;
    double GetFieldAsDouble(std::string_view fieldName) override;

    bool isOpen() const { return open_; }

private:
    // How many rows this pipeline shows now (all of them, or those of the master's current
    // row), and the row at a position among them. A detail's rows are found again only when
    // the master's key moves, so a walk costs one pass over the rows per master row.
    std::size_t visibleCount();
    const std::vector<FieldValue>* visibleRow(std::int32_t position);
    void refreshLinkedRows();
    int column(std::string_view name) const;

    std::string name_;
    std::vector<std::string> columns_;
    std::vector<std::vector<FieldValue>> rows_;
    Pipeline* master_ = nullptr;
    std::string masterField_, detailField_;
    bool open_ = false;
    std::vector<std::size_t> linkedRows_;
    std::string linkedKey_;
    std::size_t linkedFrom_ = 0;  // rows_.size() when linkedRows_ was made
    bool linkedValid_ = false;
    // Position among the visible rows: -1 before the first, size() after the last.
    std::int32_t position_ = -1;
};

}  // namespace qv::reports
