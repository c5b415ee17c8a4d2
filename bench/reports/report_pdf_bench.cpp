// A simple list report of 10,000 and 100,000 detail rows laid out by the engine over a table
// pipeline and written to PDF by the PDF device, against the same texts drawn at the same
// places by a bare QPdfWriter loop. Reported per run: pages, time per page, and the growth of
// the resident set while the pages are written, at the first tenth of the pages and at the
// end: a device that keeps nothing per page grows no further after the first pages.
//
// The engine reads its rows through the table pipeline and, to tell the devices' cost from
// the pipeline's, through a bare array pipeline too (the table pipeline walks its rows on
// every call, so its cost per page grows with the rows).
//
// Run: build/bench/reports/bench_reports  (prints the engine/bare ratios at the end).

#include "reports/devices/gui_application.h"
#include "reports/devices/pdf_device.h"
#include "reports/devices/qt_conversions.h"
#include "reports/devices/qt_text_measure.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/template_io.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

namespace {

using namespace qv::reports;

// Writes one list report to PDF in three ways: two engine runs that differ in their pipeline, and
// one that draws the rows directly. The engine runs go through a sink that samples memory after
// each page, and the rows carry the same texts throughout. Each run passes its figures to
// report(), which sets the counters and stores seconds per page in a shared map; main() pairs
// engine and bare results from it once the benchmarks are done. BarePdf repeats the template's
// positions as literals in thousandths of a millimetre, so a change to one needs the other.
constexpr const char* kTemplate = R"(object rptList: TppReport
  AutoStop = False
  DataPipeline = plRows
  PrinterSetup.DocumentName = 'List'
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.mmMarginBottom = 10000
  PrinterSetup.mmMarginLeft = 10000
  PrinterSetup.mmMarginRight = 10000
  PrinterSetup.mmMarginTop = 10000
  PrinterSetup.mmPaperHeight = 297000
  PrinterSetup.mmPaperWidth = 210000
  Units = utMillimeters
  object dtlRows: TppDetailBand
    mmHeight = 5000
    object txtNumber: TppDBText
      DataField = 'NUMBER'
      DataPipeline = plRows
      Transparent = True
      mmHeight = 4500
      mmLeft = 0
      mmTop = 0
      mmWidth = 40000
    end
    object txtName: TppDBText
      DataField = 'NAME'
      DataPipeline = plRows
      Transparent = True
      mmHeight = 4500
      mmLeft = 42000
      mmTop = 0
      mmWidth = 90000
    end
    object txtAmount: TppDBText
      DataField = 'AMOUNT'
      DataPipeline = plRows
      Transparent = True
      Alignment = taRightJustify
      mmHeight = 4500
      mmLeft = 140000
      mmTop = 0
      mmWidth = 50000
    end
  end
end
)";

// Integer division drops the part row, giving 55: 10,000 rows take 182 pages, the last with 45
// rows. Margins or band height changed in the template must be changed here too.
constexpr int kRowsPerPage = 277 / 5;  // (297 - 20) mm of 5 mm rows

std::string number(int i) { return "Row " + std::to_string(i); }
std::string name(int i) { return i % 2 ? "Harbour Stores Ltd" : "Mill Lane Bakery"; }

// statm counts in memory pages and its second number is the resident set, so with 4096-byte pages
// each one adds 4 KB. If the file cannot be read, the result is 0.
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Resident-set growth while pages are written: at a tenth of them and at the end.
struct Growth {
    // The baseline is taken when the object is made, so a Growth has to be built before the writer
    // whose memory it should count. peak starts at 0 and stays there if the resident set only
    // shrinks.
    long start = residentKb(), atTenth = 0, peak = 0;
    void sample(int page, int pages) {
        const long now = residentKb() - start;
        peak = std::max(peak, now);
        // Keeps the peak so far, not the present value. With 182 pages this happens at page 18;
        // below 10 pages the division gives 0, so page 1 is used.
        if (page == std::max(1, pages / 10)) atTenth = peak;
    }
};

std::filesystem::path output(const char* what) {
    return std::filesystem::temp_directory_path() / ("qv_bench_reports_" + std::to_string(::getpid()) + what + ".pdf");
}

// Keys have the form "table/10000", and a key reported again keeps only its latest value.
std::map<std::string, double>& secondsPerPage() {
    static std::map<std::string, double> s;
    return s;
}

// Passes the calls on to another sink and counts the pages as they go by. It holds references, so
// the inner sink and the Growth must outlive it.
class SamplingSink final : public PageSink {
public:
    SamplingSink(PageSink& inner, Growth& growth, int pages) : inner_(inner), growth_(growth), pages_(pages) {}
    void begin(const DocumentInfo& i) override { inner_.begin(i); }
    void page(const Page& p) override {
        inner_.page(p);
        // Sampled after the inner sink has taken the page, so memory it keeps for that page is
        // counted. The increment comes first because Growth numbers pages from 1.
        growth_.sample(++count_, pages_);
    }
    void end(int n) override { inner_.end(n); }

private:
    PageSink& inner_;
    Growth& growth_;
    int pages_, count_ = 0;
};

void report(benchmark::State& state, const std::string& key, int pages, const Growth& g, double seconds) {
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = 1000 * seconds / pages;
    state.counters["rss_kb_at_tenth"] = static_cast<double>(g.atTenth);
    state.counters["rss_kb_peak"] = static_cast<double>(g.peak);
    secondsPerPage()[key] = seconds / pages;
}

// Rows in an array, one step per call.
class ArrayPipeline final : public Pipeline {
public:
    explicit ArrayPipeline(int rows) : rows_(rows) {}
    void OpenDataSet() override {}
    void CloseDataSet() override {}
    bool CheckBOF() override { return at_ < 0; }
    bool CheckEOF() override { return at_ >= rows_; }
    void GotoFirstRecord() override { at_ = 0; }
    void GotoLastRecord() override { at_ = rows_ - 1; }
    // at_ runs from -1, before the first row, to rows_, after the last. The clamp holds long steps
    // inside that range: with 10 rows, a step of 5 from 8 stops at 10, where CheckEOF is true.
    void TraverseBy(std::int32_t n) override { at_ = std::clamp(at_ + n, -1, rows_); }
    std::int32_t GetBookmark() override { return at_; }
    void GotoBookmark(std::int32_t b) override { at_ = b; }
    std::string GetDataSetName() override { return "plRows"; }
    FieldValue GetFieldValue(std::string_view field) override {
        // at_ counts from 0 and the row texts from 1, hence the + 1: at_ 0 gives 10.25, as row 1
        // does in the other runs. AMOUNT stays a number here, and GetFieldAsString passes it
        // through fieldText.
        if (field == "AMOUNT") return 10.0 * (at_ + 1) + 0.25;
        return GetFieldAsString(field);
    }
    std::string GetFieldAsString(std::string_view field) override {
        if (field == "NUMBER") return number(at_ + 1);
        if (field == "NAME") return name(at_ + 1);
        return fieldText(GetFieldValue(field));
    }
    double GetFieldAsDouble(std::string_view field) override {
        return field == "AMOUNT" ? 10.0 * (at_ + 1) + 0.25 : 0;
    }

private:
    int rows_, at_ = -1;
};

void enginePdf(benchmark::State& state, bool table) {
    ensureGuiApplication();
    const int rows = static_cast<int>(state.range(0));
    auto list = loadTemplate(kTemplate);
    if (!list) {
        state.SkipWithError(list.error().c_str());
        return;
    }
    TablePipeline tablePipeline("plRows", {"NUMBER", "NAME", "AMOUNT"});
    // The rows are loaded ahead of the timed loop, so filling the table is not measured. In an
    // array run the table stays empty.
    if (table)
        for (int i = 1; i <= rows; ++i) tablePipeline.addRow({number(i), name(i), 10.0 * i + 0.25});
    ArrayPipeline arrayPipeline(rows);
    Pipeline* pipeline = table ? static_cast<Pipeline*>(&tablePipeline) : &arrayPipeline;
    EngineSetup setup;
    // Hands out the chosen pipeline whatever name is asked for. The lambda refers to a local
    // variable, so setup must not be used after this function returns.
    setup.pipelines = [&](std::string_view) -> Pipeline* { return pipeline; };
    const int expectedPages = (rows + kRowsPerPage - 1) / kRowsPerPage;
    for (auto _ : state) {
        Growth growth;
        const auto t0 = std::chrono::steady_clock::now();
        ScopedQtMeasure measure;
        PdfSink pdf(output("engine"));
        SamplingSink sink(pdf, growth, expectedPages);
        auto run = runReport(**list, setup, sink);
        // finish() comes before the clock is read, as p.end() does in BarePdf, so both times
        // include ending the document.
        auto done = pdf.finish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!run || !done) {
            state.SkipWithError(run ? done.error().c_str() : run.error().c_str());
            return;
        }
        // Time is divided by the engine's own page count, while the sampling point came from
        // expectedPages. main() looks the key up by pipeline name and row count, so its form must
        // not change on one side only.
        report(state, (table ? "table/" : "array/") + std::to_string(rows), run->pageCount, growth, seconds);
    }
    std::filesystem::remove(output("engine"));
}

void EnginePdfTablePipeline(benchmark::State& state) { enginePdf(state, true); }
void EnginePdfArrayPipeline(benchmark::State& state) { enginePdf(state, false); }

void BarePdf(benchmark::State& state) {
    ensureGuiApplication();
    const int rows = static_cast<int>(state.range(0));
    const int pages = (rows + kRowsPerPage - 1) / kRowsPerPage;
    Font font;
    for (auto _ : state) {
        Growth growth;
        const auto t0 = std::chrono::steady_clock::now();
        QPdfWriter writer(QString::fromStdString(output("bare").string()));
        writer.setResolution(1200);
        // With no margins the origin is the corner of the paper, which is why the 10 mm margin is
        // part of the coordinates below.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        // Makes one unit a thousandth of a millimetre, as in the template: 25400 units are one
        // inch, or 1200 dots, and a row of 5000 units is about 236 dots high.
        p.scale(1200 / 25400.0, 1200 / 25400.0);
        const QFont f = qtFont(font);
        p.setFont(f);
        const QFontMetricsF m(f);
        int row = 1;
        for (int page = 1; page <= pages; ++page) {
            // The painter already starts on a first page, so a new one is needed only from the
            // second on.
            if (page > 1) writer.newPage();
            for (int r = 0; r < kRowsPerPage && row <= rows; ++r, ++row) {
                // drawText takes the baseline, so the ascent is added to the top of the row; for r
                // = 2 that top is at 20000, or 20 mm.
                const double y = 10000 + r * 5000 + m.ascent();
                p.drawText(QPointF(10000, y), QString::fromStdString(number(row)));
                p.drawText(QPointF(52000, y), QString::fromStdString(name(row)));
                char amount[32];
                // Fifteen digits keep the quarter in the largest amount, 1000000.25, which the six
                // digits of a plain %g would lose.
                std::snprintf(amount, sizeof amount, "%.15g", 10.0 * row + 0.25);
                const QString a = QString::fromLatin1(amount);
                // 200000 is the right edge of the amount column: margin 10000, left 140000 and
                // width 50000. Taking off the text's width right-justifies it.
                p.drawText(QPointF(200000 - m.horizontalAdvance(a), y), a);
            }
            growth.sample(page, pages);
        }
        p.end();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        report(state, "bare/" + std::to_string(rows), pages, growth, seconds);
    }
    std::filesystem::remove(output("bare"));
}

// One iteration writes one whole report, so each figure comes from a single run. The row counts
// must match the strings that main() looks up.
BENCHMARK(BarePdf)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(EnginePdfArrayPipeline)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(EnginePdfTablePipeline)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& s = secondsPerPage();
    for (const char* pipeline : {"array", "table"})
        for (const char* rows : {"10000", "100000"}) {
            // A benchmark left out by a command-line filter has no entry, and its pair is then
            // skipped. 3 ms against 2 ms per page prints a ratio of 1.50.
            auto e = s.find(std::string(pipeline) + "/" + rows), b = s.find(std::string("bare/") + rows);
            if (e != s.end() && b != s.end() && b->second > 0)
                std::printf("%s rows, %s pipeline: engine + PDF device %.3f ms/page, bare QPdfWriter %.3f ms/page, ratio %.2f\n",
                            rows, pipeline, 1000 * e->second, 1000 * b->second, e->second / b->second);
        }
    return 0;
}
