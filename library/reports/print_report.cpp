#include "library/reports/print_report.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "library/output/print_engine.h"
#include "library/reports/report_part.h"
#include "library/reports/report_state.h"
#include "library/reports/report_strings.h"
#include "platform/host.h"
#include "platform/paths/windows_name.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

namespace qv::reports {

namespace fs = std::filesystem;

namespace {

namespace sl {
constexpr std::int32_t printer = 0, kind = 5, name = 10, no_dialog = 15, copies = 20;
}  // namespace sl

struct FileKindRow {
    FileKind kind;
    const char* deviceType;
    const char* extension;
};

// Kind 10 has no device of its own: it keeps the device and file set before.
constexpr FileKindRow kFileKinds[] = {
    {FileKind::Rtf, "RTFFile", "RTF"},          {FileKind::Pdf, "PDFFile", "PDF"},
    {FileKind::LayeredHtml, "HTMLLayerFile", "HTM"}, {FileKind::Html, "HTMLFile", "HTM"},
    {FileKind::Jpeg, "GraphicFile", "JPG"},     {FileKind::Excel, "ExcelFile", "XLS"},
    {FileKind::Quattro, "QuattroFile", "WQ1"},  {FileKind::Lotus, "LotusFile", "WK1"},
    {FileKind::ReportText, "ReportTextFile", "TXT"}, {FileKind::Bitmap, "GraphicFile", "BMP"},
    {FileKind::Tiff, "GraphicFile", "TIF"},     {FileKind::Archive, "ArchiveFile", "RAF"},
};

const FileKindRow* rowOf(FileKind k) {
    for (const auto& r : kFileKinds)
        if (r.kind == k) return &r;
    return nullptr;
}



// The device a module's settings name: the file's extension and device type pick the kind
// (GraphicFile is told apart by extension).
FileKind kindOf(const TReport& m) {
    const std::string ext = upperText(fs::path(m.TextFileName).extension().string());
    if (ext == ".RAF") return FileKind::Archive;
    for (const auto& r : kFileKinds)
        if (m.DeviceType == r.deviceType && ext == std::string(".") + r.extension) return r.kind;
    return FileKind::Kind10;
}

PrintDateTime printTime() {
    const std::time_t t = std::chrono::system_clock::to_time_t(platform::host().now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

class Running {
public:
    explicit Running(core::TPrgData& prg) : prg_(prg) { prg_.ReportRunning = true; }
    ~Running() { prg_.ReportRunning = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    core::TPrgData& prg_;
};

}  // namespace

std::string SetupFileName(core::TPrgData& prg, const std::string& name, const std::string& extension) {
    const std::string file = platform::changeWindowsExtension(name, extension);
    if (file.find_first_of("\\/:") == std::string::npos)
        return (fs::path(prg.CurrentPrgName).parent_path() / file).string();
    auto resolved = data::resolveDataPath(file);
    return resolved ? resolved->string() : file;
}

platform::Result<int> PrintReport(TReport& m, bool quiet) {
    // The pipelines move the indexes, which also say which row was added last: rows added
    // after the print link to the master's last row, not to a closed pipeline.
    struct KeepAdded {
        TReport& m;
        decltype(TReport::JITIndex) added;
        ~KeepAdded() { m.JITIndex = added; }
    } keep{m, m.JITIndex};
    m.GetJITCounts();
    core::pagecountGLO() = 0;
    Report* report = m.report();
    if (!report) return platform::fail("no report template");
    report->tag = 1;
    m.SetupDataPipelines(*report);

    OutputRequest request;
    request.caption = m.ReportName;
    request.noPrintDialog = m.NoPrintWhrDialog;
    if (m.PrinterName == "FILE") {
        request.destination = Destination::File;
        request.kind = kindOf(m);
        request.fileName = m.TextFileName;
    } else if (m.PrinterName.empty()) {
        request.destination = Destination::Screen;
    } else {
        request.destination = Destination::Printer;
        request.printerName = m.PrinterName;
        request.copies = std::max(1, m.NumCopies);
    }

    auto devices = reportDevices();
    if (!devices) {
        if (!quiet) core::DoWarnErrDirect(devices.error());
        return platform::fail(devices.error());
    }
    EngineSetup setup;
    setup.pipelines = [&m](std::string_view name) { return m.pipelineNamed(name); };
    setup.onPrint = [&m](PrintEvent& e) { m.PrintCheck(e); };
    setup.printTime = printTime();
    const Report& laidOut = *report;
    const ReportRun run = [&laidOut, &setup](PageSink& sink) -> platform::Result<int> {
        auto r = runReport(laidOut, setup, sink);
        if (!r) return platform::fail(r.error());
        return r->pageCount;
    };
    // The preview lets other programs' events run; the current program comes back after.
    core::TPrgData* current = core::PrgData;
    auto pages = (*devices)->output(request, run);
    core::PrgData = current;
    if (!pages) {
        if (!quiet) core::DoWarnErrDirect(pages.error());
        return pages;
    }
    core::pagecountGLO() = static_cast<std::uint16_t>(std::clamp(*pages, 0, 0xFFFF));
    return pages;
}

void r_print_report() {
    core::TPrgData& p = *core::PrgData;
    ReportState& st = reportState(p);
    if (p.ReportRunning || !st.LocalReport) return;
    TReport& m = *st.LocalReport;
    m.NoPrintWhrDialog = p.GetSLFlag(sl::no_dialog);
    m.NumCopies = p.GetSLTyp(sl::copies) ? p.GetSLInt(sl::copies) : 0;
    const int copies = std::max(1, m.NumCopies);
    const std::int32_t kind = p.GetSLTyp(sl::kind) ? p.GetSLInt(sl::kind) : 0;
    if (kind < 1 || kind > 13) {
        m.PrinterName = upperText(p.GetSLTyp(sl::printer) ? trimmedText(p.GetSLString(sl::printer)) : std::string());
    } else {
        m.PrinterName = "FILE";
        if (const FileKindRow* row = rowOf(static_cast<FileKind>(kind))) {
            std::string name = p.GetSLTyp(sl::name) ? trimmedText(p.GetSLString(sl::name)) : std::string();
            if (name.empty()) name = fs::path(p.CurrentPrgName).filename().string();
            m.DeviceType = row->deviceType;
            m.TextFileName = SetupFileName(p, name, row->extension);
        }
    }
    Running running(p);
    if (m.PrinterName == "ASK") {
        (void)PrintReport(m, true);
        return;
    }
    // A printer takes the copies itself; the screen and files get a run per copy.
    const int runs = m.PrinterName.empty() || m.PrinterName == "FILE" ? copies : 1;
    for (int i = 0; i < runs; ++i)
        if (!PrintReport(m, false)) break;
}

}  // namespace qv::reports
