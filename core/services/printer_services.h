#pragma once
// What the engine asks of the printer when a program's output goes to it: the current
// printer's name, print jobs, pages, the font, drawn text and lines, and raw bytes for a
// printer driven with its own control codes. The printing layer installs its
// implementation; until then (and in runs without one) the recording printer answers,
// keeping a line per request so that what would have been printed can be seen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

class PrinterServices {
public:
    virtual ~PrinterServices() = default;
    // The current printer's full name; empty when there is none.
    virtual std::string PrinterName() = 0;
    // Starts a job on the current printer; raw: the job takes control bytes (PassThrough)
    // instead of drawn text. False when the user aborted it or the printer refused it.
    virtual bool BeginDoc(std::string_view title, bool raw) = 0;
    virtual void EndDoc() = 0;
    virtual void NewPage() = 0;
    // Selects the printer font; the height of a printed line in printer pixels (font height
    // plus external leading).
    virtual std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) = 0;
    // Changes only the size of the selected font.
    virtual void SetFontSize(std::int32_t size) = 0;
    // Width of a column: the average character width of the font, in printer pixels.
    virtual std::int32_t AverageCharWidth() = 0;
    // Text with its top-left corner at (x, y) printer pixels; bytes are code page 1252.
    virtual void TextOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
    // A line, or a rectangle with these opposite corners (no fill). penWidth in printer
    // pixels; color 0xBBGGRR, or -1 for the pen's current colour.
    virtual void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                          std::int32_t color) = 0;
    virtual void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                          std::int32_t color) = 0;
    // Raw bytes of a raw job; the number of bytes taken.
    virtual std::int32_t PassThrough(std::string_view bytes) = 0;
    // Height of the printable page in printer pixels; 0 when unknown.
    virtual std::int32_t PageHeight() { return 0; }
};

class RecordingPrinter final : public PrinterServices {
public:
    std::string PrinterName() override { return name; }
    bool BeginDoc(std::string_view title, bool raw) override;
    void EndDoc() override;
    void NewPage() override;
    std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) override;
    void SetFontSize(std::int32_t size) override;
    std::int32_t AverageCharWidth() override { return charWidth; }
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override;
    void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override;
    std::int32_t PassThrough(std::string_view bytes) override;

    // "begin <title>", "begin raw <title>", "font <name> <size> [bold]", "size <n>", "page",
    // "text <x> <y> <text>", "line x1 y1 x2 y2 w<pen> c<color>", "rect ...", "raw <count>",
    // "end".
    std::vector<std::string> log;
    // Every byte of raw jobs, in order.
    std::string raw;
    std::string name = " ";
    std::int32_t charWidth = 10;
    bool abortNextJob = false;
};

// The process's printer (the recording one until the printing layer installs its own).
PrinterServices& printerServices();
// Not owned; nullptr restores the recording printer.
void setPrinterServices(PrinterServices* printer);
// The recording printer that answers while no other is installed.
RecordingPrinter& recordingPrinter();

}  // namespace qv::core
