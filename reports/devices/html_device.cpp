/*
 * Builds the HTML body of one page in two passes. The texts are first arranged into rows and cells
 * and written as a table, then the page's commands are walked again for images and bar codes,
 * which follow the table in page order.
 */
#include "reports/devices/html_device.h"

#include "reports/devices/export_options.h"
#include "reports/devices/page_cells.h"

namespace qv::reports {

std::string HtmlSink::body(const Page& page) {
    const ExportOptions& o = exportOptions();
    std::string html;
    if (o.text) {
        const PageCells cells = pageCells(page, o.columnSpacing);
        html += "<table>\n";
        for (const auto& row : cells.rows) {
            html += "<tr>";
            // Cells that read as numbers are aligned right, as in a printed column.
            for (const std::string& cell : row)
                html += reportNumber(cell) ? "<td style=\"text-align:right\">" + htmlText(cell) + "</td>" : "<td>" + htmlText(cell) + "</td>";
            html += "</tr>\n";
        }
        html += "</table>\n";
    }
    for (const DrawCommand& command : page.commands) {
        const Box* box = nullptr;
        if (const auto* i = std::get_if<ImageCommand>(&command); i && o.images) box = &i->box;
        else if (const auto* b = std::get_if<BarcodeCommand>(&command); b && o.barcodes) box = &b->box;
        // Other commands, and kinds switched off in the options, leave the box null and are passed
        // over.
        if (!box) continue;
        // An empty source means there is no picture to link, so no image element is written.
        if (const std::string src = picture(command, *box); !src.empty())
            html += "<p><img src=\"" + src + "\" alt=\"\" width=\"" + std::to_string(cssPixels(box->width)) + "\" height=\"" +
                    std::to_string(cssPixels(box->height)) + "\"></p>\n";
    }
    return html;
}

}  // namespace qv::reports
