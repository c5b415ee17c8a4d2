/*
 * Builds the names of a table's companion files from its .DBF path, and deletes the check stamps
 * among them.
 */
#include "data/xbase/table_files.h"

#include <cctype>
#include <string>

#include "data/filecheck/checked_version.h"

namespace qv::data::xbase {

TableFiles tableFiles(const std::filesystem::path& dbf) {
    const std::string own = dbf.extension().string();
    // The last letter alone decides: ".dbf" and ".DBf" give ".mdx"; ".DBF" or no extension gives
    // ".MDX".
    const bool lower = !own.empty() && std::islower(static_cast<unsigned char>(own.back()));
    auto beside = [&](const char* upper) {
        std::string e(upper);
        if (lower)
            for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::filesystem::path(dbf).replace_extension(e);
    };
    TableFiles t;
    t.dbf = dbf;
    t.mdx = beside(".MDX");
    t.dbt = beside(".DBT");
    t.fpt = beside(".FPT");
    // Appended, not replacing the extension: "A.MDX" gives "A.MDX-lock", the suffix lower case
    // either way.
    t.mdxLock = t.mdx.string() + "-lock";
    t.mdxStamp = filecheck::stampPath(t.mdx.string());
    t.dbfStamp = filecheck::stampPath(t.dbf.string());
    return t;
}

void removeStamps(const TableFiles& files) {
    std::error_code ec;
    // With ec nothing is thrown for a missing stamp, and the loop goes on to the next.
    for (const auto& s : files.stamps()) std::filesystem::remove(s, ec);
}

}  // namespace qv::data::xbase
