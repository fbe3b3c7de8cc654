// The four modes of the symmetric frame (NIST SP 800-38A, CFB and OFB with whole-block
// feedback, no padding), written once over a cipher's block functions, and the TBlockOps table
// that hands them to the block-cipher engine.
//
// A cipher describes its 8-byte block by a kernel type K:
//   using Key, State;                       the typed expanded key; the block as the rounds hold it
//   static State Load(const uint8_t* p);    bytes to State: a permutation of the 64 bits, so that
//   static void Store(uint8_t* p, State);   the xor of two States is the State of the bytes' xor
//   static State Xor(State a, State b);
//   static State Encrypt(const Key&, State); static State Decrypt(const Key&, State);
//   static void EncryptBlocks(const Key&, uint8_t* p, uint32_t n);   n independent blocks in place
//   static void DecryptBlocks(const Key&, uint8_t* p, uint32_t n);   (ECB), as fast as it can
// The chained modes (CBC and CFB encryption, OFB) keep their register as a State, so the chain
// never leaves the processor's registers and never waits on a byte swap or a permutation that
// Load and Store would undo; the parallel ones (ECB, CBC and CFB decryption) run the cipher's
// many-blocks function over chunks and xor afterwards, word by word.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/internal/ByteOrder.h"
#include "symmetric/QZBlockCipher.h"

namespace qz::detail {

constexpr uint32_t kBlockBytes = 8;
// Blocks per chunk of the parallel modes: a copy of the chunk stays in the first-level cache.
constexpr uint32_t kChunkBlocks = 64;

// Xors `Blocks` 8-byte blocks of `x` into `p`.
[[gnu::always_inline]] inline void XorBlocks(uint8_t* p, const uint8_t* x, uint32_t Blocks) {
  for (uint32_t i = 0; i < Blocks; ++i)
    StoreNative(p + 8 * i, LoadNative<uint64_t>(p + 8 * i) ^ LoadNative<uint64_t>(x + 8 * i));
}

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

  static void CBCDecrypt(const Key& k, uint8_t* p, uint32_t Blocks, uint8_t* R) {
    uint8_t c[(kChunkBlocks + 1) * kBlockBytes];
    std::memcpy(c, R, kBlockBytes);
    while (Blocks) {
      const uint32_t m = Blocks < kChunkBlocks ? Blocks : kChunkBlocks;
      std::memcpy(c + kBlockBytes, p, m * kBlockBytes);
      K::DecryptBlocks(k, p, m);
      XorBlocks(p, c, m);  // each block with the ciphertext before it
      std::memcpy(c, c + m * kBlockBytes, kBlockBytes);
      p += m * kBlockBytes;
      Blocks -= m;
    }
    std::memcpy(R, c, kBlockBytes);
  }

  // CFB and OFB over Size bytes, the last segment possibly short.
  static void CFBEncrypt(const Key& k, uint8_t* p, uint32_t Size, uint8_t* R) {
    State r = K::Load(R);
    for (; Size >= kBlockBytes; Size -= kBlockBytes, p += kBlockBytes) {
      r = K::Xor(K::Load(p), K::Encrypt(k, r));
      K::Store(p, r);
    }
    if (Size) XorTail(p, Size, K::Encrypt(k, r));
  }

  // Every keystream block is the encryption of the ciphertext block before it, so decryption
  // runs the cipher over the ciphertext shifted by one block, many blocks at a time.
  static void CFBDecrypt(const Key& k, uint8_t* p, uint32_t Size, uint8_t* R) {
    uint8_t ks[kChunkBlocks * kBlockBytes];
    uint8_t prev[kBlockBytes];
    std::memcpy(prev, R, kBlockBytes);
    uint32_t Blocks = Size / kBlockBytes;
    while (Blocks) {
      const uint32_t m = Blocks < kChunkBlocks ? Blocks : kChunkBlocks;
      std::memcpy(ks, prev, kBlockBytes);
      std::memcpy(ks + kBlockBytes, p, (m - 1) * kBlockBytes);
      std::memcpy(prev, p + (m - 1) * kBlockBytes, kBlockBytes);
      K::EncryptBlocks(k, ks, m);
      XorBlocks(p, ks, m);
      p += m * kBlockBytes;
      Blocks -= m;
    }
    if (Size % kBlockBytes) XorTail(p, Size % kBlockBytes, K::Encrypt(k, K::Load(prev)));
  }

  static void OFB(const Key& k, uint8_t* p, uint32_t Size, uint8_t* R) {
    State r = K::Load(R);
    for (; Size >= kBlockBytes; Size -= kBlockBytes, p += kBlockBytes) {
      r = K::Encrypt(k, r);
      K::Store(p, K::Xor(K::Load(p), r));
    }
    if (Size) XorTail(p, Size, K::Encrypt(k, r));
  }

  static void Run(const Key& k, TCipherMode Mode, bool Encrypting, uint8_t* W, uint32_t n, uint8_t* R) {
    switch (Mode) {
      case cmECB:
        if (Encrypting) K::EncryptBlocks(k, W, n / kBlockBytes);
        else K::DecryptBlocks(k, W, n / kBlockBytes);
        break;
      case cmCBC:
        if (Encrypting) CBCEncrypt(k, W, n / kBlockBytes, R);
        else CBCDecrypt(k, W, n / kBlockBytes, R);
        break;
      case cmCFB:
        if (Encrypting) CFBEncrypt(k, W, n, R);
        else CFBDecrypt(k, W, n, R);
        break;
      case cmOFB:
        OFB(k, W, n, R);
        break;
    }
  }

  static constexpr TBlockOps<Key> kOps = {&Encrypt1, &Decrypt1, &Run};

 private:
  static void XorTail(uint8_t* p, uint32_t Size, State keystream) {
    uint8_t t[kBlockBytes];
    K::Store(t, keystream);
    for (uint32_t i = 0; i < Size; ++i) p[i] ^= t[i];
  }
};

// A block as two big-endian 32-bit halves (Blowfish, CAST-128).
struct Halves {
  uint32_t l, r;
};
[[gnu::always_inline]] inline Halves LoadHalvesBE(const uint8_t* p) { return {Load32BE(p), Load32BE(p + 4)}; }
[[gnu::always_inline]] inline void StoreHalvesBE(uint8_t* p, Halves h) {
  Store32BE(p, h.l);
  Store32BE(p + 4, h.r);
}
[[gnu::always_inline]] inline Halves XorHalves(Halves a, Halves b) { return {a.l ^ b.l, a.r ^ b.r}; }

// The table of kernel K, for the engine's constructor or SetBlockOps.
template <typename K>
constexpr const TBlockOps<typename K::Key>& BlockOpsOf() {
  return BlockModes<K>::kOps;
}

}  // namespace qz::detail
