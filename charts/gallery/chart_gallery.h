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

// An installation in appDir whose settings (QELPRO7.INI) keep its data on a database server
// ([Setup] Data Server) is logged on to with the server, user and password of its [User
// Options], so that the tables are read there. True when there is nothing to log on to or the
// logon worked; else false with the reason.
bool useInstallationServer(const std::filesystem::path& appDir, std::string& error);

// The invoices the example saved (INVOICE.DBF) with their customers' names (CUSTOMER.DBF),
// on this machine or on the server logged on to.
bool readSales(const std::filesystem::path& appDir, std::vector<Sale>& sales, std::string& error);

// Writes the gallery's files into outDir; the names written.
std::vector<std::filesystem::path> writeGallery(const std::vector<Sale>& sales, const std::filesystem::path& outDir);

}  // namespace qv::ui::charts
