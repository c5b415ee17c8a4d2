/*
 * Runs the shared LMDB page check, labelling any failure as index damage.
 */
#include "data/xbase/mdx_page_check.h"

#include "data/pagecheck/lmdb_page_check.h"

namespace qv::data::xbase {

bool checkIndexPages(const std::filesystem::path& path, std::string& why) {
    if (pagecheck::checkPages(path, 0, why)) return true;
    // openShared matches this exact prefix when reporting a damaged index.
    why = "index damaged: " + why;
    return false;
}

}  // namespace qv::data::xbase
