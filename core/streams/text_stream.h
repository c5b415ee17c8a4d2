#pragma once
// The text form of component streams, as the class library writes it for people to read:
//
//   object CustForm: TQELForm
//     Caption = 'Customers'
//     Items.Strings = (
//       'one'
//       'two')
//     object Button1: TButton
//       Left = 8
//     end
//   end
//
// Strings are quoted ('' for a quote) with #nnn for characters outside printable ASCII and
// " +" joining the pieces of a long one; sets are [a, b]; collections <item ... end>;
// binary values {hex}; reals carry s (single), c (currency) or d (date) after the digits.

#include "core/streams/stream_tree.h"
#include "platform/result.h"

#include <string>
#include <string_view>

namespace qv::core {

// A malformed text (unknown token, missing end, nesting deeper than kStreamMaxDepth) fails
// with what was wrong and on which line.
platform::Result<StreamTree> readTextStream(std::string_view text);

// Lines end in CR LF, as the text files of the system do.
std::string writeTextStream(const StreamTree& tree);

// Either form, told apart by the binary signature.
platform::Result<StreamTree> readComponentStream(std::string_view bytes);

}  // namespace qv::core
