#include "asymmetric/QZRSACore.h"

#include <string.h>  // explicit_bzero

#include <cstring>
#include <vector>

#include "asymmetric/internal/QZConstTime.h"
#include "core/QZComponent.h"
#include "core/QZResStr.h"
#include "der/QZDER.h"
#include "framework/Random.h"

namespace qz {

namespace {

struct GiantFree {
  void operator()(GiantInt g) const { FreeGiantInt(g); }
};
using Giant = std::unique_ptr<TGiantInt, GiantFree>;

Giant MakeGiant() { return Giant(NewGiantInt()); }

// Numbers that held key material are wiped before their memory goes back.
void Wipe(GiantInt g) {
  explicit_bzero(g, sizeof(TGiantInt));
}

}  // namespace

// ---- The RSA operation ----------------------------------------------------------------------

namespace {
// powermodg prepares its modulus first, and the preparation refuses a modulus of 16368 bits or
// more (its reciprocal would need 2^(2 bitlen) to fit in the numbers). Keys of 16368 to 16384
// bits (the tool makes them, and OpenSSL uses them) take the same exponentiation without the
// preparation (powermodg_pub), which gives the same result. A longer modulus (no key anyone
// makes; OpenSSL refuses it too) is refused as a key error, not left to the arithmetic's
// overflow in the middle of the work.
constexpr int32_t kPreparedModulusBits = 16368;
constexpr int32_t kMaxModulusBits = 16384;
}  // namespace

void RSAPublicOp(GiantInt X, const TGiantInt* E, const TGiantInt* N) {
  const int32_t bits = bitlen(N);
  if (bits < kPreparedModulusBits) {
    powermodg(X, E, N);
    return;
  }
  if (bits > kMaxModulusBits) throw ErrorCipher(Format(sRSAModulusTooLong.Text(), {bits, kMaxModulusBits}));
  powermodg_pub(X, E, N);
}

void RSAPrivateOp(GiantInt X, const TGiantInt* D, const TGiantInt* N) {
  // An RSA modulus is odd; an even one is no key of anybody's, and keeps the general path so
  // that the component still computes what it did for it.
  if (isodd(N)) powermodg_sec(X, D, N);
  else powermodg(X, D, N);
}

struct TRSAPrivateEngine::Numbers {
  Giant n = MakeGiant(), d = MakeGiant(), e = MakeGiant();
  Giant p = MakeGiant(), q = MakeGiant(), dp = MakeGiant(), dq = MakeGiant(), qinv = MakeGiant();
  ~Numbers() {
    for (GiantInt g : {n.get(), d.get(), e.get(), p.get(), q.get(), dp.get(), dq.get(), qinv.get()}) Wipe(g);
  }
};

TRSAPrivateEngine::TRSAPrivateEngine() : k_(std::make_unique<Numbers>()) {}

TRSAPrivateEngine::~TRSAPrivateEngine() = default;

void TRSAPrivateEngine::Prepare(const TGiantInt* N, const TGiantInt* D, const TGiantInt* P, const TGiantInt* Q,
                                const TGiantInt* E) {
  crt_ = false;
  gtog(N, k_->n.get());
  gtog(D, k_->d.get());
  gtog(E, k_->e.get());
  if (signg(P) <= 0 || signg(Q) <= 0 || signg(N) <= 0 || signg(D) <= 0 || signg(E) <= 0) return;
  if (isone(P) || isone(Q) || compg(P, Q) == 0) return;
  Giant t = MakeGiant();
  if (bitlen(P) + bitlen(Q) > bitlen(N) + 1) return;  // p q cannot be n (nor overflow)
  gtog(P, t.get());
  mulg(Q, t.get());
  if (compg(t.get(), N) != 0) return;
  // p and q odd: the constant-time exponentiation works with an odd modulus.
  if (!isodd(P) || !isodd(Q)) return;
  Numbers& k = *k_;
  gtog(P, k.p.get());
  gtog(Q, k.q.get());
  // dp = d mod (p - 1), checked against e: e dp = 1 mod (p - 1); the same for q.
  for (int i = 0; i < 2; ++i) {
    GiantInt prime = i == 0 ? k.p.get() : k.q.get();
    GiantInt dx = i == 0 ? k.dp.get() : k.dq.get();
    gtog(prime, t.get());
    iaddg(-1, t.get());
    gtog(D, dx);
    modg(t.get(), dx);
    Giant c = MakeGiant();
    gtog(dx, c.get());
    mulg(E, c.get());
    modg(t.get(), c.get());
    if (!isone(c.get())) return;
  }
  gtog(k.q.get(), k.qinv.get());
  if (!mod_inverse(k.p.get(), k.qinv.get())) return;
  crt_ = true;
}

void TRSAPrivateEngine::Apply(GiantInt X) const {
  const Numbers& k = *k_;
  if (!crt_) {
    RSAPrivateOp(X, k.d.get(), k.n.get());
    return;
  }
  Giant input = MakeGiant(), m1 = MakeGiant(), m2 = MakeGiant(), h = MakeGiant();
  gtog(X, input.get());
  modg(k.n.get(), input.get());
  // m1 = x^dp mod p, m2 = x^dq mod q.
  gtog(input.get(), m1.get());
  modg(k.p.get(), m1.get());
  RSAPrivateOp(m1.get(), k.dp.get(), k.p.get());
  gtog(input.get(), m2.get());
  modg(k.q.get(), m2.get());
  RSAPrivateOp(m2.get(), k.dq.get(), k.q.get());
  // Garner: h = qinv (m1 - m2) mod p, computed as qinv (m1 + p - (m2 mod p)) so that no branch
  // depends on which residue is larger; x = m2 + h q.
  gtog(m2.get(), h.get());
  modg(k.p.get(), h.get());
  negg(h.get());
  addg(k.p.get(), h.get());
  addg(m1.get(), h.get());
  mulg(k.qinv.get(), h.get());
  modg(k.p.get(), h.get());
  mulg(k.q.get(), h.get());
  addg(m2.get(), h.get());
  // A fault in either half would give a result that factors n (Boneh, DeMillo, Lipton): check
  // it with the public exponent before anything leaves.
  gtog(h.get(), m1.get());
  RSAPublicOp(m1.get(), k.e.get(), k.n.get());
  if (compg(m1.get(), input.get()) == 0) {
    gtog(h.get(), X);
  } else {
    gtog(input.get(), X);
    RSAPrivateOp(X, k.d.get(), k.n.get());
  }
  Wipe(m1.get());
  Wipe(m2.get());
  Wipe(h.get());
}

// ---- Byte conversions -----------------------------------------------------------------------

void BytesToGiant(const uint8_t* Bytes, uint32_t Count, GiantInt G) {
  // Leading zero bytes do not change the number; dropping them keeps long zero prefixes within
  // the conversion's capacity.
  while (Count > 0 && *Bytes == 0) {
    ++Bytes;
    --Count;
  }
  pbtog(Bytes, static_cast<int32_t>(Count), G, true);
}

void GiantToBytes(const TGiantInt* G, uint8_t* Out, uint32_t Count) { gtopb(G, Out, static_cast<int32_t>(Count), true); }

std::string GiantToShortestBytes(const TGiantInt* G) {
  const int32_t n = bytelen(G);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) gtopb(G, out.data(), n, true);
  return out;
}

// ---- Encryption padding ---------------------------------------------------------------------

void EmeEncodePkcs1(const uint8_t* M, uint32_t MLen, uint8_t* EM, uint32_t EmLen) {
  const uint32_t padLen = EmLen - MLen - 2;
  EM[0] = 0x02;
  for (uint32_t i = 1; i <= padLen; ++i) {
    uint32_t b;
    do b = RandomBelow(255);
    while (b == 0);
    EM[i] = static_cast<uint8_t>(b);
  }
  EM[padLen + 1] = 0x00;
  if (MLen) std::memcpy(EM + padLen + 2, M, MLen);
}

bool EmeDecodePkcs1(const uint8_t* Block, uint32_t K, uint32_t& MsgOffset) {
  if (K < 11) return false;  // the key's length is public
  uint32_t good = ct::IsZero(Block[0]) & ct::IsEqual(Block[1], 0x02);
  uint32_t found = 0, zeroAt = 0;
  for (uint32_t i = 2; i < K; ++i) {
    const uint32_t isZero = ct::IsZero(Block[i]);
    zeroAt = ct::Select(isZero & ~found, i, zeroAt);
    found |= isZero;
  }
  // The separator after at least 8 padding bytes: at index 10 or later.
  good &= found & ~ct::IsLess(zeroAt, 10);
  MsgOffset = zeroAt + 1;
  return good != 0;
}

void GenerateAndXorMask(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* Seed, uint32_t SeedLen,
                        uint8_t* Target, uint32_t MaskLen) {
  std::vector<uint8_t> in(SeedLen + 4u);
  if (SeedLen) std::memcpy(in.data(), Seed, SeedLen);
  std::vector<uint8_t> h(HLen);
  uint32_t done = 0;
  for (uint32_t counter = 0; done < MaskLen; ++counter) {
    in[SeedLen] = static_cast<uint8_t>(counter >> 24);
    in[SeedLen + 1] = static_cast<uint8_t>(counter >> 16);
    in[SeedLen + 2] = static_cast<uint8_t>(counter >> 8);
    in[SeedLen + 3] = static_cast<uint8_t>(counter);
    Hash(in.data(), static_cast<uint32_t>(in.size()), h.data());
    for (uint32_t i = 0; i < HLen && done < MaskLen; ++i) Target[done++] ^= h[i];
  }
}

void EmeEncodeOaep(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* PHash, const uint8_t* M, uint32_t MLen,
                   const uint8_t* Seed, uint8_t* EM, uint32_t EmLen) {
  uint8_t* maskedSeed = EM;
  uint8_t* db = EM + HLen;
  const uint32_t dbLen = EmLen - HLen;
  std::memcpy(db, PHash, HLen);
  const uint32_t psLen = EmLen - MLen - 2 * HLen - 1;
  std::memset(db + HLen, 0, psLen);
  db[HLen + psLen] = 0x01;
  if (MLen) std::memcpy(db + HLen + psLen + 1, M, MLen);
  GenerateAndXorMask(Hash, HLen, Seed, HLen, db, dbLen);
  std::memcpy(maskedSeed, Seed, HLen);
  GenerateAndXorMask(Hash, HLen, db, dbLen, maskedSeed, HLen);
}

bool EmeDecodeOaep(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* PHash, const uint8_t* Block, uint32_t K,
                   std::string& M) {
  if (K < 2 * HLen + 2) return false;
  const uint8_t* EM = Block + 1;
  const uint32_t EmLen = K - 1;
  std::vector<uint8_t> block(EM, EM + EmLen);
  uint8_t* seed = block.data();
  uint8_t* db = block.data() + HLen;
  const uint32_t dbLen = EmLen - HLen;
  GenerateAndXorMask(Hash, HLen, db, dbLen, seed, HLen);
  GenerateAndXorMask(Hash, HLen, seed, HLen, db, dbLen);
  // Every byte is looked at whatever the earlier ones held, so the time does not tell which
  // check failed (Manger, CRYPTO 2001).
  uint32_t bad = Block[0];
  for (uint32_t i = 0; i < HLen; ++i) bad |= static_cast<uint32_t>(db[i] ^ PHash[i]);
  uint32_t found = 0, index = 0;
  for (uint32_t i = HLen; i < dbLen; ++i) {
    const uint32_t isOne = ct::IsEqual(db[i], 0x01) & 1u;
    const uint32_t isZero = ct::IsZero(db[i]) & 1u;
    const uint32_t first = isOne & (found ^ 1u);
    index |= (0u - first) & i;
    bad |= (found ^ 1u) & (isOne ^ 1u) & (isZero ^ 1u);
    found |= isOne;
  }
  bad |= found ^ 1u;
  if (!bad) M.assign(reinterpret_cast<const char*>(db + index + 1), dbLen - index - 1);
  explicit_bzero(block.data(), block.size());
  return !bad;
}

// ---- Signature block ------------------------------------------------------------------------

std::string EncodeDigestInfo(const std::string& DigestOID, const std::string& Digest, bool WithNull) {
  TDERNode root;
  TDERNode* alg = root.AddChild();
  alg->AddChild()->SetOIDVal(DigestOID);
  if (WithNull) {
    TDERNode* null = alg->AddChild();
    null->TagNumber = 5;
    null->SetData(nullptr, 0);
  }
  TDERNode* oct = root.AddChild();
  oct->TagNumber = 4;
  oct->SetData(Digest.data(), static_cast<int32_t>(Digest.size()));
  return root.GetDERBytes();
}

std::string EmsaPkcs1Block(const std::string& DigestInfo, uint32_t EmLen) {
  if (EmLen < DigestInfo.size() + 2) return std::string();
  std::string block(EmLen, '\xFF');
  block[0] = '\x01';
  block[EmLen - DigestInfo.size() - 1] = '\0';
  block.replace(EmLen - DigestInfo.size(), DigestInfo.size(), DigestInfo);
  return block;
}

bool EmsaPkcs1Matches(const std::string& M, uint32_t EmLen, const std::string& DigestOID, const std::string& Digest) {
  if (M.size() != EmLen) return false;
  for (bool withNull : {true, false}) {
    const std::string expected = EmsaPkcs1Block(EncodeDigestInfo(DigestOID, Digest, withNull), EmLen);
    if (!expected.empty() && expected == M) return true;
  }
  return false;
}

}  // namespace qz
