// Bar codes as the page painter draws them, read back by zbarimg.

#include "reports/devices/archive_reader.h"
#include "reports/devices/barcode_painter.h"
#include "reports/devices/page_painter.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/temp_dir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// The page at 300 pixels an inch, saved for zbarimg.
std::filesystem::path render(const Page& page, const std::filesystem::path& file) {
    // Pages are measured in thousandths of a millimetre, 25400 to the inch. A page of 120000 by
    // 50000 becomes 1417 by 590 pixels, the fractions cut off.
    const double scale = 300 / 25400.0;
    QImage image(static_cast<int>(static_cast<double>(page.width) * scale),
                 static_cast<int>(static_cast<double>(page.height) * scale), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the bars need a white ground to be read.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, scale);
    // Painting is ended before the image is saved, so that the file holds the finished page.
    painter.end();
    EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    return file;
}

// Where the check digit is asked for, EAN values are given without it and read back one digit
// longer: 400638133393 has the weighted sum 89, so 1 follows to make 90.
TEST(Barcodes, EachSymbologyReadsBackAsItsValue) {
    fixedGuiApp();
    TempDir dir;
    const struct {
        const char* symbology;
        const char* value;
        bool checkDigit;
        const char* read;
    } cases[] = {
        {"bcCode128", "PARCEL-20467", true, "CODE-128:PARCEL-20467"},
        {"bcCode39", "QV7 TEST", false, "CODE-39:QV7 TEST"},
        {"bcEAN_13", "400638133393", true, "EAN-13:4006381333931"},
        {"bcEAN_8", "9638507", true, "EAN-8:96385074"},
        {"bcInt2of5", "12345678", false, "I2/5:12345678"},
        {"bcCodabar", "A40156B", false, "Codabar:A40156B"},
    };
    for (const auto& c : cases) {
        Page page;
        page.width = 120000;
        page.height = 50000;
        BarcodeCommand b;
        // Leaves 10 mm of white on all four sides, the quiet zone a reader needs to find where the
        // code begins and ends.
        b.box = Box{10000, 10000, 100000, 30000};
        b.symbology = c.symbology;
        b.value = c.value;
        b.calcCheckDigit = c.checkDigit;
        page.commands.push_back(b);
        EXPECT_TRUE(barcodeEncodes(c.symbology, c.value)) << c.symbology;
        const auto png = render(page, dir.path() / (std::string(c.symbology) + ".png"));
        // zbarimg prints one line per code found, so equality also means that there was no second
        // one.
        EXPECT_EQ(barcodesIn(png), std::string(c.read) + "\n") << c.symbology;
    }
}

TEST(Barcodes, ValueTheSymbologyCannotTakeIsRefused) {
    fixedGuiApp();
    // Both values hold characters other than digits, which these two symbologies cannot encode.
    EXPECT_FALSE(barcodeEncodes("bcEAN_13", "not digits"));
    EXPECT_FALSE(barcodeEncodes("bcInt2of5", "12A4"));
}

using BarcodeDevice = DeviceTest;

TEST_F(BarcodeDevice, TemplateBarCodeLaidOutByTheEngineReadsBack) {
    auto report = loadDeviceTemplate("shipping_label.rtm");
    ASSERT_TRUE(report);
    // The label is laid out without rows: the engine gets a null pipeline for whatever name it
    // asks.
    auto pages = reportOutput()->output(fileRequest(FileKind::Archive, dir.path() / "LABEL.RAF"), engineRun(*report, nullptr));
    ASSERT_TRUE(pages.ok()) << pages.error();
    auto archive = ArchiveReader::open(dir.path() / "LABEL.RAF");
    ASSERT_TRUE(archive.ok()) << archive.error();
    auto page = (*archive)->page(0);
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(barcodesIn(render(*page, dir.path() / "label.png")), "CODE-128:PARCEL-20467\n");
}

}  // namespace
}  // namespace qv::test
