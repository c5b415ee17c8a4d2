#pragma once
// The compiler's view of an open data dictionary: fields, keys and whole files looked up
// through the dictionary reader (TCBMgr). The run time, the developer and the tools that
// compile against an installation all use this one.

#include "language/compiler/program_target.h"

#include <string_view>
#include <vector>

namespace qv::data {

class TCBMgr;

class DictionaryForCompiler final : public lang::CompileDictionary {
public:
    // The tables of `cb` must stay open while the compiler uses this.
    explicit DictionaryForCompiler(TCBMgr& cb) : cb_(cb) {}
    bool findField(std::string_view name, Field& out) const override;
    bool findKey(std::string_view name, Key& out) const override;
    std::vector<Field> fieldsOfBuffer(std::string_view bufferName) const override;

private:
    TCBMgr& cb_;
};

}  // namespace qv::data
