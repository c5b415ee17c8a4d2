#pragma once
// One of the report bridge's 15 pipelines over its row buffer. Pipeline 1, the report's
// main one, walks its rows plainly; pipelines 2..15 keep to the rows of their master's
// current row when their buffer is linked.

#include "reports/engine/pipeline.h"

namespace qv::reports {

class TReport;

class JITPipeline final : public Pipeline {
public:
    JITPipeline(TReport& module, int number) : module_(module), number_(number) {}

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

    int number() const { return number_; }

private:
    std::int32_t& index();
    std::int32_t count() const;
    int state() const;
    bool plain() const { return number_ == 1; }

    TReport& module_;
    int number_;
};

}  // namespace qv::reports
