#pragma once
// The chart gallery: the example application's sales figures as charts, each flat and with
// depth, plus a sheet of the shared drawing primitives, written as PNG files.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::ui::charts {

struct Sale {
    std::string invoice;
    std::string customer;  // the customer's name
    double total = 0;
};

// The invoices the example saved (INVOICE.DBF) with their customers' names (CUSTOMER.DBF).
bool readSales(const std::filesystem::path& appDir, std::vector<Sale>& sales, std::string& error);

// Writes the gallery's files into outDir; the names written.
std::vector<std::filesystem::path> writeGallery(const std::vector<Sale>& sales, const std::filesystem::path& outDir);

}  // namespace qv::ui::charts
