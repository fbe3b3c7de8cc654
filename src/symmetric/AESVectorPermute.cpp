// AES on byte shuffles, constant-time: the vector-permute technique (M. Hamburg, "Accelerating
// AES with vector permute instructions", CHES 2009). A shuffle looks up sixteen 4-bit indices at
// once in a 16-byte table held in a register, so the S-box is computed, not looked up: the
// state is kept in a tower basis, GF(2^8) over GF(2^4), where each byte's high and low nibbles
// are its two coordinates, and the inversion takes five shuffles of a 16-entry inverse table of
// GF(2^4), the affine map and MixColumns' multiples then two shuffles each. Every instruction,
// and every address, is the same for every key and every block. The tables are derived below,
// at compile time, from the field.
//
// The inversion. Take c in GF(2^4) with x^2 + cx + c irreducible over GF(2^4), w a root of it in
// GF(2^8), and write a byte as z = i w + k (i, k in GF(2^4)). With j = i + k and
// Q = c i^2 + c ik + k^2 (the norm of z, scaled, which is 0 only for z = 0):
//   io = 1/(1/i + c/k) + j = Q/(k + ci),   jo = 1/(1/j + c/k) + i = Q/(k + cj),
//   1/z = p/io + q/jo   with q = (1 + 1/w)/c and p = 1/w + q,
// so that the S-box of z is a table of io xor a table of jo (affine map included). Where an
// inverse meets 0 (i, j or k = 0, or a sum 1/i + c/k = 0) the table answers 0x80, "infinity":
// the sums carry its bit 7, and a shuffle by an index with bit 7 set gives 0, which is exactly
// 1/infinity. Every z, 0 included, comes out right that way (checked below, at compile time,
// for all 256 and every table).
//
// The round. Between rounds the state is kept in the tower basis, with ShiftRows already
// applied for the next round, and the round keys are taken there once per call; so a round is
// the inversion, two table pairs (the S-box and its double, in the tower basis) and MixColumns
// as shuffles and xors: 13 shuffles and 15 other operations. Decryption keeps the state in the
// basis that also takes the inverse affine map, and InvMixColumns needs four table pairs (the
// multiples 9, 11, 13, 14), folded in Horner's way. The parallel modes interleave blocks so
// that the shuffle units stay busy while one block waits on a latency.
#include "symmetric/internal/AESPaths.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <array>
#include <cstring>

#include "core/internal/CpuFeatures.h"
#include "framework/SecureMem.h"

// The loops over blocks have constant bounds; unrolled, the blocks stay in registers.
#define QZ_UNROLL _Pragma("GCC unroll 16")

namespace qz::aes {
namespace {

// ---- the tables, from the field ----

namespace gf {

constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) r ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}
constexpr uint8_t Pow(uint8_t a, int e) {
  uint8_t r = 1;
  for (; e; e >>= 1, a = Mul(a, a))
    if (e & 1) r = Mul(r, a);
  return r;
}
constexpr uint8_t Inv(uint8_t a) { return Pow(a, 254); }  // 0 for 0
constexpr uint8_t Rotl(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }
// The linear part of the S-box's affine map (FIPS 197 5.1.1) and its inverse (5.3.2).
constexpr uint8_t Lin(uint8_t b) { return b ^ Rotl(b, 1) ^ Rotl(b, 2) ^ Rotl(b, 3) ^ Rotl(b, 4); }
constexpr uint8_t InvLin(uint8_t b) { return Rotl(b, 1) ^ Rotl(b, 3) ^ Rotl(b, 6); }

}  // namespace gf

using Table = std::array<uint8_t, 16>;
// A table pair: the part indexed by io, and the part indexed by jo; their xor is the answer.
using Pair = std::array<Table, 2>;

struct Tables {
  Table inv, ck;                  // 1/x and c/x in GF(2^4), 0x80 for 1/0
  Table encLo, encHi;             // a byte's low and high nibble into the tower basis
  Table decLo, decHi;             // the same, after the inverse affine map
  Pair s1, s2, sLast;             // S (linear part) and 2S in the tower basis; S itself for the last round
  Pair d9, d11, d13, d14, dLast;  // multiples of the inverse S-box, the last in the AES basis
  uint8_t encConst, decConst;     // the S-box's constant in the tower basis; the inverse map's
};

constexpr Tables MakeTables() {
  using namespace gf;
  // The subfield GF(2^4): z^16 = z. A basis of it over GF(2), smallest elements first, encodes
  // it as 4-bit values: bit t stands for basis[t], so that xor is the field's addition.
  uint8_t basis[4] = {}, span[16] = {0};
  int nb = 0, ns = 1;
  for (int z = 1; z < 256 && nb < 4; ++z) {
    if (Pow(static_cast<uint8_t>(z), 16) != z) continue;
    bool in = false;
    for (int s = 0; s < ns; ++s) in = in || span[s] == z;
    if (in) continue;
    basis[nb++] = static_cast<uint8_t>(z);
    for (int s = 0; s < ns; ++s) span[ns + s] = static_cast<uint8_t>(span[s] ^ z);
    ns *= 2;
  }
  uint8_t dec[16] = {};  // nibble -> subfield element
  for (int e = 0; e < 16; ++e)
    for (int t = 0; t < 4; ++t)
      if (e >> t & 1) dec[e] ^= basis[t];
  auto enc = [&](uint8_t z) {
    int e = 0;
    while (dec[e] != z) ++e;
    return static_cast<uint8_t>(e);
  };
  // c with x^2 + cx + c irreducible over the subfield (c = 0 and c = 1 excluded), and a root w.
  uint8_t c = 0, w = 0;
  for (int e = 2; e < 16 && !w; ++e) {
    const uint8_t cc = dec[e];
    bool root = false;
    for (int x = 0; x < 16; ++x) root = root || (Mul(dec[x], dec[x]) ^ Mul(cc, dec[x]) ^ cc) == 0;
    if (root) continue;
    for (int x = 2; x < 256 && !w; ++x)
      if ((Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(x)) ^ Mul(cc, static_cast<uint8_t>(x)) ^ cc) == 0)
        c = cc, w = static_cast<uint8_t>(x);
  }
  // phi: z = i w + k  ->  enc(i) << 4 | enc(k).
  uint8_t phi[256] = {};
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 16; ++k) phi[Mul(dec[i], w) ^ dec[k]] = static_cast<uint8_t>(i << 4 | k);
  const uint8_t q = Mul(1 ^ Inv(w), Inv(c)), p = Inv(w) ^ q;

  Tables t{};
  for (int e = 0; e < 16; ++e) {
    t.inv[e] = e ? enc(Inv(dec[e])) : 0x80;
    t.ck[e] = e ? enc(Mul(c, Inv(dec[e]))) : 0x80;
    t.encLo[e] = phi[e];
    t.encHi[e] = phi[e << 4];
    t.decLo[e] = phi[InvLin(static_cast<uint8_t>(e))];
    t.decHi[e] = phi[InvLin(static_cast<uint8_t>(e << 4))];
    // The two halves of 1/z: p/io and q/jo (0 where the index is 0, which no z gives).
    const uint8_t half[2] = {e ? Mul(p, Inv(dec[e])) : uint8_t{0}, e ? Mul(q, Inv(dec[e])) : uint8_t{0}};
    for (int h = 0; h < 2; ++h) {
      const uint8_t s = Lin(half[h]);
      t.s1[h][e] = phi[s];
      t.s2[h][e] = phi[Mul(2, s)];
      t.sLast[h][e] = s;
      t.d9[h][e] = phi[InvLin(Mul(9, half[h]))];
      t.d11[h][e] = phi[InvLin(Mul(11, half[h]))];
      t.d13[h][e] = phi[InvLin(Mul(13, half[h]))];
      t.d14[h][e] = phi[InvLin(Mul(14, half[h]))];
      t.dLast[h][e] = half[h];
    }
  }
  t.encConst = phi[0x63];
  t.decConst = phi[InvLin(0x63)];
  return t;
}

alignas(16) constexpr Tables kT = MakeTables();

// The inversion as the shuffles compute it (an index with bit 7 set gives 0), for one byte.
constexpr uint8_t Shuffle(const Table& t, uint8_t idx) { return (idx & 0x80) ? 0 : t[idx & 15]; }
constexpr uint8_t Answer(const Pair& t, uint8_t y) {
  const uint8_t i = y >> 4, k = y & 15, j = i ^ k, ak = Shuffle(kT.ck, k);
  const uint8_t io = Shuffle(kT.inv, Shuffle(kT.inv, i) ^ ak) ^ j;
  const uint8_t jo = Shuffle(kT.inv, Shuffle(kT.inv, j) ^ ak) ^ i;
  return Shuffle(t[0], io) ^ Shuffle(t[1], jo);
}
constexpr uint8_t ToBasis(uint8_t z, const Table& lo, const Table& hi) { return lo[z & 15] ^ hi[z >> 4]; }
// Every table against the S-box computed plainly, for every byte.
constexpr bool TablesAreRight() {
  using namespace gf;
  for (int v = 0; v < 256; ++v) {
    const uint8_t z = static_cast<uint8_t>(v);
    const uint8_t s = Lin(Inv(z)) ^ 0x63, is = Inv(InvLin(z ^ 0x63));
    const uint8_t y = ToBasis(z, kT.encLo, kT.encHi);
    if ((Answer(kT.sLast, y) ^ 0x63) != s) return false;
    if ((Answer(kT.s1, y) ^ kT.encConst) != ToBasis(s, kT.encLo, kT.encHi)) return false;
    if ((Answer(kT.s2, y) ^ ToBasis(Mul(2, 0x63), kT.encLo, kT.encHi)) != ToBasis(Mul(2, s), kT.encLo, kT.encHi))
      return false;
    const uint8_t x = ToBasis(z, kT.decLo, kT.decHi) ^ kT.decConst;
    if (Answer(kT.dLast, x) != is) return false;
    const Pair* d[4] = {&kT.d9, &kT.d11, &kT.d13, &kT.d14};
    const uint8_t m[4] = {9, 11, 13, 14};
    for (int t = 0; t < 4; ++t)
      if (Answer(*d[t], x) != ToBasis(Mul(m[t], is), kT.decLo, kT.decHi)) return false;
  }
  return true;
}
static_assert(TablesAreRight());

// Byte d of a shuffle's result takes byte m[d]. ShiftRows and its inverse (FIPS 197 5.1.2,
// 5.3.1); Rot1 brings row r + 1 of a column to row r; the compositions apply the right-hand
// one first.
struct Perm {
  uint8_t m[16];
};
constexpr Perm kShiftRows = {{0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11}};
constexpr Perm kInvShiftRows = {{0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3}};
constexpr Perm kRot1 = {{1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12}};
constexpr Perm kRot2 = {{2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13}};
constexpr Perm Then(const Perm& first, const Perm& second) {
  Perm r{};
  for (int d = 0; d < 16; ++d) r.m[d] = first.m[second.m[d]];
  return r;
}
struct Perms {
  Perm sr, srRot1, srRot2, rot1, isr, isrRot1;
};
alignas(16) constexpr Perms kP = {kShiftRows, Then(kRot1, kShiftRows), Then(kRot2, kShiftRows),
                                  kRot1,      kInvShiftRows,           Then(kRot1, kInvShiftRows)};

}  // namespace
}  // namespace qz::aes

// The rounds and the modes, once per register width: 16 bytes (one block a register) with
// SSSE3, 32 bytes (two) with AVX2.
#define QZ_VP_NAMESPACE ssse3
#define QZ_VP_TARGET "ssse3"
#define QZ_VP_LANES 1
#define QZ_VP_REGS 4
#include "symmetric/internal/AESVectorPermuteModes.inc"
#undef QZ_VP_NAMESPACE
#undef QZ_VP_TARGET
#undef QZ_VP_LANES
#undef QZ_VP_REGS

#define QZ_VP_NAMESPACE avx2
#define QZ_VP_TARGET "avx2"
#define QZ_VP_LANES 2
#define QZ_VP_REGS 2
#include "symmetric/internal/AESVectorPermuteModes.inc"
#undef QZ_VP_NAMESPACE
#undef QZ_VP_TARGET
#undef QZ_VP_LANES
#undef QZ_VP_REGS

namespace qz::aes {

const PathOps* VectorPermuteOps() { return &ssse3::kOps; }
const PathOps* VectorPermuteAVX2Ops() { return &avx2::kOps; }
uint32_t VectorPermuteNeeds() { return cpu::kSSSE3; }
uint32_t VectorPermuteAVX2Needs() { return cpu::kSSSE3 | cpu::kAVX2; }

}  // namespace qz::aes

#endif
