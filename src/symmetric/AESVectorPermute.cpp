// AES on SSSE3 shuffles, constant-time: the S-box is looked up in registers, never in memory.
// A byte x of the state picks entry x & 15 of the 16-byte table of its high nibble, so every
// round shuffles the state through all sixteen tables and keeps, in each byte, the one result
// whose table matches: the shuffle gives 0 where bit 7 of the index is set, and the index is
// made so everywhere else. The work and the addresses are the same for every key and every
// block. The tables are constants, loaded in the same order every round.
#include "symmetric/internal/AESPaths.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <array>
#include <cstring>

#include "core/internal/CpuFeatures.h"

// The loops over blocks and rounds have constant bounds; unrolled, the blocks stay in
// registers (GCC at -O2 otherwise keeps the arrays in memory).
#define QZ_UNROLL _Pragma("GCC unroll 16")

#define QZ_VP_TARGET __attribute__((target("ssse3"), always_inline)) inline

namespace qz::aes {
namespace {

// The S-box and its inverse, computed once at compile time from the field (FIPS 197 5.1.1).
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) r ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}
constexpr std::array<std::array<uint8_t, 16>, 16> MakeTables(bool inverse) {
  // Inverses through the powers of the generator 3: x = 3^i has the inverse 3^(255 - i).
  std::array<uint8_t, 256> pow{}, log{}, s{}, inv{};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    pow[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = Mul(p, 3);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t y = x == 0 ? 0 : pow[(255 - log[x]) % 255];
    uint8_t b = y;
    for (int i = 1; i <= 4; ++i) b ^= static_cast<uint8_t>((y << i) | (y >> (8 - i)));
    s[x] = static_cast<uint8_t>(b ^ 0x63);
  }
  for (int x = 0; x < 256; ++x) inv[s[x]] = static_cast<uint8_t>(x);
  std::array<std::array<uint8_t, 16>, 16> t{};
  for (int h = 0; h < 16; ++h)
    for (int l = 0; l < 16; ++l) t[h][l] = inverse ? inv[16 * h + l] : s[16 * h + l];
  return t;
}
alignas(16) constexpr std::array<std::array<uint8_t, 16>, 16> kSBox = MakeTables(false);
alignas(16) constexpr std::array<std::array<uint8_t, 16>, 16> kInvSBox = MakeTables(true);

// Byte 4c + r of the result takes byte kShiftRows[4c + r] (FIPS 197 5.1.2, 5.3.1); kRot1 and
// kRot2 bring row r + 1 and r + 2 of the same column to row r.
alignas(16) constexpr uint8_t kShiftRows[16] = {0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11};
alignas(16) constexpr uint8_t kInvShiftRows[16] = {0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3};
alignas(16) constexpr uint8_t kRot1[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
alignas(16) constexpr uint8_t kRot2[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};

QZ_VP_TARGET __m128i Ld(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
QZ_VP_TARGET __m128i LdU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QZ_VP_TARGET void StU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// N blocks through the S-box (or its inverse): table h answers the bytes whose high nibble is
// h, where the index, the byte xor 16h raised by 0x70 (saturating), is below 0x80. Every index
// comes from the state itself and four sums collect the answers, so the lookups of a round
// overlap instead of waiting on each other.
template <int N>
QZ_VP_TARGET void SubBytes(__m128i* s, const std::array<std::array<uint8_t, 16>, 16>& t) {
  const __m128i lift = _mm_set1_epi8(0x70);
  __m128i acc[N][4];
  QZ_UNROLL for (int i = 0; i < N; ++i) {
    QZ_UNROLL for (int j = 0; j < 4; ++j) acc[i][j] = _mm_setzero_si128();
  }
  QZ_UNROLL for (int h = 0; h < 16; ++h) {
    const __m128i table = Ld(t[h].data());
    const __m128i high = _mm_set1_epi8(static_cast<char>(h << 4));
    QZ_UNROLL for (int i = 0; i < N; ++i) {
      const __m128i idx = _mm_adds_epu8(_mm_xor_si128(s[i], high), lift);
      acc[i][h & 3] = _mm_xor_si128(acc[i][h & 3], _mm_shuffle_epi8(table, idx));
    }
  }
  QZ_UNROLL for (int i = 0; i < N; ++i)
    s[i] = _mm_xor_si128(_mm_xor_si128(acc[i][0], acc[i][1]), _mm_xor_si128(acc[i][2], acc[i][3]));
}

QZ_VP_TARGET __m128i XTime(__m128i x) {
  const __m128i high = _mm_cmpgt_epi8(_mm_setzero_si128(), x);
  return _mm_xor_si128(_mm_add_epi8(x, x), _mm_and_si128(high, _mm_set1_epi8(0x1B)));
}

// 2(a_r + a_{r+1}) + a_{r+1} + (a_{r+2} + a_{r+3}) (FIPS 197 5.1.3).
QZ_VP_TARGET __m128i MixColumns(__m128i x) {
  const __m128i r1 = _mm_shuffle_epi8(x, Ld(kRot1));
  const __m128i t = _mm_xor_si128(x, r1);
  return _mm_xor_si128(_mm_xor_si128(XTime(t), r1), _mm_shuffle_epi8(t, Ld(kRot2)));
}

// 5.3.3 as MixColumns after adding 4(a_r + a_{r+2}) to a_r and a_{r+2}.
QZ_VP_TARGET __m128i InvMixColumns(__m128i x) {
  const __m128i u = XTime(XTime(_mm_xor_si128(x, _mm_shuffle_epi8(x, Ld(kRot2)))));
  return MixColumns(_mm_xor_si128(x, u));
}

template <int N>
QZ_VP_TARGET void Encrypt(const AESExtendedKey& k, __m128i* s) {
  const __m128i sr = Ld(kShiftRows);
  QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_xor_si128(s[i], Ld(k.Enc[0]));
  for (uint32_t r = 1; r <= k.Rounds; ++r) {
    QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_shuffle_epi8(s[i], sr);
    SubBytes<N>(s, kSBox);
    const __m128i rk = Ld(k.Enc[r]);
    QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_xor_si128(r == k.Rounds ? s[i] : MixColumns(s[i]), rk);
  }
}

// The equivalent inverse cipher (FIPS 197 5.3.5).
template <int N>
QZ_VP_TARGET void Decrypt(const AESExtendedKey& k, __m128i* s) {
  const __m128i sr = Ld(kInvShiftRows);
  QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_xor_si128(s[i], Ld(k.Dec[0]));
  for (uint32_t r = 1; r <= k.Rounds; ++r) {
    QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_shuffle_epi8(s[i], sr);
    SubBytes<N>(s, kInvSBox);
    const __m128i rk = Ld(k.Dec[r]);
    QZ_UNROLL for (int i = 0; i < N; ++i) s[i] = _mm_xor_si128(r == k.Rounds ? s[i] : InvMixColumns(s[i]), rk);
  }
}

// Two blocks side by side fill the shuffle units while each table is loaded once for both.
constexpr int kWide = 2;

#define QZ_VP_FN __attribute__((target("ssse3")))

template <bool Decrypting>
QZ_VP_FN void ECB(const AESExtendedKey& k, uint8_t* p, size_t n) {
  for (; n >= kWide; n -= kWide, p += 16 * kWide) {
    __m128i s[kWide];
    QZ_UNROLL for (int i = 0; i < kWide; ++i) s[i] = LdU(p + 16 * i);
    if (Decrypting) Decrypt<kWide>(k, s);
    else Encrypt<kWide>(k, s);
    QZ_UNROLL for (int i = 0; i < kWide; ++i) StU(p + 16 * i, s[i]);
  }
  if (n) {
    __m128i s = LdU(p);
    if (Decrypting) Decrypt<1>(k, &s);
    else Encrypt<1>(k, &s);
    StU(p, s);
  }
}

QZ_VP_FN void CBCEncrypt(const AESExtendedKey& k, uint8_t* p, size_t n, uint8_t* R) {
  __m128i r = LdU(R);
  for (; n; --n, p += 16) {
    r = _mm_xor_si128(r, LdU(p));
    Encrypt<1>(k, &r);
    StU(p, r);
  }
  StU(R, r);
}

QZ_VP_FN void CBCDecrypt(const AESExtendedKey& k, uint8_t* p, size_t n, uint8_t* R) {
  __m128i prev = LdU(R);
  for (; n >= kWide; n -= kWide, p += 16 * kWide) {
    __m128i c[kWide], s[kWide];
    QZ_UNROLL for (int i = 0; i < kWide; ++i) s[i] = c[i] = LdU(p + 16 * i);
    Decrypt<kWide>(k, s);
    StU(p, _mm_xor_si128(s[0], prev));
    QZ_UNROLL for (int i = 1; i < kWide; ++i) StU(p + 16 * i, _mm_xor_si128(s[i], c[i - 1]));
    prev = c[kWide - 1];
  }
  if (n) {
    const __m128i c = LdU(p);
    __m128i s = c;
    Decrypt<1>(k, &s);
    StU(p, _mm_xor_si128(s, prev));
    prev = c;
  }
  StU(R, prev);
}

QZ_VP_FN void CFBEncrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  __m128i r = LdU(R);
  for (; n; --n, in += 16, out += 16) {
    Encrypt<1>(k, &r);
    r = _mm_xor_si128(r, LdU(in));
    StU(out, r);
  }
  StU(R, r);
}

QZ_VP_FN void CFBDecrypt(const AESExtendedKey& k, uint8_t* p, size_t n, uint8_t* R) {
  __m128i prev = LdU(R);
  for (; n >= kWide; n -= kWide, p += 16 * kWide) {
    __m128i c[kWide], s[kWide];
    QZ_UNROLL for (int i = 0; i < kWide; ++i) c[i] = LdU(p + 16 * i);
    s[0] = prev;
    QZ_UNROLL for (int i = 1; i < kWide; ++i) s[i] = c[i - 1];
    Encrypt<kWide>(k, s);
    QZ_UNROLL for (int i = 0; i < kWide; ++i) StU(p + 16 * i, _mm_xor_si128(s[i], c[i]));
    prev = c[kWide - 1];
  }
  if (n) {
    const __m128i c = LdU(p);
    Encrypt<1>(k, &prev);
    StU(p, _mm_xor_si128(prev, c));
    prev = c;
  }
  StU(R, prev);
}

QZ_VP_FN void OFB(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  __m128i r = LdU(R);
  for (; n; --n, in += 16, out += 16) {
    Encrypt<1>(k, &r);
    StU(out, _mm_xor_si128(r, LdU(in)));
  }
  StU(R, r);
}

QZ_VP_FN void CTR(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  for (; n >= kWide; n -= kWide, in += 16 * kWide, out += 16 * kWide) {
    __m128i s[kWide];
    QZ_UNROLL for (int i = 0; i < kWide; ++i) {
      s[i] = LdU(R);
      CounterAdd(R, 1);
    }
    Encrypt<kWide>(k, s);
    QZ_UNROLL for (int i = 0; i < kWide; ++i) StU(out + 16 * i, _mm_xor_si128(s[i], LdU(in + 16 * i)));
  }
  if (n) {
    __m128i s = LdU(R);
    CounterAdd(R, 1);
    Encrypt<1>(k, &s);
    StU(out, _mm_xor_si128(s, LdU(in)));
  }
}

constexpr PathOps kOps = {"vector-permute",     InPlace<ECB<false>>, InPlace<ECB<true>>, CBCEncrypt,
                          InPlace<CBCDecrypt>, CFBEncrypt,          InPlace<CFBDecrypt>, OFB,
                          CTR};

}  // namespace

const PathOps* VectorPermuteOps() { return &kOps; }
uint32_t VectorPermuteNeeds() { return cpu::kSSSE3; }

}  // namespace qz::aes

#endif
