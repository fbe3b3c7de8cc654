/*
 * Implements the RSA component: key encodings, key generation, block encryption under three
 * schemes, signing, verification, and key files. The bit values held by the base class are the
 * starting point; a changed one reaches DoChangePublicKey or DoChangePrivateKey, which decode it
 * into hex parts (pubParts_, privParts_) and working numbers (n_, e_ and nPriv_, d_). Public
 * operations use those numbers directly, while private ones go through engine_, which
 * PrepareEngine rebuilds on the next use after KeysChanged. Primes live outside the bit values: p_
 * and q_ are set by the caller, drawnP_ and drawnQ_ are kept from DoGenKeys. Imports check all
 * parts before they replace the current key.
 */
#include "asymmetric/QZCryptoRSA.h"

#include <cstring>

#include "asymmetric/QZRSACore.h"
#include "asymmetric/internal/AsymmetricUnits.h"
#include "coding/QZUtils.h"
#include "core/QZOID.h"
#include "core/QZOIDNames.h"
#include "der/QZDER.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"

namespace qz {

namespace {

// GetEncryptionScheme reads the scheme from these identifiers: the first two both mean PKCS #1
// padding, the third OAEP, and anything else the plain scheme.
constexpr const char* kOIDRsaEncryption = OIDOf("rsaEncryption");
constexpr const char* kOIDRsaX500 = OIDOf("rsa");
constexpr const char* kOIDRsaOaep = OIDOf("rsaOAEPEncryptionSET");
// The shortest modulus that carries one message byte: 89 bits give an encoded length of (89 - 1) /
// 8 = 11 bytes, of which 10 are padding. With 88 bits nothing would be left, and the loop in
// EncryptBlocks could not advance.
constexpr int32_t kPkcs1MinBits = 89;

// Clears the whole structure, not just the words in use. explicit_bzero is used because an
// optimizer may drop a plain memset on memory that is about to be freed. DropDrawnPrimes also
// relies on a wiped number reading as zero.
void WipeGiant(GiantInt g) { explicit_bzero(g, sizeof(TGiantInt)); }

// The emptiness test matters because data() of an empty vector may be a null pointer.
void WipeBytes(std::vector<uint8_t>& v) {
  if (!v.empty()) explicit_bzero(v.data(), v.size());
}

void WipeString(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
}

// Files that hold a private key are readable by their owner only, and replaced whole.
void SaveSecretBytes(const std::string& FileName, const std::string& Bytes) { SaveStringToFile(FileName, Bytes, true); }

std::string HexOfNumber(const TGiantInt* G) { return GiantIntToHex(G, false); }

TDERNode* AddInteger(TDERNode& Root, const std::string& Hex) {
  TDERNode* node = Root.AddChild();
  node->SetIntVal(Hex);
  return node;
}

void ParseBitStr(const std::string& BitStr, TDERNode& Root) {
  std::string bytes = HexStrToStr(BitStr);  // a private key's DER too
  // Declared before the parse, so that the decoded bytes are cleared also when LoadFromBuffer
  // raises.
  TWipeOnExit wipe(bytes);
  Root.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

// ---- Key encodings ------------------------------------------------------------------------------

std::string RSAKeyToBitStr(const std::string& N, const std::string& X) {
  // No parts give an empty text instead of an encoded empty key, because the readiness tests of
  // the base class take an empty bit value as "no key". If just one part is missing, both are
  // still written, which lets the single-part setters build a key step by step.
  if (N.empty() && X.empty()) return std::string();
  TDERNode root;
  AddInteger(root, N);
  AddInteger(root, X);
  return root.GetDERCode();
}

void BitStrToRSAKey(const std::string& BitStr, std::string& N, std::string& X) {
  if (BitStr.empty()) {
    N.clear();
    X.clear();
    return;
  }
  TDERNode root;
  ParseBitStr(BitStr, root);
  // Both parts are read before either output is touched, so a raise in the second read leaves N
  // and X as they were.
  std::string n = root.GetChild(0)->GetIntVal();
  std::string x = root.GetChild(1)->GetIntVal();
  N = std::move(n);
  X = std::move(x);
}

std::string RSAKeyPairToBitStr(const std::string& N, const std::string& E, const std::string& D, const std::string& P,
                               const std::string& Q) {
  // Builds the PKCS #1 RSAPrivateKey sequence: version, n, e, d, p, q, then the values derived
  // from the primes. With p = 11, q = 5, e = 3 and d = 27 these are 27 mod 10 = 7, 27 mod 4 = 3
  // and the inverse of 5 modulo 11, which is 9 (5 * 9 = 45 = 4 * 11 + 1).
  if (N.empty() && E.empty() && D.empty() && P.empty() && Q.empty()) return std::string();
  TDERNode root;
  // The version takes position 0, which is why BitStrToRSAKeyPair starts reading at child 1.
  AddInteger(root, "00");
  for (const std::string* part : {&N, &E, &D, &P, &Q}) AddInteger(root, *part);
  TGiantIntPtr d = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt(), t = MakeGiantInt();
  HexToGiantInt(D, d.get());
  HexToGiantInt(P, p.get());
  HexToGiantInt(Q, q.get());
  // Each derived value needs its own inputs, so without primes the sequence ends after the five
  // given parts.
  if (!D.empty() && !P.empty()) {
    // The giant routines work in place on their last argument: gtog copies the first number into
    // the second, iaddg adds a small integer, modg reduces the second by the first. So t becomes p
    // - 1 and r becomes d mod (p - 1).
    gtog(p.get(), t.get());
    iaddg(-1, t.get());
    TGiantIntPtr r = MakeGiantInt();
    gtog(d.get(), r.get());
    modg(t.get(), r.get());
    AddInteger(root, HexOfNumber(r.get()));
    WipeGiant(r.get());
  }
  if (!D.empty() && !Q.empty()) {
    gtog(q.get(), t.get());
    iaddg(-1, t.get());
    TGiantIntPtr r = MakeGiantInt();
    gtog(d.get(), r.get());
    modg(t.get(), r.get());
    AddInteger(root, HexOfNumber(r.get()));
    WipeGiant(r.get());
  }
  if (!P.empty() && !Q.empty()) {
    TGiantIntPtr r = MakeGiantInt();
    gtog(q.get(), r.get());
    // r holds q on entry and its inverse modulo p afterwards.
    invmodg(p.get(), r.get());
    AddInteger(root, HexOfNumber(r.get()));
    WipeGiant(r.get());
  }
  WipeGiant(d.get());
  WipeGiant(p.get());
  WipeGiant(q.get());
  return root.GetDERCode();
}

// Rewrites each top-level INTEGER with the fewest content bytes, as DER demands; the hex of a
// working number comes in whole 32-bit words and so may carry extra zeros. Content 00 00 8F
// becomes 00 8F, 00 00 7F becomes 7F, and 00 00 becomes 00.
std::string RSAMinimalKeyDER(const std::string& BitStr) {
  if (BitStr.empty()) return std::string();
  TDERNode root;
  ParseBitStr(BitStr, root);
  for (int32_t i = 0; i < root.GetChildCount(); ++i) {
    TDERNode* node = root.GetChild(i);
    // Class 0 with number 2 is the universal INTEGER tag; any other node keeps its bytes.
    if (node->TagClass != 0 || node->TagNumber != 2) continue;
    const uint8_t* data = node->GetData();
    int32_t size = node->GetDataSize(), from = 0;
    while (from < size && data[from] == 0) ++from;
    std::string bytes(reinterpret_cast<const char*>(data) + from, static_cast<size_t>(size - from));
    // INTEGER content is signed, so a first byte of 80 or above would read as negative without a
    // zero before it. An empty result means the number was zero, which still needs one byte.
    if (bytes.empty() || (static_cast<uint8_t>(bytes[0]) & 0x80)) bytes.insert(bytes.begin(), '\0');
    node->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    SecureWipe(bytes);
  }
  return root.GetDERCode();
}

void BitStrToRSAKeyPair(const std::string& BitStr, std::string& N, std::string& E, std::string& D, std::string& P,
                        std::string& Q) {
  if (BitStr.empty()) {
    N.clear(), E.clear(), D.clear(), P.clear(), Q.clear();
    return;
  }
  TDERNode root;
  ParseBitStr(BitStr, root);
  std::string parts[5];
  // Child 0 is the version. The values derived from the primes are not read, since the engine is
  // prepared from n, d, p and q. Collecting the parts aside keeps the outputs unchanged if one of
  // the reads raises.
  for (int i = 0; i < 5; ++i) parts[i] = root.GetChild(i + 1)->GetIntVal();
  N = parts[0], E = parts[1], D = parts[2], P = parts[3], Q = parts[4];
}

// ---- The component ------------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_RSACryptography, TQZ_AsymCryptography) {
  using T = TQZ_RSACryptography;
  // These four properties are views of the two bit values: a setter decodes the other part,
  // re-encodes the pair and replaces the whole bit value, so storing them as well would be
  // redundant.
  b.String("KeyDHexStr", &T::GetKeyDHexStr, &T::SetKeyDHexStr, "", false).Doc =
      "Private exponent d: the second part of PrivateKeyBitValue, as hex. Not stored.";
  b.String("KeyEHexStr", &T::GetKeyEHexStr, &T::SetKeyEHexStr, "", false).Doc =
      "Public exponent e: the second part of PublicKeyBitValue, as hex. Not stored.";
  b.String("KeyNPubHexStr", &T::GetKeyNPubHexStr, &T::SetKeyNPubHexStr, "", false).Doc =
      "Public modulus n: the first part of PublicKeyBitValue, as hex. Not stored.";
  b.String("KeyNPrivHexStr", &T::GetKeyNPrivHexStr, &T::SetKeyNPrivHexStr, "", false).Doc =
      "Private modulus n': the first part of PrivateKeyBitValue, as hex. Not stored.";
  // Neither bit value has room for the primes, so unlike the four parts above they cannot be
  // recomputed from one.
  b.String("PrimePHexStr", &T::GetPrimePHexStr, &T::SetPrimePHexStr).Doc =
      "First prime p as hex (whole 32-bit words); set without check. With q it enables the faster private operation.";
  b.String("PrimeQHexStr", &T::GetPrimeQHexStr, &T::SetPrimeQHexStr).Doc =
      "Second prime q as hex (whole 32-bit words).";
  b.Enumeration("EncryptionScheme", &T::GetEncryptionScheme, &T::SetEncryptionScheme, {"esPkcs1", "esOaep", "esPlain"},
                esPkcs1, false)
      .Doc = "esPkcs1, esOaep or esPlain; derived from ObjectID (which is stored instead).";
  b.String("EncodingParam", &T::GetEncodingParam, &T::SetEncodingParam).Doc =
      "OAEP encoding parameter: its bytes are hashed into every block. Default empty.";
  b.String("SeedHexStr", &T::GetSeedHexStr, &T::SetSeedHexStr).Doc =
      "OAEP seed as hex; one of the digest's length is used as is, any other is replaced by a random one.";
  b.Integer("SmallPublicExp", &T::GetSmallPublicExp, &T::SetSmallPublicExp, 0).AlwaysStored().Doc =
      "Public exponent for key generation (odd, above 1); 0 or less draws a prime of the key's length, often not below "
      "the modulus, which OpenSSL refuses: use 65537. Initially 0; always stored.";
  b.Component("PrimeGenerator", &T::GetPrimeGenerator, &T::SetPrimeGenerator).Doc =
      "Source of the primes for key generation. Not owned.";
  b.Event("OnChangeSeed", &T::OnChangeSeed);
  b.Event("OnChangeScheme", &T::OnChangeScheme);
  b.Event("OnChangeEncodingParam", &T::OnChangeEncodingParam);
  b.Event("OnChangeSmallPubExp", &T::OnChangeSmallPubExp);
}

TQZ_RSACryptography::TQZ_RSACryptography(TComponent* AOwner)
    : TQZ_AsymCryptography(AOwner),
      n_(NewGiantInt()),
      e_(NewGiantInt()),
      nPriv_(NewGiantInt()),
      d_(NewGiantInt()),
      p_(NewGiantInt()),
      q_(NewGiantInt()),
      drawnP_(NewGiantInt()),
      drawnQ_(NewGiantInt()) {
  GetAbout().SetProductName("RSA cryptography");
  SetObjectID(kOIDRsaEncryption);
  TStrings& map = GetSigningDigestMap();
  // The map is consulted before kStandardPairs, and the order of its lines counts because lookups
  // take the first match. The default algorithm set below, 1.2.840.113549.1.1.5, therefore
  // resolves to the digest 1.2.840.113549.2.7 when signing without an assigned digest.
  map.Add("1.3.14.3.2.26=1.3.14.3.2.29");
  map.Add("1.2.840.113549.2.7=1.2.840.113549.1.1.5");
  map.Add("1.2.840.113549.2.2=1.2.840.113549.1.1.2");
  map.Add("1.2.840.113549.2.4=1.2.840.113549.1.1.3");
  map.Add("1.2.840.113549.2.5=1.2.840.113549.1.1.4");
  SetSignatureAlgorithm("1.2.840.113549.1.1.5");
}

TQZ_RSACryptography::~TQZ_RSACryptography() {
  // Vectors and strings release their memory without clearing it, so the seed and the hex text of
  // d are overwritten while the members still exist.
  WipeBytes(seed_);
  privParts_.Clear();
}

// Only marks the engine as outdated. The rebuild waits for the next private operation, so setting
// the modulus, exponent and both primes one after another costs a single preparation.
void TQZ_RSACryptography::KeysChanged() { engineReady_ = false; }

// The drawn primes belong to the one key DoGenKeys made, so a change of either bit value, or
// CalcKeyPair, forgets them. With no pair kept it returns without calling KeysChanged, so callers
// that changed other numbers must call that themselves.
void TQZ_RSACryptography::DropDrawnPrimes() {
  if (iszero(drawnP_.get()) && iszero(drawnQ_.get())) return;
  WipeGiant(drawnP_.get());
  WipeGiant(drawnQ_.get());
  KeysChanged();
}

// The answer depends on whether the engine accepted a pair of primes, so it has to be prepared
// first.
bool TQZ_RSACryptography::UsesCrt() const {
  PrepareEngine();
  return engine_->UsesCrt();
}

// Brings the engine in line with the current numbers. It is const because it refreshes a cache
// only; the key itself does not change.
void TQZ_RSACryptography::PrepareEngine() const {
  if (engineReady_) return;
  // Made on first use: a component that only verifies or encrypts (a certificate's verifying
  // helper, made for every verification) never holds the private numbers' storage.
  if (!engine_) engine_ = std::make_unique<TRSAPrivateEngine>();
  // The public exponent belongs to the private key only when both keys share the modulus (the
  // Part keeps them apart); another key's e would neither blind nor check this one.
  TGiantIntPtr none = MakeGiantInt();
  // A zero number stands for "no public exponent known" here.
  const TGiantInt* e = compg(n_.get(), nPriv_.get()) == 0 ? e_.get() : none.get();
  engine_->Prepare(nPriv_.get(), d_.get(), p_.get(), q_.get(), e);
  // The primes set by the caller are tried first. DoGenKeys leaves p_ and q_ alone, so after a
  // generation they may be unset or belong to an older key, and the second preparation then offers
  // the pair that was just drawn. If neither pair fits, the engine works without CRT.
  if (!engine_->UsesCrt() && !iszero(drawnP_.get()))
    engine_->Prepare(nPriv_.get(), d_.get(), drawnP_.get(), drawnQ_.get(), e);
  // Set last, so that a raise above leaves the engine marked as outdated and the next call
  // prepares it again.
  engineReady_ = true;
}

// Replaces X by the result of the private operation and passes on the engine's verdict instead of
// raising, so that TestKeyPair can answer false for a bad pair. Decryption and signing go through
// PrivateOp, which turns false into an error.
bool TQZ_RSACryptography::TryPrivateOp(GiantInt X) {
  PrepareEngine();
  return engine_->Apply(X);
}

void TQZ_RSACryptography::PrivateOp(GiantInt X) {
  if (!TryPrivateOp(X)) Error(sRSAPrivateOpCheck, {GetName()});
}

void TQZ_RSACryptography::Notification(TComponent* AComponent, TOperation Operation) {
  // The generator is not owned, so the pointer must be dropped when that component goes away;
  // otherwise DoGenKeys would call a destroyed object. The base class does the same for its
  // digests.
  if (Operation == opRemove && AComponent == primeGenerator_) primeGenerator_ = nullptr;
  TQZ_AsymCryptography::Notification(AComponent, Operation);
}

// ---- Key parts ----------------------------------------------------------------------------------

void TQZ_RSACryptography::AssignPublicKey(const std::string& N, const std::string& E) {
  SetPublicKeyBitValue(RSAKeyToBitStr(N, E));
}

void TQZ_RSACryptography::AssignPrivateKey(const std::string& N, const std::string& D) {
  // The encoding contains d in hex. The wiper clears this local copy once the setter has stored
  // its own.
  std::string bits = RSAKeyToBitStr(N, D);
  TWipeOnExit wipe(bits);
  SetPrivateKeyBitValue(bits);
}

// The parts as the last key change decoded them; a bit value whose change failed to decode is
// decoded again, so that reading it raises as the change did.
void TQZ_RSACryptography::ExtractPublicKey(std::string& N, std::string& E) const {
  if (!pubParts_.valid) return BitStrToRSAKey(GetPublicKeyBitValue(), N, E);
  N = pubParts_.n;
  E = pubParts_.x;
}

void TQZ_RSACryptography::ExtractPrivateKey(std::string& N, std::string& D) const {
  if (!privParts_.valid) return BitStrToRSAKey(GetPrivateKeyBitValue(), N, D);
  N = privParts_.n;
  D = privParts_.x;
}

void TQZ_RSACryptography::TKeyParts::Clear() {
  SecureWipe(n);
  SecureWipe(x);
  valid = false;
}

void TQZ_RSACryptography::AssignPrimes(const std::string& P, const std::string& Q) {
  TGiantIntPtr p = MakeGiantInt(), q = MakeGiantInt();
  // Both primes are converted aside first, so an invalid Q cannot leave a new p next to the old q.
  ToWorkingNumber(P, p.get(), sRSAKeyPrimeInvalid);
  ToWorkingNumber(Q, q.get(), sRSAKeyPrimeInvalid);
  gtog(p.get(), p_.get());
  gtog(q.get(), q_.get());
  WipeGiant(p.get());
  WipeGiant(q.get());
  KeysChanged();
}

std::string TQZ_RSACryptography::GetKeyDHexStr() const {
  if (privParts_.valid) return privParts_.x;
  std::string n, d;
  ExtractPrivateKey(n, d);
  return d;
}

void TQZ_RSACryptography::SetKeyDHexStr(const std::string& Value) {
  std::string n, d;
  TWipeOnExit wipe(d);
  ExtractPrivateKey(n, d);
  // Only the exponent is replaced, the modulus is carried over. The comparison ignores letter
  // case, so the same digits in other case neither re-encode the key nor fire a change event.
  if (!SameText(Value, d)) AssignPrivateKey(n, Value);
}

std::string TQZ_RSACryptography::GetKeyEHexStr() const {
  if (pubParts_.valid) return pubParts_.x;
  std::string n, e;
  ExtractPublicKey(n, e);
  return e;
}

void TQZ_RSACryptography::SetKeyEHexStr(const std::string& Value) {
  std::string n, e;
  ExtractPublicKey(n, e);
  if (!SameText(Value, e)) AssignPublicKey(n, Value);
}

std::string TQZ_RSACryptography::GetKeyNPubHexStr() const {
  if (pubParts_.valid) return pubParts_.n;
  std::string n, e;
  ExtractPublicKey(n, e);
  return n;
}

void TQZ_RSACryptography::SetKeyNPubHexStr(const std::string& Value) {
  std::string n, e;
  ExtractPublicKey(n, e);
  if (!SameText(Value, n)) AssignPublicKey(Value, e);
}

std::string TQZ_RSACryptography::GetKeyNPrivHexStr() const {
  if (privParts_.valid) return privParts_.n;
  std::string n, d;
  TWipeOnExit wipe(d);
  ExtractPrivateKey(n, d);
  return n;
}

void TQZ_RSACryptography::SetKeyNPrivHexStr(const std::string& Value) {
  std::string n, d;
  TWipeOnExit wipe(d);
  ExtractPrivateKey(n, d);
  if (!SameText(Value, n)) AssignPrivateKey(Value, d);
}

std::string TQZ_RSACryptography::GetPrimePHexStr() const { return HexOfNumber(p_.get()); }

void TQZ_RSACryptography::SetPrimePHexStr(const std::string& Value) {
  // The prime is not compared with the modulus. PrepareEngine offers it to the engine, which uses
  // a pair only while it makes the current key, so p and q may be set one at a time and in either
  // order.
  ToWorkingNumber(Value, p_.get(), sRSAKeyPrimeInvalid);
  KeysChanged();
}

std::string TQZ_RSACryptography::GetPrimeQHexStr() const { return HexOfNumber(q_.get()); }

void TQZ_RSACryptography::SetPrimeQHexStr(const std::string& Value) {
  ToWorkingNumber(Value, q_.get(), sRSAKeyPrimeInvalid);
  KeysChanged();
}

// A key part too large for the working numbers (over 32768 bits) is refused as this
// component's error; a text that is not hex keeps the hex conversion's own error.
void TQZ_RSACryptography::ToWorkingNumber(const std::string& Hex, GiantInt G, const TResString& Msg) const {
  try {
    HexToGiantInt(Hex, G);
  } catch (const EGiantIntError&) {
    Error(Msg);
  }
}

void TQZ_RSACryptography::DoChangePublicKey() {
  // Must come before anything that can raise: the bit value has already been replaced, and parts
  // left valid would make the getters answer with the previous key.
  pubParts_.Clear();
  std::string n, e;
  BitStrToRSAKey(GetPublicKeyBitValue(), n, e);
  // Decoded aside, so that a part that does not convert leaves the working numbers as they were.
  TGiantIntPtr tn = MakeGiantInt(), te = MakeGiantInt();
  ToWorkingNumber(n, tn.get(), sRSAKeyModulusInvalid);
  ToWorkingNumber(e, te.get(), sRSAKeyExponentInvalid);
  gtog(tn.get(), n_.get());
  gtog(te.get(), e_.get());
  pubParts_.n = std::move(n);
  pubParts_.x = std::move(e);
  pubParts_.valid = true;
  DropDrawnPrimes();
  // A public change matters to the private engine too, since PrepareEngine hands it e when both
  // moduli agree. DropDrawnPrimes does not cover this when there were no drawn primes.
  KeysChanged();
  // The base class fires the change event, so it comes last and a handler sees the new parts and
  // numbers.
  TQZ_AsymCryptography::DoChangePublicKey();
}

void TQZ_RSACryptography::DoChangePrivateKey() {
  // Follows the same order as DoChangePublicKey: invalidate the parts, decode aside, take over,
  // notify.
  privParts_.Clear();
  std::string n, d;
  TWipeOnExit wipe(d);
  BitStrToRSAKey(GetPrivateKeyBitValue(), n, d);
  TGiantIntPtr tn = MakeGiantInt(), td = MakeGiantInt();
  ToWorkingNumber(n, tn.get(), sRSAKeyModulusInvalid);
  ToWorkingNumber(d, td.get(), sRSAKeyExponentInvalid);
  gtog(tn.get(), nPriv_.get());
  gtog(td.get(), d_.get());
  WipeGiant(td.get());
  privParts_.n = n;
  // Copied and not moved, so that the local text stays in place for the wiper to clear.
  privParts_.x = d;
  privParts_.valid = true;
  DropDrawnPrimes();
  KeysChanged();
  TQZ_AsymCryptography::DoChangePrivateKey();
}

// ---- Scheme and settings ------------------------------------------------------------------------

TRSAEncryptionScheme TQZ_RSACryptography::GetEncryptionScheme() const {
  const std::string& oid = GetObjectID();
  if (oid == kOIDRsaOaep) return esOaep;
  if (oid == kOIDRsaEncryption || oid == kOIDRsaX500) return esPkcs1;
  // There is no failure case: an identifier this unit does not know selects the plain scheme.
  return esPlain;
}

void TQZ_RSACryptography::SetEncryptionScheme(TRSAEncryptionScheme Value) {
  switch (Value) {
    case esPkcs1:
      SetObjectID(kOIDRsaEncryption);
      break;
    case esOaep:
      SetObjectID(kOIDRsaOaep);
      break;
    default:
      SetObjectID("");
      break;
  }
  // Fires on every call, also when the scheme stays the same, unlike the setters below that return
  // early on an equal value.
  if (OnChangeScheme) OnChangeScheme(this);
}

void TQZ_RSACryptography::SetEncodingParam(const std::string& Value) {
  if (Value == encodingParam_) return;
  encodingParam_ = Value;
  if (OnChangeEncodingParam) OnChangeEncodingParam(this);
}

std::string TQZ_RSACryptography::GetSeedHexStr() const {
  return BytesToHexStr(seed_.data(), static_cast<int32_t>(seed_.size()));
}

void TQZ_RSACryptography::SetSeedHexStr(const std::string& Value) {
  if (SameText(Value, GetSeedHexStr())) return;
  // Decoded before the old seed is wiped, so a text that fails to convert leaves the current seed
  // in place. A seed of any length is accepted here; RSAEncryptOaep replaces it when the length
  // does not match the digest.
  const std::string bytes = HexStrToStr(Value);
  WipeBytes(seed_);
  seed_.assign(bytes.begin(), bytes.end());
  if (OnChangeSeed) OnChangeSeed(this);
}

void TQZ_RSACryptography::SetSmallPublicExp(int32_t Value) {
  if (Value == smallPublicExp_) return;
  smallPublicExp_ = Value;
  if (OnChangeSmallPubExp) OnChangeSmallPubExp(this);
}

void TQZ_RSACryptography::SetPrimeGenerator(TQZ_PrimeGenerator* Value) {
  primeGenerator_ = Value;
  // Requests the opRemove call by which Notification clears the pointer.
  if (Value) FreeNotification(Value);
}

// The argument is ignored. Each chunk of at most k - 1 bytes grows to a block of k bytes, so the
// ciphertext does not fit over its plaintext.
void TQZ_RSACryptography::SetCipherInPlace(bool) { cipherInPlace_ = false; }

// ---- Key lengths --------------------------------------------------------------------------------

namespace {
// Counts the bytes of a hex modulus without its leading zero bytes, which appear when the text is
// padded to whole words. "00008F01" gives 2, and a text of zeros or an empty one gives 0.
int32_t ModulusByteLen(const std::string& N) {
  size_t i = 0;
  while (i + 1 < N.size() && N[i] == '0' && N[i + 1] == '0') i += 2;
  return static_cast<int32_t>((N.size() - i) / 2);
}
}  // namespace

int32_t TQZ_RSACryptography::GetPublicKeyByteLen() const { return ModulusByteLen(GetKeyNPubHexStr()); }

int32_t TQZ_RSACryptography::GetPrivateKeyByteLen() const { return ModulusByteLen(GetKeyNPrivHexStr()); }

uint32_t TQZ_RSACryptography::GetKeyMinByteLen() const {
  switch (GetEncryptionScheme()) {
    case esPkcs1:
      // 89 bits rounded up to whole bytes: 12 bytes are 96 bits, 11 would be just 88.
      return 12;
    case esOaep: {
      // Without an encrypting digest the answer is for SHA-1 (20 bytes), the digest OAEP is
      // defined with by default (RFC 8017, A.2.1).
      const int32_t hLen = GetEncryptingDigest() ? GetEncryptingDigest()->GetDigestByteLen() : 20;
      // The smallest modulus has 16 * hLen + 17 bits. For 20 bytes that is 337 bits, an encoded
      // length of 336 / 8 = 42, and 42 - 41 leaves one message byte. The bit count is odd and so
      // never a multiple of 8, hence dividing and adding 1 rounds up: 337 / 8 + 1 = 43.
      return static_cast<uint32_t>((16 * hLen + 17) / 8 + 1);
    }
    default:
      return 0;
  }
}

uint32_t TQZ_RSACryptography::GetEncryptChunkByteLen() const {
  const int32_t bits = bitlen(n_.get());
  // Zero means that this key cannot encrypt under the current scheme: modulus too short, or no
  // digest for OAEP.
  if (bits <= 8) return 0;
  // The longest byte string whose value is below n whatever its content. It is one byte less than
  // the ciphertext block: 1024 bits give 127 here and 128 there.
  const uint32_t emLen = static_cast<uint32_t>((bits - 1) / 8);
  switch (GetEncryptionScheme()) {
    case esPkcs1:
      // The 10 bytes are the block type 02, at least eight padding bytes and the zero separator;
      // the leading zero octet of the standard is already left out of emLen. A 1024-bit key takes
      // 127 - 10 = 117 bytes per block.
      return bits < kPkcs1MinBits ? 0 : emLen - 10;
    case esOaep: {
      if (!GetEncryptingDigest()) return 0;
      const uint32_t hLen = static_cast<uint32_t>(GetEncryptingDigest()->GetDigestByteLen());
      return bits < static_cast<int32_t>(16 * hLen + 17) ? 0 : emLen - 2 * hLen - 1;
    }
    default:
      return emLen;
  }
}

uint32_t TQZ_RSACryptography::GetDecryptBlockByteLen() const {
  // Taken from the private modulus, which may differ from the public one, since the two keys are
  // set independently.
  return static_cast<uint32_t>((bitlen(nPriv_.get()) + 7) / 8);
}

// ---- Key generation and the key pair ------------------------------------------------------------

void TQZ_RSACryptography::DoGenKeys(uint32_t KeySize) {
  if (!primeGenerator_) Error(sRSAMustHavePrimeGen);
  // An even exponent shares the factor 2 with every (p-1)(q-1), and 1 is no encryption at all:
  // neither can make a key, so they are refused before any prime is drawn.
  if (smallPublicExp_ > 0 && (smallPublicExp_ % 2 == 0 || smallPublicExp_ == 1))
    Error(sRSAPublicExpInvalid, {smallPublicExp_});
  // KeySize is in bytes: 128 asks for a modulus of about 1024 bits made from two primes of 512
  // bits.
  const int32_t bits = static_cast<int32_t>(8 * KeySize);
  const int32_t pbits = (bits + 1) / 2;
  const int32_t qbits = bits - pbits;
  TGiantIntPtr e = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt(), n = MakeGiantInt(), phi = MakeGiantInt(),
               t = MakeGiantInt(), d = MakeGiantInt();
  if (smallPublicExp_ > 0)
    itog(smallPublicExp_, e.get());
  else
    primeGenerator_->GenerateRandom(e.get(), bits);
  if (iszero(e.get())) return;  // the application stopped the search
  // A small exponent may divide p - 1 for every prime of a tiny length; the search is bounded
  // so that such a request ends with an error instead of running forever.
  constexpr int kMaxAttempts = 1000;
  bool found = false;
  for (int attempt = 0; attempt < kMaxAttempts && !found; ++attempt) {
    primeGenerator_->GenerateRandom(p.get(), pbits);
    primeGenerator_->GenerateRandom(q.get(), qbits);
    // A zero prime is how the generator reports that the search was stopped. Nothing has been
    // assigned yet, so the current key stays as it is.
    if (iszero(p.get()) || iszero(q.get())) return;  // stopped
    // Computes n = p * q and phi = (p - 1) * (q - 1). The products grow in the second operand, so
    // p is copied first and stays available for the CRT path.
    gtog(p.get(), n.get());
    mulg(q.get(), n.get());
    gtog(p.get(), phi.get());
    iaddg(-1, phi.get());
    gtog(q.get(), t.get());
    iaddg(-1, t.get());
    mulg(t.get(), phi.get());
    if (iszero(phi.get())) continue;
    // d starts as e and becomes its inverse modulo phi. With e = 3, p = 11 and q = 5, phi is 40
    // and d is 27, because 3 * 27 = 81 = 2 * 40 + 1. If e shares a factor with phi, as 3 does when
    // p = 7, there is no inverse and both primes are drawn again while e is kept.
    gtog(e.get(), d.get());
    found = invmodg(phi.get(), d.get());
  }
  if (!found) Error(sRSAGenKeysNoInverse, {bits, GiantIntToHex(e.get(), false)});
  const std::string N = GiantIntToHex(n.get(), true);
  const std::string E = GiantIntToHex(e.get(), false);
  const std::string D = GiantIntToHex(d.get(), false);
  for (GiantInt g : {phi.get(), t.get(), d.get()}) WipeGiant(g);
  // Each setter fires its own change event. A handler of OnChangePublicKey still finds the
  // previous private key, because the new one is set by the next statement.
  SetPublicKeyBitValue(RSAKeyToBitStr(N, E));
  SetPrivateKeyBitValue(RSAKeyToBitStr(N, D));
  // Kept after the changes above (which drop any earlier pair), for the CRT path; the engine
  // takes them only while they make the current key.
  gtog(p.get(), drawnP_.get());
  gtog(q.get(), drawnQ_.get());
  WipeGiant(p.get());
  WipeGiant(q.get());
  // Needed although the setters have already called it: a change handler may have prepared the
  // engine before the drawn primes were in place.
  KeysChanged();
}

// Derives n and d from p_, q_ and e_ directly in the working numbers. The bit values are not
// rewritten and no change event fires. False means that the primes and the exponent make no key.
bool TQZ_RSACryptography::CalcKeyPair() {
  TGiantIntPtr phi = MakeGiantInt(), t = MakeGiantInt();
  // The product is formed in t, so a capacity error leaves n_ untouched.
  gtog(p_.get(), t.get());
  try {
    mulg(q_.get(), t.get());
  } catch (const EGiantIntError&) {
    return false;  // p q beyond the working numbers' capacity: no key
  }
  gtog(t.get(), n_.get());
  gtog(n_.get(), nPriv_.get());
  // The modulus has just been replaced, so primes drawn for an earlier key no longer belong to it.
  DropDrawnPrimes();
  gtog(p_.get(), phi.get());
  iaddg(-1, phi.get());
  gtog(q_.get(), t.get());
  iaddg(-1, t.get());
  mulg(t.get(), phi.get());
  gtog(e_.get(), d_.get());
  KeysChanged();
  // An unset prime can make phi negative: p = 0 and q = 5 give -1 * 4 = -4, which is no modulus
  // for an inverse. By this point n_, nPriv_ and d_ have already been overwritten, so a false
  // result does not mean that the old numbers are still there.
  if (signg(phi.get()) <= 0) return false;
  const bool ok = invmodg(phi.get(), d_.get());
  WipeGiant(phi.get());
  return ok;
}

// Encrypts a random number with the public key, decrypts it with the private key and compares. It
// detects halves that do not belong together; it does not test whether p and q are prime.
bool TQZ_RSACryptography::TestKeyPair() {
  const int32_t bits = bitlen(nPriv_.get());
  // At least two bits are needed so that the random number below can have one.
  if (bits < 2 || signg(n_.get()) <= 0) return false;
  TGiantIntPtr m = MakeGiantInt(), c = MakeGiantInt();
  // One bit less than the modulus keeps m below it; a larger number would come back reduced and
  // look like a mismatch.
  randg(m.get(), bits - 1, false, false);
  justg(m.get());
  gtog(m.get(), c.get());
  RSAPublicOp(c.get(), e_.get(), n_.get());
  // Uses TryPrivateOp so that a failed engine check becomes false and not an exception.
  return TryPrivateOp(c.get()) && compg(m.get(), c.get()) == 0;
}

// ---- Encryption schemes -------------------------------------------------------------------------

void TQZ_RSACryptography::CheckOaepDigest() const {
  // Has to run before the OAEP methods, which dereference the digest pointer without a test of
  // their own.
  if (!GetEncryptingDigest()) Error(sNeedEncryptingDigest, {GetName()});
}

void TQZ_RSACryptography::DoEncrypt(void* Data, uint32_t Size) {
  // Cleared before any check, so that an error cannot leave the result of an earlier call behind.
  EncryptedData().Clear();
  switch (GetEncryptionScheme()) {
    case esPkcs1:
      RSAEncryptPkcs1(Data, Size);
      break;
    case esOaep:
      CheckOaepDigest();
      RSAEncryptOaep(Data, Size);
      break;
    default:
      RSAEncryptPlain(Data, Size);
      break;
  }
}

void TQZ_RSACryptography::DoDecrypt(void* Data, uint32_t Size) {
  DecryptedData().Clear();
  switch (GetEncryptionScheme()) {
    case esPkcs1:
      RSADecryptPkcs1(Data, Size);
      break;
    case esOaep:
      CheckOaepDigest();
      RSADecryptOaep(Data, Size);
      break;
    default:
      RSADecryptPlain(Data, Size);
      break;
  }
}

// The loop shared by the three schemes: cut the input into chunks of up to MaxChunk bytes, let
// EncodeFn turn each into a number, apply the public key and append k bytes. With a 1024-bit key
// and PKCS #1, 300 bytes split into 117, 117 and 66 and give 3 * 128 = 384 bytes. MaxChunk must
// not be 0 or the offset would stand still; the callers ensure this by checking the modulus
// length. Empty input produces no block.
template <typename Encode>
void TQZ_RSACryptography::EncryptBlocks(uint8_t* Data, uint32_t DataSize, uint32_t MaxChunk, Encode&& EncodeFn) {
  const uint32_t k = static_cast<uint32_t>((bitlen(n_.get()) + 7) / 8);
  TGiantIntPtr x = MakeGiantInt();
  std::vector<uint8_t> block(k);
  TMemoryStream& out = EncryptedData();
  for (uint32_t offset = 0; offset < DataSize;) {
    const uint32_t len = std::min(MaxChunk, DataSize - offset);
    if (OnBeforeEncryptBlock) OnBeforeEncryptBlock(this, Data + offset, offset, len);
    EncodeFn(Data + offset, len, x.get());
    RSAPublicOp(x.get(), e_.get(), n_.get());
    // Written at the fixed width k, leading zeros included, because DecryptBlocks finds the blocks
    // by cutting at multiples of k.
    GiantToBytes(x.get(), block.data(), k);
    // The size before the write is the position this block will have in the output.
    if (OnAfterEncryptBlock) OnAfterEncryptBlock(this, block.data(), static_cast<uint32_t>(out.Size()), k);
    out.WriteBuffer(block.data(), k);
    offset += len;
  }
}

// The counterpart of EncryptBlocks: read k bytes as a number, apply the private key, and let
// DecodeFn take the message out of the k bytes. The length of a chunk is up to the scheme, so the
// output size is not known beforehand. Empty input passes the length test and gives empty output,
// while k = 0, a missing private key, is caught before it is used as a divisor.
template <typename Decode>
void TQZ_RSACryptography::DecryptBlocks(uint8_t* Data, uint32_t DataSize, Decode&& DecodeFn) {
  const uint32_t k = static_cast<uint32_t>((bitlen(nPriv_.get()) + 7) / 8);
  // Only whole blocks are read: a ciphertext of another length is not one this key made.
  if (k == 0 || DataSize % k != 0) Error(sRSADecryptError, {GetName()});
  TGiantIntPtr x = MakeGiantInt();
  std::vector<uint8_t> block(k);
  std::string chunk;
  TMemoryStream& out = DecryptedData();
  for (uint32_t offset = 0; offset < DataSize; offset += k) {
    if (OnBeforeDecryptBlock) OnBeforeDecryptBlock(this, Data + offset, offset, k);
    BytesToGiant(Data + offset, k, x.get());
    // A ciphertext is a number below the modulus (RFC 8017, 7.2.2 step 2); c + n would decrypt
    // as c, and is refused before the private operation.
    if (compg(x.get(), nPriv_.get()) >= 0) Error(sRSADecryptError, {GetName()});
    PrivateOp(x.get());
    // All k bytes: the scheme checks the leading octet, which a block too wide for the
    // encoded length has non-zero.
    GiantToBytes(x.get(), block.data(), k);
    DecodeFn(block.data(), k, chunk);
    if (OnAfterDecryptBlock)
      OnAfterDecryptBlock(this, chunk.data(), static_cast<uint32_t>(out.Size()), static_cast<uint32_t>(chunk.size()));
    out.WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
  }
  WipeGiant(x.get());
  WipeBytes(block);
  WipeString(chunk);
}

void TQZ_RSACryptography::RSAEncryptPkcs1(void* Data, uint32_t DataSize) {
  const int32_t bits = bitlen(n_.get());
  if (bits < kPkcs1MinBits) Error(sRSAKeyTooShortPkcs1, {bits, kPkcs1MinBits});
  const uint32_t emLen = static_cast<uint32_t>((bits - 1) / 8);
  std::vector<uint8_t> em(emLen);
  // The buffer em is reused for every block. The encoded block is one byte shorter than the
  // modulus, which keeps its number below n.
  EncryptBlocks(static_cast<uint8_t*>(Data), DataSize, emLen - 10, [&](const uint8_t* m, uint32_t len, GiantInt x) {
    EmeEncodePkcs1(m, len, em.data(), emLen);
    BytesToGiant(em.data(), emLen, x);
  });
  WipeBytes(em);
}

void TQZ_RSACryptography::RSADecryptPkcs1(void* Data, uint32_t DataSize) {
  const int32_t bits = bitlen(nPriv_.get());
  if (bits < kPkcs1MinBits) Error(sRSAKeyTooShortPkcs1, {bits, kPkcs1MinBits});
  DecryptBlocks(static_cast<uint8_t*>(Data), DataSize, [&](const uint8_t* block, uint32_t k, std::string& chunk) {
    // EmeDecodePkcs1 checks the padding and reports where the message starts; the rest of the
    // block, possibly nothing, is the chunk.
    uint32_t offset = 0;
    if (!EmeDecodePkcs1(block, k, offset)) Error(sRSADecryptError, {GetName()});
    chunk.assign(reinterpret_cast<const char*>(block) + offset, k - offset);
  });
}

namespace {
// Wraps a digest component as the plain hash function the OAEP routines take. It holds a
// reference, so the component must outlive the function, and each call replaces the component's
// last digest value. The out buffer must have room for GetDigestByteLen bytes.
TRSAHashFn DigestHash(TQZ_Digest& Digest) {
  return [&Digest](const uint8_t* data, uint32_t size, uint8_t* out) {
    Digest.CalcDigest(data, size);
    std::memcpy(out, Digest.GetDigest(), static_cast<size_t>(Digest.GetDigestByteLen()));
  };
}
}  // namespace

void TQZ_RSACryptography::RSAEncryptOaep(void* Data, uint32_t DataSize) {
  TQZ_Digest& digest = *GetEncryptingDigest();
  const uint32_t hLen = static_cast<uint32_t>(digest.GetDigestByteLen());
  const int32_t bits = bitlen(n_.get());
  const int32_t minBits = static_cast<int32_t>(16 * hLen + 17);
  if (bits < minBits) Error(sRSAKeyTooShortOaep, {bits, minBits});
  const uint32_t emLen = static_cast<uint32_t>((bits - 1) / 8);
  const TRSAHashFn hash = DigestHash(digest);
  std::vector<uint8_t> pHash(hLen);
  // The hash of the encoding parameter is the same in every block, so it is computed once before
  // the loop.
  hash(reinterpret_cast<const uint8_t*>(encodingParam_.data()), static_cast<uint32_t>(encodingParam_.size()),
       pHash.data());
  std::vector<uint8_t> em(emLen);
  // The overhead is the seed, the parameter hash and the separator byte 01. With a 2048-bit key
  // and SHA-256 that leaves 255 - 2 * 32 - 1 = 190 message bytes per block.
  EncryptBlocks(static_cast<uint8_t*>(Data), DataSize, emLen - 2 * hLen - 1,
                [&](const uint8_t* m, uint32_t len, GiantInt x) {
                  // The seed is kept and reused until it is set again or the digest length changes.
                  if (seed_.size() != hLen) {
                    seed_.resize(hLen);
                    for (uint8_t& b : seed_) b = static_cast<uint8_t>(RandomBelow(255));
                  }
                  EmeEncodeOaep(hash, hLen, pHash.data(), m, len, seed_.data(), em.data(), emLen);
                  BytesToGiant(em.data(), emLen, x);
                });
  WipeBytes(em);
}

void TQZ_RSACryptography::RSADecryptOaep(void* Data, uint32_t DataSize) {
  TQZ_Digest& digest = *GetEncryptingDigest();
  const uint32_t hLen = static_cast<uint32_t>(digest.GetDigestByteLen());
  const int32_t bits = bitlen(nPriv_.get());
  const int32_t minBits = static_cast<int32_t>(16 * hLen + 17);
  if (bits < minBits) Error(sRSAKeyTooShortOaep, {bits, minBits});
  const TRSAHashFn hash = DigestHash(digest);
  std::vector<uint8_t> pHash(hLen);
  // The decoder compares this hash with the one inside each block, so decryption needs the same
  // encoding parameter and the same digest as encryption did.
  hash(reinterpret_cast<const uint8_t*>(encodingParam_.data()), static_cast<uint32_t>(encodingParam_.size()),
       pHash.data());
  DecryptBlocks(static_cast<uint8_t*>(Data), DataSize, [&](const uint8_t* block, uint32_t k, std::string& chunk) {
    if (!EmeDecodeOaep(hash, hLen, pHash.data(), block, k, chunk)) Error(sRSADecryptError, {GetName()});
  });
}

void TQZ_RSACryptography::RSAEncryptPlain(void* Data, uint32_t DataSize) {
  const int32_t bits = bitlen(n_.get());
  // A modulus of 8 bits or fewer carries no whole byte: refused rather than looping without
  // progress.
  if (bits <= 8) Error(sRSAEncryptError, {GetName()});
  const uint32_t emLen = static_cast<uint32_t>((bits - 1) / 8);
  EncryptBlocks(static_cast<uint8_t*>(Data), DataSize, emLen,
                [](const uint8_t* m, uint32_t len, GiantInt x) { BytesToGiant(m, len, x); });
}

void TQZ_RSACryptography::RSADecryptPlain(void* Data, uint32_t DataSize) {
  // Each block yields k - 1 bytes, whatever the length of the chunk that went in. With a 1024-bit
  // key, 200 bytes are encrypted as 127 and 73; the second comes back as 127 bytes with 54 zero
  // bytes in front. The caller has to know the original length.
  DecryptBlocks(static_cast<uint8_t*>(Data), DataSize, [](const uint8_t* block, uint32_t k, std::string& chunk) {
    // The Part's emLen low-order bytes: the plain scheme has no octet to check.
    chunk.assign(reinterpret_cast<const char*>(block) + 1, k - 1);
  });
}

// ---- Signatures ---------------------------------------------------------------------------------

namespace {
struct StandardPair {
  const char* digest;
  const char* signature;
};
// The fallback for digests the component's map does not name, such as the SHA-2 family, which the
// constructor does not add.
constexpr StandardPair kStandardPairs[] = {
    {"1.2.840.113549.2.2", "1.2.840.113549.1.1.2"},      {"1.2.840.113549.2.4", "1.2.840.113549.1.1.3"},
    {"1.2.840.113549.2.5", "1.2.840.113549.1.1.4"},      {"1.3.14.3.2.26", "1.2.840.113549.1.1.5"},
    {"2.16.840.1.101.3.4.2.4", "1.2.840.113549.1.1.14"}, {"2.16.840.1.101.3.4.2.1", "1.2.840.113549.1.1.11"},
    {"2.16.840.1.101.3.4.2.2", "1.2.840.113549.1.1.12"}, {"2.16.840.1.101.3.4.2.3", "1.2.840.113549.1.1.13"},
};
}  // namespace

std::string TQZ_RSACryptography::StandardSignatureByDigestOID(const std::string& DigestOID) const {
  for (const StandardPair& pair : kStandardPairs)
    if (SameDigestOID(DigestOID, pair.digest)) return pair.signature;
  return std::string();
}

std::string TQZ_RSACryptography::StandardDigestOIDBySignature(const std::string& SignatureOID) const {
  // The reverse lookup answers with the identifier in the table, so SHA-1 comes back as
  // 1.3.14.3.2.26.
  for (const StandardPair& pair : kStandardPairs)
    if (SignatureOID == pair.signature) return pair.digest;
  return std::string();
}

void TQZ_RSACryptography::DoSign(const void* Data, uint32_t DataSize) { RSASignPkcs1(Data, DataSize); }

void TQZ_RSACryptography::DoVerify(const void* Data, uint32_t DataSize) { RSAVerifyPkcs1(Data, DataSize); }

void TQZ_RSACryptography::RSASignPkcs1(const void* Data, uint32_t DataSize) {
  const int32_t bits = bitlen(nPriv_.get());
  if (bits < kPkcs1MinBits) Error(sRSAKeyTooShortPkcs1, {bits, kPkcs1MinBits});
  // Owns a digest created for this call only; digest points either to it or to the assigned
  // component.
  std::unique_ptr<TQZ_Digest> made;
  TQZ_Digest* digest = GetSigningDigest();
  if (digest) {
    // The identifier is written into the signed block, so a digest without one could not be named
    // to the verifier.
    if (digest->GetObjectID().empty()) Error(sSigningDigestOIDNull, {digest->GetName()});
  } else {
    // Without an assigned digest, the signature algorithm decides which one is used: first by the
    // map, then by the standard pairs.
    const std::string sig = GetSignatureAlgorithm();
    std::string oid = GetDigestOIDBySignature(sig);
    if (oid.empty()) oid = StandardDigestOIDBySignature(sig);
    if (oid.empty()) Error(sSigningUnknownAlgorithm, {sig});
    made = CreateDigest(oid);
    if (!made) Error(sUnknownDigest, {oid});
    digest = made.get();
  }
  digest->CalcDigest(Data, DataSize);
  const std::string value(static_cast<const char*>(digest->GetDigest()),
                          static_cast<size_t>(digest->GetDigestByteLen()));
  const uint32_t emLen = static_cast<uint32_t>((bits - 1) / 8);
  const std::string info = EncodeDigestInfo(digest->GetObjectID(), value);
  // Besides the DigestInfo the block needs the type byte 01 and the zero separator. SHA-1 has a
  // DigestInfo of 35 bytes, so emLen must be at least 37; the error names (35 + 3) * 8 = 304 bits,
  // for which emLen is 303 / 8 = 37.
  if (emLen < info.size() + 2) Error(sSigningKeyTooShort, {bits, static_cast<int32_t>((info.size() + 3) * 8)});
  const std::string block = EmsaPkcs1Block(info, emLen);
  TGiantIntPtr s = MakeGiantInt();
  BytesToGiant(reinterpret_cast<const uint8_t*>(block.data()), emLen, s.get());
  PrivateOp(s.get());
  // Leading zero bytes are dropped, so a signature can be shorter than the modulus. RSAVerifyPkcs1
  // skips leading zeros and thus treats the short and the padded form alike.
  const std::string out = GiantToShortestBytes(s.get());
  // Replaced only once the private operation has succeeded, so a failed signing keeps the previous
  // signature.
  SignatureValue().Clear();
  SignatureValue().WriteString(out);
}

void TQZ_RSACryptography::RSAVerifyPkcs1(const void* Data, uint32_t DataSize) {
  const int32_t bits = bitlen(n_.get());
  if (bits < kPkcs1MinBits) Error(sRSAKeyTooShortPkcs1, {bits, kPkcs1MinBits});
  const TMemoryStream& sig = SignatureToVerify();
  const uint8_t* sp = sig.Memory();
  uint32_t sn = static_cast<uint32_t>(sig.Size());
  while (sn > 0 && *sp == 0) ++sp, --sn;
  // A signature is a number below n (RFC 8017, 5.2.2 step 1); anything else is not one, and
  // letting s + n stand for s would make signatures malleable.
  TGiantIntPtr s = MakeGiantInt();
  // Tested on the length without leading zeros and before the conversion, so an oversized input
  // never reaches the working number.
  if (sn > static_cast<uint32_t>((bits + 7) / 8)) Error(sRSAVerifyInvalidFormat, {GetName()});
  BytesToGiant(sp, sn, s.get());
  if (compg(s.get(), n_.get()) >= 0) Error(sRSAVerifyInvalidFormat, {GetName()});
  RSAPublicOp(s.get(), e_.get(), n_.get());
  const std::string m = GiantToShortestBytes(s.get());
  // Filled before the format checks, so that the decrypted block can be inspected also when
  // verification fails.
  DecryptedSignature().Clear();
  DecryptedSignature().WriteString(m);
  const size_t L = m.size();
  // The shortest form has lost the leading zero octet, so a signature block starts directly with
  // its type byte 01.
  if (L == 0 || static_cast<uint8_t>(m[0]) != 0x01) Error(sRSAVerifyInvalidFormat, {GetName()});
  size_t i = 1;
  while (i < L && static_cast<uint8_t>(m[i]) == 0xFF) ++i;
  // The run of FF bytes must end in a zero separator inside the block; what follows is the
  // DigestInfo.
  if (i >= L || m[i] != 0) Error(sRSAVerifyInvalidFormat, {GetName()});
  ++i;
  TDERNode info;
  info.LoadFromBuffer(m.data() + i, static_cast<int32_t>(L - i));
  // A DigestInfo is a sequence of an algorithm identifier, whose first element is the digest's
  // identifier, and an octet string with the digest value.
  const std::string oid = info.GetChild(0)->GetChild(0)->GetOIDVal();
  const std::string digestHex = info.GetChild(1)->GetOctVal();
  // Stored before the comparison, so the embedded identifier and value stay readable after a
  // mismatch.
  SetEmbeddedDigest(oid, digestHex);
  // The digest follows the identifier in the signature; the assigned signing digest plays no part
  // in verification.
  std::unique_ptr<TQZ_Digest> digest = CreateDigest(oid);
  if (!digest) Error(sUnknownDigest, {oid});
  digest->CalcDigest(Data, DataSize);
  // A well-formed block for a different message ends here with sRSAVerifyError, while a malformed
  // block raises sRSAVerifyInvalidFormat.
  if (!SameText(digest->GetDigestHex(), digestHex)) Error(sRSAVerifyError, {GetName()});
  // The DigestInfo parse above reads only what it needs; a block with anything else in it
  // (short padding, parameters other than NULL, bytes hidden in a length) would let a forger
  // with a small e build a "signature" by a cube root (Bleichenbacher, CRYPTO 2006). So the
  // block must be, byte for byte, the one signing builds.
  const std::string value(static_cast<const char*>(digest->GetDigest()),
                          static_cast<size_t>(digest->GetDigestByteLen()));
  if (!EmsaPkcs1Matches(m, static_cast<uint32_t>((bits - 1) / 8), oid, value))
    Error(sRSAVerifyInvalidFormat, {GetName()});
}

// ---- Key-pair files and the key file ------------------------------------------------------------

void TQZ_RSACryptography::ExportKeyPairToDER(const std::string& FileName) {
  // The file format has one modulus for both halves, so keys with different moduli cannot be
  // written as a pair. The method then returns without a file and without an error.
  if (GetKeyNPubHexStr() != GetKeyNPrivHexStr()) return;
  std::string t = RSAMinimalKeyDER(
      RSAKeyPairToBitStr(GetKeyNPubHexStr(), GetKeyEHexStr(), GetKeyDHexStr(), GetPrimePHexStr(), GetPrimeQHexStr()));
  TWipeOnExit wipe(t);
  if (t.empty()) return;
  std::string bytes = HexStrToStr(t);
  TWipeOnExit wipeBytes(bytes);
  SaveSecretBytes(FileName, bytes);
}

void TQZ_RSACryptography::ExportKeyPairToPEM(const std::string& FileName) {
  std::string t = RSAMinimalKeyDER(
      RSAKeyPairToBitStr(GetKeyNPubHexStr(), GetKeyEHexStr(), GetKeyDHexStr(), GetPrimePHexStr(), GetPrimeQHexStr()));
  TWipeOnExit wipe(t);
  if (t.empty()) return;
  TMemoryStream pem;
  HexStrToPEMStream(pem, "RSA PRIVATE KEY", t);
  SaveSecretBytes(FileName, pem.ToString());
}

void TQZ_RSACryptography::ImportKeyPairHex(const std::string& Hex, const std::string& FileName) {
  std::string n, e, d, p, q;
  BitStrToRSAKeyPair(Hex, n, e, d, p, q);
  // A key of more than two primes (a tenth element, OtherPrimeInfos: RFC 8017, A.1.2) has
  // primes the component cannot hold; with only its first two it would be written back as a
  // two-prime key whose primes do not make its modulus.
  if (!Hex.empty()) {
    TDERNode root;
    ParseBitStr(Hex, root);
    // A two-prime key has nine elements: the version, n, e, d, p, q and the three values derived
    // from the primes.
    if (root.GetChildCount() > 9) Error(sRSAKeyPairImportPEMError, {FileName});
  }
  // Runs before the first assignment, so a faulty file leaves the current key and primes in place.
  CheckKeyParts(n, e, d, p, q);
  // The primes go first because the two key assignments fire change events; a handler that uses
  // the private key then already finds matching primes.
  AssignPrimes(p, q);
  AssignPrivateKey(n, d);
  AssignPublicKey(n, e);
}

void TQZ_RSACryptography::CheckKeyParts(const std::string& N, const std::string& E, const std::string& D,
                                        const std::string& P, const std::string& Q) const {
  if (N.empty() && E.empty() && D.empty()) return;  // no key: the import clears it
  // Parts the caller does not have arrive as empty texts, and RSAKeyFault judges those that are
  // present. It returns a description of the fault, or an empty text when it finds none.
  TGiantIntPtr n = MakeGiantInt(), e = MakeGiantInt(), d = MakeGiantInt(), p = MakeGiantInt(), q = MakeGiantInt();
  ToWorkingNumber(N, n.get(), sRSAKeyModulusInvalid);
  ToWorkingNumber(E, e.get(), sRSAKeyExponentInvalid);
  ToWorkingNumber(D, d.get(), sRSAKeyExponentInvalid);
  ToWorkingNumber(P, p.get(), sRSAKeyPrimeInvalid);
  ToWorkingNumber(Q, q.get(), sRSAKeyPrimeInvalid);
  const std::string fault = RSAKeyFault(n.get(), e.get(), d.get(), p.get(), q.get());
  // Wiped before the error is raised, since Error does not return.
  for (GiantInt g : {d.get(), p.get(), q.get()}) WipeGiant(g);
  if (!fault.empty()) Error(sRSAKeyCheckFailed, {fault});
}

void TQZ_RSACryptography::ImportPublicKey(const std::string& FileName) {
  const std::string hex = LoadHexStrFromFile(FileName);
  std::string n, e;
  BitStrToRSAKey(hex, n, e);
  // Checked before the setter is called, because the setter stores the text before decoding it and
  // a bad file would otherwise replace the current key.
  CheckKeyParts(n, e, "", "", "");
  SetPublicKeyBitValue(hex);
}

void TQZ_RSACryptography::ImportPrivateKey(const std::string& FileName) {
  std::string hex = LoadHexStrFromFile(FileName);
  std::string n, d;
  BitStrToRSAKey(hex, n, d);
  CheckKeyParts(n, "", d, "", "");
  SetPrivateKeyBitValue(hex);
  WipeString(hex);
  WipeString(d);
}

void TQZ_RSACryptography::ExportPublicKey(const std::string& FileName) {
  // Written in the shortest DER form, so the file can differ from the stored bit value by leading
  // zeros while standing for the same numbers.
  SaveHexStrToFile(FileName, RSAMinimalKeyDER(GetPublicKeyBitValue()));
}

void TQZ_RSACryptography::ExportPrivateKey(const std::string& FileName) {
  std::string bytes = HexStrToStr(RSAMinimalKeyDER(GetPrivateKeyBitValue()));
  TWipeOnExit wipe(bytes);
  SaveSecretBytes(FileName, bytes);
}

std::string TQZ_RSACryptography::GetExportedPublicKeyBitValue() const {
  return RSAMinimalKeyDER(GetPublicKeyBitValue());
}

void TQZ_RSACryptography::CheckOutsidePublicKey() const {
  TGiantIntPtr none = MakeGiantInt();
  std::string fault = RSAKeyFault(n_.get(), e_.get(), none.get(), none.get(), none.get());
  // Tested separately because RSAKeyFault is also used for halves without a public exponent, as
  // when a private key is imported. Each test runs only if the previous ones found nothing, so the
  // first fault is the one reported.
  if (fault.empty() && iszero(e_.get())) fault = "the key has no public exponent";
  if (fault.empty()) fault = RSAPublicKeyBoundsFault(n_.get(), e_.get());
  if (!fault.empty()) Error(sRSAPublicKeyBounds, {fault});
}

void TQZ_RSACryptography::ImportKeyPairFromDER(const std::string& FileName) {
  ImportKeyPairHex(LoadHexStrFromFile(FileName), FileName);
}

void TQZ_RSACryptography::ImportKeyPairFromPEM(const std::string& FileName) {
  std::string label, hex;
  // Other labels are refused because their content has another structure; the plain "PRIVATE KEY"
  // label, for instance, stands for a PKCS #8 wrapper around the key.
  if (!LoadHexStrFromPEMFile(FileName, label, hex) || !SameText(label, "RSA PRIVATE KEY"))
    Error(sRSAKeyPairImportPEMError, {FileName});
  ImportKeyPairHex(hex, FileName);
}

void TQZ_RSACryptography::DoSaveKeys(const std::string& FileName) {
  std::string npub, e, npriv, d;
  ExtractPublicKey(npub, e);
  ExtractPrivateKey(npriv, d);
  TStringList list;
  // The two moduli are saved under separate names since the halves need not belong together. The
  // primes are not part of this file.
  list.SetValue("npub", npub);
  list.SetValue("npriv", npriv);
  list.SetValue("d", d);
  list.SetValue("e", e);
  TMemoryStream text;
  list.SaveToStream(text);
  SaveSecretBytes(FileName, text.ToString());
}

void TQZ_RSACryptography::DoLoadKeys(const std::string& FileName) {
  TStringList list;
  list.LoadFromFile(FileName);
  const std::string d = list.GetValue("d"), e = list.GetValue("e"), n = list.GetValue("n");
  // A single "n" line serves both halves and takes precedence; "npub" and "npriv" are read only
  // without it.
  std::string npub = n, npriv = n;
  if (n.empty()) {
    npub = list.GetValue("npub");
    npriv = list.GetValue("npriv");
  }
  // Each half is checked with its own modulus, and both before either is assigned, so a fault in
  // the private half does not leave a new public key behind.
  CheckKeyParts(npub, e, "", "", "");
  CheckKeyParts(npriv, "", d, "", "");
  AssignPublicKey(npub, e);
  AssignPrivateKey(npriv, d);
}

void InitializeCryptoRSAUnit() {
  RegisterClass(TQZ_RSACryptography::StaticClass());
  // Registers the class under each identifier that GetEncryptionScheme recognizes, so a lookup by
  // any of the three leads to this component.
  RegisterComponentOID(kOIDRsaEncryption, TQZ_RSACryptography::StaticClass());
  RegisterComponentOID(kOIDRsaX500, TQZ_RSACryptography::StaticClass());
  RegisterComponentOID(kOIDRsaOaep, TQZ_RSACryptography::StaticClass());
}

}  // namespace qz
