#include "data/dictionary/errmsg_table.h"

#include "data/dictionary/dict_lookups.h"

namespace qv::data {

std::optional<std::string> ErrmsgMessageTable::text(std::uint16_t number) const {
    return FindErrorRec(cb_, number);
}

}  // namespace qv::data
