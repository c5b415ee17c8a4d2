#pragma once
// Where a report's records come from: a data pipeline answers the engine's thirteen
// events, nothing more. The report bridge's row buffers implement it directly; the table
// pipeline (table_pipeline.h) serves tests and the designer's preview.
//
// The engine opens every pipeline a report names before the first page and closes it after
// the last, walks a report's records with GotoFirstRecord, CheckEOF and TraverseBy(1), and
// uses bookmarks to step back to the last record of a group when it prints the group's
// footer. A field a pipeline does not have reads as empty text (and as 0).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qv::reports {

// No value, a text (the bytes of a picture travel as text too), or a number.
using FieldValue = std::variant<std::monostate, std::string, double>;

class Pipeline {
public:
    virtual ~Pipeline() = default;

    virtual void OpenDataSet() = 0;
    virtual void CloseDataSet() = 0;
    virtual bool CheckBOF() = 0;
    virtual bool CheckEOF() = 0;
    virtual void GotoFirstRecord() = 0;
    virtual void GotoLastRecord() = 0;
    virtual void TraverseBy(std::int32_t count) = 0;
    virtual std::int32_t GetBookmark() = 0;
    virtual void GotoBookmark(std::int32_t bookmark) = 0;
    virtual std::string GetDataSetName() = 0;
    virtual FieldValue GetFieldValue(std::string_view fieldName) = 0;
    virtual std::string GetFieldAsString(std::string_view fieldName) = 0;
    virtual double GetFieldAsDouble(std::string_view fieldName) = 0;
};

// A value as text: numbers in their shortest general form.
std::string fieldText(const FieldValue& value);

}  // namespace qv::reports
