// A compile target over plain buffers: a constant buffer of fixed capacity, a field list
// searched by name, and a label table for user functions. Tests and tools compile into it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "language/compiler/compile_target.h"

namespace qv::lang {

class MemoryCompileTarget : public CompileTarget {
public:
    enum class MissingField { Report, Declare };

    explicit MemoryCompileTarget(ProgramStyle style = {}, std::size_t constCapacity = 64 * 1024,
                                 MissingField missing = MissingField::Report);

    ProgramStyle style() const override { return style_; }
    std::int32_t putConst(std::span<const std::uint8_t> entry) override;
    void dropConstTail(std::size_t bytes) override;
    std::int32_t fieldNumber(std::string_view name, Diagnostics& diag) override;
    std::optional<std::int32_t> userFunction(std::string_view name) override;

    // Declares a field after the temporaries; its number.
    std::int32_t addField(std::string_view name);
    void addLabel(std::string_view name, std::int32_t number) { labels_[std::string(name)] = number; }

    const std::vector<std::uint8_t>& constants() const { return consts_; }
    const std::vector<std::string>& fields() const { return fields_; }

private:
    ProgramStyle style_;
    std::size_t capacity_;
    MissingField missing_;
    std::vector<std::uint8_t> consts_;
    std::vector<std::string> fields_;   // program fields; field number = numTempFlds + index
    std::map<std::string, std::int32_t, std::less<>> labels_;
};

}  // namespace qv::lang
