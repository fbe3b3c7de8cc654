#include "symmetric/QZCryptoIDEA.h"

#include <cstring>

#include "symmetric/internal/BlockModes.h"
#include "symmetric/internal/Lanes16.h"

namespace qz {

namespace {

// a ⊙ b for 16-bit words held in 32-bit registers. With both factors non-zero, ab mod 65537 is
// lo − hi (+65537 when negative), since 2^16 ≡ −1; a zero factor stands for 2^16 ≡ −1, so the
// product is then 1 − a − b.
[[gnu::always_inline]] inline uint32_t Mul(uint32_t a, uint32_t b) {
  const uint32_t p = a * b;
  if (__builtin_expect(p != 0, 1)) {
    // lo − hi, plus one when it borrows (a sub and an adc)
    uint16_t r;
    const bool borrow = __builtin_sub_overflow(uint16_t(p), uint16_t(p >> 16), &r);
    return uint16_t(r + borrow);
  }
  return (1 - a - b) & 0xFFFF;
}

struct Words {
  uint32_t x1, x2, x3, x4;
};

// A block read and written with one 8-byte access, so that the parallel modes' whole-block reads
// of what the many-blocks functions wrote are forwarded from the stores.
[[gnu::always_inline]] inline Words Load(const uint8_t* b) {
  const uint64_t v = detail::Load64BE(b);
  return {uint32_t(v >> 48), uint32_t(v >> 32) & 0xFFFF, uint32_t(v >> 16) & 0xFFFF, uint32_t(v) & 0xFFFF};
}

[[gnu::always_inline]] inline void Round(Words& w, const uint16_t* k) {
  w.x1 = Mul(w.x1, k[0]);
  w.x2 = (w.x2 + k[1]) & 0xFFFF;
  w.x3 = (w.x3 + k[2]) & 0xFFFF;
  w.x4 = Mul(w.x4, k[3]);
  uint32_t t = Mul(w.x1 ^ w.x3, k[4]);
  const uint32_t u = Mul(((w.x2 ^ w.x4) + t) & 0xFFFF, k[5]);
  t = (t + u) & 0xFFFF;
  w.x1 ^= u;
  w.x4 ^= t;
  const uint32_t m = w.x2 ^ t;
  w.x2 = w.x3 ^ u;
  w.x3 = m;
}

// The output transformation, undoing the last round's swap of the middle words.
[[gnu::always_inline]] inline Words Finish(const Words& w, const uint16_t* k) {
  return {Mul(w.x1, k[48]), (w.x3 + k[49]) & 0xFFFF, (w.x2 + k[50]) & 0xFFFF, Mul(w.x4, k[51])};
}

[[gnu::always_inline]] inline void Store(const Words& w, uint8_t* b) {
  detail::Store64BE(b, uint64_t{w.x1} << 48 | uint64_t{w.x2} << 32 | uint64_t{w.x3} << 16 | w.x4);
}

// Eight rounds and the output transformation with the 52 subkeys k.
[[gnu::always_inline]] inline Words Crypt(const uint16_t* k, Words w) {
  Round(w, k);
  Round(w, k + 6);
  Round(w, k + 12);
  Round(w, k + 18);
  Round(w, k + 24);
  Round(w, k + 30);
  Round(w, k + 36);
  Round(w, k + 42);
  return Finish(w, k);
}

[[gnu::always_inline]] inline void Crypt(const uint16_t* k, uint8_t* b) { Store(Crypt(k, Load(b)), b); }

// Two independent blocks, round by round, so that their multiplication chains overlap.
[[gnu::always_inline]] inline void Crypt2(const uint16_t* k, Words& v, Words& w) {
  for (int r = 0; r < 48; r += 6) {
    Round(v, k + r);
    Round(w, k + r);
  }
  v = Finish(v, k);
  w = Finish(w, k);
}

[[gnu::always_inline]] inline void Crypt2(const uint16_t* k, uint8_t* b) {
  Words v = Load(b), w = Load(b + 8);
  Crypt2(k, v, w);
  Store(v, b);
  Store(w, b + 8);
}

[[gnu::always_inline]] inline Words Xor(const Words& a, const Words& b) {
  return {a.x1 ^ b.x1, a.x2 ^ b.x2, a.x3 ^ b.x3, a.x4 ^ b.x4};
}

struct IdeaKernel {
  using Key = IdeaExtendedKey;
  using State = Words;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return ::qz::Load(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { ::qz::Store(s, p); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return ::qz::Xor(a, b); }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) { return Crypt(k.Enc, s); }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) { return Crypt(k.Dec, s); }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { IdeaEncryptBlocks(k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { IdeaDecryptBlocks(k, p, n); }
};

}  // namespace

uint16_t IdeaMul(uint16_t a, uint16_t b) { return uint16_t(Mul(a, b)); }

uint16_t IdeaMulInv(uint16_t x) {
  if (x <= 1) return x;
  // Extended Euclid on (65537, x), tracking only x's coefficient.
  int32_t a = 65537, b = x, ta = 0, tb = 1;
  while (b != 0) {
    const int32_t q = a / b;
    int32_t r = a - q * b;
    a = b;
    b = r;
    r = ta - q * tb;
    ta = tb;
    tb = r;
  }
  if (ta < 0) ta += 65537;
  return uint16_t(ta);
}

void IdeaKeySetup(const void* Key, IdeaExtendedKey& X) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  // The 128-bit key as two halves; every eight subkeys it is rotated left by 25 bits.
  uint64_t hi = detail::Load64BE(key), lo = detail::Load64BE(key + 8);
  uint16_t* z = X.Enc;
  for (int i = 0; i < 52; ++i) {
    const int w = i % 8;
    z[i] = uint16_t(w < 4 ? hi >> (48 - 16 * w) : lo >> (48 - 16 * (w - 4)));
    if (w == 7) {
      const uint64_t h = (hi << 25) | (lo >> 39);
      lo = (lo << 25) | (hi >> 39);
      hi = h;
    }
  }
  // Decryption runs the same rounds backwards: inverses of the multiplicative and additive keys,
  // the additive pair swapped in the inner rounds because the round swaps the middle words.
  uint16_t* d = X.Dec;
  auto neg = [](uint16_t v) { return uint16_t(-v); };
  for (int r = 0; r <= 8; ++r) {
    const uint16_t* e = z + 6 * (8 - r);
    const bool outer = r == 0 || r == 8;
    d[6 * r + 0] = IdeaMulInv(e[0]);
    d[6 * r + 1] = neg(outer ? e[1] : e[2]);
    d[6 * r + 2] = neg(outer ? e[2] : e[1]);
    d[6 * r + 3] = IdeaMulInv(e[3]);
    if (r < 8) {
      d[6 * r + 4] = e[-2];
      d[6 * r + 5] = e[-1];
    }
  }
  X.Unused1 = 0;
  X.Unused2 = 0;
}

void IdeaBlockEncrypt(const IdeaExtendedKey& X, void* Data) { Crypt(X.Enc, static_cast<uint8_t*>(Data)); }
void IdeaBlockDecrypt(const IdeaExtendedKey& X, void* Data) { Crypt(X.Dec, static_cast<uint8_t*>(Data)); }

namespace {

// The blocks the vector paths take (the first ones); the scalar pairs do the rest.
uint32_t VectorBlocks(const uint16_t* k, uint8_t* b, uint32_t Blocks) {
#ifdef QZ_LANES16
  if (const lanes16::Paths* v = lanes16::Best()) return v->Idea(k, b, Blocks);
#endif
  (void)k, (void)b, (void)Blocks;
  return 0;
}

void CryptBlocks(const uint16_t* k, uint8_t* b, uint32_t Blocks) {
  const uint32_t done = VectorBlocks(k, b, Blocks);
  b += 8 * size_t{done};
  Blocks -= done;
  for (; Blocks >= 2; Blocks -= 2, b += 16) Crypt2(k, b);
  if (Blocks) Crypt(k, b);
}

}  // namespace

const char* IdeaPathName() { return lanes16::PathName(); }

void IdeaEncryptBlocks(const IdeaExtendedKey& X, void* Data, uint32_t Blocks) {
  CryptBlocks(X.Enc, static_cast<uint8_t*>(Data), Blocks);
}

void IdeaDecryptBlocks(const IdeaExtendedKey& X, void* Data, uint32_t Blocks) {
  CryptBlocks(X.Dec, static_cast<uint8_t*>(Data), Blocks);
}

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(IdeaExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_IDEACryptography, TQZ_SymmCryptography) {}

TQZ_IDEACryptography::TQZ_IDEACryptography(TComponent* AOwner)
    : TBlockCipher(AOwner, detail::BlockOpsOf<IdeaKernel>()) {
  GetAbout().SetProductName("IDEA cryptography");
}

// The frame's length checks guarantee 16 key bytes here.
void TQZ_IDEACryptography::DoExpandKey() { IdeaKeySetup(UserKey(), MutableTypedKey()); }

}  // namespace qz
