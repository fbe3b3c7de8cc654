#include "symmetric/QZPadding.h"

#include <cstring>

namespace qz {

namespace {

// All ones when a < b, else zero (a, b < 2^31), without a branch.
inline uint32_t LessMask(uint32_t a, uint32_t b) { return static_cast<uint32_t>(-static_cast<int32_t>((a - b) >> 31)); }

}  // namespace

void PKCS7Fill(void* Pad, uint32_t Count) { std::memset(Pad, static_cast<int>(Count), Count); }

bool PKCS7Check(const void* Data, uint32_t Size, uint32_t Block, uint32_t& Unpadded) {
  Unpadded = 0;
  if (Data == nullptr || Block == 0 || Block > 255 || Size == 0 || Size % Block != 0) return false;
  const auto* last = static_cast<const uint8_t*>(Data) + Size - Block;
  const uint32_t n = last[Block - 1];
  // n must be 1..Block: bad when n - 1 wraps (n = 0) or Block < n.
  uint32_t bad = LessMask(n - 1, 0x80000000u) ^ 0xFFFFFFFFu;
  bad |= LessMask(Block, n);
  for (uint32_t i = 0; i < Block; ++i) {
    // Byte Block-1-i belongs to the padding when i < n; then it must equal n.
    bad |= LessMask(i, n) & (last[Block - 1 - i] ^ n);
  }
  Unpadded = Size - (n & ~bad & 0xFF);
  return bad == 0;
}

}  // namespace qz
