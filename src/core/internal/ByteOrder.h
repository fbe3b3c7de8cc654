// Loads and stores of 16-, 32- and 64-bit words in a stated byte order, at any address: the one
// place where ciphers and digests turn bytes into words. Each is a single memcpy (one unaligned
// access) and, where the order differs from the host's, one byte swap.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qz::detail {

// The library runs on little-endian hosts only, and says so here, once: the ciphers' expanded
// keys are host words whose bytes are what GetExtKeyHexStr shows (defined as little-endian), RC4
// keeps its state and RC5 its blocks as host words used in place, and the big numbers' digit
// records are read as limbs where they lie. The loads and stores below still name their order,
// so that the code reads as the standards do.
static_assert(std::endian::native == std::endian::little, "QZ requires a little-endian host");

template <typename T>
[[gnu::always_inline]] inline T LoadNative(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
[[gnu::always_inline]] inline void StoreNative(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename T>
[[gnu::always_inline]] constexpr T ByteSwap(T v) {
  if constexpr (sizeof(T) == 2)
    return static_cast<T>(__builtin_bswap16(v));
  else if constexpr (sizeof(T) == 4)
    return static_cast<T>(__builtin_bswap32(v));
  else
    return static_cast<T>(__builtin_bswap64(v));
}

template <typename T>
[[gnu::always_inline]] inline T LoadLE(const void* p) {
  const T v = LoadNative<T>(p);
  if constexpr (std::endian::native == std::endian::little)
    return v;
  else
    return ByteSwap(v);
}

template <typename T>
[[gnu::always_inline]] inline T LoadBE(const void* p) {
  const T v = LoadNative<T>(p);
  if constexpr (std::endian::native == std::endian::big)
    return v;
  else
    return ByteSwap(v);
}

template <typename T>
[[gnu::always_inline]] inline void StoreLE(void* p, T v) {
  if constexpr (std::endian::native == std::endian::little)
    StoreNative(p, v);
  else
    StoreNative(p, ByteSwap(v));
}

template <typename T>
[[gnu::always_inline]] inline void StoreBE(void* p, T v) {
  if constexpr (std::endian::native == std::endian::big)
    StoreNative(p, v);
  else
    StoreNative(p, ByteSwap(v));
}

inline uint16_t Load16LE(const void* p) { return LoadLE<uint16_t>(p); }
inline uint16_t Load16BE(const void* p) { return LoadBE<uint16_t>(p); }
inline uint32_t Load32LE(const void* p) { return LoadLE<uint32_t>(p); }
inline uint32_t Load32BE(const void* p) { return LoadBE<uint32_t>(p); }
inline uint64_t Load64LE(const void* p) { return LoadLE<uint64_t>(p); }
inline uint64_t Load64BE(const void* p) { return LoadBE<uint64_t>(p); }
inline void Store16LE(void* p, uint16_t v) { StoreLE(p, v); }
inline void Store16BE(void* p, uint16_t v) { StoreBE(p, v); }
inline void Store32LE(void* p, uint32_t v) { StoreLE(p, v); }
inline void Store32BE(void* p, uint32_t v) { StoreBE(p, v); }
inline void Store64LE(void* p, uint64_t v) { StoreLE(p, v); }
inline void Store64BE(void* p, uint64_t v) { StoreBE(p, v); }

}  // namespace qz::detail
