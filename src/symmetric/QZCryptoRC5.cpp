#include "symmetric/QZCryptoRC5.h"

#include <algorithm>
#include <cstring>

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

// N blocks side by side: one block's rounds are a chain of data-dependent rotations, so
// independent blocks fill the pipeline while each waits on its own chain.
template <int N>
inline void EncryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  const uint32_t* S = x->S;
  const uint32_t* const end = S + 2 * std::min(x->Rounds, kMaxRounds);
  uint32_t A[N], B[N];
  for (int l = 0; l < N; ++l) {
    std::memcpy(&A[l], p + 8 * l, 4);
    std::memcpy(&B[l], p + 8 * l + 4, 4);
    A[l] += S[0];
    B[l] += S[1];
  }
  while (S != end) {
    S += 2;
    for (int l = 0; l < N; ++l) A[l] = std::rotl(A[l] ^ B[l], static_cast<int>(B[l] & 31)) + S[0];
    for (int l = 0; l < N; ++l) B[l] = std::rotl(B[l] ^ A[l], static_cast<int>(A[l] & 31)) + S[1];
  }
  for (int l = 0; l < N; ++l) {
    std::memcpy(p + 8 * l, &A[l], 4);
    std::memcpy(p + 8 * l + 4, &B[l], 4);
  }
}

template <int N>
inline void DecryptLanes(const RC5ExtendedKey* x, uint8_t* p) {
  const uint32_t* const S0 = x->S;
  const uint32_t* S = S0 + 2 * std::min(x->Rounds, kMaxRounds);
  uint32_t A[N], B[N];
  for (int l = 0; l < N; ++l) {
    std::memcpy(&A[l], p + 8 * l, 4);
    std::memcpy(&B[l], p + 8 * l + 4, 4);
  }
  while (S != S0) {
    for (int l = 0; l < N; ++l) B[l] = std::rotr(B[l] - S[1], static_cast<int>(A[l] & 31)) ^ A[l];
    for (int l = 0; l < N; ++l) A[l] = std::rotr(A[l] - S[0], static_cast<int>(B[l] & 31)) ^ B[l];
    S -= 2;
  }
  for (int l = 0; l < N; ++l) {
    A[l] -= S0[0];
    B[l] -= S0[1];
    std::memcpy(p + 8 * l, &A[l], 4);
    std::memcpy(p + 8 * l + 4, &B[l], 4);
  }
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

// The frame's blocks may sit at any address: go through a word-aligned copy.
void TQZ_RC5Cryptography::BlockEncrypt(void* Block) {
  RC5Data d;
  std::memcpy(&d, Block, 8);
  RC5BlockEncrypt(Key(), &d);
  std::memcpy(Block, &d, 8);
}

void TQZ_RC5Cryptography::BlockDecrypt(void* Block) {
  RC5Data d;
  std::memcpy(&d, Block, 8);
  RC5BlockDecrypt(Key(), &d);
  std::memcpy(Block, &d, 8);
}

void TQZ_RC5Cryptography::EncryptBlocks(uint8_t* Data, uint32_t Count) { RC5EncryptBlocks(Key(), Data, Count); }
void TQZ_RC5Cryptography::DecryptBlocks(uint8_t* Data, uint32_t Count) { RC5DecryptBlocks(Key(), Data, Count); }

}  // namespace qz
