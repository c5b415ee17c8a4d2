#pragma once
// The files of one table: the .DBF and those kept beside it under its name. Whatever removes,
// renames, replaces or discards a table's files names them from here, so that none is left
// behind: the index's lock file and the stamps of the checks at open are ours, made beside
// the table without the user naming them.
#include <filesystem>
#include <vector>

namespace qv::data::xbase {

struct TableFiles {
    std::filesystem::path dbf, mdx, dbt, fpt;
    // LMDB's lock file of the index: left alone while another process may have it open.
    std::filesystem::path mdxLock;
    // NAME.MDX-checked: the version of the index whose pages were walked; NAME.DBF-checked:
    // the versions of the table and its index found to agree.
    std::filesystem::path mdxStamp, dbfStamp;

    // What a user's copy of the table holds: the table, its index, its memo file.
    std::vector<std::filesystem::path> data() const { return {dbf, mdx, dbt, fpt}; }
    std::vector<std::filesystem::path> stamps() const { return {mdxStamp, dbfStamp}; }
};

// The files of the table at `dbf`, in the case style of its extension (".dbf" gives ".mdx").
TableFiles tableFiles(const std::filesystem::path& dbf);

// Removes the table's stamps (never its data): for a table whose files are replaced, renamed
// or removed. A stamp moved with its file would not be trusted anyway, since a rename changes
// the file's change time; one left under the old name would outlive its table.
void removeStamps(const TableFiles& files);

}  // namespace qv::data::xbase
