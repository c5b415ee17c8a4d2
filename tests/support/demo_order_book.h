#pragma once
// The result lines the bundled example's order book writes to DEMO.LOG, blanks squeezed to
// one, wherever its tables live.
#include <string>
#include <vector>

namespace qv::test {

inline const std::vector<std::string>& demoOrderBookLog() {
    static const std::vector<std::string> lines = {
        "QEL example order book",
        "Loaded 3 customers, 4 products, 3 orders, 8 order lines",
        "Invoice 1001 ACME TOOLS 2 lines subtotal 92.50 discount 9.25",
        "Invoice 1001 tax 16.65 total 99.90",
        "Invoice 1002 BOLT & CO 2 lines subtotal 158.80 discount 0.00",
        "Invoice 1002 tax 31.76 total 190.56",
        "Invoice 1003 CRANE SUPPLY 4 lines subtotal 170.15 discount 8.51",
        "Invoice 1003 tax 32.33 total 193.97",
        "Invoices: 3 Grand total: 484.43",
        "Saved 3 invoices to INVOICE.DBF",
        // Written by the chained program from the values passed to it, then the caller goes on.
        "Summary: average invoice 161.48",
        "Order book closed",
    };
    return lines;
}

}  // namespace qv::test
