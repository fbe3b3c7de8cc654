#include "digest/QZDigestSHA2.h"

#include <bit>
#include <utility>

#include "core/QZOID.h"
#include "core/internal/CpuFeatures.h"
#include "digest/internal/QZDigestEngines.h"
#include "digest/internal/QZMerkleDamgard.h"
#include "digest/internal/SHA512Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_SHA256_X86 1
#endif

namespace qz {

namespace {

using std::rotr;

// ---- Constants (FIPS 180-4, 4.2.2, 4.2.3, 5.3) ------------------------------------------------

alignas(64) constexpr uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The functions of FIPS 180-4, 4.1.2. The big sigmas are written as
// nested rotations (one copy of the word instead of three), which is fewer instructions on
// processors whose rotate overwrites its operand.
template <class W>
struct Sigmas;
template <>
struct Sigmas<uint32_t> {
  static uint32_t S0(uint32_t x) { return rotr(rotr(rotr(x, 9) ^ x, 11) ^ x, 2); }
  static uint32_t S1(uint32_t x) { return rotr(rotr(rotr(x, 14) ^ x, 5) ^ x, 6); }
  static uint32_t s0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
  static uint32_t s1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }
};

// ---- Portable compression (FIPS 180-4, 6.2.2) ------------------------------------------------

// The eight working words rotate one place per step instead of being moved: step J reads a at
// v[(8 - J % 8) % 8]. The schedule is a ring of sixteen words, extended in place from step 16 on.
// One round given K[J] + W[J].
template <class W, int J, class S = Sigmas<W>>
inline __attribute__((always_inline)) void Round(W (&v)[8], W wk) {
  constexpr int o = (8 - J % 8) % 8;
  const W a = v[o], b = v[(o + 1) % 8], c = v[(o + 2) % 8];
  W& d = v[(o + 3) % 8];
  const W e = v[(o + 4) % 8], f = v[(o + 5) % 8], g = v[(o + 6) % 8];
  W& h = v[(o + 7) % 8];
  const W t1 = h + S::S1(e) + (((f ^ g) & e) ^ g) + wk;
  // Maj as b ^ ((a ^ b) & (b ^ c)): this step's a ^ b is the next step's b ^ c, computed once.
  const W t2 = S::S0(a) + (b ^ ((a ^ b) & (b ^ c)));
  d += t1;
  h = t1 + t2;
}

template <class W, int J>
inline __attribute__((always_inline)) void Step(W (&v)[8], W (&w)[16], const W* k) {
  using S = Sigmas<W>;
  if constexpr (J >= 16) {
    w[J & 15] += S::s1(w[(J - 2) & 15]) + w[(J - 7) & 15] + S::s0(w[(J - 15) & 15]);
  }
  Round<W, J>(v, k[J] + w[J & 15]);
}

template <class W, size_t... J>
inline __attribute__((always_inline)) void Steps(W (&v)[8], W (&w)[16], const W* k,
                                                 std::index_sequence<J...>) {
  (Step<W, J>(v, w, k), ...);
}

template <class W, size_t Rounds>
inline void CompressWords(W* state, const uint8_t* p, size_t count, const W* k) {
  W v[8];
  for (int i = 0; i < 8; ++i) v[i] = state[i];
  for (; count != 0; --count, p += 16 * sizeof(W)) {
    W w[16];
    for (int i = 0; i < 16; ++i) {
      if constexpr (sizeof(W) == 8)
        w[i] = md::Load64<md::ByteOrder::Big>(p + 8 * i);
      else
        w[i] = md::Load32<md::ByteOrder::Big>(p + 4 * i);
    }
    W saved[8];
    for (int i = 0; i < 8; ++i) saved[i] = v[i];
    Steps<W>(v, w, k, std::make_index_sequence<Rounds>());
    for (int i = 0; i < 8; ++i) v[i] += saved[i];
  }
  for (int i = 0; i < 8; ++i) state[i] = v[i];
}

void Compress256Portable(uint32_t* state, const uint8_t* p, size_t count) {
  CompressWords<uint32_t, 64>(state, p, count, K256);
}

#ifdef QZ_SHA256_X86

#define QZ_AVX2_TARGET __attribute__((target("avx2,bmi2")))

// ---- SHA-256 with an AVX2 message schedule ---------------------------------------------------

// Two blocks at once again, each 128-bit lane holding four consecutive words of one block. Within
// a group of four, words 2 and 3 need s1 of words 0 and 1 of the same group, so s1 is added in
// two halves: of the previous group's upper pair, then of this group's lower pair (FIPS 180-4,
// 6.2.2 step 1).
template <int N>
QZ_AVX2_TARGET inline __attribute__((always_inline)) __m256i Rotr32V(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, N), _mm256_slli_epi32(x, 32 - N));
}

QZ_AVX2_TARGET inline __attribute__((always_inline)) __m256i Sigma0V32(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr32V<7>(x), Rotr32V<18>(x)), _mm256_srli_epi32(x, 3));
}

QZ_AVX2_TARGET inline __attribute__((always_inline)) __m256i Sigma1V32(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr32V<17>(x), Rotr32V<19>(x)), _mm256_srli_epi32(x, 10));
}

struct Sigmas256Flat {
  static uint32_t S0(uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
  static uint32_t S1(uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
};

template <size_t Lane, size_t... J>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void Rounds256From(uint32_t (&v)[8],
                                                                         const uint32_t (&wk)[16][8],
                                                                         std::index_sequence<J...>) {
  (Round<uint32_t, J, Sigmas256Flat>(v, wk[J / 4][4 * Lane + J % 4]), ...);
}

// Group G of both blocks, W + K stored for the rounds.
template <int G>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void Schedule256(__m256i (&x)[16], uint32_t (&wk)[16][8]) {
  if constexpr (G >= 4 && G < 16) {
    const __m256i s0 = Sigma0V32(_mm256_alignr_epi8(x[G - 3], x[G - 4], 4));
    const __m256i w7 = _mm256_alignr_epi8(x[G - 1], x[G - 2], 4);
    __m256i t = _mm256_add_epi32(_mm256_add_epi32(x[G - 4], s0), w7);
    t = _mm256_add_epi32(t, _mm256_srli_si256(Sigma1V32(x[G - 1]), 8));
    x[G] = _mm256_add_epi32(t, _mm256_slli_si256(Sigma1V32(t), 8));
    const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * G)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk[G]), _mm256_add_epi32(x[G], k));
  }
}

// The first block's rounds with the schedule a few groups ahead woven in, so the vector work
// fills the gaps of the scalar rounds' dependency chain instead of running before them.
constexpr int kAhead256 = 3;
template <size_t... G>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void FirstBlock256(uint32_t (&v)[8], __m256i (&x)[16],
                                                                         uint32_t (&wk)[16][8],
                                                                         std::index_sequence<G...>) {
  ((Schedule256<G + kAhead256>(x, wk), Round<uint32_t, 4 * G, Sigmas256Flat>(v, wk[G][0]),
    Round<uint32_t, 4 * G + 1, Sigmas256Flat>(v, wk[G][1]), Round<uint32_t, 4 * G + 2, Sigmas256Flat>(v, wk[G][2]),
    Round<uint32_t, 4 * G + 3, Sigmas256Flat>(v, wk[G][3])),
   ...);
}

template <size_t... G>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void ScheduleFirst256(__m256i (&x)[16], uint32_t (&wk)[16][8],
                                                                            std::index_sequence<G...>) {
  (Schedule256<G>(x, wk), ...);
}

QZ_AVX2_TARGET void Compress256Avx2(uint32_t* state, const uint8_t* p, size_t count) {
  const __m256i bswap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                                         5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  uint32_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = state[i];
  alignas(32) uint32_t wk[16][8];
  while (count != 0) {
    // An odd last block is scheduled in both lanes and run once.
    const uint8_t* second = count >= 2 ? p + 64 : p;
    __m256i x[16];
    for (int g = 0; g < 4; ++g) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * g));
      x[g] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), bswap);
      const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * g)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(wk[g]), _mm256_add_epi32(x[g], k));
    }
    ScheduleFirst256(x, wk, std::index_sequence<4, 5, 6>());
    static_assert(kAhead256 == 3);
    uint32_t saved[8];
    for (int i = 0; i < 8; ++i) saved[i] = v[i];
    FirstBlock256(v, x, wk, std::make_index_sequence<16>());
    for (int i = 0; i < 8; ++i) v[i] += saved[i];
    if (count >= 2) {
      for (int i = 0; i < 8; ++i) saved[i] = v[i];
      Rounds256From<1>(v, wk, std::make_index_sequence<64>());
      for (int i = 0; i < 8; ++i) v[i] += saved[i];
      count -= 2;
      p += 128;
    } else {
      count = 0;
    }
  }
  for (int i = 0; i < 8; ++i) state[i] = v[i];
}

#endif  // QZ_SHA256_X86

// ---- SHA extensions ---------------------------------------------------------------------------

#ifdef QZ_SHA256_X86

#define QZ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per group G (0..15) in two sha256rnds2, the schedule four words at a time: group n
// is msg1(W[n-4], W[n-3]) plus W[n-7..n-4] (an alignr of groups n-1 and n-2), finished by msg2
// with group n-1. Group n lives in slot n % 4.
template <int G>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA256NIGroup(__m128i& abef, __m128i& cdgh,
                                                                       __m128i (&m)[4]) {
  __m128i msg = _mm_add_epi32(m[G & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * G)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  if constexpr (G >= 3 && G <= 14) {
    __m128i& next = m[(G + 1) & 3];
    next = _mm_add_epi32(next, _mm_alignr_epi8(m[G & 3], m[(G + 3) & 3], 4));
    next = _mm_sha256msg2_epu32(next, m[G & 3]);
  }
  msg = _mm_shuffle_epi32(msg, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  if constexpr (G >= 1 && G <= 12) m[(G + 3) & 3] = _mm_sha256msg1_epu32(m[(G + 3) & 3], m[G & 3]);
}

template <size_t... G>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA256NIGroups(__m128i& abef, __m128i& cdgh,
                                                                        __m128i (&m)[4],
                                                                        std::index_sequence<G...>) {
  (SHA256NIGroup<G>(abef, cdgh, m), ...);
}

QZ_SHA_TARGET void Compress256SHANI(uint32_t* state, const uint8_t* p, size_t count) {
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The instructions keep the state as the pairs ABEF and CDGH.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count != 0; --count, p += 64) {
    const __m128i abefSave = abef, cdghSave = cdgh;
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i m[4] = {_mm_shuffle_epi8(_mm_loadu_si128(in), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 1), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 2), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 3), bswap)};
    SHA256NIGroups(abef, cdgh, m, std::make_index_sequence<16>());
    abef = _mm_add_epi32(abef, abefSave);
    cdgh = _mm_add_epi32(cdgh, cdghSave);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif  // QZ_SHA256_X86

constexpr uint32_t kSHANI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;
constexpr uint32_t kAvx2Bmi2 = cpu::kAVX2 | cpu::kBMI2;

// The path is chosen at each call, so a feature masked by tests or benchmarks takes effect at once.
void Compress256(uint32_t* state, const uint8_t* blocks, size_t count) {
#ifdef QZ_SHA256_X86
  if (cpu::Has(kSHANI)) return Compress256SHANI(state, blocks, count);
  if (cpu::Has(kAvx2Bmi2)) return Compress256Avx2(state, blocks, count);
#endif
  Compress256Portable(state, blocks, count);
}

struct SHA256Family {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Big;
  static constexpr size_t kStateWords = 8;
  static void Compress(uint32_t* state, const uint8_t* blocks, size_t count) {
    Compress256(state, blocks, count);
  }
};

struct SHA224Hash : SHA256Family {
  static constexpr size_t kDigestWords = 7;
  static constexpr std::array<uint32_t, 8> kInit = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                                    0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
};

struct SHA256Hash : SHA256Family {
  static constexpr size_t kDigestWords = 8;
  static constexpr std::array<uint32_t, 8> kInit = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

struct SHA512Family {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Big;
  using Word = uint64_t;
  static constexpr size_t kStateWords = 8;
  static void Compress(uint64_t* state, const uint8_t* blocks, size_t count) {
    md::CompressSHA512(state, blocks, count);
  }
};

struct SHA384Hash : SHA512Family {
  static constexpr size_t kDigestWords = 6;
  static constexpr std::array<uint64_t, 8> kInit = {
      0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
      0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
};

struct SHA512Hash : SHA512Family {
  static constexpr size_t kDigestWords = 8;
  static constexpr std::array<uint64_t, 8> kInit = {
      0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
      0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
};

constexpr md::Engine kSHA224Engine = md::MakeEngine<SHA224Hash>();
constexpr md::Engine kSHA256Engine = md::MakeEngine<SHA256Hash>();
constexpr md::Engine kSHA384Engine = md::MakeEngine<SHA384Hash>();
constexpr md::Engine kSHA512Engine = md::MakeEngine<SHA512Hash>();

}  // namespace

namespace md {
const Engine& SHA224Engine() { return kSHA224Engine; }
const Engine& SHA256Engine() { return kSHA256Engine; }
const Engine& SHA384Engine() { return kSHA384Engine; }
const Engine& SHA512Engine() { return kSHA512Engine; }
}  // namespace md

std::unique_ptr<TDigestContext> NewSHA224Context() { return std::make_unique<md::Context<SHA224Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA256Context() { return std::make_unique<md::Context<SHA256Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA384Context() { return std::make_unique<md::Context<SHA384Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA512Context() { return std::make_unique<md::Context<SHA512Hash>>(); }

std::array<uint8_t, 28> ExtractDigestSHA224(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA224Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 32> ExtractDigestSHA256(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA256Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 48> ExtractDigestSHA384(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA384Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 64> ExtractDigestSHA512(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA512Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

bool SHA256HardwareAvailable() {
#ifdef QZ_SHA256_X86
  return (cpu::Detected() & kSHANI) == kSHANI;
#else
  return false;
#endif
}

void SHA256UseHardware(bool use) { cpu::SetMask(use ? cpu::Mask() & ~kSHANI : cpu::Mask() | cpu::kSHA); }

bool SHA256UsingHardware() { return SHA256HardwareAvailable() && cpu::Has(kSHANI); }

bool SHA256Avx2Available() {
#ifdef QZ_SHA256_X86
  return (cpu::Detected() & kAvx2Bmi2) == kAvx2Bmi2;
#else
  return false;
#endif
}

bool SHA256UsingAvx2() { return SHA256Avx2Available() && !cpu::Has(kSHANI) && cpu::Has(kAvx2Bmi2); }

// ---- The components --------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA224, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA256, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA384, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA512, TQZ_Digest) {}

TQZ_DigestSHA224::TQZ_DigestSHA224(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-224");
  SetObjectID(kOIDSHA224);
  SetDigestByteLen(28);
}

TQZ_DigestSHA256::TQZ_DigestSHA256(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-256");
  SetObjectID(kOIDSHA256);
  SetDigestByteLen(32);
}

TQZ_DigestSHA384::TQZ_DigestSHA384(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-384");
  SetObjectID(kOIDSHA384);
  SetDigestByteLen(48);
}

TQZ_DigestSHA512::TQZ_DigestSHA512(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-512");
  SetObjectID(kOIDSHA512);
  SetDigestByteLen(64);
}

void TQZ_DigestSHA224::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA224(Data, DataSize);
}

void TQZ_DigestSHA256::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA256(Data, DataSize);
}

void TQZ_DigestSHA384::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA384(Data, DataSize);
}

void TQZ_DigestSHA512::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA512(Data, DataSize);
}

void InitializeDigestSHA2Unit() {
  RegisterClass(TQZ_DigestSHA224::StaticClass());
  RegisterClass(TQZ_DigestSHA256::StaticClass());
  RegisterClass(TQZ_DigestSHA384::StaticClass());
  RegisterClass(TQZ_DigestSHA512::StaticClass());
  RegisterComponentOID(kOIDSHA256, TQZ_DigestSHA256::StaticClass());
  RegisterComponentOID(kOIDSHA384, TQZ_DigestSHA384::StaticClass());
  RegisterComponentOID(kOIDSHA512, TQZ_DigestSHA512::StaticClass());
  RegisterComponentOID(kOIDSHA224, TQZ_DigestSHA224::StaticClass());
}

}  // namespace qz
