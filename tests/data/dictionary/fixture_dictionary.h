#pragma once
// A small dictionary built by the builder, with column names unlike the usual ones so that
// every reader has to bind by position.

#include "data/dictionary/dictionary_builder.h"

#include <filesystem>
#include <string>

namespace qv::test {

// The files it describes: CUSTOMER (keyed, buffer CUST, company code B01, directory DATA),
// INVOICE (xBase, buffer INV), PRICES (xBase), KEYTYPES (xBase, one key per type),
// WIDEKEY (xBase, 24 one-segment keys), NOTES (keyed, with a memo field), LINES (text lines).
data::DictionaryContent fixtureContent();

// Column j of every table is called "Q<j>Z".
data::DictBuildOptions oddColumnNames();

}  // namespace qv::test
