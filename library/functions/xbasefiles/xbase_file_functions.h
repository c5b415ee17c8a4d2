#pragma once
// The xBase maintenance functions: CREATE_DBF, CONVERT_TO_DBF, RESTRUCTURE_DBF, PACK_DBF and
// REINDEX_DBF, with the table creation from the dictionary they share (DoCodeBaseCreate).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::data::xbase {
struct DATA4;
}

namespace qv::lang {

void registerXbaseFileFunctions(core::Dispatch& tables);

// The table of a dictionary file, made empty and open, or nullptr; the program's OpenResult
// tells why (96 to 99).
data::xbase::DATA4* DoCodeBaseCreate(core::TPrgData& prg, std::string_view fileName, std::string_view buffName,
                                     std::string_view filePath, bool confirm, std::string_view compCode);
bool DoRestructureDBF(core::TPrgData& prg, std::string_view fileName, std::string_view compCode);

// The progress window of a conversion or restructure. The GUI installs its window; batch runs
// have none.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    virtual void begin(std::string_view caption, std::string_view fileName, std::int64_t total) = 0;
    virtual void advance(std::int64_t recordNumber) = 0;
    virtual void end() = 0;
};
void setConversionProgress(ConversionProgress* progress);
ConversionProgress* conversionProgress();

// File renames and removals of a restructure, replaceable so that tests can make one fail.
struct RestructureFileOps {
    bool (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
    bool (*remove)(const std::filesystem::path& file);
};
void setRestructureFileOps(const RestructureFileOps* ops);  // nullptr: the file system's own

}  // namespace qv::lang
