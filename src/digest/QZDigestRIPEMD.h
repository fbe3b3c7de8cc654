// RIPEMD-160 (ISO/IEC 10118-3).
#pragma once

#include <array>
#include <cstdint>

namespace qz {

// The 20 digest bytes. A null Data is the empty message.
std::array<uint8_t, 20> ExtractDigestRIPEMD160(const void* Data, uint32_t DataSize);

}  // namespace qz
