#pragma once
// The binary form of component streams: the signature "TPF0", then the root object. An
// object is an optional filer-flags byte (0xF0 | flags, then the child position when
// flagged), its class and name as short strings, its properties (name, value kind, value)
// up to an empty name, and its children up to a 0 byte.

#include "core/streams/stream_tree.h"
#include "platform/result.h"

#include <string>
#include <string_view>

namespace qv::core {

inline constexpr std::string_view kBinaryStreamSignature = "TPF0";

// True when the bytes begin with the signature.
bool isBinaryStream(std::string_view bytes);

// A damaged stream (short, wrong counts, unknown value kinds, nesting deeper than
// kStreamMaxDepth, trailing bytes other than padding) fails with what was wrong and where.
platform::Result<StreamTree> readBinaryStream(std::string_view bytes);

// Writes the tree back; a tree read from a stream is written back byte for byte.
std::string writeBinaryStream(const StreamTree& tree);

}  // namespace qv::core
