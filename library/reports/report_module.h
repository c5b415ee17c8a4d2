#pragma once
// TReport: a program's designed report and the 15 row buffers that feed it. The program
// writes one row per OUTPUT_REPORT_DATA into a buffer; pipeline JIT<n> serves buffer n to
// the template. A buffer linked to a master remembers, per row, the master's row that was
// current when it was written, and its pipeline shows only the rows of the master's
// current row. Components whose OnPrint is bound to PrintCheck are steered per row from
// columns named after them.
//
// Row 0 of a buffer names its columns: "JIT_MASTER", "JIT_LINK", then the fields. Rows
// are only appended and updated; printing reads them and never changes them.

#include "library/reports/jit_pipeline.h"
#include "library/reports/report_fields.h"
#include "reports/engine/report_engine.h"
#include "reports/model/report_classes.h"

#include <array>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::reports {

inline constexpr int kJitPipelines = 15;
// Reports of a template are registered and attached only up to this tag.
inline constexpr int kLastReportTag = 14;
// Steering columns are looked for only under names of at most this length.
inline constexpr std::size_t kSteeringNameLimit = 15;

struct FieldBuffer {
    std::vector<std::vector<std::string>> rows;               // rows[0]: the column names
    std::vector<std::optional<core::WinFldBinding>> columns;  // per column; none for the link columns
    std::size_t columnCount() const { return rows.empty() ? 0 : rows[0].size(); }
};

class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // The template: registers its reports by tag (FindRptBands).
    void setTemplate(std::unique_ptr<Report> report, std::string name);
    Report* report() { return report_.get(); }

    // n 0 releases every buffer; numbers outside 0..15 are refused by the caller.
    void DefineFieldList(int n, int link, ReportFields& fields);
    void AddFieldValues(int n, ReportFields& fields);
    void UpdateFieldValues(int n, const std::vector<std::string>& names, ReportFields& fields);
    void ReleaseResources();

    int GetIndividualJITCount(int n) const;
    void GetJITCounts();
    std::string GetGridFieldValue(int n, std::int32_t row, std::string_view name) const;
    int CheckLinkedData(int n) const;

    void SetupDataPipelines(Report& report);
    // The engine's OnPrint hook for components bound to PrintCheck.
    void PrintCheck(PrintEvent& event) const;
    // "JIT1" .. "JIT15" (any case); nullptr for other names.
    Pipeline* pipelineNamed(std::string_view name);

    // True once after a column's binding could not be had (the warning has been shown).
    bool takeMemoryFailure() { return std::exchange(memoryFailed_, false); }

    const FieldBuffer* buffer(int n) const { return valid(n) ? FieldBuffs[n].get() : nullptr; }
    static bool valid(int n) { return n >= 1 && n <= kJitPipelines; }

    // By pipeline number; index 0 unused.
    std::array<std::int32_t, kJitPipelines + 1> JITIndex{}, JITCount{}, LinkTo{};
    std::array<std::unique_ptr<FieldBuffer>, kJitPipelines + 1> FieldBuffs;
    std::array<std::unique_ptr<JITPipeline>, kJitPipelines + 1> JITArray;
    std::array<Report*, kJitPipelines + 1> RptArray{};

    std::string ReportName;
    // Output settings of PRINT_REPORT.
    std::string PrinterName, DeviceType, TextFileName;
    bool NoPrintWhrDialog = false;
    int NumCopies = 0;

private:
    void FindRptBands(Report& report);
    void addColumn(FieldBuffer& buffer, const std::string& name, ReportFields& fields);

    std::unique_ptr<Report> report_;
    mutable bool fontSizeWarned_ = false;  // once per print
    bool memoryFailed_ = false;
};

}  // namespace qv::reports
