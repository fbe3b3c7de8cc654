// One Merkle–Damgård finisher for the 64-byte-block digests (MD4, MD5, SHA-1, RIPEMD-160).
//
// Each hash states its byte order, state size, output size and initial words, and supplies a
// compression function over a run of whole blocks. The engine compresses every whole block of
// the caller's buffer in place (no copy), then pads the tail (0x80, zeros, the 64-bit bit count
// in the hash's byte order) into one or two blocks on the stack. No allocation, no context kept
// between calls: the library's digests are one-shot over one contiguous buffer.
//
// Internal to the digest units; not part of the public surface.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::md {

enum class ByteOrder { Little, Big };

template <ByteOrder O>
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr ((O == ByteOrder::Big) == (std::endian::native == std::endian::little))
    v = __builtin_bswap32(v);
  return v;
}

template <ByteOrder O>
inline void Store32(uint8_t* p, uint32_t v) {
  if constexpr ((O == ByteOrder::Big) == (std::endian::native == std::endian::little))
    v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

template <ByteOrder O>
inline void Store64(uint8_t* p, uint64_t v) {
  if constexpr ((O == ByteOrder::Big) == (std::endian::native == std::endian::little))
    v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

inline constexpr size_t kBlockBytes = 64;

// H supplies:
//   static constexpr ByteOrder kOrder;
//   static constexpr size_t kStateWords, kDigestWords;
//   static constexpr std::array<uint32_t, kStateWords> kInit;
//   static void Compress(uint32_t* state, const uint8_t* blocks, size_t count);
template <class H>
std::array<uint8_t, 4 * H::kDigestWords> Digest(const void* data, size_t size) {
  std::array<uint32_t, H::kStateWords> state = H::kInit;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (in == nullptr) size = 0;  // a null buffer is the empty message, whatever the count says

  const size_t whole = size / kBlockBytes;
  if (whole != 0) H::Compress(state.data(), in, whole);

  // Padding (RFC 1321, 3.1-3.2; FIPS 180-1, 4): 0x80, zeros to 56 mod 64, the bit count.
  const size_t rest = size % kBlockBytes;
  alignas(16) uint8_t tail[2 * kBlockBytes];
  if (rest != 0) std::memcpy(tail, in + whole * kBlockBytes, rest);
  tail[rest] = 0x80;
  const size_t tailBlocks = rest < kBlockBytes - 8 ? 1 : 2;
  const size_t end = tailBlocks * kBlockBytes - 8;
  std::memset(tail + rest + 1, 0, end - rest - 1);
  Store64<H::kOrder>(tail + end, static_cast<uint64_t>(size) * 8u);
  H::Compress(state.data(), tail, tailBlocks);

  std::array<uint8_t, 4 * H::kDigestWords> out;
  for (size_t i = 0; i < H::kDigestWords; ++i) Store32<H::kOrder>(out.data() + 4 * i, state[i]);
  return out;
}

}  // namespace qz::md
