// One Merkle–Damgård finisher for the digests built on sixteen-word blocks: the 32-bit-word
// hashes (MD4, MD5, SHA-1, RIPEMD-160, SHA-224/256: 64-byte blocks, a 64-bit bit count) and the
// 64-bit-word ones (SHA-384/512: 128-byte blocks, a 128-bit bit count, FIPS 180-4, 5.1.2).
//
// Each hash states its byte order, word type (32-bit unless it says otherwise), state size,
// output size and initial words, and supplies a compression function over a run of whole
// blocks. The one-shot form compresses every whole block of the caller's buffer in place (no
// copy), then pads the tail (0x80, zeros, the bit count in the hash's byte order) into one or
// two blocks on the stack. The incremental form (Incremental<H>, and Context<H> behind the
// public TDigestContext) does the same over pieces: it carries at most one partial block and
// the byte count, and its finish is the one-shot's tail step, so the two cannot disagree.
//
// Internal to the digest units; not part of the public surface.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/internal/ByteOrder.h"
#include "digest/QZDigestContext.h"
#include "framework/SecureMem.h"

namespace qz::md {

enum class ByteOrder { Little, Big };

// The byte order as a template argument, over the one byte-order header.
template <ByteOrder O>
inline uint32_t Load32(const uint8_t* p) {
  if constexpr (O == ByteOrder::Big)
    return detail::Load32BE(p);
  else
    return detail::Load32LE(p);
}

template <ByteOrder O>
inline void Store32(uint8_t* p, uint32_t v) {
  if constexpr (O == ByteOrder::Big)
    detail::Store32BE(p, v);
  else
    detail::Store32LE(p, v);
}

template <ByteOrder O>
inline uint64_t Load64(const uint8_t* p) {
  if constexpr (O == ByteOrder::Big)
    return detail::Load64BE(p);
  else
    return detail::Load64LE(p);
}

template <ByteOrder O>
inline void Store64(uint8_t* p, uint64_t v) {
  if constexpr (O == ByteOrder::Big)
    detail::Store64BE(p, v);
  else
    detail::Store64LE(p, v);
}

// Block size of the 32-bit-word hashes.
inline constexpr size_t kBlockBytes = 64;

// The hash's word: H::Word when it names one, 32 bits otherwise.
template <class H, class = void>
struct WordOf {
  using type = uint32_t;
};
template <class H>
struct WordOf<H, std::void_t<typename H::Word>> {
  using type = typename H::Word;
};
template <class H>
using Word = typename WordOf<H>::type;

// The messages shorter than H::kJoinBytes (0 when it names none) that the one-shot form copies
// whole beside their padding, so that a single compression call takes all of their blocks: for
// a hash whose compression gains by seeing several blocks at once, short messages included.
template <class H, class = void>
struct JoinOf {
  static constexpr size_t value = 0;
};
template <class H>
struct JoinOf<H, std::void_t<decltype(H::kJoinBytes)>> {
  static constexpr size_t value = H::kJoinBytes;
};

// Sixteen words per block; the bit count fills the last two words.
template <class H>
inline constexpr size_t BlockBytesOf = 16 * sizeof(Word<H>);
template <class H>
inline constexpr size_t LengthBytesOf = 2 * sizeof(Word<H>);

template <ByteOrder O, class W>
inline void StoreWord(uint8_t* p, W v) {
  if constexpr (sizeof(W) == 8)
    Store64<O>(p, v);
  else
    Store32<O>(p, v);
}

// H supplies:
//   static constexpr ByteOrder kOrder;
//   using Word = uint64_t;  (optional; 32-bit words otherwise)
//   static constexpr size_t kStateWords, kDigestWords;
//   static constexpr std::array<Word, kStateWords> kInit;
//   static void Compress(Word* state, const uint8_t* blocks, size_t count);
template <class H>
using DigestBytes = std::array<uint8_t, sizeof(Word<H>) * H::kDigestWords>;

// The digest of a message whose first `prefix` bytes (whole blocks) are already compressed into
// `start`, followed by `size` bytes at `data`. HMAC continues from its keyed states this way.
template <class H>
DigestBytes<H> DigestFrom(const std::array<Word<H>, H::kStateWords>& start, uint64_t prefix, const void* data,
                          size_t size) {
  using W = Word<H>;
  constexpr size_t kBlock = BlockBytesOf<H>, kLength = LengthBytesOf<H>;
  std::array<W, H::kStateWords> state = start;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (in == nullptr) size = 0;  // a null buffer is the empty message, whatever the count says

  constexpr size_t kJoin = JoinOf<H>::value;
  const size_t whole = size < kJoin ? 0 : size / kBlock;
  if (whole != 0) H::Compress(state.data(), in, whole);

  // Padding (RFC 1321, 3.1-3.2; FIPS 180-4, 5.1): 0x80, zeros, then the bit count in the last
  // kLength bytes of a block; one block more when the count no longer fits after the 0x80.
  const size_t rest = size - whole * kBlock;
  alignas(16) uint8_t tail[kJoin + 2 * kBlock];
  if (rest != 0) std::memcpy(tail, in + whole * kBlock, rest);
  tail[rest] = 0x80;
  const size_t tailBlocks = (rest + kLength) / kBlock + 1;
  const size_t end = tailBlocks * kBlock - 8;
  std::memset(tail + rest + 1, 0, end - rest - 1);
  const uint64_t bytes = prefix + size;
  // A 128-bit count's high half holds the three bits shifted out of the low half.
  if constexpr (kLength == 16) Store64<H::kOrder>(tail + end - 8, bytes >> 61);
  Store64<H::kOrder>(tail + end, bytes * 8u);
  H::Compress(state.data(), tail, tailBlocks);

  DigestBytes<H> out;
  for (size_t i = 0; i < H::kDigestWords; ++i) StoreWord<H::kOrder>(out.data() + sizeof(W) * i, state[i]);
  return out;
}

template <class H>
DigestBytes<H> Digest(const void* data, size_t size) {
  return DigestFrom<H>(H::kInit, 0, data, size);
}

// A hash with its type erased, for the keyed constructions (HMAC, PBKDF2) that run over any of
// them and need its states, not only its digests. The state is at most eight 64-bit words.
struct Engine {
  static constexpr size_t kMaxStateBytes = 64;
  uint32_t blockBytes, digestBytes, lengthBytes;
  bool bigEndian;
  void (*init)(void* state);
  void (*compress)(void* state, const uint8_t* blocks, size_t count);
  // The digest of `prefix` bytes already in `state`, then `size` bytes of data, into `out`.
  void (*finish)(const void* state, uint64_t prefix, const void* data, size_t size, uint8_t* out);
  // The digest bytes of a state, without padding (for callers that pad a fixed layout once).
  void (*output)(const void* state, uint8_t* out);
  // HMAC from keyed states (each one block in): the inner digest of `data`, then the outer digest
  // of that, in one call so that a short message pays one dispatch. `out` is written last, so it
  // may be where `data` lies.
  void (*mac)(const void* inner, const void* outer, const void* data, size_t size, uint8_t* out);
};

template <class H>
constexpr Engine MakeEngine() {
  using State = std::array<Word<H>, H::kStateWords>;
  static_assert(sizeof(State) <= Engine::kMaxStateBytes);
  return Engine{
      static_cast<uint32_t>(BlockBytesOf<H>),
      static_cast<uint32_t>(sizeof(DigestBytes<H>)),
      static_cast<uint32_t>(LengthBytesOf<H>),
      H::kOrder == ByteOrder::Big,
      [](void* state) { std::memcpy(state, H::kInit.data(), sizeof(State)); },
      [](void* state, const uint8_t* blocks, size_t count) {
        H::Compress(static_cast<Word<H>*>(state), blocks, count);
      },
      [](const void* state, uint64_t prefix, const void* data, size_t size, uint8_t* out) {
        State s;
        std::memcpy(s.data(), state, sizeof(State));
        const DigestBytes<H> d = DigestFrom<H>(s, prefix, data, size);
        std::memcpy(out, d.data(), d.size());
      },
      [](const void* state, uint8_t* out) {
        const auto* w = static_cast<const Word<H>*>(state);
        for (size_t i = 0; i < H::kDigestWords; ++i) StoreWord<H::kOrder>(out + sizeof(Word<H>) * i, w[i]);
      },
      [](const void* inner, const void* outer, const void* data, size_t size, uint8_t* out) {
        State s;
        std::memcpy(s.data(), inner, sizeof(State));
        DigestBytes<H> d = DigestFrom<H>(s, BlockBytesOf<H>, data, size);
        std::memcpy(s.data(), outer, sizeof(State));
        const DigestBytes<H> m = DigestFrom<H>(s, BlockBytesOf<H>, d.data(), d.size());
        SecureWipe(d.data(), d.size());
        SecureWipe(s.data(), sizeof(State));
        std::memcpy(out, m.data(), m.size());
      },
  };
}

// The incremental form: whole blocks of each piece are compressed where they lie, a block split
// across pieces goes through the buffer, and the finish hands the buffered tail to DigestFrom.
template <class H>
class Incremental {
 public:
  static constexpr size_t kBlock = BlockBytesOf<H>;

  Incremental() { Start(); }

  void Start() {
    state_ = H::kInit;
    compressed_ = 0;
    buffered_ = 0;
  }

  void Update(const void* data, size_t size) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size == 0) return;
    if (buffered_ != 0) {
      const size_t take = std::min(size, kBlock - buffered_);
      std::memcpy(buffer_ + buffered_, in, take);
      buffered_ += take;
      in += take;
      size -= take;
      if (buffered_ < kBlock) return;
      H::Compress(state_.data(), buffer_, 1);
      compressed_ += kBlock;
      buffered_ = 0;
    }
    const size_t whole = size / kBlock;
    if (whole != 0) {
      H::Compress(state_.data(), in, whole);
      compressed_ += whole * kBlock;  // a 64-bit count: any size, wrapping as the bit count does
      in += whole * kBlock;
      size -= whole * kBlock;
    }
    if (size != 0) {
      std::memcpy(buffer_, in, size);
      buffered_ = size;
    }
  }

  void Finish(uint8_t* out) {
    const DigestBytes<H> d = DigestFrom<H>(state_, compressed_, buffer_, buffered_);
    std::memcpy(out, d.data(), d.size());
    Start();
  }

 private:
  std::array<Word<H>, H::kStateWords> state_;
  uint64_t compressed_;  // bytes already in state_
  size_t buffered_;
  alignas(16) uint8_t buffer_[kBlock];
};

// The public incremental form over the same engine.
template <class H>
class Context final : public TDigestContext {
 public:
  Context() = default;
  // What was fed may be a key or a password: the state and the partial block go with the context.
  ~Context() override { SecureWipe(&engine_, sizeof engine_); }
  void Start() override { engine_.Start(); }
  void Update(const void* Data, size_t Size) override { engine_.Update(Data, Size); }
  void Finish(void* Digest) override { engine_.Finish(static_cast<uint8_t*>(Digest)); }
  using TDigestContext::Finish;
  size_t DigestByteLen() const override { return sizeof(DigestBytes<H>); }
  size_t BlockByteLen() const override { return BlockBytesOf<H>; }

 private:
  Incremental<H> engine_;
};

}  // namespace qz::md
