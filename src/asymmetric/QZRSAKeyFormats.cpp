#include "asymmetric/QZRSAKeyFormats.h"

#include <string.h>  // explicit_bzero: a wipe the compiler keeps, at memset speed
#include <functional>
#include <memory>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "bigint/QZGtMath.h"
#include "coding/QZPEM.h"
#include "coding/QZUtils.h"
#include "core/QZOIDNames.h"
#include "der/QZDER.h"
#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "random/QZKeyPrimes.h"
#include "random/QZPrimes.h"

namespace qz {

namespace {

constexpr const char* kOIDRsaEncryption = OIDOf("rsaEncryption");

// Hex without leading zero bytes (what every part of TRSAKeyParts holds).
std::string Normalized(const std::string& text) {
  // The texts stand for numbers: an odd digit count has an implied 0 in front ("ABC" is 0ABC),
  // as the working numbers read them.
  // Parts may be secret: the working copy is wiped before it goes.
  std::string hex = text.size() % 2 ? "0" + text : text;
  TWipeOnExit wipe(hex);
  size_t i = 0;
  while (i + 1 < hex.size() && hex[i] == '0' && hex[i + 1] == '0') i += 2;
  std::string out = hex.substr(i);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string HexOf(const TGiantInt* g) { return Normalized(GiantIntToHex(g, false)); }

void ToGiant(const std::string& hex, GiantInt g) { HexToGiantInt(hex, g); }

[[noreturn]] void NotAKey(const std::string& source, const std::string& why) {
  throw ErrorCipher(Format(sRSAInvalidKeyFile.Text(), {source}) + ": " + why);
}

const char* kExpected =
    "expected an RSA private key (PKCS#1 or unencrypted PKCS#8) or public key (PKCS#1 or "
    "SubjectPublicKeyInfo), as PEM or DER, or an RSA key file";

bool IsUniversal(const TDERNode* n, int32_t tag) { return n->TagClass == 0 && n->TagNumber == tag; }

bool IsIntegerSequence(const TDERNode& n, int from, int count) {
  if (!IsUniversal(&n, 16) || n.GetChildCount() < from + count) return false;
  for (int i = from; i < from + count; ++i)
    if (!IsUniversal(n.GetChild(i), 2)) return false;
  return true;
}

std::string IntOf(const TDERNode& n, int i) {
  std::string hex = n.GetChild(i)->GetIntVal();
  TWipeOnExit wipe(hex);
  return Normalized(hex);
}

// RSAPrivateKey: version, n, e, d, p, q, dp, dq, qinv (a key-pair file of the component may
// stop after q, or hold empty integers).
bool ReadPrivateKey(const TDERNode& root, TRSAKeyParts& k) {
  if (!IsIntegerSequence(root, 0, 6)) return false;
  const std::string version = IntOf(root, 0);
  if (!version.empty() && version != "01") return false;
  k.N = IntOf(root, 1), k.E = IntOf(root, 2), k.D = IntOf(root, 3);
  // A key of more than two primes (version 1, OtherPrimeInfos: RFC 8017, A.1.2) is used through
  // n and d alone: its first two primes are not the key's primes, and written out as a
  // two-prime key they would make one whose primes do not give its modulus.
  if (version == "01" || root.GetChildCount() > 9) return k.HasPrivate();
  k.P = IntOf(root, 4), k.Q = IntOf(root, 5);
  if (IsIntegerSequence(root, 6, 3)) k.DP = IntOf(root, 6), k.DQ = IntOf(root, 7), k.QInv = IntOf(root, 8);
  return k.HasPrivate();
}

bool ReadPublicKey(const TDERNode& root, TRSAKeyParts& k) {
  if (!IsIntegerSequence(root, 0, 2) || root.GetChildCount() != 2) return false;
  k.N = IntOf(root, 0), k.E = IntOf(root, 1);
  return k.HasPublic();
}

bool ParseDER(const std::string& der, TDERNode& root) {
  if (der.empty()) return false;
  try {
    root.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
    return true;
  } catch (const EASN1Error&) {
    return false;
  }
}

// The algorithm of a PKCS#8 or SubjectPublicKeyInfo AlgorithmIdentifier.
std::string AlgorithmOf(const TDERNode* alg) {
  if (!IsUniversal(alg, 16) || alg->GetChildCount() < 1 || !IsUniversal(alg->GetChild(0), 6)) return std::string();
  return alg->GetChild(0)->GetOIDVal();
}

bool ReadDER(const std::string& der, const std::string& source, TRSAKeyParts& k, TRSAKeyFormat& format) {
  TDERNode root;
  if (!ParseDER(der, root)) return false;
  if (ReadPublicKey(root, k)) {
    format = TRSAKeyFormat::Pkcs1Public;
    return true;
  }
  if (ReadPrivateKey(root, k)) {
    format = TRSAKeyFormat::Pkcs1Private;
    return true;
  }
  if (!IsUniversal(&root, 16)) return false;
  // PrivateKeyInfo: version, AlgorithmIdentifier, OCTET STRING (RSAPrivateKey), ...
  if (root.GetChildCount() >= 3 && IsUniversal(root.GetChild(0), 2) && IsUniversal(root.GetChild(2), 4)) {
    const std::string alg = AlgorithmOf(root.GetChild(1));
    if (alg.empty()) return false;
    if (alg != kOIDRsaEncryption) NotAKey(source, "a PKCS#8 key of algorithm " + alg + ", not RSA");
    const TDERNode* oct = root.GetChild(2);
    TDERNode inner;
    std::string body(reinterpret_cast<const char*>(oct->GetData()), static_cast<size_t>(oct->GetDataSize()));
    TWipeOnExit wipe(body);
    if (!ParseDER(body, inner) || !ReadPrivateKey(inner, k)) return false;
    format = TRSAKeyFormat::Pkcs8Private;
    return true;
  }
  // SubjectPublicKeyInfo: AlgorithmIdentifier, BIT STRING (RSAPublicKey).
  if (root.GetChildCount() == 2 && IsUniversal(root.GetChild(1), 3)) {
    const std::string alg = AlgorithmOf(root.GetChild(0));
    if (alg.empty()) return false;
    if (alg != kOIDRsaEncryption) NotAKey(source, "a public key of algorithm " + alg + ", not RSA");
    const TDERNode* bits = root.GetChild(1);
    if (bits->GetDataSize() < 1 || bits->GetData()[0] != 0) return false;
    TDERNode inner;
    const std::string body(reinterpret_cast<const char*>(bits->GetData()) + 1,
                           static_cast<size_t>(bits->GetDataSize() - 1));
    if (!ParseDER(body, inner) || !ReadPublicKey(inner, k)) return false;
    format = TRSAKeyFormat::SubjectPublicKeyInfo;
    return true;
  }
  return false;
}

// The first PEM block of the text: its label and decoded body. False when there is none.
bool FindPEM(const std::string& text, const std::string& source, std::string& label, std::string& der) {
  TPEMBlock block;
  try {
    if (!FindPEMBlock(text, source, {}, block)) return false;
  } catch (const EPEMError& e) {
    switch (e.Fault) {
      case EPEMError::Headers:
        NotAKey(source, "encrypted PEM keys are not supported");
      case EPEMError::NotBase64:
        NotAKey(source, "PEM block \"" + e.Label + "\" is not valid Base64");
      default:
        NotAKey(source, "PEM block \"" + e.Label + "\" has no END line");
    }
  }
  label = std::move(block.label);
  der = std::move(block.bytes);
  return true;
}

bool ReadKeyFile(const std::string& text, TRSAKeyParts& k) {
  // Text only: a key file never holds a zero byte.
  if (text.find('\0') != std::string::npos) return false;
  TStringList list;
  list.SetText(text);
  const std::string n = list.GetValue("n");
  const std::string npub = n.empty() ? list.GetValue("npub") : n;
  const std::string npriv = n.empty() ? list.GetValue("npriv") : n;
  const std::string e = list.GetValue("e");
  std::string d = list.GetValue("d");
  TWipeOnExit wipe(d);
  for (const std::string* s : {&npub, &npriv, &e, const_cast<const std::string*>(&d)})
    if (!IsHexStr(*s)) return false;
  if (!npub.empty() && !npriv.empty() && !SameText(Normalized(npub), Normalized(npriv))) return false;
  k.N = Normalized(npub.empty() ? npriv : npub);
  k.E = Normalized(e);
  k.D = npriv.empty() ? std::string() : Normalized(d);
  return k.HasPublic() || k.HasPrivate();
}

// A DER INTEGER of the non-negative number: minimal octets, a 00 in front of a top bit.
void AddUnsigned(TDERNode& root, const std::string& hex) {
  std::string digits = Normalized(hex);
  TWipeOnExit wipeDigits(digits);
  std::string bytes = HexStrToStr(digits);
  TWipeOnExit wipeBytes(bytes);
  if (bytes.empty() || (static_cast<uint8_t>(bytes[0]) & 0x80)) bytes.insert(bytes.begin(), '\0');
  TDERNode* node = root.AddChild();
  node->TagNumber = 2;
  node->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void AddRsaAlgorithm(TDERNode& root) {
  TDERNode* alg = root.AddChild();
  alg->AddChild()->SetOIDVal(kOIDRsaEncryption);
  TDERNode* null = alg->AddChild();
  null->TagNumber = 5;
  null->SetData(nullptr, 0);
}

// DP, DQ and QInv from D, P and Q when the key does not carry them.
TRSAKeyParts Completed(const TRSAKeyParts& key) {
  TRSAKeyParts k = key;
  if (!k.DP.empty() && !k.DQ.empty() && !k.QInv.empty()) return k;
  TGiantIntPtr d = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt(), t = MakeGiantInt(), r = MakeGiantInt();
  ToGiant(k.D, d.get());
  ToGiant(k.P, p.get());
  ToGiant(k.Q, q.get());
  if (compg(p.get(), t.get()) <= 0 || compg(q.get(), t.get()) <= 0 || isone(p.get()) || isone(q.get()))
    throw ErrorCipher("RSA key has invalid primes");
  for (int i = 0; i < 2; ++i) {
    gtog(i == 0 ? p.get() : q.get(), t.get());
    iaddg(-1, t.get());
    gtog(d.get(), r.get());
    modg(t.get(), r.get());
    (i == 0 ? k.DP : k.DQ) = HexOf(r.get());
  }
  gtog(q.get(), r.get());
  if (!mod_inverse(p.get(), r.get())) throw ErrorCipher("RSA key has primes that are not coprime");
  k.QInv = HexOf(r.get());
  return k;
}

}  // namespace

std::string RSAKeyPartsFault(const TRSAKeyParts& Key) {
  TGiantIntPtr n = MakeGiantInt(), e = MakeGiantInt(), d = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt();
  ToGiant(Key.N, n.get());
  ToGiant(Key.E, e.get());
  ToGiant(Key.D, d.get());
  ToGiant(Key.P, p.get());
  ToGiant(Key.Q, q.get());
  std::string fault = RSAKeyFault(n.get(), e.get(), d.get(), p.get(), q.get());
  if (fault.empty() && !iszero(e.get())) fault = RSAPublicKeyBoundsFault(n.get(), e.get());
  if (fault.empty() && !Key.DP.empty() && !Key.DQ.empty() && !Key.QInv.empty() && Key.HasPrimes()) {
    const TRSAKeyParts computed = Completed(TRSAKeyParts{Key.N, Key.E, Key.D, Key.P, Key.Q, "", "", ""});
    if (Normalized(Key.DP) != computed.DP || Normalized(Key.DQ) != computed.DQ || Normalized(Key.QInv) != computed.QInv)
      fault = "its CRT values are not those of d, p and q";
  }
  return fault;
}

TRSAKeyParts::~TRSAKeyParts() {
  for (std::string* s : {&D, &P, &Q, &DP, &DQ, &QInv}) SecureWipe(*s);
}

int32_t TRSAKeyParts::Bits() const {
  TGiantIntPtr n = MakeGiantInt();
  HexToGiantInt(N, n.get());
  return bitlen(n.get());
}

TRSAKeyParts ParseRSAKey(const std::string& Bytes, const std::string& SourceName, TRSAKeyFormat* Format) {
  TRSAKeyParts k;
  TRSAKeyFormat format = TRSAKeyFormat::KeyFile;
  std::string label, der;
  TWipeOnExit wipe(der);  // a private key's DER
  try {
    if (FindPEM(Bytes, SourceName, label, der)) {
      static const char* const kLabels[] = {"RSA PRIVATE KEY", "PRIVATE KEY", "RSA PUBLIC KEY", "PUBLIC KEY"};
      bool known = false;
      for (const char* l : kLabels) known |= label == l;
      if (!known) NotAKey(SourceName, "PEM block \"" + label + "\" is not a key; " + kExpected);
      if (!ReadDER(der, SourceName, k, format))
        NotAKey(SourceName, "PEM block \"" + label + "\" does not hold an RSA key");
    } else if (!ReadDER(Bytes, SourceName, k, format)) {
      k = TRSAKeyParts();
      if (!ReadKeyFile(Bytes, k)) NotAKey(SourceName, kExpected);
      format = TRSAKeyFormat::KeyFile;
    }
  } catch (const ErrorCipher&) {
    throw;
  } catch (const Exception& e) {
    // A structure that parses but holds nonsense (an out-of-range index, an oversized number).
    NotAKey(SourceName, std::string(kExpected) + " (" + e.what() + ")");
  }
  // The working numbers hold 32768 bits; a longer part is no key this library can use, and is
  // refused here rather than by the arithmetic of whatever uses it.
  for (const std::string* part : {&k.N, &k.E, &k.D, &k.P, &k.Q, &k.DP, &k.DQ, &k.QInv})
    if (part->size() > 8192) NotAKey(SourceName, "a key part is longer than 32768 bits");
  const std::string fault = RSAKeyPartsFault(k);
  if (!fault.empty()) NotAKey(SourceName, fault);
  if (Format) *Format = format;
  return k;
}

TRSAKeyParts LoadRSAKey(const std::string& FileName, TRSAKeyFormat* Format) {
  std::string bytes = LoadFileToString(FileName);
  TWipeOnExit wipe(bytes);
  return ParseRSAKey(bytes, FileName, Format);
}

std::string RSAPrivateKeyToDER(const TRSAKeyParts& Key) {
  if (!Key.HasPrimes()) throw ErrorCipher("RSA private key needs n, e, d, p and q to be written as PKCS#1");
  const TRSAKeyParts k = Completed(Key);
  TDERNode root;
  AddUnsigned(root, "");
  for (const std::string* s : {&k.N, &k.E, &k.D, &k.P, &k.Q, &k.DP, &k.DQ, &k.QInv}) AddUnsigned(root, *s);
  return root.GetDERBytes();
}

std::string RSAPrivateKeyToPKCS8DER(const TRSAKeyParts& Key) {
  const std::string inner = RSAPrivateKeyToDER(Key);
  TDERNode root;
  AddUnsigned(root, "");
  AddRsaAlgorithm(root);
  TDERNode* oct = root.AddChild();
  oct->TagNumber = 4;
  oct->SetData(inner.data(), static_cast<int32_t>(inner.size()));
  return root.GetDERBytes();
}

std::string RSAPublicKeyToDER(const TRSAKeyParts& Key) {
  if (!Key.HasPublic()) throw ErrorCipher("RSA public key needs n and e");
  TDERNode root;
  AddUnsigned(root, Key.N);
  AddUnsigned(root, Key.E);
  return root.GetDERBytes();
}

std::string RSAPublicKeyToSPKIDER(const TRSAKeyParts& Key) {
  const std::string inner = std::string(1, '\0') + RSAPublicKeyToDER(Key);  // no unused bits
  TDERNode root;
  AddRsaAlgorithm(root);
  TDERNode* bits = root.AddChild();
  bits->TagNumber = 3;
  bits->SetData(inner.data(), static_cast<int32_t>(inner.size()));
  return root.GetDERBytes();
}

void AssignRSAKeyParts(TQZ_RSACryptography& Rsa, const TRSAKeyParts& Key) {
  Rsa.AssignPrimes(Key.P, Key.Q);
  // Passed by reference, not through a conditional's copy, which would be released unwiped.
  static const std::string kNone;
  Rsa.AssignPrivateKey(Key.HasPrivate() ? Key.N : kNone, Key.HasPrivate() ? Key.D : kNone);
  Rsa.AssignPublicKey(Key.N, Key.E);
}

std::string RSASignDigest(const TRSAKeyParts& Key, const std::string& DigestOID, const std::string& Digest) {
  if (!Key.HasPrivate()) throw ErrorCipher("RSA key has no private part to sign with");
  TGiantIntPtr n = MakeGiantInt(), d = MakeGiantInt(), e = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt(),
               x = MakeGiantInt();
  ToGiant(Key.N, n.get());
  ToGiant(Key.D, d.get());
  ToGiant(Key.E, e.get());
  ToGiant(Key.P, p.get());
  ToGiant(Key.Q, q.get());
  const int32_t bits = bitlen(n.get());
  const uint32_t k = static_cast<uint32_t>((bits + 7) / 8);
  const std::string info = EncodeDigestInfo(DigestOID, Digest);
  const std::string block = EmsaPkcs1Block(info, static_cast<uint32_t>((bits - 1) / 8));
  if (bits < 89 || block.empty())
    throw ErrorCipher(Format(sSigningKeyTooShort.Text(), {bits, static_cast<int32_t>((info.size() + 3) * 8)}));
  TRSAPrivateEngine engine;
  engine.Prepare(n.get(), d.get(), p.get(), q.get(), e.get());
  BytesToGiant(reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()), x.get());
  if (!engine.Apply(x.get()))
    throw ErrorCipher("RSA key does not sign: its private exponent does not undo its public exponent");
  std::string sig(k, '\0');
  GiantToBytes(x.get(), reinterpret_cast<uint8_t*>(sig.data()), k);
  return sig;
}

std::string RSAOpenSignature(const TRSAKeyParts& Key, const std::string& Signature, std::string& DigestOID,
                             std::string& Digest) {
  if (!Key.HasPublic()) return "the key has no public part";
  TGiantIntPtr n = MakeGiantInt(), e = MakeGiantInt(), s = MakeGiantInt();
  ToGiant(Key.N, n.get());
  ToGiant(Key.E, e.get());
  const int32_t bits = bitlen(n.get());
  const uint32_t k = static_cast<uint32_t>((bits + 7) / 8), emLen = static_cast<uint32_t>((bits - 1) / 8);
  if (bits < 89) return "the key is too short for PKCS#1 signatures";
  // RFC 8017, 8.2.2 step 1: the signature is k octets; shorter forms of the same number are
  // taken too, as the component takes them.
  if (Signature.size() > k) return "the signature is longer than the modulus";
  BytesToGiant(reinterpret_cast<const uint8_t*>(Signature.data()), static_cast<uint32_t>(Signature.size()), s.get());
  if (compg(s.get(), n.get()) >= 0) return "the signature is not below the modulus";
  RSAPublicOp(s.get(), e.get(), n.get());
  const std::string m = GiantToShortestBytes(s.get());
  size_t i = 1;
  if (m.size() != emLen || m[0] != '\x01') return "the decrypted block is not a PKCS#1 v1.5 signature block";
  while (i < m.size() && static_cast<uint8_t>(m[i]) == 0xFF) ++i;
  if (i >= m.size() || m[i] != 0) return "the decrypted block is not a PKCS#1 v1.5 signature block";
  TDERNode info;
  if (!ParseDER(m.substr(i + 1), info) || info.GetChildCount() != 2 || info.GetChild(0)->GetChildCount() < 1)
    return "the decrypted block holds no DigestInfo";
  DigestOID = info.GetChild(0)->GetChild(0)->GetOIDVal();
  const TDERNode* oct = info.GetChild(1);
  Digest.assign(reinterpret_cast<const char*>(oct->GetData()), static_cast<size_t>(oct->GetDataSize()));
  if (!EmsaPkcs1Matches(m, emLen, DigestOID, Digest)) return "the decrypted block is not in the standard form";
  return std::string();
}

namespace {

// The key from primes that `draw` gives: a prime of the bits asked for (the first of the key's
// two primes when `which` is 1, the second when 2), or zero when the application stopped the
// search.
TRSAKeyParts GenerateKeyPartsFrom(int32_t Bits, uint32_t E,
                                  const std::function<void(GiantInt, int32_t bits, int32_t which)>& draw) {
  if (Bits < 16) throw ErrorCipher(Format("RSA key of %d bits is too short to generate", {Bits}));
  if (E % 2 == 0 || E == 1) throw ErrorCipher(Format(sRSAPublicExpInvalid.Text(), {E}));
  const int32_t pbits = (Bits + 1) / 2, qbits = Bits - pbits;
  TGiantIntPtr e = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt(), n = MakeGiantInt(), t = MakeGiantInt(),
               u = MakeGiantInt(), lambda = MakeGiantInt(), d = MakeGiantInt();
  utog(E, e.get());
  // A prime p with gcd(e, p - 1) = 1: then e has an inverse modulo p - 1.
  auto drawPrime = [&](GiantInt out, int32_t bits) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      draw(out, bits, out == p.get() ? 1 : 2);
      if (iszero(out)) throw ErrorCipher("RSA key generation stopped");
      gtog(out, t.get());
      iaddg(-1, t.get());
      gtog(e.get(), u.get());
      gcdg(t.get(), u.get());
      if (isone(u.get())) return;
    }
    throw ErrorCipher(Format(sRSAGenKeysNoInverse.Text(), {Bits, HexOf(e.get())}));
  };
  for (;;) {
    drawPrime(p.get(), pbits);
    // With p fixed, a few q usually give a modulus of the full length; otherwise p is drawn again.
    bool done = false;
    for (int tries = 0; tries < 4 && !done; ++tries) {
      drawPrime(q.get(), qbits);
      if (compg(p.get(), q.get()) == 0) continue;
      gtog(p.get(), n.get());
      mulg(q.get(), n.get());
      done = bitlen(n.get()) == Bits;
    }
    if (done) break;
  }
  // lambda = lcm(p - 1, q - 1); d = e^-1 mod lambda.
  gtog(p.get(), t.get());
  iaddg(-1, t.get());
  gtog(q.get(), u.get());
  iaddg(-1, u.get());
  gtog(t.get(), lambda.get());
  mulg(u.get(), lambda.get());
  gcdg(t.get(), u.get());
  divg(u.get(), lambda.get());
  gtog(e.get(), d.get());
  if (!invmodg(lambda.get(), d.get())) throw ErrorCipher(Format(sRSAGenKeysNoInverse.Text(), {Bits, HexOf(e.get())}));
  TRSAKeyParts k;
  // The larger prime first, as other tools order them (so that qinv is computed modulo p > q).
  if (compg(p.get(), q.get()) < 0) {
    gtog(p.get(), t.get());
    gtog(q.get(), p.get());
    gtog(t.get(), q.get());
  }
  k.N = HexOf(n.get()), k.E = HexOf(e.get()), k.D = HexOf(d.get()), k.P = HexOf(p.get()), k.Q = HexOf(q.get());
  return Completed(k);
}

}  // namespace

TRSAKeyParts RSAGenerateKeyParts(int32_t Bits, uint32_t E, TQZ_CustomPrimeGenerator& Generator) {
  return GenerateKeyPartsFrom(Bits, E,
                              [&](GiantInt out, int32_t bits, int32_t) { Generator.GenerateRandom(out, bits); });
}

TRSAKeyParts RSAGenerateKeyParts(int32_t Bits, uint32_t E, const TKeyProgress& Progress) {
  return GenerateKeyPartsFrom(Bits, E, [&](GiantInt out, int32_t bits, int32_t which) {
    uint64_t candidates = 0;
    if (!Progress) return GenerateKeyPrime(out, bits);
    GenerateKeyPrime(out, bits, [&] { Progress(which, ++candidates); });
  });
}

}  // namespace qz
