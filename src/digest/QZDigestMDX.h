// MD2 (RFC 1319), MD4 (RFC 1320) and MD5 (RFC 1321).
#pragma once

#include <array>
#include <cstdint>

namespace qz {

enum TMDXVersion { dgMD2, dgMD4, dgMD5 };

// Each returns the 16 digest bytes, first output byte first. A null Data is the empty message.
std::array<uint8_t, 16> ExtractDigestMD2(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMD4(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMD5(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMDX(const void* Data, uint32_t DataSize, TMDXVersion Version);

}  // namespace qz
