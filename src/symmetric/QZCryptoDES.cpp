#include "symmetric/QZCryptoDES.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/QZResStr.h"
#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/BlockModes.h"

// GCC only: the vector paths are compiled for their instruction sets by GCC's target pragmas
// and by templates instantiated inside target functions, which clang does not take; a clang
// build (the fuzzers') runs the portable paths.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define QZ_DES_SIMD 1
#endif

namespace qz {

namespace {

// ---------------------------------------------------------------------------------------------
// The tables of FIPS 46-3, as printed there (bit 1 is the first, most significant bit).

constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                              35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                              46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// ---------------------------------------------------------------------------------------------
// Working representation.
//
// Each 32-bit half is kept in its expanded form E(R) (the 48 bits that the E table makes of it):
// a 64-bit word whose byte j holds the six bits that meet S-box j+1, first bit in bit 0, bits 6
// and 7 zero. That is exactly the key schedule's layout, so a round is one 64-bit xor with the
// round key and eight byte-lane lookups. E is linear, so the S-box tables give E(P(S(x)))
// directly and the halves stay expanded through all rounds (and through chained passes); they
// are expanded after the initial permutation and folded back before the final one.

// A half in "reversed" order has bit k of the standard (1 = first) in bit k-1 of the word.
// Reversing the 64-bit word hi || lo gives rev(lo) || rev(hi): both halves at once.
constexpr uint64_t Reverse64(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
  return __builtin_bswap64(x);
}

// E of a reversed half. In reversed order S-box j reads bits 4j-1 .. 4j+4 (mod 32): the nibble j
// and one neighbouring bit on each side.
constexpr uint64_t Expand(uint32_t r) {
  uint64_t x = r;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFu;
  x = ((x | (x << 4)) & 0x0F0F0F0F0F0F0F0Fu) << 1;  // nibble j in bits 1..4 of byte j
  return x | (std::rotl(x, 4) & 0x0101010101010101u) | (std::rotr(x, 4) & 0x2020202020202020u);
}

// The inverse of Expand: the nibbles back into a reversed half.
constexpr uint32_t Compress(uint64_t e) {
  uint64_t x = (e >> 1) & 0x0F0F0F0F0F0F0F0Fu;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFu;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>(x | (x >> 16));
}

// S-boxes merged with P and E: kSPE[j][v] is E(P(S_j(v))), v in the key schedule's bit order
// (first input bit in bit 0). Indexed by a whole byte with bits 6 and 7 ignored, so that a
// schedule byte with those bits set (not one of ours) still indexes inside the table without a
// mask in the round; our schedules only ever touch the first 64 entries.
constexpr std::array<std::array<uint64_t, 256>, 8> MakeSPE() {
  std::array<std::array<uint64_t, 256>, 8> sp{};
  for (int j = 0; j < 8; ++j) {
    for (int v = 0; v < 256; ++v) {
      const int row = ((v & 1) << 1) | ((v >> 5) & 1);
      const int col = (((v >> 1) & 1) << 3) | (((v >> 2) & 1) << 2) | (((v >> 3) & 1) << 1) | ((v >> 4) & 1);
      const int s = kS[j][row * 16 + col];
      uint32_t out = 0;  // P of the S-box output, reversed
      for (int k = 1; k <= 32; ++k) {
        const int src = kP[k - 1];  // bit of the S-box output word feeding output bit k
        if (src > 4 * j && src <= 4 * j + 4) {
          const int o = src - 4 * j;  // 1..4, 1 the most significant bit of the S-box value
          if ((s >> (4 - o)) & 1) out |= uint32_t{1} << (k - 1);
        }
      }
      sp[j][v] = Expand(out);
    }
  }
  return sp;
}

alignas(64) constexpr auto kSPE = MakeSPE();

// PC1 by nibbles of the key read as a big-endian 64-bit number: the result holds C in bits
// 28..55 and D in bits 0..27, C1 (and D1) the highest bit of each.
constexpr std::array<std::array<uint64_t, 16>, 16> MakePC1() {
  std::array<std::array<uint64_t, 16>, 16> t{};
  for (int i = 1; i <= 56; ++i) {
    const int pos = 64 - kPC1[i - 1];
    for (int v = 0; v < 16; ++v)
      if ((v >> (pos % 4)) & 1) t[pos / 4][v] |= uint64_t{1} << (56 - i);
  }
  return t;
}

// PC2 by 7-bit chunks of C (or D), giving the low (or high) four bytes of a round key in the
// schedule layout, read as a little-endian number.
constexpr std::array<std::array<uint32_t, 128>, 8> MakePC2() {
  std::array<std::array<uint32_t, 128>, 8> t{};
  for (int i = 1; i <= 48; ++i) {
    const int src = kPC2[i - 1];
    const bool fromD = src > 28;
    const int pos = 28 - (fromD ? src - 28 : src);  // bit of the 28-bit C or D number
    const int out = (i - 1) / 6 * 8 + (i - 1) % 6 - (fromD ? 32 : 0);
    const int table = (fromD ? 4 : 0) + pos / 7;
    for (int v = 0; v < 128; ++v)
      if ((v >> (pos % 7)) & 1) t[table][v] |= uint32_t{1} << out;
  }
  return t;
}

alignas(64) constexpr auto kPC1Nibbles = MakePC1();
alignas(64) constexpr auto kPC2Chunks = MakePC2();

using detail::Load64BE;
using detail::Load64LE;
using detail::Store64BE;
using detail::Store64LE;

// Exchanges the bits of a selected by mask m (after shifting right by n) with those of b.
constexpr void SwapMove(uint32_t& a, uint32_t& b, int n, uint32_t m) {
  const uint32_t w = ((a >> n) ^ b) & m;
  b ^= w;
  a ^= w << n;
}

struct State {
  uint64_t l = 0, r = 0;  // expanded halves
};

// Initial permutation of a block (as a big-endian number), by the usual exchanges of bit groups
// between the two words, then into the expanded form. This is the definition; the block
// functions use the tables made from it below.
constexpr State InitialByNetwork(uint64_t block) {
  uint32_t hi = static_cast<uint32_t>(block >> 32), lo = static_cast<uint32_t>(block);
  SwapMove(hi, lo, 4, 0x0F0F0F0F);
  SwapMove(hi, lo, 16, 0x0000FFFF);
  SwapMove(lo, hi, 2, 0x33333333);
  SwapMove(lo, hi, 8, 0x00FF00FF);
  SwapMove(hi, lo, 1, 0x55555555);
  const uint64_t rev = Reverse64((uint64_t{hi} << 32) | lo);  // both halves reversed at once
  return {Expand(static_cast<uint32_t>(rev)), Expand(static_cast<uint32_t>(rev >> 32))};
}

// Final permutation of the pre-output block R16 L16 (s.l holds R16 after the last exchange);
// the definition, as above.
constexpr uint64_t FinalByNetwork(const State& s) {
  const uint64_t rev = Reverse64((uint64_t{Compress(s.r)} << 32) | Compress(s.l));
  uint32_t hi = static_cast<uint32_t>(rev >> 32), lo = static_cast<uint32_t>(rev);
  SwapMove(hi, lo, 1, 0x55555555);
  SwapMove(lo, hi, 8, 0x00FF00FF);
  SwapMove(lo, hi, 2, 0x33333333);
  SwapMove(hi, lo, 16, 0x0000FFFF);
  SwapMove(hi, lo, 4, 0x0F0F0F0F);
  return (uint64_t{hi} << 32) | lo;
}

// Both permutations are linear bit maps, so they split into independent lookups: the initial
// one by the 16 nibbles of the block, the final one by the nibble that each byte lane of the two
// expanded halves carries (bits 1..4). The lookups have no dependency on one another, which
// keeps the permutations short on the critical path of chained modes.
constexpr std::array<std::array<State, 16>, 16> MakeInitial() {
  std::array<std::array<State, 16>, 16> t{};
  for (int n = 0; n < 16; ++n)
    for (int v = 0; v < 16; ++v) t[n][v] = InitialByNetwork(uint64_t(v) << (4 * n));
  return t;
}

constexpr std::array<std::array<std::array<uint64_t, 16>, 8>, 2> MakeFinal() {
  std::array<std::array<std::array<uint64_t, 16>, 8>, 2> t{};
  for (int j = 0; j < 8; ++j)
    for (int v = 0; v < 16; ++v) {
      const uint64_t lane = uint64_t(v) << (8 * j + 1);
      t[0][j][v] = FinalByNetwork({lane, 0});
      t[1][j][v] = FinalByNetwork({0, lane});
    }
  return t;
}

alignas(64) constexpr auto kInitial = MakeInitial();
alignas(64) constexpr auto kFinal = MakeFinal();

// Two 64-bit lanes, for the initial permutation's lookups of both halves at once (one SSE2
// load and OR on x86-64, a pair of words elsewhere).
typedef uint64_t Lanes2 __attribute__((vector_size(16), may_alias));

// Reads the block byte by byte: each byte is two of the nibbles, and byte loads also forward
// from the byte-wise stores of a caller that has just built the block, where one 8-byte load
// would wait for those stores to retire.
[[gnu::always_inline]] inline State Initial(const void* block) {
  const auto* p = static_cast<const uint8_t*>(block);
  Lanes2 acc[2] = {};
#pragma GCC unroll 8
  for (int b = 0; b < 8; ++b) {
    const unsigned v = p[b];
    const int n = 2 * (7 - b);  // nibble of the big-endian number held in the low half of byte b
    acc[b & 1] |= *reinterpret_cast<const Lanes2*>(&kInitial[n][v & 15]) |
                  *reinterpret_cast<const Lanes2*>(&kInitial[n + 1][v >> 4]);
  }
  const Lanes2 all = acc[0] | acc[1];
  return {all[0], all[1]};
}

[[gnu::always_inline]] inline uint64_t Final(const State& s) {
  // The nibble of each lane, moved to bits 0..3 so that every byte is an index.
  const uint64_t a = (s.l >> 1) & 0x0F0F0F0F0F0F0F0Fu, b = (s.r >> 1) & 0x0F0F0F0F0F0F0F0Fu;
  const uint32_t alo = static_cast<uint32_t>(a), blo = static_cast<uint32_t>(b);
  const uint64_t x = (kFinal[0][0][alo & 0xFF] | kFinal[0][1][(alo >> 8) & 0xFF]) |
                     (kFinal[0][2][(alo >> 16) & 0xFF] | kFinal[0][3][alo >> 24]);
  const uint64_t y = (kFinal[0][4][(a >> 32) & 0xFF] | kFinal[0][5][(a >> 40) & 0xFF]) |
                     (kFinal[0][6][(a >> 48) & 0xFF] | kFinal[0][7][a >> 56]);
  const uint64_t z = (kFinal[1][0][blo & 0xFF] | kFinal[1][1][(blo >> 8) & 0xFF]) |
                     (kFinal[1][2][(blo >> 16) & 0xFF] | kFinal[1][3][blo >> 24]);
  const uint64_t w = (kFinal[1][4][(b >> 32) & 0xFF] | kFinal[1][5][(b >> 40) & 0xFF]) |
                     (kFinal[1][6][(b >> 48) & 0xFF] | kFinal[1][7][b >> 56]);
  return (x | y) | (z | w);
}

// Keeps the compiler from re-associating a xor tree into a chain: the eight lookups of a round
// are independent, and a balanced tree shortens the round's dependency chain by several cycles.
[[gnu::always_inline]] inline uint64_t Pin(uint64_t x) {
#if defined(__GNUC__)
  __asm__("" : "+r"(x));
#endif
  return x;
}

// The cipher function f(R, K), expanded, of one round key (8 schedule bytes).
[[gnu::always_inline]] inline uint64_t F(uint64_t r, const uint8_t* roundKey) {
  const uint64_t v = r ^ Load64LE(roundKey);
  // Byte lanes: the low word's second byte is one instruction on x86; the high lanes are taken
  // by 64-bit shifts, at most two instructions from v each.
  const uint32_t lo = static_cast<uint32_t>(v);
  const uint64_t a = Pin(kSPE[0][lo & 0xFF] ^ kSPE[1][(lo >> 8) & 0xFF]);
  const uint64_t b = Pin(kSPE[2][(lo >> 16) & 0xFF] ^ kSPE[3][lo >> 24]);
  const uint64_t c = Pin(kSPE[4][(v >> 32) & 0xFF] ^ kSPE[5][(v >> 40) & 0xFF]);
  const uint64_t d = Pin(kSPE[6][(v >> 48) & 0xFF] ^ kSPE[7][v >> 56]);
  return Pin(a ^ b) ^ Pin(c ^ d);
}

// Sixteen rounds and the final exchange of the halves: one complete DES operation between the
// initial and final permutations, which cancel between chained passes. Decryption runs the
// same schedule from round 16 down.
template <bool Encrypt>
[[gnu::always_inline]] inline void Pass(State& s, const uint8_t* ks) {
  uint64_t l = s.l, r = s.r;
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    l ^= F(r, ks + 8 * (Encrypt ? i : 15 - i));
    r ^= F(l, ks + 8 * (Encrypt ? i + 1 : 14 - i));
  }
  s.l = r;
  s.r = l;
}

}  // namespace

void DESKeySetup(const void* Key, void* KeySchedule) {
  const uint64_t key = Load64BE(Key);
  uint64_t cd = 0;
  for (int n = 0; n < 16; ++n) cd |= kPC1Nibbles[n][(key >> (4 * n)) & 15];
  uint32_t c = static_cast<uint32_t>(cd >> 28), d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  auto* out = static_cast<uint8_t*>(KeySchedule);
  for (int round = 0; round < 16; ++round) {
    const int s = kShifts[round];
    c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFF;
    d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFF;
    const uint32_t lo = kPC2Chunks[0][c & 127] | kPC2Chunks[1][(c >> 7) & 127] | kPC2Chunks[2][(c >> 14) & 127] |
                        kPC2Chunks[3][c >> 21];
    const uint32_t hi = kPC2Chunks[4][d & 127] | kPC2Chunks[5][(d >> 7) & 127] | kPC2Chunks[6][(d >> 14) & 127] |
                        kPC2Chunks[7][d >> 21];
    Store64LE(out + 8 * round, (uint64_t{hi} << 32) | lo);
  }
}

void DESTripleKeySetup(const void* Key, void* KeySchedule) { DESExtKeySetup(Key, 24, KeySchedule); }

void DESExtKeySetup(const void* Key, uint32_t KeyByteLen, void* KeySchedule) {
  uint32_t n = KeyByteLen / kDESKeyBytes;
  if (n > kDESMaxPasses) n = kDESMaxPasses;
  const auto* key = static_cast<const uint8_t*>(Key);
  auto* ks = static_cast<uint8_t*>(KeySchedule);
  for (uint32_t i = 0; i < n; ++i) DESKeySetup(key + kDESKeyBytes * i, ks + kDESKeyScheduleBytes * i);
}

namespace {

// One function per direction: the compiler then loads each round key where it is used instead
// of hoisting all of them out of the two branches.
template <bool Encrypt>
[[gnu::noinline]] void SingleBlock(const uint8_t* ks, void* block) {
  State s = Initial(block);
  Pass<Encrypt>(s, ks);
  Store64BE(block, Final(s));
}

template <bool Encrypt>
[[gnu::always_inline]] inline void Triple(State& s, const uint8_t* ks) {
  Pass<Encrypt>(s, ks + (Encrypt ? 0 : 2) * kDESKeyScheduleBytes);
  Pass<!Encrypt>(s, ks + kDESKeyScheduleBytes);
  Pass<Encrypt>(s, ks + (Encrypt ? 2 : 0) * kDESKeyScheduleBytes);
}

template <bool Encrypt>
[[gnu::noinline]] void TripleBlock(const uint8_t* ks, void* block) {
  State s = Initial(block);
  Triple<Encrypt>(s, ks);
  Store64BE(block, Final(s));
}

// ECB over many blocks, two at a time: the two round chains are independent, so they overlap
// where one block alone waits on its table lookups.
template <bool Encrypt, bool IsTriple>
[[gnu::noinline]] void ManyBlocks(const uint8_t* ks, uint8_t* data, uint32_t count) {
  for (; count >= 2; count -= 2, data += 2 * kDESBlockBytes) {
    State a = Initial(data), b = Initial(data + kDESBlockBytes);
    if constexpr (IsTriple) {
      Triple<Encrypt>(a, ks);
      Triple<Encrypt>(b, ks);
    } else {
      Pass<Encrypt>(a, ks);
      Pass<Encrypt>(b, ks);
    }
    Store64BE(data, Final(a));
    Store64BE(data + kDESBlockBytes, Final(b));
  }
  if (count) {
    if constexpr (IsTriple)
      TripleBlock<Encrypt>(ks, data);
    else
      SingleBlock<Encrypt>(ks, data);
  }
}

// Passes 0..n-1 of multiple DES, pass i encrypting when bit i of Mask is set; the exact inverse
// when decrypting.
void MultiplePasses(State& s, const uint8_t* ks, uint32_t n, uint32_t Mask, bool Encrypt) {
  if (Encrypt) {
    for (uint32_t i = 0; i < n; ++i) {
      if ((Mask >> i) & 1)
        Pass<true>(s, ks + kDESKeyScheduleBytes * i);
      else
        Pass<false>(s, ks + kDESKeyScheduleBytes * i);
    }
  } else {
    for (uint32_t i = n; i-- > 0;) {
      if ((Mask >> i) & 1)
        Pass<false>(s, ks + kDESKeyScheduleBytes * i);
      else
        Pass<true>(s, ks + kDESKeyScheduleBytes * i);
    }
  }
}

}  // namespace

void DESBlockCipher(const void* KeySchedule, void* Block, bool Encrypt) {
  const auto* ks = static_cast<const uint8_t*>(KeySchedule);
  if (Encrypt)
    SingleBlock<true>(ks, Block);
  else
    SingleBlock<false>(ks, Block);
}

void DESTripleBlockCipher(const void* KeySchedule, void* Block, bool Encrypt) {
  const auto* ks = static_cast<const uint8_t*>(KeySchedule);
  if (Encrypt)
    TripleBlock<true>(ks, Block);
  else
    TripleBlock<false>(ks, Block);
}

void DESExtBlockCipher(const void* KeySchedule, void* Block, uint32_t KeyByteLen, uint32_t Mask, bool Encrypt) {
  uint32_t n = KeyByteLen / kDESKeyBytes;
  if (n > kDESMaxPasses) n = kDESMaxPasses;
  State s = Initial(Block);
  MultiplePasses(s, static_cast<const uint8_t*>(KeySchedule), n, Mask, Encrypt);
  Store64BE(Block, Final(s));
}

namespace {

// ---------------------------------------------------------------------------------------------
// Many blocks at once, byte-sliced (64 in AVX-512, 32 in AVX2 further down): register k of a
// half holds, in byte b, the six bits that meet S-box k+1 in block b (the expanded form above,
// one block per byte lane instead of one per word). E(P(S(x))) gives every S-box input one bit
// from each of six other S-boxes, so a round is, for each target k, six 64-entry byte lookups
// (vpermb, the table in a register: no memory access indexed by data) of the source S-boxes'
// inputs, each table holding the one bit that source sends to k, xored into the other half. The permutations on entry
// and exit are linear maps of the block's bytes, one GF(2) affine transform per pair of bytes that share a bit, taken
// from the scalar definitions above, so both forms agree by construction.

// The source S-boxes of each S-box's input: the j whose E(P(S_j)) touches byte k.
constexpr std::array<std::array<int, 6>, 8> MakeSources() {
  std::array<std::array<int, 6>, 8> src{};
  for (int k = 0; k < 8; ++k) {
    int n = 0;
    for (int j = 0; j < 8; ++j) {
      uint64_t any = 0;
      for (int v = 0; v < 64; ++v) any |= kSPE[j][v];
      if ((any >> (8 * k)) & 0xFF) src[k][n++] = j;  // six exactly: DES gives each input bit its own S-box
    }
  }
  return src;
}
constexpr auto kSources = MakeSources();

// kSlicedSP[k][s][v]: byte k of E(P(S_j(v))), j the s-th source of k.
constexpr std::array<std::array<std::array<uint8_t, 64>, 6>, 8> MakeSlicedSP() {
  std::array<std::array<std::array<uint8_t, 64>, 6>, 8> t{};
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s)
      for (int v = 0; v < 64; ++v) t[k][s][v] = static_cast<uint8_t>(kSPE[kSources[k][s]][v] >> (8 * k));
  return t;
}
[[maybe_unused]] alignas(64) constexpr auto kSlicedSP = MakeSlicedSP();

// The matrix of a GF(2) affine byte transform (gf2p8affineqb) taking input bit `from` to output
// bit `to`: output bit t is the parity of the input masked by byte 7 - t of the matrix.
constexpr uint64_t MatrixBit(int from, int to) { return uint64_t{1} << (8 * (7 - to) + from); }

// Such a matrix applied to a byte, and the matrix of one map after another.
constexpr uint8_t ApplyMatrix(uint64_t m, unsigned x) {
  unsigned out = 0;
  for (int t = 0; t < 8; ++t)
    if (std::popcount(static_cast<unsigned>((m >> (8 * (7 - t))) & 0xFF) & x) & 1) out |= 1u << t;
  return static_cast<uint8_t>(out);
}
[[maybe_unused]] constexpr uint64_t Compose(uint64_t second, uint64_t first) {
  uint64_t m = 0;
  for (int b = 0; b < 8; ++b) {
    const unsigned y = ApplyMatrix(second, ApplyMatrix(first, 1u << b));
    for (int t = 0; t < 8; ++t)
      if ((y >> t) & 1) m |= MatrixBit(b, t);
  }
  return m;
}

// Initial permutation and expansion: kSlicedIn[o][i] maps byte i of the block to byte o of the
// expanded state (o < 8: the left half's byte o, else the right half's byte o - 8).
constexpr std::array<std::array<uint64_t, 8>, 16> MakeSlicedIn() {
  std::array<std::array<uint64_t, 8>, 16> m{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 8; ++b) {
      const State s = InitialByNetwork(uint64_t{1} << (8 * (7 - i) + b));
      for (int o = 0; o < 16; ++o) {
        const unsigned byte = static_cast<uint8_t>((o < 8 ? s.l : s.r) >> (8 * (o % 8)));
        for (int t = 0; t < 8; ++t)
          if ((byte >> t) & 1) m[o][i] |= MatrixBit(b, t);
      }
    }
  return m;
}

// Final permutation: kSlicedOut[i][o] maps byte o of the state (bits 1..4, the ones Compress
// reads) to byte i of the block.
constexpr std::array<std::array<uint64_t, 16>, 8> MakeSlicedOut() {
  std::array<std::array<uint64_t, 16>, 8> m{};
  for (int o = 0; o < 16; ++o)
    for (int b = 1; b <= 4; ++b) {
      const uint64_t bit = uint64_t{1} << (8 * (o % 8) + b);
      const uint64_t out = FinalByNetwork(o < 8 ? State{bit, 0} : State{0, bit});
      for (int i = 0; i < 8; ++i) {
        const unsigned byte = static_cast<uint8_t>(out >> (8 * (7 - i)));
        for (int t = 0; t < 8; ++t)
          if ((byte >> t) & 1) m[i][o] |= MatrixBit(b, t);
      }
    }
  return m;
}
[[maybe_unused]] alignas(64) constexpr auto kSlicedIn = MakeSlicedIn();
[[maybe_unused]] alignas(64) constexpr auto kSlicedOut = MakeSlicedOut();

#ifdef QZ_DES_SIMD
// The AVX-512 rounds keep each S-box input in an order of its own: the bit from source S-box j
// at position kColors[k][s] (j the s-th source of k), a colouring of the 48 source-target pairs
// with six positions in which no source and no target uses one twice. A single 64-entry
// lookup of S-box j's input then gives all six bits it sends, each already where its target
// wants it, and the round keeps one bit of it per target: eight lookups a round instead of 48.
// The colouring is the classical one of a regular bipartite graph by alternating-path flips.
constexpr std::array<std::array<int, 6>, 8> MakeColors() {
  int atSource[8][6], atTarget[8][6];  // the target (source) on the edge of each colour, or -1
  for (auto& row : atSource)
    for (int& v : row) v = -1;
  for (auto& row : atTarget)
    for (int& v : row) v = -1;
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s) {
      const int j = kSources[k][s];
      int a = 0, b = 0;
      while (atSource[j][a] != -1) ++a;
      while (atTarget[k][b] != -1) ++b;
      if (atTarget[k][a] != -1) {
        // Swap a and b along the path from k that alternates a and b; it cannot reach j, which
        // has a free, and leaves a free at k.
        int el[16], er[16], ec[16], n = 0, node = k, c = a;
        for (bool atT = true;; atT = !atT, c = c == a ? b : a) {
          const int next = atT ? atTarget[node][c] : atSource[node][c];
          if (next == -1) break;
          el[n] = atT ? next : node, er[n] = atT ? node : next, ec[n++] = c;
          node = next;
        }
        for (int e = 0; e < n; ++e) atSource[el[e]][ec[e]] = atTarget[er[e]][ec[e]] = -1;
        for (int e = 0; e < n; ++e) {
          const int swapped = ec[e] == a ? b : a;
          atSource[el[e]][swapped] = er[e];
          atTarget[er[e]][swapped] = el[e];
        }
      }
      atSource[j][a] = k;
      atTarget[k][a] = j;
    }
  std::array<std::array<int, 6>, 8> colors{};
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s)
      for (int c = 0; c < 6; ++c)
        if (atTarget[k][c] == kSources[k][s]) colors[k][s] = c;
  return colors;
}
constexpr auto kColors = MakeColors();

// Per S-box input, the matrix from the schedule's bit order to the coloured one.
constexpr std::array<uint64_t, 8> MakeRecolour() {
  std::array<uint64_t, 8> m{};
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s) {
      uint8_t any = 0;  // the one bit of k's input that source s fills
      for (int v = 0; v < 64; ++v) any |= kSlicedSP[k][s][v];
      m[k] |= MatrixBit(std::countr_zero(any), kColors[k][s]);
    }
  return m;
}
alignas(64) constexpr auto kRecolour = MakeRecolour();
constexpr uint64_t Inverse(uint64_t m) {  // of a permutation of the low six bits
  uint64_t inv = 0;
  for (int b = 0; b < 6; ++b) inv |= MatrixBit(std::countr_zero(ApplyMatrix(m, 1u << b)), b);
  return inv;
}

// kWideS[j][u]: the six bits S-box j sends for its coloured input u, each at its colour.
constexpr std::array<std::array<uint8_t, 64>, 8> MakeWideS() {
  std::array<std::array<uint8_t, 64>, 8> t{};
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s) {
      const int j = kSources[k][s];
      const uint64_t back = Inverse(kRecolour[j]);
      for (int u = 0; u < 64; ++u) t[j][u] |= ApplyMatrix(kRecolour[k], kSlicedSP[k][s][ApplyMatrix(back, u)]);
    }
  return t;
}
// The entry and exit maps into and out of the coloured order.
constexpr std::array<std::array<uint64_t, 8>, 16> MakeWideIn() {
  std::array<std::array<uint64_t, 8>, 16> m{};
  for (int o = 0; o < 16; ++o)
    for (int i = 0; i < 8; ++i) m[o][i] = Compose(kRecolour[o % 8], kSlicedIn[o][i]);
  return m;
}
constexpr std::array<std::array<uint64_t, 16>, 8> MakeWideOut() {
  std::array<std::array<uint64_t, 16>, 8> m{};
  for (int i = 0; i < 8; ++i)
    for (int o = 0; o < 16; ++o) m[i][o] = Compose(kSlicedOut[i][o], Inverse(kRecolour[o % 8]));
  return m;
}
alignas(64) constexpr auto kWideS = MakeWideS();
alignas(64) constexpr auto kWideIn = MakeWideIn();
alignas(64) constexpr auto kWideOut = MakeWideOut();
#endif

// A pass's round keys as the rounds read them, in the order they run: each schedule byte four
// times in a 32-bit word, which the xor broadcasts to every lane straight from memory.
struct SlicedPassKey {
  alignas(64) uint32_t k[16][8];
};
// The same in 64-bit words, for the AVX-512 rounds.
struct WidePassKey {
  alignas(64) uint64_t k[16][8];
};

// A sliced batch costs as much for one block as for a full one; below these counts the scalar
// blocks side by side are faster (measured).
[[maybe_unused]] constexpr uint32_t kWideMinSingle = 3, kWideMinTriple = 3;
[[maybe_unused]] constexpr uint32_t kNarrowMinSingle = 8, kNarrowMinTriple = 7;

// Name(f) runs f(0) .. f(N - 1) with constant arguments, so that tables indexed by them fold.
// Defined in each target region, so that the lambdas it calls inline into that region's code
// (code for a wider target does not inline into a plain helper).
#define QZ_DES_UNROLL(Name)                                                  \
  template <int N, typename F>                                               \
  [[gnu::always_inline]] inline void Name(F&& f) {                           \
    [&]<int... L>(std::integer_sequence<int, L...>) [[gnu::always_inline]] { \
      (f(std::integral_constant<int, L>{}), ...);                            \
    }                                                                        \
    (std::make_integer_sequence<int, N>{});                                  \
  }

// The passes of one operation in the order they run: schedule and direction of each.
struct PassPlan {
  const uint8_t* schedule[kDESMaxPasses];
  bool encrypt[kDESMaxPasses];
  uint32_t passes = 0;
  void Add(const uint8_t* ks, bool e) {
    schedule[passes] = ks;
    encrypt[passes++] = e;
  }
};

// The plan of single (n = 1), triple (n = 3, E-D-E) or multiple DES, as Pass, Triple and
// MultiplePasses run them.
PassPlan PlanOf(const DESExtendedKey& k, uint32_t n, bool triple, bool Encrypt) {
  PassPlan plan;
  if (triple) {
    for (int i = 0; i < 3; ++i) {
      const int key = Encrypt ? i : 2 - i;
      plan.Add(k.Schedules[key], (i == 1) != Encrypt);
    }
  } else if (Encrypt) {
    for (uint32_t i = 0; i < n; ++i) plan.Add(k.Schedules[i], n == 1 || ((k.Mask >> i) & 1));
  } else {
    for (uint32_t i = n; i-- > 0;) plan.Add(k.Schedules[i], n != 1 && !((k.Mask >> i) & 1));
  }
  return plan;
}

}  // namespace

#ifdef QZ_DES_SIMD
namespace {

// The whole section, lambdas included, is compiled for the path's features; only
// HasWide's callers decide whether it runs.
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,gfni")
// GCC 12 reports the intrinsics' own self-initialised placeholder for unused lanes once they
// are inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

QZ_DES_UNROLL(UnrollWide)

// The byte transpose within each 64-bit word of a register: byte 8i + m from byte 8m + i. Its
// own inverse.
inline __m512i TransposeBytes(__m512i x) {
  alignas(64) static constexpr auto kIdx = [] {
    std::array<uint8_t, 64> a{};
    for (int i = 0; i < 8; ++i)
      for (int m = 0; m < 8; ++m) a[8 * i + m] = static_cast<uint8_t>(8 * m + i);
    return a;
  }();
  return _mm512_permutexvar_epi8(_mm512_load_si512(kIdx.data()), x);
}

// The 8 x 8 transpose of 64-bit words across eight registers: word b of z[i] from word i of
// z[b]. Its own inverse. With TransposeBytes, 64 blocks become eight registers, byte b of
// register i holding byte i of block b.
inline void TransposeWords(__m512i (&z)[8]) {
  __m512i t[8], u[8];
  for (int m = 0; m < 4; ++m) {
    t[2 * m] = _mm512_unpacklo_epi64(z[2 * m], z[2 * m + 1]);
    t[2 * m + 1] = _mm512_unpackhi_epi64(z[2 * m], z[2 * m + 1]);
  }
  for (int e = 0; e < 2; ++e) {
    u[e] = _mm512_shuffle_i64x2(t[e], t[2 + e], 0x44);
    u[2 + e] = _mm512_shuffle_i64x2(t[e], t[2 + e], 0xEE);
    u[4 + e] = _mm512_shuffle_i64x2(t[4 + e], t[6 + e], 0x44);
    u[6 + e] = _mm512_shuffle_i64x2(t[4 + e], t[6 + e], 0xEE);
  }
  for (int e = 0; e < 2; ++e) {
    z[e] = _mm512_shuffle_i64x2(u[e], u[4 + e], 0x88);
    z[2 + e] = _mm512_shuffle_i64x2(u[e], u[4 + e], 0xDD);
    z[4 + e] = _mm512_shuffle_i64x2(u[2 + e], u[6 + e], 0x88);
    z[6 + e] = _mm512_shuffle_i64x2(u[2 + e], u[6 + e], 0xDD);
  }
}

struct Sliced {
  __m512i l[8], r[8];
};

[[gnu::always_inline]] inline __m512i Affine(__m512i x, uint64_t m) {
  return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(static_cast<long long>(m)), 0);
}

// The xor of the terms added, three at a time; the count is known where it is inlined.
struct Xor3 {
  __m512i acc, pending;
  int n = 0;
  [[gnu::always_inline]] void Add(__m512i x) {
    if (n == 0)
      acc = x;
    else if (n % 2)
      pending = x;
    else
      acc = _mm512_ternarylogic_epi64(acc, pending, x, 0x96);
    ++n;
  }
  [[gnu::always_inline]] __m512i Get() const {
    return n == 0 ? _mm512_setzero_si512() : n % 2 ? acc : _mm512_xor_si512(acc, pending);
  }
};

[[gnu::always_inline]] inline void SlicedLoad(const uint8_t* p, Sliced& s) {
  __m512i z[8];
  for (int b = 0; b < 8; ++b) z[b] = TransposeBytes(_mm512_loadu_si512(p + 64 * b));
  TransposeWords(z);
  UnrollWide<16>([&](auto o) {
    Xor3 sum;
    UnrollWide<8>([&](auto i) {
      if constexpr (kWideIn[o][i] != 0) sum.Add(Affine(z[i], kWideIn[o][i]));
    });
    (o < 8 ? s.l[o % 8] : s.r[o % 8]) = sum.Get();
  });
}

[[gnu::always_inline]] inline void SlicedStore(uint8_t* p, const Sliced& s) {
  __m512i z[8];
  UnrollWide<8>([&](auto i) {
    Xor3 sum;
    UnrollWide<16>([&](auto o) {
      if constexpr (kWideOut[i][o] != 0) sum.Add(Affine(o < 8 ? s.l[o % 8] : s.r[o % 8], kWideOut[i][o]));
    });
    z[i] = sum.Get();
  });
  TransposeWords(z);
  for (int b = 0; b < 8; ++b) _mm512_storeu_si512(p + 64 * b, TransposeBytes(z[b]));
}

// One round: l ^= f(r, k), each target keeping from each source's lookup the bit of its colour.
[[gnu::always_inline]] inline void SlicedRound(__m512i (&l)[8], const __m512i (&r)[8], const uint64_t* k) {
  __m512i y[8];
  UnrollWide<8>([&](auto j) {
    const __m512i x = _mm512_xor_si512(r[j], _mm512_set1_epi64(static_cast<long long>(k[j])));
    y[j] = _mm512_permutexvar_epi8(x, _mm512_load_si512(kWideS[j].data()));
  });
  UnrollWide<8>([&](auto t) {
    UnrollWide<6>([&](auto s) {  // l ^ (y & bit)
      l[t] = _mm512_ternarylogic_epi64(l[t], y[kSources[t][s]], _mm512_set1_epi8(char(1 << kColors[t][s])), 0x78);
    });
  });
}

// Sixteen rounds and the final exchange, as Pass.
[[gnu::always_inline]] inline void SlicedPass(Sliced& s, const WidePassKey& key) {
  for (int i = 0; i < 16; i += 2) {
    SlicedRound(s.l, s.r, key.k[i]);
    SlicedRound(s.r, s.l, key.k[i + 1]);
  }
  for (int j = 0; j < 8; ++j) std::swap(s.l[j], s.r[j]);
}

// The pass key of a schedule: round i's eight bytes, each in the coloured order of its S-box
// and in every byte of a word, decryption taking the rounds from 16 down.
void WideKey(const uint8_t* ks, bool Encrypt, WidePassKey& out) {
  alignas(64) static constexpr auto kSpread = [] {
    std::array<uint8_t, 64> a{};
    for (int i = 0; i < 64; ++i) a[i] = static_cast<uint8_t>(i / 8);
    return a;
  }();
  const __m512i spread = _mm512_load_si512(kSpread.data());
  const __m512i recolour = _mm512_load_si512(kRecolour.data());
  for (int i = 0; i < 16; ++i) {
    const __m512i round = _mm512_set1_epi64(static_cast<long long>(Load64LE(ks + 8 * (Encrypt ? i : 15 - i))));
    _mm512_store_si512(out.k[i], _mm512_gf2p8affine_epi64_epi8(_mm512_permutexvar_epi8(spread, round), recolour, 0));
  }
}

// Whole batches of 64 blocks through the passes; flattened, so that every lambda of the rounds
// is inlined and their registers allocated as one.
[[gnu::noinline, gnu::flatten]] void WideBatches(const WidePassKey* keys, uint32_t passes, uint8_t* p,
                                                 uint32_t batches) {
  for (; batches; --batches, p += 512) {
    Sliced s;
    SlicedLoad(p, s);
    for (uint32_t i = 0; i < passes; ++i) SlicedPass(s, keys[i]);
    SlicedStore(p, s);
  }
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

bool HasWide() { return cpu::Has(cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI | cpu::kGFNI); }

}  // namespace
#endif

#ifdef QZ_DES_SIMD
namespace {

// The same byte-sliced rounds in AVX2, 32 blocks at once, with 16-entry byte shuffles
// (vpshufb) for every lookup: each S-box's value from two shuffles of its input's middle four
// bits (the four rows, two to a byte) and two selections by its outer bits; each bit it sends
// to another S-box's input from one shuffle of that value; the permutations on entry and exit
// as the same linear maps, applied by nibbles.

// The S-box value (0..15) of an input v in the schedule's bit order.
constexpr int SValue(int j, int v) {
  const int row = ((v & 1) << 1) | ((v >> 5) & 1);
  const int col = (((v >> 1) & 1) << 3) | (((v >> 2) & 1) << 2) | (((v >> 3) & 1) << 1) | ((v >> 4) & 1);
  return kS[j][row * 16 + col];
}

// kRows[j][h][m]: for the input whose middle bits are m and first bit h, the values with last
// bit 0 (low nibble) and 1 (high nibble).
constexpr std::array<std::array<std::array<uint8_t, 16>, 2>, 8> MakeRows() {
  std::array<std::array<std::array<uint8_t, 16>, 2>, 8> t{};
  for (int j = 0; j < 8; ++j)
    for (int h = 0; h < 2; ++h)
      for (int m = 0; m < 16; ++m)
        t[j][h][m] = static_cast<uint8_t>(SValue(j, h | (m << 1)) | (SValue(j, h | (m << 1) | 32) << 4));
  return t;
}
alignas(64) constexpr auto kRows = MakeRows();

// kSends[k][s][x]: byte k of E(P(S_j)) for S-box value x, j the s-th source of k.
constexpr std::array<std::array<std::array<uint8_t, 16>, 6>, 8> MakeSends() {
  std::array<std::array<std::array<uint8_t, 16>, 6>, 8> t{};
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 6; ++s)
      for (int v = 0; v < 64; ++v) t[k][s][SValue(kSources[k][s], v)] = kSlicedSP[k][s][v];
  return t;
}
alignas(64) constexpr auto kSends = MakeSends();

// The entry map by nibbles: kInNibbles[o][i][h][x], the part of byte o from nibble h of byte i.
constexpr std::array<std::array<std::array<std::array<uint8_t, 16>, 2>, 8>, 16> MakeInNibbles() {
  std::array<std::array<std::array<std::array<uint8_t, 16>, 2>, 8>, 16> t{};
  for (int o = 0; o < 16; ++o)
    for (int i = 0; i < 8; ++i)
      for (int x = 0; x < 16; ++x) {
        t[o][i][0][x] = ApplyMatrix(kSlicedIn[o][i], x);
        t[o][i][1][x] = ApplyMatrix(kSlicedIn[o][i], x << 4);
      }
  return t;
}
// The exit map by the nibble each state byte carries in bits 1..4.
constexpr std::array<std::array<std::array<uint8_t, 16>, 16>, 8> MakeOutNibbles() {
  std::array<std::array<std::array<uint8_t, 16>, 16>, 8> t{};
  for (int i = 0; i < 8; ++i)
    for (int o = 0; o < 16; ++o)
      for (int x = 0; x < 16; ++x) t[i][o][x] = ApplyMatrix(kSlicedOut[i][o], x << 1);
  return t;
}
alignas(64) constexpr auto kInNibbles = MakeInNibbles();
alignas(64) constexpr auto kOutNibbles = MakeOutNibbles();

#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

QZ_DES_UNROLL(UnrollNarrow)

inline __m256i Table(const std::array<uint8_t, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// Within each 128-bit lane (two blocks), word w from byte w of both blocks; and back.
inline __m256i PairBytes(__m256i x) {
  const __m256i idx = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,  //
                                       0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  return _mm256_shuffle_epi8(x, idx);
}
inline __m256i UnpairBytes(__m256i x) {
  const __m256i idx = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,  //
                                       0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  return _mm256_shuffle_epi8(x, idx);
}

// The 8 x 8 transpose of 16-bit words in each lane across eight registers; its own inverse.
// With PairBytes, 32 blocks become eight registers, register i holding byte i of every block.
inline void TransposeWords(__m256i (&r)[8]) {
  __m256i t[8], u[8];
  for (int m = 0; m < 4; ++m) {
    t[2 * m] = _mm256_unpacklo_epi16(r[2 * m], r[2 * m + 1]);
    t[2 * m + 1] = _mm256_unpackhi_epi16(r[2 * m], r[2 * m + 1]);
  }
  for (int h = 0; h < 2; ++h) {
    u[4 * h] = _mm256_unpacklo_epi32(t[4 * h], t[4 * h + 2]);
    u[4 * h + 1] = _mm256_unpackhi_epi32(t[4 * h], t[4 * h + 2]);
    u[4 * h + 2] = _mm256_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);
    u[4 * h + 3] = _mm256_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);
  }
  for (int c = 0; c < 4; ++c) {
    r[2 * c] = _mm256_unpacklo_epi64(u[c], u[4 + c]);
    r[2 * c + 1] = _mm256_unpackhi_epi64(u[c], u[4 + c]);
  }
}

struct Sliced2 {
  __m256i l[8], r[8];
};

[[gnu::always_inline]] inline void Sliced2Load(const uint8_t* p, Sliced2& s) {
  __m256i z[8], lo[8], hi[8];
  const __m256i nib = _mm256_set1_epi8(0x0F);
  for (int b = 0; b < 8; ++b) z[b] = PairBytes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * b)));
  TransposeWords(z);
  for (int i = 0; i < 8; ++i) {
    lo[i] = _mm256_and_si256(z[i], nib);
    hi[i] = _mm256_and_si256(_mm256_srli_epi16(z[i], 4), nib);
  }
  UnrollNarrow<16>([&](auto o) {
    __m256i acc = _mm256_setzero_si256();
    UnrollNarrow<8>([&](auto i) {
      if constexpr (kSlicedIn[o][i] != 0) {
        acc = _mm256_xor_si256(acc, _mm256_shuffle_epi8(Table(kInNibbles[o][i][0]), lo[i]));
        acc = _mm256_xor_si256(acc, _mm256_shuffle_epi8(Table(kInNibbles[o][i][1]), hi[i]));
      }
    });
    (o < 8 ? s.l[o % 8] : s.r[o % 8]) = acc;
  });
}

[[gnu::always_inline]] inline void Sliced2Store(uint8_t* p, const Sliced2& s) {
  __m256i n[16], z[8];
  const __m256i nib = _mm256_set1_epi8(0x0F);
  for (int o = 0; o < 8; ++o) {
    n[o] = _mm256_and_si256(_mm256_srli_epi16(s.l[o], 1), nib);
    n[8 + o] = _mm256_and_si256(_mm256_srli_epi16(s.r[o], 1), nib);
  }
  UnrollNarrow<8>([&](auto i) {
    __m256i acc = _mm256_setzero_si256();
    UnrollNarrow<16>([&](auto o) {
      if constexpr (kSlicedOut[i][o] != 0)
        acc = _mm256_xor_si256(acc, _mm256_shuffle_epi8(Table(kOutNibbles[i][o]), n[o]));
    });
    z[i] = acc;
  });
  TransposeWords(z);
  for (int b = 0; b < 8; ++b) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * b), UnpairBytes(z[b]));
}

// One round, l ^= f(r, k), S-box by S-box: each value goes to its six targets at once.
[[gnu::always_inline]] inline void Sliced2Round(__m256i (&l)[8], const __m256i (&r)[8], const uint32_t* k) {
  const __m256i nib = _mm256_set1_epi8(0x0F);
  UnrollNarrow<8>([&](auto j) {
    const __m256i x = _mm256_xor_si256(r[j], _mm256_set1_epi32(static_cast<int>(k[j])));
    const __m256i mid = _mm256_and_si256(_mm256_srli_epi16(x, 1), nib);
    // The first bit (moved to each byte's top bit) picks the pair of rows, the last the nibble.
    const __m256i pair = _mm256_blendv_epi8(_mm256_shuffle_epi8(Table(kRows[j][0]), mid),
                                            _mm256_shuffle_epi8(Table(kRows[j][1]), mid), _mm256_slli_epi16(x, 7));
    const __m256i v =
        _mm256_and_si256(_mm256_blendv_epi8(pair, _mm256_srli_epi16(pair, 4), _mm256_slli_epi16(x, 2)), nib);
    UnrollNarrow<8>([&](auto t) {
      UnrollNarrow<6>([&](auto s) {
        if constexpr (kSources[t][s] == j) l[t] = _mm256_xor_si256(l[t], _mm256_shuffle_epi8(Table(kSends[t][s]), v));
      });
    });
  });
}

[[gnu::always_inline]] inline void Sliced2Pass(Sliced2& s, const SlicedPassKey& key) {
  for (int i = 0; i < 16; i += 2) {
    Sliced2Round(s.l, s.r, key.k[i]);
    Sliced2Round(s.r, s.l, key.k[i + 1]);
  }
  for (int j = 0; j < 8; ++j) std::swap(s.l[j], s.r[j]);
}

void NarrowKey(const uint8_t* ks, bool Encrypt, SlicedPassKey& out) {
  const __m256i spread = _mm256_set1_epi32(0x01010101);
  for (int i = 0; i < 16; ++i) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ks + 8 * (Encrypt ? i : 15 - i)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.k[i]), _mm256_mullo_epi32(_mm256_cvtepu8_epi32(bytes), spread));
  }
}

[[gnu::noinline, gnu::flatten]] void NarrowBatches(const SlicedPassKey* keys, uint32_t passes, uint8_t* p,
                                                   uint32_t batches) {
  for (; batches; --batches, p += 256) {
    Sliced2 s;
    Sliced2Load(p, s);
    for (uint32_t i = 0; i < passes; ++i) Sliced2Pass(s, keys[i]);
    Sliced2Store(p, s);
  }
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

}  // namespace
#endif

#ifdef QZ_DES_SIMD
namespace {

// Runs the passes of `plan` over n blocks in batches of B, the last filled out in a copy when
// short: the key of each pass in the batches' form, then the batches.
template <uint32_t B, typename PassKey, void (*MakeKey)(const uint8_t*, bool, PassKey&),
          void (*Batches)(const PassKey*, uint32_t, uint8_t*, uint32_t)>
void RunBatches(const PassPlan& plan, uint8_t* p, uint32_t n) {
  PassKey keys[kDESMaxPasses];
  for (uint32_t i = 0; i < plan.passes; ++i) MakeKey(plan.schedule[i], plan.encrypt[i], keys[i]);
  Batches(keys, plan.passes, p, n / B);
  if (const uint32_t rest = n % B) {
    alignas(64) uint8_t tail[8 * B];
    uint8_t* q = p + 8 * B * static_cast<size_t>(n / B);
    std::memcpy(tail, q, 8 * rest);
    Batches(keys, plan.passes, tail, 1);
    std::memcpy(q, tail, 8 * rest);
  }
}

}  // namespace
#endif

namespace {

// The three forms as the engine's kernels: the block in its permuted, expanded state, in
// which chained modes xor (both permutations and the expansion are linear), so a chain never
// waits on a permutation.
enum class Form { Single, Triple, Multiple };

// Pairs: CBC decryption two blocks at a time, each inlined (kDecryptInPairs); without, in
// chunks through the many-blocks functions, for the sliced path.
struct InPairs {
  static constexpr bool kDecryptInPairs = true;
};
struct InChunks {};

template <Form F, bool Pairs = true>
struct DESKernel : std::conditional_t<Pairs, InPairs, InChunks> {
  using Key = DESExtendedKey;
  using State = ::qz::State;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return Initial(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { Store64BE(p, Final(s)); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return {a.l ^ b.l, a.r ^ b.r}; }
  template <bool Encrypting>
  [[gnu::always_inline]] static State Run(const Key& k, State s) {
    if constexpr (F == Form::Single)
      Pass<Encrypting>(s, k.Schedules[0]);
    else if constexpr (F == Form::Triple)
      Triple<Encrypting>(s, k.Schedules[0]);
    else
      MultiplePasses(s, k.Schedules[0], k.Passes, k.Mask, Encrypting);
    return s;
  }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) { return Run<true>(k, s); }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) { return Run<false>(k, s); }
  // The sliced path for n blocks; none where the scalar blocks are faster or the processor
  // has no sliced path.
  using SlicedFn = void (*)(const PassPlan&, uint8_t*, uint32_t);
  static SlicedFn Sliced(uint32_t n) {
#ifdef QZ_DES_SIMD
    if (n >= (F == Form::Single ? kWideMinSingle : kWideMinTriple) && HasWide())
      return &RunBatches<64, WidePassKey, WideKey, WideBatches>;
    if (n >= (F == Form::Single ? kNarrowMinSingle : kNarrowMinTriple) && cpu::Has(cpu::kAVX2))
      return &RunBatches<32, SlicedPassKey, NarrowKey, NarrowBatches>;
#endif
    (void)n;
    return nullptr;
  }
  template <bool Encrypting>
  static void Blocks(const Key& k, uint8_t* p, uint32_t n) {
    if (const SlicedFn run = Sliced(n)) {
      const uint32_t passes = F == Form::Single ? 1 : F == Form::Triple ? 3 : k.Passes;
      return run(PlanOf(k, passes, F == Form::Triple, Encrypting), p, n);
    }
    if constexpr (F == Form::Multiple) {
      for (; n; --n, p += kDESBlockBytes) Store(p, Run<Encrypting>(k, Load(p)));
    } else {
      ManyBlocks<Encrypting, F == Form::Triple>(k.Schedules[0], p, n);
    }
  }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { Blocks<true>(k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { Blocks<false>(k, p, n); }
};

// The engine's modes, except CBC decryption on the sliced path: in chunks, whose blocks the
// sliced batches take at once, rather than in pairs.
template <Form F>
void RunModes(const DESExtendedKey& k, TCipherMode Mode, bool Encrypting, const uint8_t* in, uint8_t* out, uint32_t n,
              uint8_t* R) {
  using K = DESKernel<F>;
  if (Mode == cmCBC && !Encrypting && K::Sliced(n / kDESBlockBytes))
    return detail::BlockModes<DESKernel<F, false>>::CBCDecrypt(k, out, n / kDESBlockBytes, R);
  detail::BlockModes<K>::Run(k, Mode, Encrypting, in, out, n, R);
}

template <Form F>
constexpr TBlockOps<DESExtendedKey> kOps = {&detail::BlockModes<DESKernel<F>>::Encrypt1,
                                            &detail::BlockModes<DESKernel<F>>::Decrypt1, &RunModes<F>};

}  // namespace

const char* DESPathName() {
#ifdef QZ_DES_SIMD
  if (HasWide()) return "AVX-512";
  if (cpu::Has(cpu::kAVX2)) return "AVX2";
#endif
  return "portable";
}

// ---- the component ----

QZ_BLOCK_CIPHER_ENGINE(DESExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_DESCryptography, TQZ_SymmCryptography) {
  using T = TQZ_DESCryptography;
  b.Cardinal("CipherMask", &T::GetCipherMask, &T::SetCipherMask, 5).Doc =
      "Multiple DES only (2 or 4 to 32 keys): bit i set makes pass i encrypt, clear decrypt, when the "
      "component encrypts. Decimal, default 5.";
  // The key check depends on CipherQuant, so it must be restored before KeyHexStr.
  TPropInfo& quant = b.Cardinal("CipherQuant", &T::GetCipherQuant, &T::SetCipherQuant, 3);
  quant.Doc =
      "Number of 8-byte keys the key must hold (key length exactly 8 x CipherQuant bytes): 1 single DES, "
      "3 triple DES (E-D-E), others multiple DES. Decimal, default 3; above 32 is stored as 32.";
  quant.Rank = -1;
  b.String("CipherMaskText", &T::GetCipherMaskText, &T::SetCipherMaskText, "", false).Doc =
      "CipherMask as CipherQuant letters E/D, pass 0 first (default EDE). Raises on any other letter. Not "
      "persisted.";
  b.Event("OnChangeCipherQuant", &T::OnChangeCipherQuant);
}

TQZ_DESCryptography::TQZ_DESCryptography(TComponent* AOwner) : TBlockCipher(AOwner, kOps<Form::Triple>) {
  GetAbout().SetProductName("DES cryptography");
}

void TQZ_DESCryptography::SetCipherQuant(uint32_t Value) {
  if (Value > kDESMaxPasses) Value = kDESMaxPasses;
  if (Value == cipherQuant_) return;
  cipherQuant_ = Value;
  if (OnChangeCipherQuant) OnChangeCipherQuant(this);
}

std::string TQZ_DESCryptography::GetCipherMaskText() const {
  std::string s;
  for (uint32_t i = 0; i < cipherQuant_; ++i) s += ((cipherMask_ >> i) & 1) ? 'E' : 'D';
  return s;
}

void TQZ_DESCryptography::SetCipherMaskText(const std::string& Value) {
  uint32_t mask = 0;
  for (size_t i = 0; i < Value.size(); ++i) {
    const char c = Value[i];
    if (c == 'E' || c == 'e') {
      if (i < 32) mask |= uint32_t{1} << i;
    } else if (c != 'D' && c != 'd') {
      Error(sDESInvalidCipherMask, {Value});
    }
  }
  SetCipherMask(mask);
}

void TQZ_DESCryptography::DoValidateKey(const void* Key, uint32_t KeyByteLen) {
  // In 64 bits: a CipherQuant of 32 asks for 256 bytes, and no product may wrap.
  if (uint64_t{KeyByteLen} != uint64_t{kDESKeyBytes} * cipherQuant_)
    Error(sDESInvalidKeyQuant, {cipherQuant_, kDESKeyBytes, kDESKeyBytes * cipherQuant_});
  TQZ_SymmCryptography::DoValidateKey(Key, KeyByteLen);
}

void TQZ_DESCryptography::DoExpandKey() {
  DESExtendedKey& k = MutableTypedKey();
  DESExtKeySetup(UserKey(), UserKeyByteLen(), k.Schedules);
  k.Passes = UserKeyByteLen() / kDESKeyBytes;  // 1 to 32: the frame's checks
  k.Mask = cipherMask_;
  switch (k.Passes) {
    case 1:
      SetBlockOps(kOps<Form::Single>);
      break;
    case 3:
      SetBlockOps(kOps<Form::Triple>);
      break;
    default:
      SetBlockOps(kOps<Form::Multiple>);
  }
}

}  // namespace qz
