#pragma once
// Where a laid-out report goes: the screen preview, a printer or a file of one of the output
// kinds. The devices (Qt) live in the reports part's plug-in and install themselves when it
// loads; the report commands reach them only through this seam, so a batch run that prints
// no report loads none of them.

#include "platform/result.h"
#include "reports/engine/page_sink.h"

#include <functional>
#include <string>

namespace qv::reports {

// The PRINT_TO_FILE kinds, numbered as programs give them.
enum class FileKind {
    None = 0,
    Rtf = 1,
    Pdf = 2,
    LayeredHtml = 3,
    Html = 4,
    Jpeg = 5,
    Excel = 6,
    Quattro = 7,
    Lotus = 8,
    ReportText = 9,
    Kind10 = 10,
    Bitmap = 11,
    Tiff = 12,
    Archive = 13,
};

enum class Destination { Screen, Printer, File };

struct OutputRequest {
    Destination destination = Destination::Screen;
    FileKind kind = FileKind::None;  // Destination::File
    std::string fileName;            // as the program gave it (Destination::File)
    std::string printerName;         // empty: the default printer; "ASK": the print dialog
    int copies = 1;
    bool noPrintDialog = false;
    std::string caption;             // the preview's caption: the template's name
};

// Lays the report out into a sink; a device calls it once per pass it needs (a preview
// calls it again to print from the preview). The result is the run's page count.
using ReportRun = std::function<platform::Result<int>(PageSink& sink)>;

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // The report's pages on the request's device; the page count printed, or the failure
    // to report (the device's own message: "cannot write ...", "not available ...").
    virtual platform::Result<int> output(const OutputRequest& request, const ReportRun& run) = 0;
    // PRINT_ARCHIVE: shows a saved archive in the previewer.
    virtual platform::Result<void> showArchive(const std::string& fileName, const std::string& caption) = 0;
};

// The installed devices; nullptr until the reports part has loaded.
ReportOutput* reportOutput();
void setReportOutput(ReportOutput* output);

}  // namespace qv::reports
