#pragma once
// Numbers through the numeric picture bits that FORMAT and old-style numeric fields carry,
// and the FORMAT command.

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
}
namespace qv::lang {
class ExternalFields;
}

namespace qv::ui::oldstyle {

// Picture bits.
enum : std::int32_t {
    kPicThousands = 1, kPicCurrency = 2, kPicMinusFront = 4, kPicMinusBehind = 8, kPicParens = 16,
    kPicCR = 32, kPicAngles = 64, kPicBlankZero = 128,
};
// The picture kind FORMAT gives a field; its picture location then holds the bits.
constexpr char kFormatPictureKind = static_cast<char>(240);

// The value as a text of dsize characters (longer, up to 30, when it cannot fit).
std::string DoFieldFormat(double value, std::int32_t dsize, std::int32_t bits, std::int32_t dec);

// The value layer's formatter for pictured number fields: the end of start-up's chain of
// external fields (nothing else of it is answered).
lang::ExternalFields& pictureFields();
void registerFormatCommand(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
