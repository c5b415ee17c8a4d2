/*
 * Answers message lookups from the open ERRMSG table or from the built-in texts, choosing anew at
 * each call, so a table opened later takes over at once.
 */
#include "data/dictionary/errmsg_table.h"

#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/errmsg_texts.h"

namespace qv::data {

namespace {

std::optional<std::string> builtInText(std::uint16_t number) {
    for (const ErrmsgText& m : defaultErrmsgTexts())
        if (m.number == number) return std::string(m.text);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ErrmsgMessageTable::text(std::uint16_t number) const {
    if (cb_ == nullptr || !cb_->ErrmsgHandle.FileOpen) return builtInText(number);
    return FindErrorRec(*cb_, number);
}

const core::MessageTable& builtInMessageTable() {
    // Default-constructed, so cb_ stays null and text() uses the built-in texts.
    static const ErrmsgMessageTable table;
    return table;
}

}  // namespace qv::data
