/*
 * Computes RIPEMD-160 and offers it as a one-shot function, a streaming context, an engine and a
 * component. All four rest on one hash description, whose compression function runs two separate
 * 80-step lines over the same sixteen message words and folds both back into the five-word state.
 * Buffering, padding and output come from the shared Merkle–Damgård templates, which take the byte
 * order, sizes, initial state and compression function from that description.
 */
#include "digest/QZDigestRIPEMD.h"

#include <bit>
#include <utility>

#include "digest/internal/DigestUnits.h"
#include "digest/internal/QZDigestEngines.h"
#include "digest/internal/QZMerkleDamgard.h"

namespace qz {

namespace {

using std::rotl;

// The designers' tables: message-word order and rotation of the left and right lines.
constexpr uint8_t kRL[80] = {0,  1, 2,  3, 4,  5,  6, 7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                             10, 6, 15, 3, 12, 0,  9, 5,  2, 14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,
                             2,  7, 0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15,
                             14, 5, 6,  2, 4,  0,  5, 9,  7, 12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
// Each run of 16 entries is a permutation of 0..15, so a round uses every message word exactly
// once in either line.
constexpr uint8_t kRR[80] = {5,  14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8, 1,  10, 3,  12, 6, 11, 3, 7,
                             0,  13, 5,  10, 14, 15, 8,  12, 4,  9, 1,  2, 15, 5,  1,  3,  7, 14, 6, 9,
                             11, 8,  12, 2,  10, 0,  4,  13, 8,  6, 4,  1, 3,  11, 15, 0,  5, 12, 2, 13,
                             9,  7,  10, 14, 12, 15, 10, 4,  1,  5, 8,  7, 6,  2,  13, 14, 0, 3,  9, 11};
constexpr uint8_t kSL[80] = {11, 14, 15, 12, 5, 8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13,
                             11, 9,  7,  15, 7, 12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15,
                             14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,
                             8,  6,  5,  12, 9, 15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t kSR[80] = {8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
                             12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
                             12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
                             12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// One additive constant per 16-step round, indexed by J / 16. Unlike the functions, the right
// line's constants are already stored in the order it uses them.
constexpr uint32_t kKL[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
constexpr uint32_t kKR[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

// The five Boolean functions f1..f5; the right line uses them in reverse order.
template <int F>
inline uint32_t Fn(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (F == 0) return x ^ y ^ z;
  // Bitwise choice: y where x is set, z elsewhere. F == 3 is the same form with z selecting x over
  // y.
  if constexpr (F == 1) return ((y ^ z) & x) ^ z;
  if constexpr (F == 2) return (x | ~y) ^ z;
  if constexpr (F == 3) return ((x ^ y) & z) ^ y;
  if constexpr (F == 4) return x ^ (y | ~z);
}

// Both lines advance together so that the processor can overlap their independent chains.
// The five words rotate one place per step; step J updates a = v[(5 - J % 5) % 5].
template <int J>
inline __attribute__((always_inline)) void Step(uint32_t (&l)[5], uint32_t (&r)[5], const uint32_t* x) {
  // Renaming the words replaces moving them. For J = 17, o is 3: a is l[3], b is l[4], c is l[0];
  // the left line adds x[4] and rotates by 6, the right adds x[11] and rotates by 13.
  constexpr int o = (5 - J % 5) % 5;
  constexpr int round = J / 16;
  {
    // Only a and c are references, since a step changes just these two words; b, d and e are
    // copies.
    uint32_t &a = l[o], b = l[(o + 1) % 5], &c = l[(o + 2) % 5], d = l[(o + 3) % 5], e = l[(o + 4) % 5];
    a += x[kRL[J]] + kKL[round];
    a += Fn<round>(b, c, d);
    a = rotl(a, kSL[J]) + e;
    // Must follow the function call, which needs c unrotated; the next step reads the rotated word
    // as its d.
    c = rotl(c, 10);
  }
  {
    uint32_t &a = r[o], b = r[(o + 1) % 5], &c = r[(o + 2) % 5], d = r[(o + 3) % 5], e = r[(o + 4) % 5];
    a += x[kRR[J]] + kKR[round];
    // Round 0 uses function 4 here and round 4 uses function 0, the mirror of the left line.
    a += Fn<4 - round>(b, c, d);
    a = rotl(a, kSR[J]) + e;
    c = rotl(c, 10);
  }
}

// The comma fold runs the steps strictly in ascending J, which matters because each step reads the
// word the previous one wrote.
template <size_t... J>
inline __attribute__((always_inline)) void Steps(uint32_t (&l)[5], uint32_t (&r)[5], const uint32_t* x,
                                                 std::index_sequence<J...>) {
  (Step<J>(l, r, x), ...);
}

struct RIPEMD160Hash {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Little;
  static constexpr size_t kStateWords = 5, kDigestWords = 5;
  static constexpr std::array<uint32_t, 5> kInit = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  static void Compress(uint32_t* h, const uint8_t* p, size_t count) {
    for (; count != 0; --count, p += md::kBlockBytes) {
      uint32_t x[16];
      for (int i = 0; i < 16; ++i) x[i] = md::Load32<kOrder>(p + 4 * i);
      // Both lines start from the same chaining value; h itself stays untouched until they are
      // combined.
      uint32_t l[5] = {h[0], h[1], h[2], h[3], h[4]};
      uint32_t r[5] = {h[0], h[1], h[2], h[3], h[4]};
      Steps(l, r, x, std::make_index_sequence<80>());
      // As 80 is a multiple of 5, the words are back at their own indices here. New word i sums
      // h[i + 1], l[i + 2] and r[i + 3], indices modulo 5. The new h[0] waits in t because the old
      // one is still needed for h[4].
      const uint32_t t = h[1] + l[2] + r[3];
      h[1] = h[2] + l[3] + r[4];
      h[2] = h[3] + l[4] + r[0];
      h[3] = h[4] + l[0] + r[1];
      h[4] = h[0] + l[1] + r[2];
      h[0] = t;
    }
  }
};

}  // namespace

namespace md {
const Engine& RIPEMD160Engine() {
  // Built at compile time and shared, so each call returns the same object and callers may keep
  // its address.
  static constexpr Engine engine = MakeEngine<RIPEMD160Hash>();
  return engine;
}
}  // namespace md

std::array<uint8_t, 20> ExtractDigestRIPEMD160(const void* Data, uint32_t DataSize) {
  return md::Digest<RIPEMD160Hash>(Data, DataSize);
}

std::unique_ptr<TDigestContext> NewRIPEMD160Context() { return std::make_unique<md::Context<RIPEMD160Hash>>(); }

// ---- The component ---------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_DigestRIPEMD160, TQZ_Digest) {}

TQZ_DigestRIPEMD160::TQZ_DigestRIPEMD160(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest RIPEMD-160");
  SetObjectID("");
  // Must equal the size of digest_, which is five state words of four bytes.
  SetDigestByteLen(20);
}

void TQZ_DigestRIPEMD160::DoCalcDigest(const void* Data, uint32_t DataSize) {
  // Overwrites the array that GetDigest points into, so a pointer obtained earlier shows the new
  // digest.
  digest_ = ExtractDigestRIPEMD160(Data, DataSize);
}

void InitializeDigestRIPEMDUnit() { RegisterClass(TQZ_DigestRIPEMD160::StaticClass()); }

}  // namespace qz
