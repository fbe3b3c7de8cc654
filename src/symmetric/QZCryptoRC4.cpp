#include "symmetric/QZCryptoRC4.h"

#include <cstring>

namespace qz {

void RC4KeySetup(const void* Key, uint32_t KeyByteLen, RC4ExtendedKey* ExtKey) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  uint32_t* S = ExtKey->S;
  for (uint32_t k = 0; k < 256; ++k) S[k] = k;
  ExtKey->i = 0;
  ExtKey->j = 0;
  uint32_t jj = 0;
  uint32_t pos = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t t = S[k];
    jj = (jj + t + key[pos]) & 0xFF;
    S[k] = S[jj];
    S[jj] = t;
    if (++pos == KeyByteLen) pos = 0;
  }
}

namespace {

// One step of the pseudo-random generation; returns the keystream byte.
inline uint32_t Step(uint32_t* S, uint32_t& i, uint32_t& j) {
  i = (i + 1) & 0xFF;
  const uint32_t ti = S[i];
  j = (j + ti) & 0xFF;
  const uint32_t tj = S[j];
  S[i] = tj;
  S[j] = ti;
  return S[(ti + tj) & 0xFF];
}

}  // namespace

void RC4BlockCipher(RC4ExtendedKey* ExtKey, void* Data, uint32_t Len) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  uint32_t* S = ExtKey->S;
  uint32_t i = ExtKey->i;
  uint32_t j = ExtKey->j;
  // Eight keystream bytes gathered into one word, xored with one load and one store.
  while (Len >= 8) {
    uint64_t ks = Step(S, i, j);
    ks |= uint64_t{Step(S, i, j)} << 8;
    ks |= uint64_t{Step(S, i, j)} << 16;
    ks |= uint64_t{Step(S, i, j)} << 24;
    ks |= uint64_t{Step(S, i, j)} << 32;
    ks |= uint64_t{Step(S, i, j)} << 40;
    ks |= uint64_t{Step(S, i, j)} << 48;
    ks |= uint64_t{Step(S, i, j)} << 56;
    uint64_t w;
    std::memcpy(&w, p, 8);
    w ^= ks;
    std::memcpy(p, &w, 8);
    p += 8;
    Len -= 8;
  }
  while (Len--) *p++ ^= static_cast<uint8_t>(Step(S, i, j));
  ExtKey->i = i;
  ExtKey->j = j;
}

}  // namespace qz
