// The modes of the symmetric frame (NIST SP 800-38A, CFB and OFB with whole-block feedback,
// CTR over the whole block, no padding), written once over a cipher's block functions, and the TBlockOps table
// that hands them to the block-cipher engine.
//
// A cipher of 8-byte blocks describes its block by a kernel type K (AES, with its 16-byte block
// and its paths chosen by processor feature, has modes of its own: symmetric/internal/AESPaths.h):
//   using Key, State;                       the typed expanded key; the block as the rounds hold it
//   static State Load(const uint8_t* p);    bytes to State: a permutation of the 64 bits, so that
//   static void Store(uint8_t* p, State);   the xor of two States is the State of the bytes' xor
//   static State Xor(State a, State b);
//   static State Encrypt(const Key&, State); static State Decrypt(const Key&, State);
//   static void EncryptBlocks(const Key&, uint8_t* p, uint32_t n);   n independent blocks in place
//   static void DecryptBlocks(const Key&, uint8_t* p, uint32_t n);   (ECB), as fast as it can
//   static constexpr bool kDecryptInPairs = true;   optional, see CBCDecryptInPairs
//   static bool DecryptInPairs(uint32_t n);   optional, instead: pairs for the runs it says, the
//                                           many-blocks function (a vector path) for the others
// The chained modes (CBC and CFB encryption, OFB) keep their register as a State, so the chain
// never leaves the processor's registers and never waits on a byte swap or a permutation that
// Load and Store would undo; the parallel ones (ECB, CBC and CFB decryption, CTR) run the
// cipher's many-blocks function over chunks and xor afterwards, word by word.
//
// CFB encryption, OFB and CTR read their input `in` as they go and write `out`, the same bytes or
// apart, so a result kept apart from the caller's bytes costs them no copy: their input is
// wanted only when a block's keystream is done. The other modes run in place, over a copy the
// frame made before the cipher starts, as measured faster: CBC encryption wants each input
// block at the start of the chain, where a load that waits on a store to the other buffer
// (addresses a multiple of 4 KiB apart look the same to the processor at first) stretches
// every block; the parallel modes' many-blocks functions work in place, and CFB decryption
// reading apart was 2-4 % slower for RC5, its loops a register short.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/internal/ByteOrder.h"
#include "symmetric/internal/BlockEngine.h"

namespace qz::detail {

constexpr uint32_t kBlockBytes = 8;
// Blocks per chunk of the parallel modes: a copy of the chunk stays in the first-level cache.
constexpr uint32_t kChunkBlocks = 64;

template <typename K>
struct BlockModes {
  using Key = typename K::Key;
  using State = typename K::State;

  static void Encrypt1(const Key& k, void* Block) {
    uint8_t* b = static_cast<uint8_t*>(Block);
    K::Store(b, K::Encrypt(k, K::Load(b)));
  }
  static void Decrypt1(const Key& k, void* Block) {
    uint8_t* b = static_cast<uint8_t*>(Block);
    K::Store(b, K::Decrypt(k, K::Load(b)));
  }

  // CBC over `Blocks` blocks from the register R, which is left holding the last ciphertext.
  static void CBCEncrypt(const Key& k, uint8_t* p, uint32_t Blocks, uint8_t* R) {
    State r = K::Load(R);
    for (; Blocks; --Blocks, p += kBlockBytes) {
      r = K::Encrypt(k, K::Xor(K::Load(p), r));
      K::Store(p, r);
    }
    K::Store(R, r);
  }

  // The chunk's ciphertext is kept as words (c[i + 1] for block i, c[0] the one before the
  // chunk), copied and xored by the compiler's inline loops rather than through memcpy calls,
  // which cost more than the xor on short messages.
  static void CBCDecrypt(const Key& k, uint8_t* p, uint32_t Blocks, uint8_t* R) {
    if constexpr (requires { K::DecryptInPairs(Blocks); }) {
      if (K::DecryptInPairs(Blocks)) return CBCDecryptInPairs(k, p, Blocks, R);
    } else if constexpr (requires { K::kDecryptInPairs; }) {
      return CBCDecryptInPairs(k, p, Blocks, R);
    }
    uint64_t c[kChunkBlocks + 1];
    c[0] = LoadNative<uint64_t>(R);
    while (Blocks) {
      const uint32_t m = Blocks < kChunkBlocks ? Blocks : kChunkBlocks;
      for (uint32_t i = 0; i < m; ++i) c[i + 1] = LoadNative<uint64_t>(p + 8 * i);
      K::DecryptBlocks(k, p, m);
      for (uint32_t i = 0; i < m; ++i) StoreNative(p + 8 * i, LoadNative<uint64_t>(p + 8 * i) ^ c[i]);
      c[0] = c[m];
      p += m * kBlockBytes;
      Blocks -= m;
    }
    StoreNative(R, c[0]);
  }

  // A kernel whose rounds are unrolled says kDecryptInPairs: two inlined decryptions side by side
  // fill the pipeline as well as its many-blocks function would, and the xor stays in registers
  // (measured 1.09 x the chunked form for Blowfish at 64 bytes).
  static void CBCDecryptInPairs(const Key& k, uint8_t* p, uint32_t Blocks, uint8_t* R) {
    State prev = K::Load(R);
    for (; Blocks >= 2; Blocks -= 2, p += 2 * kBlockBytes) {
      const State c0 = K::Load(p), c1 = K::Load(p + kBlockBytes);
      const State a = K::Decrypt(k, c0), b = K::Decrypt(k, c1);
      K::Store(p, K::Xor(a, prev));
      K::Store(p + kBlockBytes, K::Xor(b, c0));
      prev = c1;
    }
    if (Blocks) {
      const State c = K::Load(p);
      K::Store(p, K::Xor(K::Decrypt(k, c), prev));
      prev = c;
    }
    K::Store(R, prev);
  }

  // CFB and OFB over Size bytes, the last segment possibly short; the register is left holding
  // the last ciphertext (CFB) or keystream (OFB) block of the whole ones.
  static void CFBEncrypt(const Key& k, const uint8_t* in, uint8_t* out, uint32_t Size, uint8_t* R) {
    State r = K::Load(R);
    for (; Size >= kBlockBytes; Size -= kBlockBytes, in += kBlockBytes, out += kBlockBytes) {
      r = K::Xor(K::Load(in), K::Encrypt(k, r));
      K::Store(out, r);
    }
    K::Store(R, r);
    if (Size) XorTail(in, out, Size, K::Encrypt(k, r));
  }

  // Every keystream block is the encryption of the ciphertext block before it, so decryption
  // runs the cipher over the ciphertext shifted by one block, many blocks at a time.
  static void CFBDecrypt(const Key& k, uint8_t* p, uint32_t Size, uint8_t* R) {
    alignas(8) uint8_t ks[kChunkBlocks * kBlockBytes];
    uint64_t prev = LoadNative<uint64_t>(R);
    uint32_t Blocks = Size / kBlockBytes;
    while (Blocks) {
      const uint32_t m = Blocks < kChunkBlocks ? Blocks : kChunkBlocks;
      StoreNative(ks, prev);
      for (uint32_t i = 1; i < m; ++i) StoreNative(ks + 8 * i, LoadNative<uint64_t>(p + 8 * (i - 1)));
      prev = LoadNative<uint64_t>(p + 8 * (m - 1));
      K::EncryptBlocks(k, ks, m);
      for (uint32_t i = 0; i < m; ++i)
        StoreNative(p + 8 * i, LoadNative<uint64_t>(p + 8 * i) ^ LoadNative<uint64_t>(ks + 8 * i));
      p += m * kBlockBytes;
      Blocks -= m;
    }
    StoreNative(R, prev);
    if (Size % kBlockBytes) XorTail(p, p, Size % kBlockBytes, K::Encrypt(k, K::Load(R)));
  }

  static void OFB(const Key& k, const uint8_t* in, uint8_t* out, uint32_t Size, uint8_t* R) {
    State r = K::Load(R);
    for (; Size >= kBlockBytes; Size -= kBlockBytes, in += kBlockBytes, out += kBlockBytes) {
      r = K::Encrypt(k, r);
      K::Store(out, K::Xor(K::Load(in), r));
    }
    K::Store(R, r);
    if (Size) XorTail(in, out, Size, K::Encrypt(k, r));
  }

  // The keystream is the cipher over successive counters (NIST SP 800-38A 6.5), independent
  // blocks, so it runs many at a time; the register is left holding the next counter.
  static void CTR(const Key& k, const uint8_t* in, uint8_t* out, uint32_t Size, uint8_t* R) {
    alignas(8) uint8_t ks[kChunkBlocks * kBlockBytes];
    uint64_t ctr = Load64BE(R);
    uint32_t Blocks = Size / kBlockBytes;
    while (Blocks) {
      const uint32_t m = Blocks < kChunkBlocks ? Blocks : kChunkBlocks;
      for (uint32_t i = 0; i < m; ++i) Store64BE(ks + 8 * i, ctr++);
      K::EncryptBlocks(k, ks, m);
      for (uint32_t i = 0; i < m; ++i)
        StoreNative(out + 8 * i, LoadNative<uint64_t>(in + 8 * i) ^ LoadNative<uint64_t>(ks + 8 * i));
      in += m * kBlockBytes;
      out += m * kBlockBytes;
      Blocks -= m;
    }
    Store64BE(R, ctr);
    if (Size % kBlockBytes) XorTail(in, out, Size % kBlockBytes, K::Encrypt(k, K::Load(R)));
  }

  static void Run(const Key& k, TCipherMode Mode, bool Encrypting, const uint8_t* in, uint8_t* out, uint32_t n,
                  uint8_t* R) {
    switch (Mode) {
      case cmECB:
        assert(in == out);  // the frame copies first; see above
        if (Encrypting)
          K::EncryptBlocks(k, out, n / kBlockBytes);
        else
          K::DecryptBlocks(k, out, n / kBlockBytes);
        break;
      case cmCBC:
        assert(in == out);
        if (Encrypting)
          CBCEncrypt(k, out, n / kBlockBytes, R);
        else
          CBCDecrypt(k, out, n / kBlockBytes, R);
        break;
      case cmCFB:
        if (Encrypting) {
          CFBEncrypt(k, in, out, n, R);
        } else {
          assert(in == out);
          CFBDecrypt(k, out, n, R);
        }
        break;
      case cmOFB:
        OFB(k, in, out, n, R);
        break;
      case cmCTR:
        CTR(k, in, out, n, R);
        break;
    }
  }

  static constexpr TBlockOps<Key> kOps = {&Encrypt1, &Decrypt1, &Run};

 private:
  static void XorTail(const uint8_t* in, uint8_t* out, uint32_t Size, State keystream) {
    uint8_t t[kBlockBytes];
    K::Store(t, keystream);
    for (uint32_t i = 0; i < Size; ++i) out[i] = in[i] ^ t[i];
  }
};

// A block as two big-endian 32-bit halves (Blowfish, CAST-128), read and written with one
// 8-byte access: the parallel modes read back whole blocks that the many-blocks functions have
// just written, and a load that spans two narrower stores waits for both to reach the cache.
struct Halves {
  uint32_t l, r;
};
[[gnu::always_inline]] inline Halves LoadHalvesBE(const uint8_t* p) {
  const uint64_t v = Load64BE(p);
  return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)};
}
[[gnu::always_inline]] inline void StoreHalvesBE(uint8_t* p, Halves h) { Store64BE(p, uint64_t{h.l} << 32 | h.r); }
[[gnu::always_inline]] inline Halves XorHalves(Halves a, Halves b) { return {a.l ^ b.l, a.r ^ b.r}; }

// The table of kernel K, for the engine's constructor or SetBlockOps.
template <typename K>
constexpr const TBlockOps<typename K::Key>& BlockOpsOf() {
  return BlockModes<K>::kOps;
}

}  // namespace qz::detail
