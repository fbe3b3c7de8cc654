// One Merkle–Damgård engine for the block digests (MD4, MD5, SHA-1, RIPEMD-160, and any other
// built the same way), incremental, with the one-shot form as the incremental one fed once.
//
// Each hash states its byte order, state size, output size and initial words, and supplies a
// compression function over a run of whole blocks. The engine buffers at most one partial
// block: whole blocks of the caller's data are compressed where they lie (no copy), and only
// a block split across two updates goes through the buffer. The finish pads the tail (0x80,
// zeros, the bit count in the hash's byte order) into one or two blocks. No allocation.
//
// Internal to the digest units; not part of the public surface.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digest/QZDigestContext.h"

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
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr ((O == ByteOrder::Big) == (std::endian::native == std::endian::little))
    v = __builtin_bswap64(v);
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

// The block of MD4, MD5, SHA-1, RIPEMD-160 (and SHA-224/256); a hash may state another.
inline constexpr size_t kBlockBytes = 64;

// H supplies:
//   static constexpr ByteOrder kOrder;
//   static constexpr size_t kStateWords, kDigestWords;   // kDigestWords <= kStateWords
//   static constexpr std::array<Word, kStateWords> kInit;
//   static void Compress(Word* state, const uint8_t* blocks, size_t count);
// and may supply (defaults in brackets):
//   using Word = ...;                        [uint32_t]  the state word, 32 or 64 bits
//   static constexpr size_t kBlockBytes;     [64]        e.g. 128 for SHA-384/512
//   static constexpr size_t kLengthBytes;    [8]         the bit count's width, 8 or 16
template <class H>
struct Traits {
  static constexpr size_t Block() {
    if constexpr (requires { H::kBlockBytes; }) return H::kBlockBytes; else return kBlockBytes;
  }
  static constexpr size_t Length() {
    if constexpr (requires { H::kLengthBytes; }) return H::kLengthBytes; else return 8;
  }
  template <class T>
  static auto WordOf(int) -> typename T::Word;
  template <class T>
  static auto WordOf(...) -> uint32_t;
  using Word = decltype(WordOf<H>(0));
};

template <class H>
class Engine {
 public:
  using Word = typename Traits<H>::Word;
  static constexpr size_t kBlock = Traits<H>::Block();
  static constexpr size_t kLength = Traits<H>::Length();
  static constexpr size_t kDigestBytes = sizeof(Word) * H::kDigestWords;
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  static_assert(kLength == 8 || kLength == 16);
  static_assert(H::kDigestWords <= H::kStateWords);
  using Result = std::array<uint8_t, kDigestBytes>;

  Engine() { Start(); }

  void Start() {
    state_ = H::kInit;
    bytes_ = 0;
    buffered_ = 0;
  }

  void Update(const void* data, size_t size) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size == 0) return;
    bytes_ += size;  // wraps after 2^64 bytes, as the bit count's width allows
    if (buffered_ != 0) {
      const size_t take = std::min(size, kBlock - buffered_);
      std::memcpy(buffer_ + buffered_, in, take);
      buffered_ += take;
      in += take;
      size -= take;
      if (buffered_ < kBlock) return;
      H::Compress(state_.data(), buffer_, 1);
      buffered_ = 0;
    }
    const size_t whole = size / kBlock;
    if (whole != 0) {
      H::Compress(state_.data(), in, whole);
      in += whole * kBlock;
      size -= whole * kBlock;
    }
    if (size != 0) {
      std::memcpy(buffer_, in, size);
      buffered_ = size;
    }
  }

  void Finish(uint8_t* out) {
    Final(state_.data(), buffer_, buffered_, bytes_, out);
    Start();
  }

  // Padding (RFC 1321, 3.1-3.2; FIPS 180-4, 5.1) and output, for Finish and the one-shot form:
  // `block` holds the message's last `rest` bytes (rest < kBlock) of `bytes` in all; 0x80,
  // zeros up to the bit count, the bit count in the last kLength bytes (in a block of its own
  // when it does not fit after the tail).
  static void Final(Word* state, uint8_t* block, size_t rest, uint64_t bytes, uint8_t* out) {
    block[rest++] = 0x80;
    if (rest > kBlock - kLength) {
      std::memset(block + rest, 0, kBlock - rest);
      H::Compress(state, block, 1);
      rest = 0;
    }
    std::memset(block + rest, 0, kBlock - kLength - rest);
    const uint64_t low = bytes << 3, high = bytes >> 61;
    uint8_t* count = block + kBlock - kLength;
    if constexpr (kLength == 16) {
      const bool big = H::kOrder == ByteOrder::Big;
      Store64<H::kOrder>(count, big ? high : low);
      Store64<H::kOrder>(count + 8, big ? low : high);
    } else {
      Store64<H::kOrder>(count, low);
    }
    H::Compress(state, block, 1);
    for (size_t i = 0; i < H::kDigestWords; ++i) {
      if constexpr (sizeof(Word) == 4)
        Store32<H::kOrder>(out + 4 * i, state[i]);
      else
        Store64<H::kOrder>(out + 8 * i, state[i]);
    }
  }

 private:
  std::array<Word, H::kStateWords> state_;
  uint64_t bytes_;
  size_t buffered_;
  alignas(16) uint8_t buffer_[kBlock];
};

// The one-shot form: Update and Finish of a fresh engine, with the buffer step left out (whole
// blocks are compressed where they lie, the tail goes straight to the padding).
// A null buffer is the empty message, whatever the count says.
template <class H>
typename Engine<H>::Result Digest(const void* data, size_t size) {
  using E = Engine<H>;
  std::array<typename E::Word, H::kStateWords> state = H::kInit;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (in == nullptr) size = 0;
  const size_t whole = size / E::kBlock;
  if (whole != 0) H::Compress(state.data(), in, whole);
  const size_t rest = size % E::kBlock;
  alignas(16) uint8_t tail[E::kBlock];
  if (rest != 0) std::memcpy(tail, in + whole * E::kBlock, rest);
  typename E::Result out;
  E::Final(state.data(), tail, rest, size, out.data());
  return out;
}

// The public incremental form over the same engine.
template <class H>
class Context final : public TDigestContext {
 public:
  void Start() override { engine_.Start(); }
  void Update(const void* Data, size_t Size) override { engine_.Update(Data, Size); }
  void Finish(void* Digest) override { engine_.Finish(static_cast<uint8_t*>(Digest)); }
  using TDigestContext::Finish;
  size_t DigestByteLen() const override { return Engine<H>::kDigestBytes; }
  size_t BlockByteLen() const override { return Engine<H>::kBlock; }

 private:
  Engine<H> engine_;
};

}  // namespace qz::md
