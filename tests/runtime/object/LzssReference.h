// The LZSS encoder in its plain one-pass form (binary search trees over a
// zero-filled 4096-byte window, 18-byte look-ahead), kept beside the
// adapter's own so that the adapter's output can be checked against it byte
// for byte. Returns the groups, without the 4-byte header.
#pragma once

#include <cstdint>
#include <vector>

namespace compression {

std::vector<uint8_t> lzssReferenceEncode(const std::vector<uint8_t>& in);

}  // namespace compression
