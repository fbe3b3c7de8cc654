#include "symmetric/QZCryptoSAFER.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace qz {

namespace {

struct Tables {
  std::array<uint8_t, 256> exp;  // 45^x mod 257, with 256 written as 0
  std::array<uint8_t, 256> log;  // its inverse
};

constexpr Tables MakeTables() {
  Tables t{};
  uint32_t v = 1;
  for (uint32_t x = 0; x < 256; ++x) {
    const uint8_t e = static_cast<uint8_t>(v & 0xFF);  // 256 -> 0
    t.exp[x] = e;
    t.log[e] = static_cast<uint8_t>(x);
    v = (v * 45) % 257;
  }
  return t;
}

constexpr Tables kTables = MakeTables();
constexpr const uint8_t* EXP = kTables.exp.data();
constexpr const uint8_t* LOG = kTables.log.data();

inline uint8_t Rol(uint8_t x, int n) { return std::rotl(x, n); }

}  // namespace

void SaferKeySetup(const void* Key, uint8_t* ExtKey, int32_t Rounds, bool Strengthened) {
  const uint8_t* key1 = static_cast<const uint8_t*>(Key);
  const uint8_t* key2 = key1 + 8;
  const int r = std::clamp(Rounds, 0, SAFER_MAX_NOF_ROUNDS);
  uint8_t* k = ExtKey;
  *k++ = static_cast<uint8_t>(r);

  // Each half gets a ninth byte, the xor of its eight (rotation commutes with xor).
  uint8_t ka[9], kb[9];
  ka[8] = 0;
  kb[8] = 0;
  for (int j = 0; j < 8; ++j) {
    ka[8] ^= ka[j] = Rol(key1[j], 5);
    kb[8] ^= kb[j] = *k++ = key2[j];
  }
  for (int i = 1; i <= r; ++i) {
    for (int j = 0; j < 9; ++j) {
      ka[j] = Rol(ka[j], 6);
      kb[j] = Rol(kb[j], 6);
    }
    for (int j = 0; j < 8; ++j) {
      const uint8_t a = Strengthened ? ka[(j + 2 * i - 1) % 9] : ka[j];
      *k++ = static_cast<uint8_t>(a + EXP[EXP[18 * i + j + 1]]);
    }
    for (int j = 0; j < 8; ++j) {
      const uint8_t b = Strengthened ? kb[(j + 2 * i) % 9] : kb[j];
      *k++ = static_cast<uint8_t>(b + EXP[EXP[18 * i + j + 10]]);
    }
  }
}

namespace {

// The block bytes are kept in 32-bit variables and reduced only where a table is indexed and
// at the end: xor, addition and subtraction agree with their mod-256 forms on the low byte.
using u32 = uint32_t;

// The two-point pseudo-Hadamard transform (2x + y, x + y) and its inverse, mod 256.
inline void PHT(u32& x, u32& y) {
  y += x;
  x += y;
}
inline void IPHT(u32& x, u32& y) {
  x -= y;
  y -= x;
}

inline u32 Exp(u32 x) { return EXP[x & 0xFF]; }
inline u32 Log(u32 x) { return LOG[x & 0xFF]; }


// One encryption round on the bytes in the roles a..h. The byte permutation that ends the
// round is not carried out: the next round gets the variables in permuted roles instead
// (the permutation has order 3, so every third round sees them in their own roles again).
[[gnu::always_inline]] inline void EncRound(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g, u32& h,
                     const uint8_t* k) {
  a = Exp(a ^ k[0]) + k[8];
  b = Log(b + k[1]) ^ k[9];
  c = Log(c + k[2]) ^ k[10];
  d = Exp(d ^ k[3]) + k[11];
  e = Exp(e ^ k[4]) + k[12];
  f = Log(f + k[5]) ^ k[13];
  g = Log(g + k[6]) ^ k[14];
  h = Exp(h ^ k[7]) + k[15];
  PHT(a, b); PHT(c, d); PHT(e, f); PHT(g, h);
  PHT(a, c); PHT(e, g); PHT(b, d); PHT(f, h);
  PHT(a, e); PHT(b, f); PHT(c, g); PHT(d, h);
  // Permutation: (a, b, c, d, e, f, g, h) <- (a, e, b, f, c, g, d, h).
}

[[gnu::always_inline]] inline void DecRound(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g, u32& h,
                     const uint8_t* k) {
  IPHT(a, e); IPHT(b, f); IPHT(c, g); IPHT(d, h);
  IPHT(a, c); IPHT(e, g); IPHT(b, d); IPHT(f, h);
  IPHT(a, b); IPHT(c, d); IPHT(e, f); IPHT(g, h);
  a = Log(a - k[8]) ^ k[0];
  b = Exp(b ^ k[9]) - k[1];
  c = Exp(c ^ k[10]) - k[2];
  d = Log(d - k[11]) ^ k[3];
  e = Log(e - k[12]) ^ k[4];
  f = Exp(f ^ k[13]) - k[5];
  g = Exp(g ^ k[14]) - k[6];
  h = Log(h - k[15]) ^ k[7];
}

// The block travels as one little-endian 64-bit value (byte 0 lowest), read and written with
// one 8-byte access so that the frame's whole-block stores and loads forward.
inline uint64_t Pack(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 g, u32 h) {
  return (uint64_t{a & 0xFF}) | (uint64_t{b & 0xFF} << 8) | (uint64_t{c & 0xFF} << 16) |
         (uint64_t{d & 0xFF} << 24) | (uint64_t{e & 0xFF} << 32) | (uint64_t{f & 0xFF} << 40) |
         (uint64_t{g & 0xFF} << 48) | (uint64_t{h & 0xFF} << 56);
}
inline u32 Byte(uint64_t v, int i) { return static_cast<u32>(v >> (8 * i)) & 0xFF; }

// The last subkey, mixed in like the first subkey of a round.
inline uint64_t EncFinal(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 g, u32 h, const uint8_t* k) {
  return Pack(a ^ k[0], b + k[1], c + k[2], d ^ k[3], e ^ k[4], f + k[5], g + k[6], h ^ k[7]);
}

[[gnu::always_inline]] inline uint64_t Encrypt64(const uint8_t* ExtKey, uint64_t v) {
  u32 a = Byte(v, 0), b = Byte(v, 1), c = Byte(v, 2), d = Byte(v, 3);
  u32 e = Byte(v, 4), f = Byte(v, 5), g = Byte(v, 6), h = Byte(v, 7);
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1;
  for (; r >= 3; r -= 3, k += 48) {
    EncRound(a, b, c, d, e, f, g, h, k);
    EncRound(a, e, b, f, c, g, d, h, k + 16);
    EncRound(a, c, e, g, b, d, f, h, k + 32);
  }
  if (r == 0) return EncFinal(a, b, c, d, e, f, g, h, k);
  EncRound(a, b, c, d, e, f, g, h, k);
  if (r == 1) return EncFinal(a, e, b, f, c, g, d, h, k + 16);
  EncRound(a, e, b, f, c, g, d, h, k + 16);
  return EncFinal(a, c, e, g, b, d, f, h, k + 32);
}

[[gnu::always_inline]] inline uint64_t Decrypt64(const uint8_t* ExtKey, uint64_t v) {
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1 + 16 * r;  // the final subkey
  u32 a = Byte(v, 0) ^ k[0], b = Byte(v, 1) - k[1], c = Byte(v, 2) - k[2], d = Byte(v, 3) ^ k[3];
  u32 e = Byte(v, 4) ^ k[4], f = Byte(v, 5) - k[5], g = Byte(v, 6) - k[6], h = Byte(v, 7) ^ k[7];
  // Undoing the permutation of round r means taking the variables in the inverse roles:
  // (a, b, c, d, e, f, g, h) <- (a, c, e, g, b, d, f, h), again of order 3.
  for (; r >= 3; r -= 3) {
    DecRound(a, c, e, g, b, d, f, h, k -= 16);
    DecRound(a, e, b, f, c, g, d, h, k -= 16);
    DecRound(a, b, c, d, e, f, g, h, k -= 16);
  }
  if (r == 0) return Pack(a, b, c, d, e, f, g, h);
  DecRound(a, c, e, g, b, d, f, h, k - 16);
  if (r == 1) return Pack(a, c, e, g, b, d, f, h);
  DecRound(a, e, b, f, c, g, d, h, k - 32);
  return Pack(a, e, b, f, c, g, d, h);
}

inline uint64_t Load(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store(void* p, uint64_t v) { std::memcpy(p, &v, 8); }

}  // namespace

void SaferBlockEncrypt(const uint8_t* ExtKey, void* Block) { Store(Block, Encrypt64(ExtKey, Load(Block))); }
void SaferBlockDecrypt(const uint8_t* ExtKey, void* Block) { Store(Block, Decrypt64(ExtKey, Load(Block))); }

void SaferEncryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks != 0; --Blocks, p += 8) Store(p, Encrypt64(ExtKey, Load(p)));
}

void SaferDecryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks != 0; --Blocks, p += 8) Store(p, Decrypt64(ExtKey, Load(p)));
}

void SaferEncryptCBC(const uint8_t* ExtKey, void* Data, uint32_t Blocks, uint8_t* IV) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  uint64_t r = Load(IV);
  for (; Blocks != 0; --Blocks, p += 8) Store(p, r = Encrypt64(ExtKey, Load(p) ^ r));
  Store(IV, r);
}

void SaferDecryptCBC(const uint8_t* ExtKey, void* Data, uint32_t Blocks, uint8_t* IV) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  uint64_t r = Load(IV);
  for (; Blocks != 0; --Blocks, p += 8) {
    const uint64_t c = Load(p);
    Store(p, Decrypt64(ExtKey, c) ^ r);
    r = c;
  }
  Store(IV, r);
}

}  // namespace qz

namespace qz {

QZ_IMPLEMENT_COMPONENT(TQZ_SaferCryptography, TQZ_SymmCryptography) {
  using T = TQZ_SaferCryptography;
  b.Integer("NumRounds", &T::GetNumRounds, &T::SetNumRounds, 6).Doc =
      "Number of rounds, 6 to 13 (smaller values become 6, larger 13). Default 6.";
  b.Boolean("UseSaferSK", &T::GetUseSaferSK, &T::SetUseSaferSK, true).Doc =
      "True: SAFER SK-128 (strengthened key schedule); false: SAFER K-128. Default true. "
      "Takes effect at the next encryption or decryption.";
}

TQZ_SaferCryptography::TQZ_SaferCryptography(TComponent* AOwner) : TQZ_SymmCryptography(AOwner) {
  GetAbout().SetProductName("Safer cryptography");
}

void TQZ_SaferCryptography::SetNumRounds(int32_t Value) {
  const int32_t r = std::clamp<int32_t>(Value, 6, SAFER_MAX_NOF_ROUNDS);
  if (r == numRounds_) return;
  numRounds_ = r;
  KeyPropertyChanged();
}

void TQZ_SaferCryptography::SetUseSaferSK(bool Value) { useSaferSK_ = Value; }

void TQZ_SaferCryptography::DoExpandKey() { SaferKeySetup(UserKey(), MutableExtKey(), numRounds_, useSaferSK_); }

void TQZ_SaferCryptography::BlockEncrypt(void* Block) { SaferBlockEncrypt(ExtKey(), Block); }
void TQZ_SaferCryptography::BlockDecrypt(void* Block) { SaferBlockDecrypt(ExtKey(), Block); }

void TQZ_SaferCryptography::EncryptBlocks(uint8_t* Data, uint32_t Count) { SaferEncryptBlocks(ExtKey(), Data, Count); }
void TQZ_SaferCryptography::DecryptBlocks(uint8_t* Data, uint32_t Count) { SaferDecryptBlocks(ExtKey(), Data, Count); }
void TQZ_SaferCryptography::EncryptBlocksCBC(uint8_t* Data, uint32_t Count, uint8_t* R) {
  SaferEncryptCBC(ExtKey(), Data, Count, R);
}
void TQZ_SaferCryptography::DecryptBlocksCBC(uint8_t* Data, uint32_t Count, uint8_t* R) {
  SaferDecryptCBC(ExtKey(), Data, Count, R);
}

}  // namespace qz
