// SHA-1 (FIPS 180-1).
#pragma once

#include <array>
#include <cstdint>

namespace qz {

// The 20 digest bytes. A null Data, or a DataSize of 0, is the empty message.
std::array<uint8_t, 20> ExtractDigestSHA1(const void* Data, uint32_t DataSize);

// The compression runs on the processor's SHA extensions when it has them. Tests and benchmarks
// can force the portable code to check that both paths give the same results.
bool SHA1HardwareAvailable();
void SHA1UseHardware(bool use);  // no effect when the hardware path is unavailable
bool SHA1UsingHardware();

}  // namespace qz
