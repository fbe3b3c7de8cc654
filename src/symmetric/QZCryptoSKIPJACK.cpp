#include "symmetric/QZCryptoSKIPJACK.h"

#include <cstring>

#include "symmetric/internal/BlockModes.h"

namespace qz {

namespace {

// The F table (the S-box of the published algorithm).
constexpr uint8_t F[256] = {
    0xA3, 0xD7, 0x09, 0x83, 0xF8, 0x48, 0xF6, 0xF4, 0xB3, 0x21, 0x15, 0x78, 0x99, 0xB1, 0xAF, 0xF9,
    0xE7, 0x2D, 0x4D, 0x8A, 0xCE, 0x4C, 0xCA, 0x2E, 0x52, 0x95, 0xD9, 0x1E, 0x4E, 0x38, 0x44, 0x28,
    0x0A, 0xDF, 0x02, 0xA0, 0x17, 0xF1, 0x60, 0x68, 0x12, 0xB7, 0x7A, 0xC3, 0xE9, 0xFA, 0x3D, 0x53,
    0x96, 0x84, 0x6B, 0xBA, 0xF2, 0x63, 0x9A, 0x19, 0x7C, 0xAE, 0xE5, 0xF5, 0xF7, 0x16, 0x6A, 0xA2,
    0x39, 0xB6, 0x7B, 0x0F, 0xC1, 0x93, 0x81, 0x1B, 0xEE, 0xB4, 0x1A, 0xEA, 0xD0, 0x91, 0x2F, 0xB8,
    0x55, 0xB9, 0xDA, 0x85, 0x3F, 0x41, 0xBF, 0xE0, 0x5A, 0x58, 0x80, 0x5F, 0x66, 0x0B, 0xD8, 0x90,
    0x35, 0xD5, 0xC0, 0xA7, 0x33, 0x06, 0x65, 0x69, 0x45, 0x00, 0x94, 0x56, 0x6D, 0x98, 0x9B, 0x76,
    0x97, 0xFC, 0xB2, 0xC2, 0xB0, 0xFE, 0xDB, 0x20, 0xE1, 0xEB, 0xD6, 0xE4, 0xDD, 0x47, 0x4A, 0x1D,
    0x42, 0xED, 0x9E, 0x6E, 0x49, 0x3C, 0xCD, 0x43, 0x27, 0xD2, 0x07, 0xD4, 0xDE, 0xC7, 0x67, 0x18,
    0x89, 0xCB, 0x30, 0x1F, 0x8D, 0xC6, 0x8F, 0xAA, 0xC8, 0x74, 0xDC, 0xC9, 0x5D, 0x5C, 0x31, 0xA4,
    0x70, 0x88, 0x61, 0x2C, 0x9F, 0x0D, 0x2B, 0x87, 0x50, 0x82, 0x54, 0x64, 0x26, 0x7D, 0x03, 0x40,
    0x34, 0x4B, 0x1C, 0x73, 0xD1, 0xC4, 0xFD, 0x3B, 0xCC, 0xFB, 0x7F, 0xAB, 0xE6, 0x3E, 0x5B, 0xA5,
    0xAD, 0x04, 0x23, 0x9C, 0x14, 0x51, 0x22, 0xF0, 0x29, 0x79, 0x71, 0x7E, 0xFF, 0x8C, 0x0E, 0xE2,
    0x0C, 0xEF, 0xBC, 0x72, 0x75, 0x6F, 0x37, 0xA1, 0xEC, 0xD3, 0x8E, 0x62, 0x8B, 0x86, 0x10, 0xE8,
    0x08, 0x77, 0x11, 0xBE, 0x92, 0x4F, 0x24, 0xC5, 0x32, 0x36, 0x9D, 0xCF, 0xF3, 0xA6, 0xBB, 0xAC,
    0x5E, 0x6C, 0xA9, 0x13, 0x57, 0x25, 0xB5, 0xE3, 0xBD, 0xA8, 0x3A, 0x01, 0x05, 0x59, 0x2A, 0x46,
};

// The G permutation of step k (0-based): four Feistel rounds over the word's two bytes with
// the key bytes 4k .. 4k+3 (mod 10). K is a template argument so that the table offsets fold.
template <int K>
[[gnu::always_inline]] inline uint32_t G(const SkipJackExtendedKey* x, uint32_t w) {
  uint32_t hi = w >> 8, lo = w & 0xFF;
  hi ^= x->T[(4 * K) % 10][lo];
  lo ^= x->T[(4 * K + 1) % 10][hi];
  hi ^= x->T[(4 * K + 2) % 10][lo];
  lo ^= x->T[(4 * K + 3) % 10][hi];
  return (hi << 8) | lo;
}

template <int K>
[[gnu::always_inline]] inline uint32_t GInv(const SkipJackExtendedKey* x, uint32_t w) {
  uint32_t hi = w >> 8, lo = w & 0xFF;
  lo ^= x->T[(4 * K + 3) % 10][hi];
  hi ^= x->T[(4 * K + 2) % 10][lo];
  lo ^= x->T[(4 * K + 1) % 10][hi];
  hi ^= x->T[(4 * K) % 10][lo];
  return (hi << 8) | lo;
}

// Steps 1-8 and 17-24 follow rule A, steps 9-16 and 25-32 rule B; the counter of step K
// (0-based) is K + 1. Both rules leave the words rotated by one place, so instead of moving
// them the next step gets the four variables in rotated roles; after 32 steps the roles are
// back where they started. N blocks run side by side: each step's G is a chain of four
// dependent look-ups, and independent blocks fill the pipeline meanwhile.
template <int K, int N>
[[gnu::always_inline]] inline void Encrypt(const SkipJackExtendedKey* x, uint32_t (&w1)[N], uint32_t (&w2)[N],
                                           uint32_t (&w3)[N], uint32_t (&w4)[N]) {
  if constexpr (K < 32) {
    _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
      const uint32_t g = G<K>(x, w1[l]);
      if constexpr ((K / 8) % 2 == 0) {
        w4[l] ^= g ^ (K + 1);  // rule A: (G(w1) ^ w4 ^ counter, G(w1), w2, w3)
      } else {
        w2[l] ^= w1[l] ^ (K + 1);  // rule B: (w4, G(w1), w1 ^ w2 ^ counter, w3)
      }
      w1[l] = g;
    }
    Encrypt<K + 1, N>(x, w4, w1, w2, w3);
  }
}

// The inverse rules, steps K = 31 down to 0.
template <int K, int N>
[[gnu::always_inline]] inline void Decrypt(const SkipJackExtendedKey* x, uint32_t (&w1)[N], uint32_t (&w2)[N],
                                           uint32_t (&w3)[N], uint32_t (&w4)[N]) {
  if constexpr (K >= 0) {
    _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
      if constexpr ((K / 8) % 2 == 0) {
        w1[l] ^= w2[l] ^ (K + 1);  // inverse A: (G^-1(w2), w3, w4, w1 ^ w2 ^ counter)
        w2[l] = GInv<K>(x, w2[l]);
      } else {
        w2[l] = GInv<K>(x, w2[l]);  // inverse B: (G^-1(w2), G^-1(w2) ^ w3 ^ counter, w4, w1)
        w3[l] ^= w2[l] ^ (K + 1);
      }
    }
    Decrypt<K - 1, N>(x, w2, w3, w4, w1);
  }
}

// A block as one big-endian 64-bit value, w1 in its top 16 bits; read and written as one
// 8-byte access, so that the frame's whole-block stores and loads forward.
inline uint64_t Load(const uint8_t* p) { return detail::Load64BE(p); }
inline void Store(uint8_t* p, uint64_t v) { detail::Store64BE(p, v); }

template <int N, bool Encrypting>
[[gnu::always_inline]] inline void Run(const SkipJackExtendedKey* x, uint64_t (&v)[N]) {
  uint32_t w1[N], w2[N], w3[N], w4[N];
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
    w1[l] = static_cast<uint32_t>(v[l] >> 48);
    w2[l] = static_cast<uint32_t>(v[l] >> 32) & 0xFFFF;
    w3[l] = static_cast<uint32_t>(v[l] >> 16) & 0xFFFF;
    w4[l] = static_cast<uint32_t>(v[l]) & 0xFFFF;
  }
  if constexpr (Encrypting) Encrypt<0, N>(x, w1, w2, w3, w4);
  else Decrypt<31, N>(x, w1, w2, w3, w4);
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
    v[l] = (uint64_t{w1[l]} << 48) | (uint64_t{w2[l]} << 32) | (uint64_t{w3[l]} << 16) | w4[l];
  }
}

template <int N, bool Encrypting>
void Lanes(const SkipJackExtendedKey* x, uint8_t* b) {
  uint64_t v[N];
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) v[l] = Load(b + 8 * l);
  Run<N, Encrypting>(x, v);
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) Store(b + 8 * l, v[l]);
}

constexpr int kLanes = 4;

struct SkipJackKernel {
  using Key = SkipJackExtendedKey;
  using State = uint64_t;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return ::qz::Load(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { ::qz::Store(p, s); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return a ^ b; }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) {
    uint64_t v[1] = {s};
    Run<1, true>(&k, v);
    return v[0];
  }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) {
    uint64_t v[1] = {s};
    Run<1, false>(&k, v);
    return v[0];
  }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SkipJackEncryptBlocks(&k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SkipJackDecryptBlocks(&k, p, n); }
};

}  // namespace

void SkipJackKeySetup(const void* Key, SkipJackExtendedKey* ExtKey) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  for (int i = 0; i < 10; ++i)
    for (int v = 0; v < 256; ++v) ExtKey->T[i][v] = F[v ^ key[i]];
}

void SkipJackBlockEncrypt(const SkipJackExtendedKey* ExtKey, void* Block) {
  Lanes<1, true>(ExtKey, static_cast<uint8_t*>(Block));
}

void SkipJackBlockDecrypt(const SkipJackExtendedKey* ExtKey, void* Block) {
  Lanes<1, false>(ExtKey, static_cast<uint8_t*>(Block));
}

void SkipJackEncryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) Lanes<kLanes, true>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) Lanes<1, true>(ExtKey, p);
}

void SkipJackDecryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) Lanes<kLanes, false>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) Lanes<1, false>(ExtKey, p);
}

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(SkipJackExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_SkipJackCryptography, TQZ_SymmCryptography) {}

TQZ_SkipJackCryptography::TQZ_SkipJackCryptography(TComponent* AOwner)
    : TBlockCipher(AOwner, detail::BlockOpsOf<SkipJackKernel>()) {
  GetAbout().SetProductName("SkipJack cryptography");
}

void TQZ_SkipJackCryptography::DoExpandKey() {
  SkipJackKeySetup(UserKey(), &MutableTypedKey());
}

}  // namespace qz
