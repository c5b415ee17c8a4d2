// Pictures of the pages (JPG, BMP, TIF): read back by ImageMagick's identify (kind, size at
// 150 pixels an inch, colours) and zbarimg (the label's bar code), a picture for each page.

#include "tests/reports/exports/export_fixture.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

struct GraphicKind {
    FileKind kind;
    const char* extension;
    const char* identified;  // format, width, height, class (Pseudo: a palette) and colours
};

std::string identify(const std::filesystem::path& file) {
    auto r = runProcess({"/usr/bin/identify", "-format", "%m %w %h %r\n", file.string()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Each test runs once for every GraphicKind listed at the end.
class GraphicExport : public ExportTest, public ::testing::WithParamInterface<GraphicKind> {};

TEST_P(GraphicExport, InvoiceIsOnePictureOfTheWholePage) {
    const auto file = dir.path() / (std::string("INVOICE") + GetParam().extension);
    ASSERT_EQ(writeInvoices(GetParam().kind, file), 1);
    // The expected sizes are those of a page of 210 by 297 mm: 210 / 25.4 * 150 is 1240.2 and 297
    // / 25.4 * 150 is 1753.9, so 1240 by 1754 pixels.
    EXPECT_EQ(identify(file), GetParam().identified);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{file.filename().string()});
}

TEST_P(GraphicExport, EveryPageHasItsPictureAndTheBarCodeReadsBack) {
    auto list = loadDeviceTemplate("order_list.rtm");
    auto label = loadDeviceTemplate("shipping_label.rtm");
    ASSERT_TRUE(list && label);
    auto rows = orderRows(120);
    const std::string ext = GetParam().extension;
    auto pages = reportOutput()->output(fileRequest(GetParam().kind, dir.path() / ("orders" + ext)), engineRun(*list, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    std::vector<std::string> expected{"orders" + ext};
    // The first page keeps the plain name and numbering starts with the second: orders.JPG,
    // orders2.JPG, orders3.JPG.
    for (int n = 2; n <= *pages; ++n) expected.push_back("orders" + std::to_string(n) + ext);
    // filesIn sorts as text, which puts orders10 before orders2, so the expected names need the
    // same sort.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dir.path()), expected);

    // Written only after the listing was checked, since it goes into the same directory and would
    // be one file too many there.
    const auto labelFile = dir.path() / ("LABEL" + ext);
    ASSERT_TRUE(reportOutput()->output(fileRequest(GetParam().kind, labelFile), engineRun(*label, nullptr)).ok());
    EXPECT_EQ(barcodesIn(labelFile), "CODE-128:PARCEL-20467\n");
}

// The expected strings are compared with identify's whole output, so the space before the line
// break counts. The test's name is the extension past its dot, as a dot is not allowed in a test
// name.
INSTANTIATE_TEST_SUITE_P(Kinds, GraphicExport,
                         ::testing::Values(GraphicKind{FileKind::Jpeg, ".JPG", "JPEG 1240 1754 DirectClass Gray \n"},
                                           GraphicKind{FileKind::Bitmap, ".BMP", "BMP3 1240 1754 PseudoClass Gray \n"},
                                           GraphicKind{FileKind::Tiff, ".TIF", "TIFF 1240 1754 PseudoClass Gray \n"}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

}  // namespace
}  // namespace qv::test
