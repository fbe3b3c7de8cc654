#include "symmetric/QZCryptoRC2.h"

#include <cstring>

#include "symmetric/internal/BlockModes.h"

namespace qz {

namespace {

// RFC 2268, 2: PITABLE, a permutation of 0..255 derived from the digits of pi.
const uint8_t PITABLE[256] = {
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
    0xC5, 0xF3, 0xDB, 0x47, 0xE5, 0xA5, 0x9C, 0x77, 0x0A, 0xA6, 0x20, 0x68, 0xFE, 0x7F, 0xC1, 0xAD,};

[[gnu::always_inline]] inline uint16_t Rol16(uint32_t x, int s) { return uint16_t((x << s) | ((x & 0xFFFF) >> (16 - s))); }
[[gnu::always_inline]] inline uint16_t Ror16(uint32_t x, int s) { return uint16_t(((x & 0xFFFF) >> s) | (x << (16 - s))); }

// RFC 2268, 3.2 and 3.3.
#define RC2_MIX(K, j)                                              \
  r0 = Rol16(r0 + K[j + 0] + (r3 & r2) + (~r3 & r1), 1);          \
  r1 = Rol16(r1 + K[j + 1] + (r0 & r3) + (~r0 & r2), 2);          \
  r2 = Rol16(r2 + K[j + 2] + (r1 & r0) + (~r1 & r3), 3);          \
  r3 = Rol16(r3 + K[j + 3] + (r2 & r1) + (~r2 & r0), 5)
#define RC2_MASH(K)             \
  r0 = uint16_t(r0 + K[r3 & 63]); \
  r1 = uint16_t(r1 + K[r0 & 63]); \
  r2 = uint16_t(r2 + K[r1 & 63]); \
  r3 = uint16_t(r3 + K[r2 & 63])
// RFC 2268, 4.1 and 4.2.
#define RC2_RMIX(K, j)                                             \
  r3 = uint16_t(Ror16(r3, 5) - K[j + 3] - (r2 & r1) - (~r2 & r0)); \
  r2 = uint16_t(Ror16(r2, 3) - K[j + 2] - (r1 & r0) - (~r1 & r3)); \
  r1 = uint16_t(Ror16(r1, 2) - K[j + 1] - (r0 & r3) - (~r0 & r2)); \
  r0 = uint16_t(Ror16(r0, 1) - K[j + 0] - (r3 & r2) - (~r3 & r1))
#define RC2_RMASH(K)              \
  r3 = uint16_t(r3 - K[r2 & 63]); \
  r2 = uint16_t(r2 - K[r1 & 63]); \
  r1 = uint16_t(r1 - K[r0 & 63]); \
  r0 = uint16_t(r0 - K[r3 & 63])

// A block as one little-endian 64-bit value: R[0] in its low 16 bits.
using detail::Load64LE;
using detail::Store64LE;

[[gnu::always_inline]] inline uint64_t Encrypt(const uint16_t* K, uint64_t v) {
  uint16_t r0 = uint16_t(v), r1 = uint16_t(v >> 16), r2 = uint16_t(v >> 32), r3 = uint16_t(v >> 48);
  RC2_MIX(K, 0); RC2_MIX(K, 4); RC2_MIX(K, 8); RC2_MIX(K, 12); RC2_MIX(K, 16);
  RC2_MASH(K);
  RC2_MIX(K, 20); RC2_MIX(K, 24); RC2_MIX(K, 28); RC2_MIX(K, 32); RC2_MIX(K, 36); RC2_MIX(K, 40);
  RC2_MASH(K);
  RC2_MIX(K, 44); RC2_MIX(K, 48); RC2_MIX(K, 52); RC2_MIX(K, 56); RC2_MIX(K, 60);
  return uint64_t(r0) | uint64_t(r1) << 16 | uint64_t(r2) << 32 | uint64_t(r3) << 48;
}

[[gnu::always_inline]] inline uint64_t Decrypt(const uint16_t* K, uint64_t v) {
  uint16_t r0 = uint16_t(v), r1 = uint16_t(v >> 16), r2 = uint16_t(v >> 32), r3 = uint16_t(v >> 48);
  RC2_RMIX(K, 60); RC2_RMIX(K, 56); RC2_RMIX(K, 52); RC2_RMIX(K, 48); RC2_RMIX(K, 44);
  RC2_RMASH(K);
  RC2_RMIX(K, 40); RC2_RMIX(K, 36); RC2_RMIX(K, 32); RC2_RMIX(K, 28); RC2_RMIX(K, 24); RC2_RMIX(K, 20);
  RC2_RMASH(K);
  RC2_RMIX(K, 16); RC2_RMIX(K, 12); RC2_RMIX(K, 8); RC2_RMIX(K, 4); RC2_RMIX(K, 0);
  return uint64_t(r0) | uint64_t(r1) << 16 | uint64_t(r2) << 32 | uint64_t(r3) << 48;
}

[[gnu::always_inline]] inline void Encrypt(const uint16_t* K, uint8_t* b) { Store64LE(b, Encrypt(K, Load64LE(b))); }
[[gnu::always_inline]] inline void Decrypt(const uint16_t* K, uint8_t* b) { Store64LE(b, Decrypt(K, Load64LE(b))); }

struct RC2Kernel {
  static constexpr bool kDecryptInPairs = true;
  using Key = RC2ExtendedKey;
  using State = uint64_t;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return Load64LE(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { Store64LE(p, s); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return a ^ b; }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) { return ::qz::Encrypt(k.K, s); }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) { return ::qz::Decrypt(k.K, s); }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC2EncryptBlocks(k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC2DecryptBlocks(k, p, n); }
};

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

void RC2BlockEncrypt(const RC2ExtendedKey& X, void* Data) { Encrypt(X.K, static_cast<uint8_t*>(Data)); }
void RC2BlockDecrypt(const RC2ExtendedKey& X, void* Data) { Decrypt(X.K, static_cast<uint8_t*>(Data)); }

void RC2EncryptBlocks(const RC2ExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  for (; Blocks; --Blocks, b += 8) Encrypt(X.K, b);
}

void RC2DecryptBlocks(const RC2ExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  for (; Blocks; --Blocks, b += 8) Decrypt(X.K, b);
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

TQZ_RC2Cryptography::TQZ_RC2Cryptography(TComponent* AOwner)
    : TBlockCipher(AOwner, detail::BlockOpsOf<RC2Kernel>()) {
  GetAbout().SetProductName("RC2 cryptography");
}

void TQZ_RC2Cryptography::SetEffectiveBits(uint32_t Value) {
  if (Value < 40) Value = 40;
  if (Value == effectiveBits_) return;
  effectiveBits_ = Value;
  KeyPropertyChanged();
}

void TQZ_RC2Cryptography::DoExpandKey() {
  RC2KeySetup(UserKey(), UserKeyByteLen(), effectiveBits_, MutableTypedKey());
}

}  // namespace qz
