#include "symmetric/QZCryptoRC2.h"

#include <cstring>

#include "symmetric/internal/BlockModes.h"
#include "symmetric/internal/Lanes16.h"

namespace qz {

namespace {

// RFC 2268, 2: PITABLE, a permutation of 0..255 derived from the digits of pi.
const uint8_t PITABLE[256] = {
    // clang-format off
    0xD9, 0x78, 0xF9, 0xC4, 0x19, 0xDD, 0xB5, 0xED, 0x28, 0xE9, 0xFD, 0x79, 0x4A, 0xA0, 0xD8, 0x9D,
    0xC6, 0x7E, 0x37, 0x83, 0x2B, 0x76, 0x53, 0x8E, 0x62, 0x4C, 0x64, 0x88, 0x44, 0x8B, 0xFB, 0xA2,
    0x17, 0x9A, 0x59, 0xF5, 0x87, 0xB3, 0x4F, 0x13, 0x61, 0x45, 0x6D, 0x8D, 0x09, 0x81, 0x7D, 0x32,
    0xBD, 0x8F, 0x40, 0xEB, 0x86, 0xB7, 0x7B, 0x0B, 0xF0, 0x95, 0x21, 0x22, 0x5C, 0x6B, 0x4E, 0x82,
    0x54, 0xD6, 0x65, 0x93, 0xCE, 0x60, 0xB2, 0x1C, 0x73, 0x56, 0xC0, 0x14, 0xA7, 0x8C, 0xF1, 0xDC,
    0x12, 0x75, 0xCA, 0x1F, 0x3B, 0xBE, 0xE4, 0xD1, 0x42, 0x3D, 0xD4, 0x30, 0xA3, 0x3C, 0xB6, 0x26,
    0x6F, 0xBF, 0x0E, 0xDA, 0x46, 0x69, 0x07, 0x57, 0x27, 0xF2, 0x1D, 0x9B, 0xBC, 0x94, 0x43, 0x03,
    0xF8, 0x11, 0xC7, 0xF6, 0x90, 0xEF, 0x3E, 0xE7, 0x06, 0xC3, 0xD5, 0x2F, 0xC8, 0x66, 0x1E, 0xD7,
    0x08, 0xE8, 0xEA, 0xDE, 0x80, 0x52, 0xEE, 0xF7, 0x84, 0xAA, 0x72, 0xAC, 0x35, 0x4D, 0x6A, 0x2A,
    0x96, 0x1A, 0xD2, 0x71, 0x5A, 0x15, 0x49, 0x74, 0x4B, 0x9F, 0xD0, 0x5E, 0x04, 0x18, 0xA4, 0xEC,
    0xC2, 0xE0, 0x41, 0x6E, 0x0F, 0x51, 0xCB, 0xCC, 0x24, 0x91, 0xAF, 0x50, 0xA1, 0xF4, 0x70, 0x39,
    0x99, 0x7C, 0x3A, 0x85, 0x23, 0xB8, 0xB4, 0x7A, 0xFC, 0x02, 0x36, 0x5B, 0x25, 0x55, 0x97, 0x31,
    0x2D, 0x5D, 0xFA, 0x98, 0xE3, 0x8A, 0x92, 0xAE, 0x05, 0xDF, 0x29, 0x10, 0x67, 0x6C, 0xBA, 0xC9,
    0xD3, 0x00, 0xE6, 0xCF, 0xE1, 0x9E, 0xA8, 0x2C, 0x63, 0x16, 0x01, 0x3F, 0x58, 0xE2, 0x89, 0xA9,
    0x0D, 0x38, 0x34, 0x1B, 0xAB, 0x33, 0xFF, 0xB0, 0xBB, 0x48, 0x0C, 0x5F, 0xB9, 0xB1, 0xCD, 0x2E,
    // clang-format on
    0xC5,
    0xF3,
    0xDB,
    0x47,
    0xE5,
    0xA5,
    0x9C,
    0x77,
    0x0A,
    0xA6,
    0x20,
    0x68,
    0xFE,
    0x7F,
    0xC1,
    0xAD,
};

// A block's words R[0..3] each in the low 16 bits of a 32-bit variable, the upper bits left as
// they fall: additions, ands and xors carry only upward, the rotation reads the low 16 bits
// alone and the look-ups mask their index, so no step waits on clearing them; Store drops them.
// N blocks side by side, the portable many-blocks path: each block's rounds are one chain of
// dependent steps (and, xor, add, rotate per word), which the other blocks' steps fill.
template <int N>
using Lanes = uint32_t[N][4];

template <int S>
[[gnu::always_inline]] inline uint32_t Rol16(uint32_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The 16-bit rotate, which keeps the upper bits: written out, the compiler clears them first.
  asm("rolw %1, %w0" : "+r"(x) : "I"(S));
  return x;
#else
  return (x << S) | ((x & 0xFFFF) >> (16 - S));
#endif
}

// (m & a) + (~m & b): the two terms share no bit, so it is the bitwise select b ^ (m & (a ^ b)).
[[gnu::always_inline]] inline uint32_t Sel(uint32_t m, uint32_t a, uint32_t b) { return b ^ (m & (a ^ b)); }

// RFC 2268, 3.2 and 3.3: word I of a mixing round, and of a mashing round.
template <int I, int S, int N>
[[gnu::always_inline]] inline void MixWord(Lanes<N>& r, uint32_t k) {
  _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) {
    uint32_t* w = r[l];
    w[I] = Rol16<S>(w[I] + k + Sel(w[(I + 3) % 4], w[(I + 2) % 4], w[(I + 1) % 4]));
  }
}
template <int N>
[[gnu::always_inline]] inline void Mix(Lanes<N>& r, const uint16_t* K) {
  MixWord<0, 1>(r, K[0]);
  MixWord<1, 2>(r, K[1]);
  MixWord<2, 3>(r, K[2]);
  MixWord<3, 5>(r, K[3]);
}
template <int N>
[[gnu::always_inline]] inline void Mash(Lanes<N>& r, const uint16_t* K) {
  _Pragma("GCC unroll 4") for (int i = 0; i < 4; ++i) _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) r[l][i] +=
      K[r[l][(i + 3) % 4] & 63];
}

// RFC 2268, 4.1 and 4.2.
template <int I, int S, int N>
[[gnu::always_inline]] inline void RMixWord(Lanes<N>& r, uint32_t k) {
  _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) {
    uint32_t* w = r[l];
    w[I] = Rol16<16 - S>(w[I]) - k - Sel(w[(I + 3) % 4], w[(I + 2) % 4], w[(I + 1) % 4]);
  }
}
template <int N>
[[gnu::always_inline]] inline void RMix(Lanes<N>& r, const uint16_t* K) {
  RMixWord<3, 5>(r, K[3]);
  RMixWord<2, 3>(r, K[2]);
  RMixWord<1, 2>(r, K[1]);
  RMixWord<0, 1>(r, K[0]);
}
template <int N>
[[gnu::always_inline]] inline void RMash(Lanes<N>& r, const uint16_t* K) {
  _Pragma("GCC unroll 4") for (int i = 3; i >= 0; --i) _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) r[l][i] -=
      K[r[l][(i + 3) % 4] & 63];
}

template <int N>
[[gnu::always_inline]] inline void EncryptLanes(const uint16_t* K, Lanes<N>& r) {
  Mix(r, K);
  Mix(r, K + 4);
  Mix(r, K + 8);
  Mix(r, K + 12);
  Mix(r, K + 16);
  Mash(r, K);
  Mix(r, K + 20);
  Mix(r, K + 24);
  Mix(r, K + 28);
  Mix(r, K + 32);
  Mix(r, K + 36);
  Mix(r, K + 40);
  Mash(r, K);
  Mix(r, K + 44);
  Mix(r, K + 48);
  Mix(r, K + 52);
  Mix(r, K + 56);
  Mix(r, K + 60);
}

template <int N>
[[gnu::always_inline]] inline void DecryptLanes(const uint16_t* K, Lanes<N>& r) {
  RMix(r, K + 60);
  RMix(r, K + 56);
  RMix(r, K + 52);
  RMix(r, K + 48);
  RMix(r, K + 44);
  RMash(r, K);
  RMix(r, K + 40);
  RMix(r, K + 36);
  RMix(r, K + 32);
  RMix(r, K + 28);
  RMix(r, K + 24);
  RMix(r, K + 20);
  RMash(r, K);
  RMix(r, K + 16);
  RMix(r, K + 12);
  RMix(r, K + 8);
  RMix(r, K + 4);
  RMix(r, K);
}

// A block read and written as one little-endian 8-byte access, R[0] in its low 16 bits.
struct Words {
  uint32_t r[4];
};
[[gnu::always_inline]] inline Words Load(const uint8_t* b) {
  const uint64_t v = detail::Load64LE(b);
  return {{uint32_t(v), uint32_t(v >> 16), uint32_t(v >> 32), uint32_t(v >> 48)}};
}
[[gnu::always_inline]] inline void Store(uint8_t* b, const Words& w) {
  detail::Store64LE(b, uint64_t(w.r[0] & 0xFFFF) | uint64_t(w.r[1] & 0xFFFF) << 16 | uint64_t(w.r[2] & 0xFFFF) << 32 |
                           uint64_t(w.r[3] & 0xFFFF) << 48);
}

template <int N, bool Encrypting>
[[gnu::always_inline]] inline void CryptLanes(const uint16_t* K, uint8_t* b) {
  uint32_t r[N][4];
  _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) {
    const Words w = Load(b + 8 * l);
    for (int i = 0; i < 4; ++i) r[l][i] = w.r[i];
  }
  if constexpr (Encrypting)
    EncryptLanes<N>(K, r);
  else
    DecryptLanes<N>(K, r);
  _Pragma("GCC unroll 4") for (int l = 0; l < N; ++l) Store(b + 8 * l, {{r[l][0], r[l][1], r[l][2], r[l][3]}});
}

template <bool Encrypting>
[[gnu::always_inline]] inline Words Crypt1(const uint16_t* K, Words w) {
  uint32_t r[1][4] = {{w.r[0], w.r[1], w.r[2], w.r[3]}};
  if constexpr (Encrypting)
    EncryptLanes<1>(K, r);
  else
    DecryptLanes<1>(K, r);
  return {{r[0][0], r[0][1], r[0][2], r[0][3]}};
}

// The block as its four words apart, so that a chained mode goes from one block's rounds to the
// next without packing them into one register and out again.
struct RC2Kernel {
  using Key = RC2ExtendedKey;
  using State = Words;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return ::qz::Load(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { ::qz::Store(p, s); }
  [[gnu::always_inline]] static State Xor(State a, State b) {
    return {{a.r[0] ^ b.r[0], a.r[1] ^ b.r[1], a.r[2] ^ b.r[2], a.r[3] ^ b.r[3]}};
  }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) { return Crypt1<true>(k.K, s); }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) { return Crypt1<false>(k.K, s); }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC2EncryptBlocks(k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC2DecryptBlocks(k, p, n); }
};

// Measured: four encryptions side by side, two decryptions (four ran out of registers).
constexpr int kEncryptLanes = 4, kDecryptLanes = 2;

}  // namespace

void RC2KeySetup(const void* Key, uint32_t KeyByteLen, uint32_t EffectiveBits, RC2ExtendedKey& X) {
  uint32_t t1 = EffectiveBits % 256;
  if (t1 == 0) t1 = 255;
  const uint32_t t8 = (t1 + 7) / 8;
  const uint32_t tm = 255u % (1u << (8 + t1 - 8 * t8));
  uint32_t t = KeyByteLen < 128 ? KeyByteLen : 128;

  // RFC 2268, 2.
  uint8_t L[128];
  if (t) {
    std::memcpy(L, Key, t);
  } else {  // no key byte to expand from: act as one zero byte
    L[0] = 0;
    t = 1;
  }
  for (uint32_t i = t; i < 128; ++i) L[i] = PITABLE[(L[i - 1] + L[i - t]) & 0xFF];
  L[128 - t8] = PITABLE[L[128 - t8] & tm];
  for (int i = 127 - int(t8); i >= 0; --i) L[i] = PITABLE[L[i + 1] ^ L[i + t8]];
  std::memcpy(X.K, L, 128);
}

void RC2BlockEncrypt(const RC2ExtendedKey& X, void* Data) { CryptLanes<1, true>(X.K, static_cast<uint8_t*>(Data)); }
void RC2BlockDecrypt(const RC2ExtendedKey& X, void* Data) { CryptLanes<1, false>(X.K, static_cast<uint8_t*>(Data)); }

namespace {

// The blocks the vector paths take (the first ones); the scalar code does the rest.
template <bool Encrypting>
uint32_t VectorBlocks(const uint16_t* K, uint8_t* b, uint32_t Blocks) {
#ifdef QZ_LANES16
  if (const lanes16::Paths* v = lanes16::Best()) return (Encrypting ? v->RC2Encrypt : v->RC2Decrypt)(K, b, Blocks);
#endif
  (void)K, (void)b, (void)Blocks;
  return 0;
}

}  // namespace

const char* RC2PathName() { return lanes16::PathName(); }

void RC2EncryptBlocks(const RC2ExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  const uint32_t done = VectorBlocks<true>(X.K, b, Blocks);
  b += 8 * size_t{done};
  for (Blocks -= done; Blocks >= kEncryptLanes; Blocks -= kEncryptLanes, b += 8 * kEncryptLanes)
    CryptLanes<kEncryptLanes, true>(X.K, b);
  for (; Blocks; --Blocks, b += 8) CryptLanes<1, true>(X.K, b);
}

void RC2DecryptBlocks(const RC2ExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  const uint32_t done = VectorBlocks<false>(X.K, b, Blocks);
  b += 8 * size_t{done};
  for (Blocks -= done; Blocks >= kDecryptLanes; Blocks -= kDecryptLanes, b += 8 * kDecryptLanes)
    CryptLanes<kDecryptLanes, false>(X.K, b);
  if (Blocks) CryptLanes<1, false>(X.K, b);
}

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(RC2ExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_RC2Cryptography, TQZ_SymmCryptography) {
  using T = TQZ_RC2Cryptography;
  b.Cardinal("EffectiveBits", &T::GetEffectiveBits, &T::SetEffectiveBits, 128).Doc =
      "Effective key length in bits (RFC 2268), decimal, default 128; values below 40 are stored as 40. "
      "Used modulo 256: 300 acts as 44, a multiple of 256 as 255. Changing it re-expands the key.";
}

TQZ_RC2Cryptography::TQZ_RC2Cryptography(TComponent* AOwner) : TBlockCipher(AOwner, detail::BlockOpsOf<RC2Kernel>()) {
  GetAbout().SetProductName("RC2 cryptography");
}

void TQZ_RC2Cryptography::SetEffectiveBits(uint32_t Value) {
  if (Value < 40) Value = 40;
  if (Value == effectiveBits_) return;
  effectiveBits_ = Value;
  KeyPropertyChanged();
}

void TQZ_RC2Cryptography::DoExpandKey() { RC2KeySetup(UserKey(), UserKeyByteLen(), effectiveBits_, MutableTypedKey()); }

}  // namespace qz
