#include "symmetric/QZCryptoRC5.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/BlockModes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QZ_RC5_AVX2 1
#endif

namespace qz {

namespace {

constexpr uint32_t P32 = 0xB7E15163;  // Odd((e - 2) * 2^32), the paper's magic constants
constexpr uint32_t Q32 = 0x9E3779B9;  // Odd((phi - 1) * 2^32)
constexpr uint32_t kMaxRounds = 31;   // S has room for 2 * 31 + 2 words
constexpr uint32_t kMaxKeyBytes = 256;

}  // namespace

void RC5KeySetup(const void* Key, uint32_t KeyByteLen, int32_t Rounds, RC5ExtendedKey* ExtKey) {
  const uint32_t r = static_cast<uint32_t>(std::clamp<int32_t>(Rounds, 0, kMaxRounds));
  const uint32_t b = std::min(KeyByteLen, kMaxKeyBytes);
  ExtKey->Rounds = r;

  uint32_t L[kMaxKeyBytes / 4] = {};
  if (b != 0) std::memcpy(L, Key, b);  // little-endian words, as the layout is
  const uint32_t c = std::max<uint32_t>(1, (b + 3) / 4);

  uint32_t* S = ExtKey->S;
  S[0] = P32;
  for (uint32_t k = 1; k < 64; ++k) S[k] = S[k - 1] + Q32;

  const uint32_t t = 2 * r + 2;
  uint32_t A = 0, B = 0, i = 0, j = 0;
  for (uint32_t k = 3 * std::max(t, c); k != 0; --k) {
    A = S[i] = std::rotl(S[i] + A + B, 3);
    B = L[j] = std::rotl(L[j] + A + B, static_cast<int>((A + B) & 31));
    if (++i == t) i = 0;
    if (++j == c) j = 0;
  }
}

namespace {

// Runs f(0) .. f(N - 1) unrolled, so that lane arrays indexed by constants live in registers.
template <int N, typename F>
[[gnu::always_inline]] inline void ForLanes(F&& f) {
  [&]<int... L>(std::integer_sequence<int, L...>) { (f(L), ...); }
  (std::make_integer_sequence<int, N>{});
}

// A block read and written as one 8-byte access: the frame's modes write and read their
// blocks whole, and a narrower access would miss the store-to-load forwarding.
inline void Load(const uint8_t* p, uint32_t& A, uint32_t& B) {
  const uint64_t v = detail::Load64LE(p);
  A = static_cast<uint32_t>(v);
  B = static_cast<uint32_t>(v >> 32);
}
inline void Store(uint8_t* p, uint32_t A, uint32_t B) { detail::Store64LE(p, A | (uint64_t{B} << 32)); }

// N blocks side by side: one block's rounds are a chain of data-dependent rotations, so
// independent blocks fill the pipeline while each waits on its own chain.
template <int N>
[[gnu::always_inline]] inline void EncryptWords(const RC5ExtendedKey* x, uint32_t (&A)[N], uint32_t (&B)[N]) {
  const uint32_t* S = x->S;
  const uint32_t* const end = S + 2 * std::min(x->Rounds, kMaxRounds);
  ForLanes<N>([&](int l) {
    A[l] += S[0];
    B[l] += S[1];
  });
  while (S != end) {
    S += 2;
    ForLanes<N>([&](int l) { A[l] = std::rotl(A[l] ^ B[l], static_cast<int>(B[l] & 31)) + S[0]; });
    ForLanes<N>([&](int l) { B[l] = std::rotl(B[l] ^ A[l], static_cast<int>(A[l] & 31)) + S[1]; });
  }
}

template <int N>
[[gnu::always_inline]] inline void DecryptWords(const RC5ExtendedKey* x, uint32_t (&A)[N], uint32_t (&B)[N]) {
  const uint32_t* const S0 = x->S;
  const uint32_t* S = S0 + 2 * std::min(x->Rounds, kMaxRounds);
  while (S != S0) {
    ForLanes<N>([&](int l) { B[l] = std::rotr(B[l] - S[1], static_cast<int>(A[l] & 31)) ^ A[l]; });
    ForLanes<N>([&](int l) { A[l] = std::rotr(A[l] - S[0], static_cast<int>(B[l] & 31)) ^ B[l]; });
    S -= 2;
  }
  ForLanes<N>([&](int l) {
    A[l] -= S0[0];
    B[l] -= S0[1];
  });
}

template <int N>
[[gnu::always_inline]] inline void EncryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  uint32_t A[N], B[N];
  ForLanes<N>([&](int l) { Load(p + 8 * l, A[l], B[l]); });
  EncryptWords<N>(x, A, B);
  ForLanes<N>([&](int l) { Store(p + 8 * l, A[l], B[l]); });
}

template <int N>
[[gnu::always_inline]] inline void DecryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  uint32_t A[N], B[N];
  ForLanes<N>([&](int l) { Load(p + 8 * l, A[l], B[l]); });
  DecryptWords<N>(x, A, B);
  ForLanes<N>([&](int l) { Store(p + 8 * l, A[l], B[l]); });
}

constexpr int kLanes = 4;

// The block as the engine's modes hold it: the two words apart, so that a chained mode goes from
// one block's rounds to the next without packing them into one register and out again. A
// chained mode (CFB encryption above all) is then bound by the rounds alone: three dependent
// steps per half-round (xor, rotate, add) and two between blocks (the data's xor, the first
// subkey's add), 74 cycles a block at 12 rounds, which the looped rounds reach; rounds written
// out measured no faster. The words are read and written as two 4-byte accesses, which the
// chained modes fold into the xor and the stores: packing them into one 8-byte access took a
// shift each way per block, on the ports the rotates need, and cost 1.3 % of CFB encryption.
struct RC5Kernel {
  using Key = RC5ExtendedKey;
  struct State {
    uint32_t A, B;
  };
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return {detail::Load32LE(p), detail::Load32LE(p + 4)}; }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) {
    detail::Store32LE(p, s.A);
    detail::Store32LE(p + 4, s.B);
  }
  [[gnu::always_inline]] static State Xor(State a, State b) {
    State x = {a.A ^ b.A, a.B ^ b.B};
#if defined(__GNUC__)
    // Keeps the two words in general registers: the vectoriser would otherwise pair the loads,
    // the xors and the stores in a vector register and put two transfers on the chain.
    asm("" : "+r"(x.A), "+r"(x.B));
#endif
    return x;
  }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) {
    uint32_t A[1] = {s.A}, B[1] = {s.B};
    EncryptWords<1>(&k, A, B);
    return {A[0], B[0]};
  }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) {
    uint32_t A[1] = {s.A}, B[1] = {s.B};
    DecryptWords<1>(&k, A, B);
    return {A[0], B[0]};
  }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC5EncryptBlocks(&k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { RC5DecryptBlocks(&k, p, n); }
};

}  // namespace

#ifdef QZ_RC5_AVX2
namespace {

// Eight blocks in the 32-bit lanes of two 256-bit registers, one for the A words and one for
// the B words; the data-dependent rotations are a pair of per-lane variable shifts. G groups of
// eight run side by side, so that one group's chain of dependent steps hides behind another's.
#define QZ_AVX2 __attribute__((target("avx2")))

// Two registers of four blocks each (A0 B0 A1 B1 | A2 B2 A3 B3 and the next four) to the A
// words and the B words, in an order that Interleave undoes.
QZ_AVX2 inline void Deinterleave(__m256i v0, __m256i v1, __m256i& A, __m256i& B) {
  const __m256 x = _mm256_castsi256_ps(v0), y = _mm256_castsi256_ps(v1);
  A = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
  B = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
}
QZ_AVX2 inline void Interleave(__m256i A, __m256i B, __m256i& v0, __m256i& v1) {
  v0 = _mm256_unpacklo_epi32(A, B);
  v1 = _mm256_unpackhi_epi32(A, B);
}

// A shift by 32 gives zero, so a rotation by 0 leaves x as it was.
QZ_AVX2 inline __m256i Rotl(__m256i x, __m256i s) {
  s = _mm256_and_si256(s, _mm256_set1_epi32(31));
  return _mm256_or_si256(_mm256_sllv_epi32(x, s), _mm256_srlv_epi32(x, _mm256_sub_epi32(_mm256_set1_epi32(32), s)));
}
QZ_AVX2 inline __m256i Rotr(__m256i x, __m256i s) {
  s = _mm256_and_si256(s, _mm256_set1_epi32(31));
  return _mm256_or_si256(_mm256_srlv_epi32(x, s), _mm256_sllv_epi32(x, _mm256_sub_epi32(_mm256_set1_epi32(32), s)));
}

template <int G>
QZ_AVX2 inline void Load8(const uint8_t* p, __m256i (&A)[G], __m256i (&B)[G]) {
  for (int g = 0; g < G; ++g) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * g));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * g + 32));
    Deinterleave(v0, v1, A[g], B[g]);
  }
}
template <int G>
QZ_AVX2 inline void Store8(uint8_t* p, const __m256i (&A)[G], const __m256i (&B)[G]) {
  for (int g = 0; g < G; ++g) {
    __m256i v0, v1;
    Interleave(A[g], B[g], v0, v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64 * g), v0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64 * g + 32), v1);
  }
}

template <int G>
QZ_AVX2 inline void Encrypt8(const RC5ExtendedKey* x, uint8_t* p) {
  __m256i A[G], B[G];
  Load8<G>(p, A, B);
  const uint32_t* S = x->S;
  const uint32_t* const end = S + 2 * std::min(x->Rounds, kMaxRounds);
  {
    const __m256i s0 = _mm256_set1_epi32(static_cast<int>(S[0])), s1 = _mm256_set1_epi32(static_cast<int>(S[1]));
    for (int g = 0; g < G; ++g) {
      A[g] = _mm256_add_epi32(A[g], s0);
      B[g] = _mm256_add_epi32(B[g], s1);
    }
  }
  while (S != end) {
    S += 2;
    const __m256i s0 = _mm256_set1_epi32(static_cast<int>(S[0])), s1 = _mm256_set1_epi32(static_cast<int>(S[1]));
    for (int g = 0; g < G; ++g) A[g] = _mm256_add_epi32(Rotl(_mm256_xor_si256(A[g], B[g]), B[g]), s0);
    for (int g = 0; g < G; ++g) B[g] = _mm256_add_epi32(Rotl(_mm256_xor_si256(B[g], A[g]), A[g]), s1);
  }
  Store8<G>(p, A, B);
}

template <int G>
QZ_AVX2 inline void Decrypt8(const RC5ExtendedKey* x, uint8_t* p) {
  __m256i A[G], B[G];
  Load8<G>(p, A, B);
  const uint32_t* const S0 = x->S;
  const uint32_t* S = S0 + 2 * std::min(x->Rounds, kMaxRounds);
  while (S != S0) {
    const __m256i s0 = _mm256_set1_epi32(static_cast<int>(S[0])), s1 = _mm256_set1_epi32(static_cast<int>(S[1]));
    for (int g = 0; g < G; ++g) B[g] = _mm256_xor_si256(Rotr(_mm256_sub_epi32(B[g], s1), A[g]), A[g]);
    for (int g = 0; g < G; ++g) A[g] = _mm256_xor_si256(Rotr(_mm256_sub_epi32(A[g], s0), B[g]), B[g]);
    S -= 2;
  }
  const __m256i s0 = _mm256_set1_epi32(static_cast<int>(S0[0])), s1 = _mm256_set1_epi32(static_cast<int>(S0[1]));
  for (int g = 0; g < G; ++g) {
    A[g] = _mm256_sub_epi32(A[g], s0);
    B[g] = _mm256_sub_epi32(B[g], s1);
  }
  Store8<G>(p, A, B);
}

constexpr int kGroups = 2;

// Every whole run of 8 * kGroups blocks; returns how many blocks it did. One group alone waits
// on its chain and measured slower than the scalar blocks side by side, so shorter runs and the
// tail take the scalar path.
QZ_AVX2 uint32_t EncryptAVX2(const RC5ExtendedKey* x, uint8_t* p, uint32_t Blocks) {
  const uint32_t done = Blocks - Blocks % (8 * kGroups);
  for (; Blocks >= 8 * kGroups; Blocks -= 8 * kGroups, p += 64 * kGroups) Encrypt8<kGroups>(x, p);
  return done;
}
QZ_AVX2 uint32_t DecryptAVX2(const RC5ExtendedKey* x, uint8_t* p, uint32_t Blocks) {
  const uint32_t done = Blocks - Blocks % (8 * kGroups);
  for (; Blocks >= 8 * kGroups; Blocks -= 8 * kGroups, p += 64 * kGroups) Decrypt8<kGroups>(x, p);
  return done;
}

bool HasAVX2() { return cpu::Has(cpu::kAVX2); }

}  // namespace
#endif

const char* RC5PathName() {
#ifdef QZ_RC5_AVX2
  if (HasAVX2()) return "AVX2";
#endif
  return "portable";
}

void RC5BlockEncrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data) {
  uint32_t A[1] = {Data->A}, B[1] = {Data->B};
  EncryptWords<1>(ExtKey, A, B);
  Data->A = A[0];
  Data->B = B[0];
}

void RC5BlockDecrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data) {
  uint32_t A[1] = {Data->A}, B[1] = {Data->B};
  DecryptWords<1>(ExtKey, A, B);
  Data->A = A[0];
  Data->B = B[0];
}

void RC5EncryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
#ifdef QZ_RC5_AVX2
  if (Blocks >= 8 * kGroups && HasAVX2()) {
    const uint32_t done = EncryptAVX2(ExtKey, p, Blocks);
    p += 8 * static_cast<size_t>(done);
    Blocks -= done;
  }
#endif
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) EncryptLanes<kLanes>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) EncryptLanes<1>(ExtKey, p);
}

void RC5DecryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
#ifdef QZ_RC5_AVX2
  if (Blocks >= 8 * kGroups && HasAVX2()) {
    const uint32_t done = DecryptAVX2(ExtKey, p, Blocks);
    p += 8 * static_cast<size_t>(done);
    Blocks -= done;
  }
#endif
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) DecryptLanes<kLanes>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) DecryptLanes<1>(ExtKey, p);
}

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(RC5ExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_RC5Cryptography, TQZ_SymmCryptography) {
  using T = TQZ_RC5Cryptography;
  b.Integer("NumRounds", &T::GetNumRounds, &T::SetNumRounds, 12).Doc =
      "Number of rounds, 12 to 31 (smaller values become 12, larger 31). Default 12.";
}

TQZ_RC5Cryptography::TQZ_RC5Cryptography(TComponent* AOwner) : TBlockCipher(AOwner, detail::BlockOpsOf<RC5Kernel>()) {
  GetAbout().SetProductName("RC5 cryptography");
}

void TQZ_RC5Cryptography::SetNumRounds(int32_t Value) {
  const int32_t r = std::clamp<int32_t>(Value, 12, 31);
  if (r == numRounds_) return;
  numRounds_ = r;
  KeyPropertyChanged();
}

void TQZ_RC5Cryptography::DoExpandKey() { RC5KeySetup(UserKey(), UserKeyByteLen(), numRounds_, &MutableTypedKey()); }

}  // namespace qz
