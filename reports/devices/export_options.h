#pragma once
// The settings every export device works with: what it exports and how. The report module
// sets them once for all its exports; these are its values. Beyond them, the devices always
// name a page's further files after the file's own name and write a file per page where the
// kind has pages of its own (HTML, pictures), and spreadsheets keep their rows' own height.

#include "reports/model/units.h"

#include <string>

namespace qv::reports {

struct ExportOptions {
    // What is exported; a kind that cannot show a command leaves it out.
    bool text = true, images = true, lines = true, shapes = true, richText = true, barcodes = true, checkBoxes = true;
    // HTML: the links to the page before and after, as HTML source.
    std::string previousPageLink = "&lt&lt", nextPageLink = "&gt&gt";
    int imageBits = 8;  // pictures beside HTML pages, BMP and TIF pages
    // RTF: page units become pixels at this resolution.
    int rtfPixelsPerInch = 96;
    // Spreadsheets: the page's width is cut into columns this wide (page units).
    Coord columnSpacing = 16934;
    bool convertNumbers = true;
};

// The settings the report module gives its exports.
inline const ExportOptions& exportOptions() {
    static const ExportOptions options;
    return options;
}

}  // namespace qv::reports
