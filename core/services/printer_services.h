#pragma once
// What the engine asks of the printer when a program's output goes to it: print jobs, pages
// and the font. The printing layer installs its implementation; until then (and in runs
// without a display) the recording printer answers, keeping a line per request so that
// what would have been printed can be seen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

class PrinterServices {
public:
    virtual ~PrinterServices() = default;
    // Starts a job on the current printer; false when the user aborted it.
    virtual bool BeginDoc(std::string_view title) = 0;
    virtual void EndDoc() = 0;
    virtual void NewPage() = 0;
    // Selects the printer font; the height of a printed line in printer pixels (font height
    // plus external leading).
    virtual std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) = 0;
    // One line of text at the current position (direct printing sends control codes in it).
    virtual void PrintText(std::string_view text) = 0;
};

class RecordingPrinter final : public PrinterServices {
public:
    bool BeginDoc(std::string_view title) override;
    void EndDoc() override;
    void NewPage() override;
    std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) override;
    void PrintText(std::string_view text) override;

    // "begin <title>", "font <name> <size> [bold]", "page", "text <text>", "end".
    std::vector<std::string> log;
    bool abortNextJob = false;
};

// The process's printer (the recording one until the printing layer installs its own).
PrinterServices& printerServices();
// Not owned; nullptr restores the recording printer.
void setPrinterServices(PrinterServices* printer);
// The recording printer that answers while no other is installed.
RecordingPrinter& recordingPrinter();

}  // namespace qv::core
