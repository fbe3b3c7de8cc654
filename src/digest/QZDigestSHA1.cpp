#include "digest/QZDigestSHA1.h"

#include <bit>
#include <utility>

#include "core/QZOID.h"
#include "core/QZOIDNames.h"
#include "core/internal/CpuFeatures.h"
#include "digest/internal/DigestUnits.h"
#include "digest/internal/QZDigestEngines.h"
#include "digest/internal/QZMerkleDamgard.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_SHA1_X86 1
#endif

namespace qz {

namespace {

using std::rotl;

// ---- Portable compression (FIPS 180-1, 7) ---------------------------------------------------

// The five state words rotate one place per step; step J updates e = v[(5 - J % 5) % 5] and
// the message schedule is kept as a ring of sixteen words.
template <int J>
inline __attribute__((always_inline)) void SHA1Step(uint32_t (&v)[5], uint32_t (&w)[16]) {
  constexpr int o = (5 - J % 5) % 5;
  const uint32_t a = v[o];
  uint32_t& b = v[(o + 1) % 5];
  const uint32_t c = v[(o + 2) % 5];
  const uint32_t d = v[(o + 3) % 5];
  uint32_t& e = v[(o + 4) % 5];
  if constexpr (J >= 16) {
    w[J & 15] = rotl(w[(J - 3) & 15] ^ w[(J - 8) & 15] ^ w[(J - 14) & 15] ^ w[J & 15], 1);
  }
  const uint32_t x = w[J & 15];
  if constexpr (J < 20) {
    e += (x + 0x5A827999u) + (((c ^ d) & b) ^ d);
  } else if constexpr (J < 40) {
    e += (x + 0x6ED9EBA1u) + (b ^ c ^ d);
  } else if constexpr (J < 60) {
    e += (x + 0x8F1BBCDCu) + (c & d) + (b & (c ^ d));  // majority, as two disjoint terms
  } else {
    e += (x + 0xCA62C1D6u) + (b ^ c ^ d);
  }
  e += rotl(a, 5);
  b = rotl(b, 30);
}

template <size_t... J>
inline __attribute__((always_inline)) void SHA1Steps(uint32_t (&v)[5], uint32_t (&w)[16], std::index_sequence<J...>) {
  (SHA1Step<J>(v, w), ...);
}

void CompressPortable(uint32_t* state, const uint8_t* p, size_t count) {
  uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  for (; count != 0; --count, p += md::kBlockBytes) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = md::Load32<md::ByteOrder::Big>(p + 4 * i);
    const uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    SHA1Steps(v, w, std::make_index_sequence<80>());
    v[0] += a, v[1] += b, v[2] += c, v[3] += d, v[4] += e;
  }
  for (int i = 0; i < 5; ++i) state[i] = v[i];
}

// ---- Vector message schedule (SSSE3, AVX2) ---------------------------------------------------

// The rounds as above, each taking W[t] + K[t] from a schedule computed ahead with vector
// instructions.
template <int J>
inline __attribute__((always_inline)) void SHA1StepWK(uint32_t (&v)[5], const uint32_t* wk) {
  constexpr int o = (5 - J % 5) % 5;
  const uint32_t a = v[o];
  uint32_t& b = v[(o + 1) % 5];
  const uint32_t c = v[(o + 2) % 5];
  const uint32_t d = v[(o + 3) % 5];
  uint32_t& e = v[(o + 4) % 5];
  e += wk[J];
  if constexpr (J < 20) {
    e += (b & c) + (~b & d);  // choice, as two disjoint terms
  } else if constexpr (J < 40 || J >= 60) {
    e += b ^ c ^ d;
  } else {
    e += (c & d) + (b & (c ^ d));
  }
  e += rotl(a, 5);
  b = rotl(b, 30);
}

template <int G>
inline __attribute__((always_inline)) void SHA1FourStepsWK(uint32_t (&v)[5], const uint32_t* wk) {
  SHA1StepWK<4 * G>(v, wk);
  SHA1StepWK<4 * G + 1>(v, wk);
  SHA1StepWK<4 * G + 2>(v, wk);
  SHA1StepWK<4 * G + 3>(v, wk);
}

template <size_t... G>
inline __attribute__((always_inline)) void SHA1StepsWK(uint32_t (&v)[5], const uint32_t* wk,
                                                       std::index_sequence<G...>) {
  (SHA1FourStepsWK<G>(v, wk), ...);
}

#ifdef QZ_SHA1_X86
constexpr uint32_t kRoundK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

// One block at a time in 128-bit vectors, for processors without AVX2.
namespace ssse3 {
#define QZ_SHA1_VECTOR_TARGET __attribute__((target("ssse3")))
#include "digest/internal/SHA1VectorSchedule.inc"
#undef QZ_SHA1_VECTOR_TARGET
}  // namespace ssse3

// AVX2 with BMI: the schedule of two blocks at once, one per 128-bit lane of a ymm register,
// and rounds with rorx and andn. The rounds bound the speed (without the schedule a block
// takes as long), at about 2.3 cycles a round against the 2 of the rotl5-and-add chain. Tried
// on Zen 3, and none faster than this: rounds in inline assembly (fixed registers, several
// instruction orders, the next round's function computed a round ahead), -mtune for the
// processor, and one 80-round body run for both lanes (20 % slower than the pair written out).
namespace avx2 {
#define QZ_SHA1_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))

// Round J of the block in lane L: W[J] + K sits at 8 * (J / 4) + 4 * L + J % 4, as stored
// by a 256-bit group of the two-block schedule. The raw b has its last use in the round
// function, after its rotation has gone to b, so a destructive and/xor may take its register.
template <int J, int L>
inline __attribute__((always_inline)) void Step(uint32_t (&v)[5], const uint32_t* wk) {
  constexpr int o = (5 - J % 5) % 5;
  const uint32_t a = v[o];
  uint32_t& b = v[(o + 1) % 5];
  const uint32_t c = v[(o + 2) % 5];
  const uint32_t d = v[(o + 3) % 5];
  uint32_t& e = v[(o + 4) % 5];
  e += wk[8 * (J / 4) + 4 * L + J % 4];
  const uint32_t braw = b;
  b = rotl(braw, 30);
  if constexpr (J < 20) {
    e += ~braw & d;
    e += braw & c;  // choice, as two disjoint terms
  } else if constexpr (J < 40 || J >= 60) {
    e += braw ^ c ^ d;
  } else {
    // Majority, as two disjoint terms. Its rounds are the ones that keep all four ALUs busy
    // (nine operations); this form measured 2 % faster over a block than (b & x) + (~x & c)
    // with x = c ^ d.
    e += (c & d) + (braw & (c ^ d));
  }
  e += rotl(a, 5);
}

template <int G, int L>
inline __attribute__((always_inline)) void FourSteps(uint32_t (&v)[5], const uint32_t* wk) {
  Step<4 * G, L>(v, wk);
  Step<4 * G + 1, L>(v, wk);
  Step<4 * G + 2, L>(v, wk);
  Step<4 * G + 3, L>(v, wk);
}

template <int N>
QZ_SHA1_AVX2_TARGET inline __attribute__((always_inline)) __m256i Rotl256(__m256i x) {
  return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
}

// Group G (words 4G..4G+3) of two blocks, p0's in the low lane, p1's in the high one, with the
// recurrences of the SSSE3 form (rotl1 for groups 4..7, rotl2 over t-6/16/28/32 from 8 on).
template <int G>
QZ_SHA1_AVX2_TARGET inline __attribute__((always_inline)) void Schedule(__m256i (&x)[20], const uint8_t* p0,
                                                                        const uint8_t* p1, uint32_t* wk) {
  if constexpr (G < 4) {
    const __m256i bswap =
        _mm256_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL, 0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    const __m256i m =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0) + G)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1) + G), 1);
    x[G] = _mm256_shuffle_epi8(m, bswap);
  } else if constexpr (G < 8) {
    const __m256i t = _mm256_xor_si256(_mm256_xor_si256(x[G - 4], _mm256_alignr_epi8(x[G - 3], x[G - 4], 8)),
                                       _mm256_xor_si256(x[G - 2], _mm256_srli_si256(x[G - 1], 4)));
    x[G] = _mm256_xor_si256(Rotl256<1>(t), Rotl256<2>(_mm256_slli_si256(t, 12)));
  } else {
    x[G] = Rotl256<2>(_mm256_xor_si256(_mm256_xor_si256(_mm256_alignr_epi8(x[G - 1], x[G - 2], 8), x[G - 4]),
                                       _mm256_xor_si256(x[G - 7], x[G - 8])));
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(wk) + G,
                     _mm256_add_epi32(x[G], _mm256_set1_epi32(static_cast<int>(kRoundK[G / 5]))));
}

template <int G>
QZ_SHA1_AVX2_TARGET inline __attribute__((always_inline)) void ScheduleAhead(__m256i (&x)[20], const uint8_t* p0,
                                                                             const uint8_t* p1, uint32_t* wk) {
  if constexpr (G < 20) Schedule<G>(x, p0, p1, wk);
}

// The rounds of the block in lane 0, each group of four followed by the schedule four groups
// ahead, which is as far as its rounds need: a lone block waits for no schedule computed in
// advance. Lane 1's rounds then read a schedule that is complete.
template <size_t... G>
QZ_SHA1_AVX2_TARGET inline __attribute__((always_inline)) void Lane0(uint32_t (&v)[5], __m256i (&x)[20],
                                                                     const uint8_t* p0, const uint8_t* p1, uint32_t* wk,
                                                                     const uint32_t* rd, std::index_sequence<G...>) {
  ((FourSteps<G, 0>(v, rd), ScheduleAhead<G + 4>(x, p0, p1, wk)), ...);
}

template <size_t... G>
inline __attribute__((always_inline)) void Lane1(uint32_t (&v)[5], const uint32_t* wk, std::index_sequence<G...>) {
  (FourSteps<G, 1>(v, wk), ...);
}

QZ_SHA1_AVX2_TARGET void CompressVector(uint32_t* state, const uint8_t* p, size_t count) {
  alignas(32) uint32_t wk[160];
  uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  while (count != 0) {
    // A last odd block takes both lanes; the second lane's rounds are not run.
    const uint8_t* p1 = count >= 2 ? p + md::kBlockBytes : p;
    __m256i x[20];
    Schedule<0>(x, p, p1, wk);
    Schedule<1>(x, p, p1, wk);
    Schedule<2>(x, p, p1, wk);
    Schedule<3>(x, p, p1, wk);
    // The rounds read the schedule through a pointer the compiler cannot trace to the stores,
    // so that it loads each word where its round needs it rather than extracting the words from
    // the vectors, one instruction each.
    const uint32_t* rd = wk;
    __asm__("" : "+r"(rd));
    uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    Lane0(v, x, p, p1, wk, rd, std::make_index_sequence<20>());
    v[0] += a, v[1] += b, v[2] += c, v[3] += d, v[4] += e;
    if (count == 1) break;
    a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    Lane1(v, rd, std::make_index_sequence<20>());
    v[0] += a, v[1] += b, v[2] += c, v[3] += d, v[4] += e;
    count -= 2;
    p += 2 * md::kBlockBytes;
  }
  for (int i = 0; i < 5; ++i) state[i] = v[i];
}

#undef QZ_SHA1_AVX2_TARGET
}  // namespace avx2

#endif  // QZ_SHA1_X86

// ---- SHA extensions ---------------------------------------------------------------------------

#ifdef QZ_SHA1_X86

#define QZ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per step I (0..19), the message schedule four words at a time: group n of the
// schedule is msg1(W[n-4], W[n-3]) ^ W[n-2], finished by msg2 with W[n-1]. Group n lives in
// slot n % 4, so each step advances the three partial groups ahead of it.
template <int I>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA1NIStep(__m128i& abcd, __m128i (&e)[2], __m128i (&m)[4]) {
  __m128i& cur = e[I & 1];
  if constexpr (I == 0)
    cur = _mm_add_epi32(cur, m[0]);
  else
    cur = _mm_sha1nexte_epu32(cur, m[I & 3]);
  e[(I + 1) & 1] = abcd;
  if constexpr (I >= 3 && I <= 18) m[(I + 1) & 3] = _mm_sha1msg2_epu32(m[(I + 1) & 3], m[I & 3]);
  abcd = _mm_sha1rnds4_epu32(abcd, cur, I / 5);
  if constexpr (I >= 1 && I <= 16) m[(I + 3) & 3] = _mm_sha1msg1_epu32(m[(I + 3) & 3], m[I & 3]);
  if constexpr (I >= 2 && I <= 17) m[(I + 2) & 3] = _mm_xor_si128(m[(I + 2) & 3], m[I & 3]);
}

template <size_t... I>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA1NISteps(__m128i& abcd, __m128i (&e)[2], __m128i (&m)[4],
                                                                     std::index_sequence<I...>) {
  (SHA1NIStep<I>(abcd, e, m), ...);
}

QZ_SHA_TARGET void CompressSHANI(uint32_t* state, const uint8_t* p, size_t count) {
  const __m128i bswap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count != 0; --count, p += md::kBlockBytes) {
    const __m128i abcdSave = abcd, eSave = e0;
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i m[4] = {_mm_shuffle_epi8(_mm_loadu_si128(in), bswap), _mm_shuffle_epi8(_mm_loadu_si128(in + 1), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 2), bswap), _mm_shuffle_epi8(_mm_loadu_si128(in + 3), bswap)};
    __m128i e[2] = {e0, _mm_setzero_si128()};
    SHA1NISteps(abcd, e, m, std::make_index_sequence<20>());
    // After the last step e[0] holds the state as it was before it: its A gives the new E.
    e0 = _mm_sha1nexte_epu32(e[0], eSave);
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#endif  // QZ_SHA1_X86

constexpr uint32_t kSHANI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;

// The fastest path the processor runs: the SHA extensions, else the vector schedule beside
// scalar rounds (built for AVX2, else for SSSE3), else the portable rounds.
void Compress(uint32_t* state, const uint8_t* blocks, size_t count) {
#ifdef QZ_SHA1_X86
  if (cpu::Has(kSHANI)) return CompressSHANI(state, blocks, count);
  if (cpu::Has(cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2)) return avx2::CompressVector(state, blocks, count);
  if (cpu::Has(cpu::kSSSE3)) return ssse3::CompressVector(state, blocks, count);
#endif
  CompressPortable(state, blocks, count);
}

struct SHA1Hash {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Big;
  static constexpr size_t kStateWords = 5, kDigestWords = 5;
  static constexpr std::array<uint32_t, 5> kInit = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  // A message under two blocks goes whole with its padding into one call, so the two blocks
  // of a 56..119-byte message share one pass of the two-block schedule.
  static constexpr size_t kJoinBytes = 2 * md::kBlockBytes;
  static void Compress(uint32_t* state, const uint8_t* blocks, size_t count) { ::qz::Compress(state, blocks, count); }
};

}  // namespace

namespace md {
const Engine& SHA1Engine() {
  static constexpr Engine engine = MakeEngine<SHA1Hash>();
  return engine;
}
}  // namespace md

std::array<uint8_t, 20> ExtractDigestSHA1(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA1Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::unique_ptr<TDigestContext> NewSHA1Context() { return std::make_unique<md::Context<SHA1Hash>>(); }

bool SHA1HardwareAvailable() {
#ifdef QZ_SHA1_X86
  return (cpu::Detected() & kSHANI) == kSHANI;
#else
  return false;
#endif
}

void SHA1UseHardware(bool use) { cpu::SetMask(use ? cpu::Mask() & ~kSHANI : cpu::Mask() | cpu::kSHA); }

bool SHA1UsingHardware() { return SHA1HardwareAvailable() && cpu::Has(kSHANI); }

// ---- The component ---------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA1, TQZ_Digest) {}

TQZ_DigestSHA1::TQZ_DigestSHA1(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-1");
  SetObjectID(OIDOf("hmacWithSHA1"));
  SetDigestByteLen(20);
}

void TQZ_DigestSHA1::DoCalcDigest(const void* Data, uint32_t DataSize) { digest_ = ExtractDigestSHA1(Data, DataSize); }

void InitializeDigestSHA1Unit() {
  RegisterClass(TQZ_DigestSHA1::StaticClass());
  RegisterComponentOID(OIDOf("hmacWithSHA1"), TQZ_DigestSHA1::StaticClass());
  RegisterComponentOID(OIDOf("sha1"), TQZ_DigestSHA1::StaticClass());
}

}  // namespace qz
