#include "symmetric/QZCryptoRC5.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

void RC5BlockEncrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data) {
  const uint32_t* S = ExtKey->S;
  const uint32_t* const end = S + 2 * std::min(ExtKey->Rounds, kMaxRounds);
  uint32_t A = Data->A + S[0];
  uint32_t B = Data->B + S[1];
  while (S != end) {
    S += 2;
    A = std::rotl(A ^ B, static_cast<int>(B & 31)) + S[0];
    B = std::rotl(B ^ A, static_cast<int>(A & 31)) + S[1];
  }
  Data->A = A;
  Data->B = B;
}

void RC5BlockDecrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data) {
  const uint32_t* const S0 = ExtKey->S;
  const uint32_t* S = S0 + 2 * std::min(ExtKey->Rounds, kMaxRounds);
  uint32_t A = Data->A;
  uint32_t B = Data->B;
  while (S != S0) {
    B = std::rotr(B - S[1], static_cast<int>(A & 31)) ^ A;
    A = std::rotr(A - S[0], static_cast<int>(B & 31)) ^ B;
    S -= 2;
  }
  Data->A = A - S0[0];
  Data->B = B - S0[1];
}

namespace {

// Runs f(0) .. f(N - 1) unrolled, so that lane arrays indexed by constants live in registers.
template <int N, typename F>
[[gnu::always_inline]] inline void ForLanes(F&& f) {
  [&]<int... L>(std::integer_sequence<int, L...>) { (f(L), ...); }(std::make_integer_sequence<int, N>{});
}

// A block read and written as one 8-byte access: the frame's modes write and read their
// blocks whole, and a narrower access would miss the store-to-load forwarding.
inline void Load(const uint8_t* p, uint32_t& A, uint32_t& B) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  A = static_cast<uint32_t>(v);
  B = static_cast<uint32_t>(v >> 32);
}
inline void Store(uint8_t* p, uint32_t A, uint32_t B) {
  const uint64_t v = A | (uint64_t{B} << 32);
  std::memcpy(p, &v, 8);
}

// N blocks side by side: one block's rounds are a chain of data-dependent rotations, so
// independent blocks fill the pipeline while each waits on its own chain.
template <int N>
inline void EncryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  const uint32_t* S = x->S;
  const uint32_t* const end = S + 2 * std::min(x->Rounds, kMaxRounds);
  uint32_t A[N], B[N];
  ForLanes<N>([&](int l) { Load(p + 8 * l, A[l], B[l]); });
  ForLanes<N>([&](int l) {
    A[l] += S[0];
    B[l] += S[1];
  });
  while (S != end) {
    S += 2;
    ForLanes<N>([&](int l) { A[l] = std::rotl(A[l] ^ B[l], static_cast<int>(B[l] & 31)) + S[0]; });
    ForLanes<N>([&](int l) { B[l] = std::rotl(B[l] ^ A[l], static_cast<int>(A[l] & 31)) + S[1]; });
  }
  ForLanes<N>([&](int l) { Store(p + 8 * l, A[l], B[l]); });
}

template <int N>
inline void DecryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  const uint32_t* const S0 = x->S;
  const uint32_t* S = S0 + 2 * std::min(x->Rounds, kMaxRounds);
  uint32_t A[N], B[N];
  ForLanes<N>([&](int l) { Load(p + 8 * l, A[l], B[l]); });
  while (S != S0) {
    ForLanes<N>([&](int l) { B[l] = std::rotr(B[l] - S[1], static_cast<int>(A[l] & 31)) ^ A[l]; });
    ForLanes<N>([&](int l) { A[l] = std::rotr(A[l] - S[0], static_cast<int>(B[l] & 31)) ^ B[l]; });
    S -= 2;
  }
  ForLanes<N>([&](int l) {
    A[l] -= S0[0];
    B[l] -= S0[1];
  });
  ForLanes<N>([&](int l) { Store(p + 8 * l, A[l], B[l]); });
}

constexpr int kLanes = 4;

}  // namespace

void RC5EncryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) EncryptLanes<kLanes>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) EncryptLanes<1>(ExtKey, p);
}

void RC5DecryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) DecryptLanes<kLanes>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) DecryptLanes<1>(ExtKey, p);
}

}  // namespace qz

namespace qz {

QZ_IMPLEMENT_COMPONENT(TQZ_RC5Cryptography, TQZ_SymmCryptography) {
  using T = TQZ_RC5Cryptography;
  b.Integer("NumRounds", &T::GetNumRounds, &T::SetNumRounds, 12).Doc =
      "Number of rounds, 12 to 31 (smaller values become 12, larger 31). Default 12.";
}

TQZ_RC5Cryptography::TQZ_RC5Cryptography(TComponent* AOwner) : TQZ_SymmCryptography(AOwner) {
  GetAbout().SetProductName("RC5 cryptography");
}

void TQZ_RC5Cryptography::SetNumRounds(int32_t Value) {
  const int32_t r = std::clamp<int32_t>(Value, 12, 31);
  if (r == numRounds_) return;
  numRounds_ = r;
  KeyPropertyChanged();
}

void TQZ_RC5Cryptography::DoExpandKey() {
  RC5KeySetup(UserKey(), UserKeyByteLen(), numRounds_, reinterpret_cast<RC5ExtendedKey*>(MutableExtKey()));
}

// The frame's blocks may sit at any address, so not through RC5Data.
void TQZ_RC5Cryptography::BlockEncrypt(void* Block) { EncryptLanes<1>(Key(), static_cast<uint8_t*>(Block)); }
void TQZ_RC5Cryptography::BlockDecrypt(void* Block) { DecryptLanes<1>(Key(), static_cast<uint8_t*>(Block)); }

void TQZ_RC5Cryptography::EncryptBlocks(uint8_t* Data, uint32_t Count) { RC5EncryptBlocks(Key(), Data, Count); }
void TQZ_RC5Cryptography::DecryptBlocks(uint8_t* Data, uint32_t Count) { RC5DecryptBlocks(Key(), Data, Count); }

}  // namespace qz
