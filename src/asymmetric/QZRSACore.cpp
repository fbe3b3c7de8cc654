#include "asymmetric/QZRSACore.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstring>
#include <vector>

#include "asymmetric/internal/QZConstTime.h"
#include "asymmetric/internal/QZRSACrt.h"
#include "core/QZComponent.h"
#include "core/QZResStr.h"
#include "der/QZDER.h"
#include "framework/Random.h"

namespace qz {

namespace {

// Numbers that held key material are wiped before their memory goes back.
void Wipe(GiantInt g) { explicit_bzero(g, sizeof(TGiantInt)); }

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
  if (isodd(N))
    powermodg_sec(X, D, N);
  else
    powermodg(X, D, N);
}

namespace {

// The limbs of a non-negative number below 2^(64 Count), zero-padded.
void ToLimbsOf(const TGiantInt* G, rsa::u64* Out, int Count) {
  std::memset(Out, 0, sizeof(rsa::u64) * static_cast<size_t>(Count));
  const int digits = G->SignedSize < 0 ? -G->SignedSize : G->SignedSize;
  mp::ToLimbs(Out, G->Digits, digits);
}

// G := the Count limbs (the result's length shows only once it leaves, as every result's does).
void FromLimbsOf(const rsa::u64* Limbs, int Count, GiantInt G) {
  clearg(G);
  mp::FromLimbs(G->Digits, Limbs, 2 * Count);
  int n = 2 * Count;
  while (n > 0 && G->Digits[n - 1] == 0) --n;
  G->SignedSize = n;
}

int LimbsOf(const TGiantInt* G) { return (bytelen(G) + 7) / 8; }

}  // namespace

struct TRSAPrivateEngine::Numbers {
  TGiantIntPtr n = MakeGiantInt(), d = MakeGiantInt(), e = MakeGiantInt();
  rsa::CrtKey crt;
  // Blinding (Kocher, CRYPTO 1996): the input is multiplied by A = r^e and the result by
  // Ai = r^-1, both kept in Montgomery form modulo n and squared after each use, so that the
  // exponentiation never sees the caller's number. Needs e and an odd n.
  rsa::CtModulus nmod;
  std::vector<rsa::u64> a, ai, scratch;
  bool blinded = false;
  int nl = 0;  // limbs of n
  ~Numbers() { Clear(); }
  void Clear() {
    for (GiantInt g : {n.get(), d.get(), e.get()}) Wipe(g);
    crt.Wipe();
    nmod.Wipe();
    for (std::vector<rsa::u64>* v : {&a, &ai, &scratch})
      if (!v->empty()) rsa::WipeLimbs(v->data(), v->size());
    blinded = false;
  }
};

TRSAPrivateEngine::TRSAPrivateEngine() : k_(std::make_unique<Numbers>()) {}

TRSAPrivateEngine::~TRSAPrivateEngine() = default;

namespace {
// Whether p and q make the CRT form of (n, d, e): p q = n, p != q, both odd and above 1, e dp = 1 mod (p - 1) and e dq
// = 1 mod (q - 1). dp, dq and qinv are left in the last three numbers.
bool CrtNumbers(const TGiantInt* N, const TGiantInt* D, const TGiantInt* P, const TGiantInt* Q, const TGiantInt* E,
                GiantInt Dp, GiantInt Dq, GiantInt QInv) {
  if (signg(P) <= 0 || signg(Q) <= 0 || signg(N) <= 0 || signg(D) <= 0 || signg(E) <= 0) return false;
  if (isone(P) || isone(Q) || compg(P, Q) == 0 || !isodd(P) || !isodd(Q)) return false;
  if (bitlen(P) + bitlen(Q) > bitlen(N) + 1) return false;  // p q cannot be n (nor overflow)
  TGiantIntPtr t = MakeGiantInt(), c = MakeGiantInt();
  gtog(P, t.get());
  mulg(Q, t.get());
  if (compg(t.get(), N) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const TGiantInt* prime = i == 0 ? P : Q;
    GiantInt dx = i == 0 ? Dp : Dq;
    gtog(prime, t.get());
    iaddg(-1, t.get());
    gtog(D, dx);
    modg(t.get(), dx);
    gtog(dx, c.get());
    mulg(E, c.get());
    modg(t.get(), c.get());
    if (!isone(c.get())) return false;
  }
  gtog(Q, QInv);
  return mod_inverse(P, QInv);
}
}  // namespace

void TRSAPrivateEngine::Prepare(const TGiantInt* N, const TGiantInt* D, const TGiantInt* P, const TGiantInt* Q,
                                const TGiantInt* E) {
  Numbers& k = *k_;
  k.Clear();
  crt_ = false;
  gtog(N, k.n.get());
  gtog(D, k.d.get());
  gtog(E, k.e.get());
  k.nl = LimbsOf(N);
  TGiantIntPtr dp = MakeGiantInt(), dq = MakeGiantInt(), qinv = MakeGiantInt();
  if (CrtNumbers(N, D, P, Q, E, dp.get(), dq.get(), qinv.get())) {
    const int limbs = std::max(LimbsOf(P), LimbsOf(Q));
    std::vector<rsa::u64> w(static_cast<size_t>(limbs));
    ToLimbsOf(P, w.data(), limbs);
    k.crt.p.Set(w.data(), limbs);
    ToLimbsOf(Q, w.data(), limbs);
    k.crt.q.Set(w.data(), limbs);
    k.crt.pbits = bitlen(P);
    k.crt.qbits = bitlen(Q);
    k.crt.pl = LimbsOf(P);
    k.crt.ql = LimbsOf(Q);
    for (int i = 0; i < 2; ++i) {
      std::vector<uint32_t>& digits = i == 0 ? k.crt.dp : k.crt.dq;
      const TGiantInt* dx = i == 0 ? dp.get() : dq.get();
      digits.assign(static_cast<size_t>(2 * limbs), 0);
      std::memcpy(digits.data(), dx->Digits, sizeof(uint32_t) * static_cast<size_t>(dx->SignedSize));
    }
    // qinv R mod p = qinv R^2 / R.
    k.crt.qinvR.assign(static_cast<size_t>(limbs), 0);
    ToLimbsOf(qinv.get(), w.data(), limbs);
    std::vector<rsa::u64> t(static_cast<size_t>(2 * limbs + 2));
    rsa::MontMulCt(k.crt.qinvR.data(), w.data(), k.crt.p.r2.data(), k.crt.p, t.data());
    rsa::WipeLimbs(w.data(), w.size());
    crt_ = true;
  }
  for (GiantInt g : {dp.get(), dq.get(), qinv.get()}) Wipe(g);
  // The blinding pair, from the library's random source.
  if (signg(E) > 0 && signg(N) > 0 && isodd(N) && bitlen(N) > 2) {
    const int limbs = LimbsOf(N);
    std::vector<rsa::u64> w(static_cast<size_t>(limbs));
    ToLimbsOf(N, w.data(), limbs);
    k.nmod.Set(w.data(), limbs);
    TGiantIntPtr r = MakeGiantInt(), a = MakeGiantInt(), ai = MakeGiantInt();
    for (;;) {
      randg(r.get(), bitlen(N) - 1, false, false);
      justg(r.get());
      gtog(r.get(), ai.get());
      if (compg(r.get(), N) < 0 && !iszero(r.get()) && !isone(r.get()) && mod_inverse(N, ai.get())) break;
    }
    gtog(r.get(), a.get());
    RSAPublicOp(a.get(), E, N);
    // To Montgomery form: x R = x R^2 / R.
    std::vector<rsa::u64> t(static_cast<size_t>(2 * limbs + 2));
    k.a.assign(static_cast<size_t>(limbs), 0);
    k.ai.assign(static_cast<size_t>(limbs), 0);
    ToLimbsOf(a.get(), w.data(), limbs);
    rsa::MontMulCt(k.a.data(), w.data(), k.nmod.r2.data(), k.nmod, t.data());
    ToLimbsOf(ai.get(), w.data(), limbs);
    rsa::MontMulCt(k.ai.data(), w.data(), k.nmod.r2.data(), k.nmod, t.data());
    rsa::WipeLimbs(w.data(), w.size());
    for (GiantInt g : {r.get(), a.get(), ai.get()}) Wipe(g);
    k.blinded = true;
  }
  const size_t limbs = static_cast<size_t>(std::max(LimbsOf(N), crt_ ? 2 * k.crt.Limbs() : 0));
  k.scratch.assign(3 * limbs + 4 + (crt_ ? rsa::CrtScratch(k.crt) : 0), 0);
}

bool TRSAPrivateEngine::Apply(GiantInt X) const {
  Numbers& k = *k_;
  TGiantIntPtr input = MakeGiantInt(), y = MakeGiantInt();
  gtog(X, input.get());
  modg(k.n.get(), input.get());
  if (signg(input.get()) < 0) addg(k.n.get(), input.get());
  const int nl = k.nl;
  const int wl = crt_ ? 2 * k.crt.Limbs() : nl;  // the CRT works over both primes' limbs
  rsa::u64* x = k.scratch.data();
  rsa::u64* t = x + std::max(wl, nl);
  rsa::u64* rest = t + 2 * nl + 2;
  auto core = [&](bool useCrt) {
    if (k.blinded) {
      std::memset(x, 0, sizeof(rsa::u64) * static_cast<size_t>(std::max(wl, nl)));
      ToLimbsOf(input.get(), x, nl);
      rsa::MontMulCt(x, x, k.a.data(), k.nmod, t);  // x A R / R
    } else {
      std::memset(x, 0, sizeof(rsa::u64) * static_cast<size_t>(wl));
      ToLimbsOf(input.get(), x, wl);
    }
    if (useCrt) {
      rsa::CrtApply(mp::ActiveKernel(), x, k.crt, rest);
    } else {
      FromLimbsOf(x, std::max(wl, nl), y.get());
      RSAPrivateOp(y.get(), k.d.get(), k.n.get());
      ToLimbsOf(y.get(), x, std::max(wl, nl));
    }
    if (k.blinded) {
      rsa::MontMulCt(x, x, k.ai.data(), k.nmod, t);
      rsa::MontMulCt(k.a.data(), k.a.data(), k.a.data(), k.nmod, t);     // (r^2)^e R
      rsa::MontMulCt(k.ai.data(), k.ai.data(), k.ai.data(), k.nmod, t);  // r^-2 R
    }
    FromLimbsOf(x, std::max(wl, nl), y.get());
  };
  // A wrong result, from a fault in either half, would factor n (Boneh, DeMillo, Lipton,
  // EUROCRYPT 1997); so would returning it. Every result is taken back with e before it leaves;
  // a CRT result that fails is computed again directly.
  auto holds = [&] {
    if (signg(k.e.get()) <= 0) return true;  // no public exponent to check with
    TGiantIntPtr back = MakeGiantInt();
    gtog(y.get(), back.get());
    RSAPublicOp(back.get(), k.e.get(), k.n.get());
    return compg(back.get(), input.get()) == 0;
  };
  core(crt_);
  bool ok = holds();
  if (!ok && crt_) {
    core(false);
    ok = holds();
  }
  if (ok) gtog(y.get(), X);
  rsa::WipeLimbs(k.scratch.data(), k.scratch.size());
  Wipe(y.get());
  Wipe(input.get());
  return ok;
}

// ---- Key checks -----------------------------------------------------------------------------

std::string RSAKeyFault(const TGiantInt* N, const TGiantInt* E, const TGiantInt* D, const TGiantInt* P,
                        const TGiantInt* Q) {
  if (signg(N) <= 0 || !isodd(N) || isone(N)) return "the modulus is not an odd number above 1";
  if (!iszero(E) && (signg(E) < 0 || !isodd(E) || isone(E))) return "the public exponent is not odd and above 1";
  if (!iszero(D) && (signg(D) < 0 || compg(D, N) >= 0)) return "the private exponent is not below the modulus";
  if (iszero(P) || iszero(Q)) return std::string();
  TGiantIntPtr t = MakeGiantInt(), u = MakeGiantInt(), lambda = MakeGiantInt();
  if (signg(P) < 0 || signg(Q) < 0 || bitlen(P) + bitlen(Q) > bitlen(N) + 1) return "p q is not the modulus";
  gtog(P, t.get());
  mulg(Q, t.get());
  if (compg(t.get(), N) != 0) return "p q is not the modulus";
  if (iszero(E) || iszero(D)) return std::string();
  // lambda = lcm(p - 1, q - 1) = (p - 1)(q - 1) / gcd(p - 1, q - 1).
  gtog(P, t.get());
  iaddg(-1, t.get());
  gtog(Q, u.get());
  iaddg(-1, u.get());
  gtog(t.get(), lambda.get());
  mulg(u.get(), lambda.get());
  gcdg(t.get(), u.get());
  bool holds = !iszero(u.get());
  if (holds) {
    divg(u.get(), lambda.get());
    gtog(E, t.get());
    modg(lambda.get(), t.get());
    gtog(D, u.get());
    modg(lambda.get(), u.get());
    mulg(u.get(), t.get());
    modg(lambda.get(), t.get());
    holds = isone(t.get()) || (isone(lambda.get()) && iszero(t.get()));
  }
  for (GiantInt g : {t.get(), u.get(), lambda.get()}) Wipe(g);
  return holds ? std::string() : "e d is not 1 modulo lcm(p - 1, q - 1)";
}

std::string RSAPublicKeyBoundsFault(const TGiantInt* N, const TGiantInt* E) {
  const int32_t bits = bitlen(N);
  if (bits > kRSAMaxOutsideModulusBits)
    return Format("the modulus of %d bits is longer than %d bits", {bits, kRSAMaxOutsideModulusBits});
  if (compg(E, N) >= 0) return "the public exponent is not below the modulus";
  if (bits > kRSASmallModulusBits && bitlen(E) > kRSAMaxLargeModulusExponentBits)
    return Format("the public exponent of %d bits is longer than %d bits with a modulus over %d bits",
                  {bitlen(E), kRSAMaxLargeModulusExponentBits, kRSASmallModulusBits});
  return std::string();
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

void GiantToBytes(const TGiantInt* G, uint8_t* Out, uint32_t Count) {
  gtopb(G, Out, static_cast<int32_t>(Count), true);
}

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

void GenerateAndXorMask(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* Seed, uint32_t SeedLen, uint8_t* Target,
                        uint32_t MaskLen) {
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
