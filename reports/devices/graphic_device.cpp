/*
 * Renders each page to a picture, encodes it and adds it to a file set that finish() commits as a
 * whole. After the first failure further pages are skipped.
 */
#include "reports/devices/graphic_device.h"

#include "reports/devices/export_options.h"
#include "reports/devices/page_picture.h"

#include <QImageWriter>

namespace qv::reports {

// Only the format pointer is kept, so the text must outlive the sink, as a string literal does.
GraphicSink::GraphicSink(std::filesystem::path file, const char* format) : file_(std::move(file)), format_(format) {}

void GraphicSink::page(const Page& page) {
    if (files_.failed()) return;
    const auto file = numberedFile(file_, ++pages_);
    auto bytes = encodePicture(pagePicture(page, kDpi), format_, exportOptions().imageBits);
    // Qt lists its formats in lower case, hence the lowering before the lookup.
    if (!bytes) {
        // TIFF comes from a plug-in that may be missing.
        const bool known = QImageWriter::supportedImageFormats().contains(QByteArray(format_).toLower());
        return files_.fail(file, known ? std::string("the picture could not be encoded") : std::string("no ") + format_ + " writer is installed");
    }
    files_.add(file, *bytes);
}

platform::Result<void> GraphicSink::finish() {
    if (pages_ == 0) files_.fail(file_, "the report made no pages");
    return files_.commit();
}

}  // namespace qv::reports
