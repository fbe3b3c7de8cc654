#include "digest/QZDigestSHA1.h"

#include <bit>
#include <utility>

#include "core/QZOID.h"
#include "core/internal/CpuFeatures.h"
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
inline __attribute__((always_inline)) void SHA1Steps(uint32_t (&v)[5], uint32_t (&w)[16],
                                                     std::index_sequence<J...>) {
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

// The same code twice: for SSSE3, and for AVX2 processors with the VEX encoding and BMI's
// rorx and andn in the rounds.
namespace ssse3 {
#define QZ_SHA1_VECTOR_TARGET __attribute__((target("ssse3")))
#include "digest/internal/SHA1VectorSchedule.inc"
#undef QZ_SHA1_VECTOR_TARGET
}  // namespace ssse3

namespace avx2 {
#define QZ_SHA1_VECTOR_TARGET __attribute__((target("avx2,bmi,bmi2")))
#include "digest/internal/SHA1VectorSchedule.inc"
#undef QZ_SHA1_VECTOR_TARGET
}  // namespace avx2

#endif  // QZ_SHA1_X86

// ---- SHA extensions ---------------------------------------------------------------------------

#ifdef QZ_SHA1_X86

#define QZ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per step I (0..19), the message schedule four words at a time: group n of the
// schedule is msg1(W[n-4], W[n-3]) ^ W[n-2], finished by msg2 with W[n-1]. Group n lives in
// slot n % 4, so each step advances the three partial groups ahead of it.
template <int I>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA1NIStep(__m128i& abcd, __m128i (&e)[2],
                                                                    __m128i (&m)[4]) {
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
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA1NISteps(__m128i& abcd,
                                                                     __m128i (&e)[2],
                                                                     __m128i (&m)[4],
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
    __m128i m[4] = {_mm_shuffle_epi8(_mm_loadu_si128(in), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 1), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 2), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 3), bswap)};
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
  static constexpr std::array<uint32_t, 5> kInit = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                    0x10325476u, 0xC3D2E1F0u};
  static void Compress(uint32_t* state, const uint8_t* blocks, size_t count) {
    ::qz::Compress(state, blocks, count);
  }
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

std::unique_ptr<TDigestContext> NewSHA1Context() {
  return std::make_unique<md::Context<SHA1Hash>>();
}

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
  SetObjectID("1.2.840.113549.2.7");
  SetDigestByteLen(20);
}

void TQZ_DigestSHA1::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA1(Data, DataSize);
}

void InitializeDigestSHA1Unit() {
  RegisterClass(TQZ_DigestSHA1::StaticClass());
  RegisterComponentOID("1.2.840.113549.2.7", TQZ_DigestSHA1::StaticClass());
  RegisterComponentOID("1.3.14.3.2.26", TQZ_DigestSHA1::StaticClass());
}

}  // namespace qz
