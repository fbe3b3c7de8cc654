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

}  // namespace qz
