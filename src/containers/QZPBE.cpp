/*
 * Encrypts and decrypts data under a password with the PBES1, PKCS #12 and PBES2 schemes, and
 * reads or writes the DER AlgorithmIdentifier that records how it was done. Both directions fill a
 * TCipherSetup with cipher row, key, IV and RC2 or RC5 settings, which Keyed turns into a ready
 * cipher and Run applies to the data. Schemes whose identifier fixes digest and cipher come from a
 * table and go through SetupTableScheme; PBES2 spells out its parts in nested parameters, parsed
 * by SetupPBES2 and written by PBEEncrypt. Iteration counts read from input are held against the
 * caller's limits before any key is derived. The constant tables of ciphers, aliases, PRFs and
 * schemes also serve the lookups by name and the text listing what is supported.
 */
#include "containers/QZPBE.h"

#include <algorithm>

#include "containers/QZPKCS12KDF.h"
#include "der/QZDER.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestContext.h"
#include "digest/QZHMAC.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"
#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZSymmCrypto.h"
#include "symmetric/internal/CipherMakers.h"

namespace qz {
namespace {

using makers::Make;
using makers::MakeAES;
using makers::MakeDES;
using makers::MakeRC2;

// Rows holding 0 in this column, such as DES-EDE-CBC, RC5-CBC and RC4, have neither PEM flag and
// serve the other uses of the table.
constexpr uint8_t kRW = TPBECipher::kPEMRead | TPBECipher::kPEMWrite;

// OpenSSL's RC2-CBC is RC2 with a 16-byte key and 128 effective bits; RC2-40/64 its exports.
// DES-EDE-CBC (two-key triple DES) takes 16 bytes and runs as K1 K2 K1.
const std::vector<TPBECipher>& CipherTable() {
  // Built at the first use, so that no other unit's start-up can find it empty.
  static const std::vector<TPBECipher> table = {
      {"DES-CBC", OIDOf("desCBC"), 8, 8, 0, kRW, MakeDES<1>},
      {"DES-EDE3-CBC", OIDOf("des-ede3-cbc"), 24, 8, 0, kRW, MakeDES<3>},
      {"DES-EDE-CBC", "", 16, 8, 0, 0, MakeDES<3>},
      {"BF-CBC", "", 16, 8, 0, kRW, Make<TQZ_BFCryptography>},
      {"RC2-CBC", OIDOf("rc2CBC"), 16, 8, 128, kRW, MakeRC2<128>},
      {"RC2-64-CBC", OIDOf("rc2CBC"), 8, 8, 64, kRW, MakeRC2<64>},
      {"RC2-40-CBC", OIDOf("rc2CBC"), 5, 8, 40, kRW, MakeRC2<40>},
      {"RC5-CBC", OIDOf("rc5-CBC-PAD"), 16, 8, 0, 0, Make<TQZ_RC5Cryptography>},
      {"IDEA-CBC", "", 16, 8, 0, TPBECipher::kPEMRead, Make<TQZ_IDEACryptography>},
      {"AES-128-CBC", OIDOf("aes128-CBC"), 16, 16, 0, kRW, MakeAES<128>},
      {"AES-192-CBC", OIDOf("aes192-CBC"), 24, 16, 0, kRW, MakeAES<192>},
      {"AES-256-CBC", OIDOf("aes256-CBC"), 32, 16, 0, kRW, MakeAES<256>},
      {"RC4", "", 16, 0, 0, 0, Make<TQZ_RC4Cryptography>},
      {"RC4-40", "", 5, 0, 0, 0, Make<TQZ_RC4Cryptography>},
  };
  // Row order matters: the three RC2 rows share one OID and FindPBECipherByOID takes the first
  // match, so RC2-CBC with its 16-byte default key has to stay ahead of the 64-bit and 40-bit
  // rows.
  return table;
}

// OpenSSL's short names of the same ciphers.
const struct {
  const char* alias;
  const char* name;
} kCipherAliases[] = {
    {"des", "DES-CBC"},        {"des3", "DES-EDE3-CBC"},  {"des-ede3", "DES-EDE3-CBC"}, {"rc2", "RC2-CBC"},
    {"rc2-128", "RC2-CBC"},    {"rc2-64", "RC2-64-CBC"},  {"rc2-40", "RC2-40-CBC"},     {"rc5", "RC5-CBC"},
    {"bf", "BF-CBC"},          {"blowfish", "BF-CBC"},    {"idea", "IDEA-CBC"},         {"aes128", "AES-128-CBC"},
    {"aes192", "AES-192-CBC"}, {"aes256", "AES-256-CBC"},
};

// The PRFs of PBKDF2 (RFC 8018, B.1.2) and the digest each keys.
struct TPRFRow {
  const char* oid;
  const char* digest;
};
const TPRFRow kPRFs[] = {
    {OIDOf("hmacWithSHA1"), oidnames::kSHA1},     {OIDOf("hmacWithSHA224"), oidnames::kSHA224},
    {OIDOf("hmacWithSHA256"), oidnames::kSHA256}, {OIDOf("hmacWithSHA384"), oidnames::kSHA384},
    {OIDOf("hmacWithSHA512"), oidnames::kSHA512},
};

// The library's digest component of an identifier, through the OID registry.
std::unique_ptr<TQZ_Digest> DigestOf(const char* oid) {
  // Callers dereference the result at once, so an identifier without a component ends here as
  // ErrorCipher, never as a null pointer.
  std::unique_ptr<TQZ_Digest> d = CreateDigest(oid);
  if (!d) throw ErrorCipher(std::string("no digest component is registered for ") + oid);
  return d;
}

// PBES1 cuts key and IV out of one 16-byte PBKDF1 result, while PKCS12 runs its derivation
// separately for the key and for the IV.
enum class TKind { PBES1, PKCS12 };

// The schemes that name digest and cipher by their identifier alone.
struct TSchemeRow {
  const char* oid;
  const char* opensslName;
  TKind kind;
  const char* digest;  // its identifier
  const char* cipher;  // a row of the cipher table
};

// Each cipher name here must match a row of CipherTable, because SetupTableScheme uses the
// looked-up row without a null check. The identifiers must be in the OID registry too, since their
// short names are read unguarded.
const TSchemeRow kSchemes[] = {
    {OIDOf("pbeWithMD2AndDES-CBC"), "PBE-MD2-DES", TKind::PBES1, oidnames::kMD2, "DES-CBC"},
    {OIDOf("pbeWithMD5AndDES-CBC"), "PBE-MD5-DES", TKind::PBES1, oidnames::kMD5, "DES-CBC"},
    {OIDOf("pbeWithMD2AndRC2-CBC"), "PBE-MD2-RC2-64", TKind::PBES1, oidnames::kMD2, "RC2-64-CBC"},
    {OIDOf("pbeWithMD5AndRC2-CBC"), "PBE-MD5-RC2-64", TKind::PBES1, oidnames::kMD5, "RC2-64-CBC"},
    {OIDOf("pbeWithSHA1AndDES-CBC"), "PBE-SHA1-DES", TKind::PBES1, oidnames::kSHA1, "DES-CBC"},
    {OIDOf("pbeWithSHA1AndRC2-CBC"), "PBE-SHA1-RC2-64", TKind::PBES1, oidnames::kSHA1, "RC2-64-CBC"},
    {OIDOf("pbeWithSHAAnd128BitRC4"), "PBE-SHA1-RC4-128", TKind::PKCS12, oidnames::kSHA1, "RC4"},
    {OIDOf("pbeWithSHAAnd40BitRC4"), "PBE-SHA1-RC4-40", TKind::PKCS12, oidnames::kSHA1, "RC4-40"},
    {OIDOf("pbeWithSHAAnd3-KeyTripleDES-CBC"), "PBE-SHA1-3DES", TKind::PKCS12, oidnames::kSHA1, "DES-EDE3-CBC"},
    {OIDOf("pbeWithSHAAnd2-KeyTripleDES-CBC"), "PBE-SHA1-2DES", TKind::PKCS12, oidnames::kSHA1, "DES-EDE-CBC"},
    {OIDOf("pbeWithSHAAnd128BitRC2-CBC"), "PBE-SHA1-RC2-128", TKind::PKCS12, oidnames::kSHA1, "RC2-CBC"},
    {OIDOf("pbeWithSHAAnd40BitRC2-CBC"), "PBE-SHA1-RC2-40", TKind::PKCS12, oidnames::kSHA1, "RC2-40-CBC"},
};

// Null means only that the identifier is not in this table; the callers then compare it with PBES2
// before they call it unsupported.
const TSchemeRow* FindScheme(const std::string& oid) {
  for (const TSchemeRow& s : kSchemes)
    if (oid == s.oid) return &s;
  return nullptr;
}

const TPRFRow* FindPRF(const std::string& oid) {
  for (const TPRFRow& p : kPRFs)
    if (oid == p.oid) return &p;
  return nullptr;
}

std::string NamedOID(const std::string& oid) {
  const TOIDInfo* info = FindOIDInfo(oid);
  return info ? oid + " (" + info->ShortName + ")" : oid;
}

// Being noreturn, this and Malformed let callers go on without an else: after the check of prfRow
// in SetupPBES2, for instance, the pointer is known not to be null.
[[noreturn]] void Unsupported(const char* what, const std::string& oid) {
  throw ErrorCipher(std::string("unsupported ") + what + " " + NamedOID(oid) + "; supported: " + PBESupportedText());
}

[[noreturn]] void Malformed(const std::string& what) {
  throw ErrorCipher("malformed password-based encryption parameters: " + what);
}

// ---- DER reading ------------------------------------------------------------------------------

bool IsUniversal(const TDERNode* n, int32_t tag) { return n && n->TagClass == 0 && n->TagNumber == tag; }

// The size is tested first so that no string is built from the data pointer of an empty node.
std::string Content(const TDERNode* n) {
  return n->GetDataSize() ? std::string(reinterpret_cast<const char*>(n->GetData()), n->GetDataSize()) : std::string();
}

const TDERNode* Child(const TDERNode* n, int32_t i) { return i < n->GetChildCount() ? n->GetChild(i) : nullptr; }

// A non-negative INTEGER, saturated at 2^64 - 1 (any such count is past every limit).
uint64_t ReadCount(const TDERNode* n, const char* what) {
  // The top bit of the first content byte is the sign in DER, so 80 is refused as negative, while
  // 00 80 reads as 128.
  if (!IsUniversal(n, 2) || n->GetDataSize() == 0 || (n->GetData()[0] & 0x80))
    Malformed(std::string(what) + " is not a non-negative INTEGER");
  uint64_t v = 0;
  for (int32_t i = 0; i < n->GetDataSize(); ++i) {
    // A nonzero top byte would be shifted out by the next step. Nine content bytes of 01 followed
    // by zeros reach 2^56 after eight of them and saturate at the ninth; 00 followed by eight FF
    // bytes still fits exactly.
    if (v >> 56) return UINT64_MAX;
    v = (v << 8) | n->GetData()[i];
  }
  return v;
}

std::string ReadOctets(const TDERNode* n, const char* what) {
  // The constructed form is refused because its content is a run of nested encodings, not the
  // octets themselves.
  if (!IsUniversal(n, 4) || n->GetConstructed()) Malformed(std::string(what) + " is not an OCTET STRING");
  return Content(n);
}

// An AlgorithmIdentifier: its identifier and its parameters node (null when absent).
struct TAlgId {
  std::string oid;
  // Points into the parsed tree and is not owned, so the root node must outlive this struct.
  const TDERNode* params = nullptr;
};

TAlgId ReadAlgId(const TDERNode* n, const char* what) {
  // IsUniversal is false for null, so a missing node is reported here as malformed and not
  // dereferenced.
  if (!IsUniversal(n, 16) || n->GetChildCount() < 1 || n->GetChildCount() > 2 || !IsUniversal(n->GetChild(0), 6))
    Malformed(std::string(what) + " is not an AlgorithmIdentifier");
  TAlgId a;
  a.oid = n->GetChild(0)->GetOIDVal();
  if (a.oid.empty()) Malformed(std::string(what) + " has an invalid OBJECT IDENTIFIER");
  a.params = Child(n, 1);
  return a;
}

// Both spellings of "no parameters" are accepted: the field left out, or a NULL with empty
// content.
bool IsAbsentOrNull(const TDERNode* params) {
  return !params || (IsUniversal(params, 5) && params->GetDataSize() == 0);
}

// ---- DER writing ------------------------------------------------------------------------------

TDERNode* AddOID(TDERNode& parent, const std::string& oid) {
  TDERNode* n = parent.AddChild();
  n->SetOIDVal(oid);
  return n;
}
void AddOctets(TDERNode& parent, const std::string& bytes) {
  TDERNode* n = parent.AddChild();
  n->TagNumber = 4;
  n->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}
// Writes the shortest big-endian form. The do loop gives 0 its one byte, 2048 becomes 08 00, and
// 128 becomes 00 80, because a leading byte with its top bit set would read back as negative.
void AddInteger(TDERNode& parent, uint64_t v) {
  std::string b;
  do {
    b.insert(b.begin(), static_cast<char>(v & 0xFF));
    v >>= 8;
  } while (v);
  if (static_cast<uint8_t>(b[0]) & 0x80) b.insert(b.begin(), '\0');
  TDERNode* n = parent.AddChild();
  n->TagNumber = 2;
  n->SetData(b.data(), static_cast<int32_t>(b.size()));
}
void AddNull(TDERNode& parent) {
  TDERNode* n = parent.AddChild();
  n->TagNumber = 5;
  n->SetData(nullptr, 0);
}
TDERNode* AddSequence(TDERNode& parent) {
  TDERNode* n = parent.AddChild();
  n->TagNumber = 16;
  return n;
}

// ---- Derivations ------------------------------------------------------------------------------

// PBKDF1 (RFC 8018, 5.1): T_1 = H(P || S), T_i = H(T_{i-1}); the first 16 bytes of T_c.
std::string PBKDF1(const TQZ_Digest& digest, const std::string& password, const std::string& salt,
                   uint64_t iterations) {
  std::unique_ptr<TDigestContext> h = digest.NewDigestContext();
  std::string t(h->DigestByteLen(), '\0');
  h->Update(password.data(), password.size());
  h->Update(salt.data(), salt.size());
  h->Finish(t.data());
  // Starts at 1 because the hash of password and salt above is already the first iteration. The
  // same context is reused, which relies on Finish leaving it ready for a new message.
  for (uint64_t i = 1; i < iterations; ++i) {
    h->Update(t.data(), t.size());
    h->Finish(t.data());
  }
  // With SHA-1 the last 4 of the 20 bytes are not part of the result, and resize alone would leave
  // them in the buffer.
  SecureWipe(t.data() + 16, t.size() - 16);
  t.resize(16);
  return t;
}

// Everything needed to key one cipher. The destructor wipes key and IV, so they are cleared also
// when a later step throws.
struct TCipherSetup {
  const TPBECipher* cipher = nullptr;
  std::string key, iv;
  uint32_t rc2Bits = 0;   // 0: the row's
  int32_t rc5Rounds = 0;  // 0: the component's
  ~TCipherSetup() {
    SecureWipe(key);
    SecureWipe(iv);
  }
};

std::unique_ptr<TQZ_SymmCryptography> Keyed(const TCipherSetup& s) {
  auto c = s.cipher->Make();
  // These casts are unchecked, so rc2Bits may be set only with an RC2 row and rc5Rounds only with
  // the RC5 row. Both settings come before SetUserKey because the RC2 key expansion depends on the
  // effective bits and the RC5 one on the number of rounds.
  if (s.rc2Bits) static_cast<TQZ_RC2Cryptography&>(*c).SetEffectiveBits(s.rc2Bits);
  if (s.rc5Rounds) static_cast<TQZ_RC5Cryptography&>(*c).SetNumRounds(s.rc5Rounds);
  c->SetName("cipher");
  // An IV length of 0 marks the RC4 rows, which as a stream cipher take no chaining mode, padding
  // or IV.
  if (s.cipher->IVBytes) {
    c->SetCipherMode(cmCBC);
    c->SetPadding(padPKCS7);
  }
  // Two-key triple DES runs on the three-key component: bytes 0 to 15 followed by bytes 0 to 7
  // again give the 24-byte key K1 K2 K1. The name is compared as well because AES-128 and others
  // also have 16-byte keys.
  if (s.key.size() == 16 && std::string(s.cipher->Name) == "DES-EDE-CBC") {
    std::string k3 = s.key + s.key.substr(0, 8);
    c->SetUserKey(k3.data(), static_cast<uint32_t>(k3.size()));
    SecureWipe(k3);
  } else {
    c->SetUserKey(s.key.data(), static_cast<uint32_t>(s.key.size()));
  }
  if (s.cipher->IVBytes) c->SetInitVector(s.iv.data(), static_cast<uint32_t>(s.iv.size()));
  return c;
}

std::string Run(const TCipherSetup& s, const std::string& data, bool encrypting) {
  // Keying stays outside the try block, so a failure to set up the cipher keeps its own exception
  // and is not reported as a bad password.
  auto c = Keyed(s);
  std::string out;
  // The extra 16 bytes leave room for a full block of padding at the largest block size in the
  // table.
  out.reserve(data.size() + 16);
  try {
    TSymmCipherStream st = encrypting ? c->StartEncrypt() : c->StartDecrypt();
    st.Update(data.data(), data.size(), out);
    st.Finish(out);
  } catch (const Exception&) {
    // What was decrypted before the failure is wiped. When decrypting, every library exception
    // becomes EBadPassword, since a wrong key and damaged data look alike here; a wrong key can
    // also leave valid padding by chance, so a normal return does not prove the password right.
    SecureWipe(out);
    if (encrypting) throw;
    throw EBadPassword("bad password or damaged file");
  }
  return out;
}

// salt and iteration count of PBES1's PBEParameter and PKCS #12's pkcs-12PbeParams, which have
// the same shape.
void ReadSaltAndCount(const TDERNode* params, std::string& salt, uint64_t& count, const TPBELimits& limits) {
  if (!IsUniversal(params, 16) || params->GetChildCount() != 2)
    Malformed("the parameters are not SEQUENCE { salt, iterations }");
  salt = ReadOctets(params->GetChild(0), "the salt");
  count = ReadCount(params->GetChild(1), "the iteration count");
  if (count == 0) Malformed("an iteration count of 0");
  // Checked while parsing, before the caller starts a derivation whose work grows with the count.
  CheckPBEIterations(count, limits);
}

// Serves both directions, so encryption and decryption derive alike. `absent` matters only to the
// PKCS #12 branch, and s.rc2Bits stays 0 because the RC2 rows named by the schemes already carry
// their effective bits.
void SetupTableScheme(const TSchemeRow& row, const std::string& salt, uint64_t count, const std::string& password,
                      bool absent, TCipherSetup& s) {
  s.cipher = FindPBECipher(row.cipher);
  std::unique_ptr<TQZ_Digest> digest = DigestOf(row.digest);
  if (row.kind == TKind::PBES1) {
    std::string dk = PBKDF1(*digest, password, salt, count);
    // Of the 16 derived bytes, 0 to 7 are the key and 8 to 15 the IV, which fits the 8-byte keys
    // and blocks of the DES-CBC and RC2-64-CBC rows used by PBES1.
    s.key = dk.substr(0, 8);
    s.iv = dk.substr(8, 8);
    SecureWipe(dk);
  } else {
    std::string bmp = PKCS12PasswordBMP(password, absent);
    TWipeOnExit wipe(bmp);
    const uint32_t c = static_cast<uint32_t>(count);
    // Key and IV come from the same password, salt and count and differ only by the ID byte and
    // the length asked for.
    s.key = PKCS12DeriveKey(*digest, bmp, salt, kPKCS12KeyID, c, s.cipher->KeyBytes);
    if (s.cipher->IVBytes) s.iv = PKCS12DeriveKey(*digest, bmp, salt, kPKCS12IVID, c, s.cipher->IVBytes);
  }
}

// RC2-CBC-Parameter's version to effective bits (RFC 8018, B.2.3).
uint32_t RC2BitsOfVersion(uint64_t v) {
  switch (v) {
    case 160:
      return 40;
    case 120:
      return 64;
    case 58:
      return 128;
    default:
      // The cap keeps the narrowing to 32 bits from wrapping: version 2^32 + 64 would otherwise
      // turn into 64 bits and be accepted, but becomes 2^20 and is refused by CheckRC2Bits. Values
      // below 256 other than the three above give 0, which the caller reports as malformed.
      return v >= 256 ? static_cast<uint32_t>(std::min<uint64_t>(v, 1u << 20)) : 0;
  }
}
// The inverse of RC2BitsOfVersion for the table's 40, 64 and 128 bits; another count is returned
// unchanged, which reads back correctly only from 256 up.
uint32_t RC2VersionOfBits(uint32_t bits) { return bits == 40 ? 160 : bits == 64 ? 120 : bits == 128 ? 58 : bits; }

// The library's RC2 keeps 40 to 255 effective bits exactly; the schedule takes the count as one
// byte, so other counts would silently give another cipher than the one named.
void CheckRC2Bits(uint32_t bits) {
  if (bits < 40 || bits > 255)
    throw ErrorCipher("unsupported RC2 with " + std::to_string(bits) +
                      " effective key bits in PBES2; supported: 40 to 255 (versions 160, 120, 58)");
}

// PBES2-params (RFC 8018, A.4): PBKDF2 (A.2) and the encryption scheme (B.2).
void SetupPBES2(const TDERNode* params, const std::string& password, const TPBELimits& limits, TCipherSetup& s) {
  if (!IsUniversal(params, 16) || params->GetChildCount() != 2)
    Malformed("PBES2 parameters are not SEQUENCE { keyDerivationFunc, encryptionScheme }");
  const TAlgId kdf = ReadAlgId(params->GetChild(0), "the key derivation function");
  const TAlgId enc = ReadAlgId(params->GetChild(1), "the encryption scheme");
  if (kdf.oid != kOIDPBKDF2) Unsupported("key derivation function", kdf.oid);
  const TDERNode* kp = kdf.params;
  if (!IsUniversal(kp, 16) || kp->GetChildCount() < 2 || kp->GetChildCount() > 4)
    Malformed("PBKDF2 parameters are not SEQUENCE { salt, iterationCount, keyLength?, prf? }");
  if (!IsUniversal(kp->GetChild(0), 4)) Malformed("the PBKDF2 salt is not specified as an OCTET STRING");
  const std::string salt = ReadOctets(kp->GetChild(0), "the PBKDF2 salt");
  const uint64_t count = ReadCount(kp->GetChild(1), "the PBKDF2 iteration count");
  if (count == 0) Malformed("an iteration count of 0");
  uint64_t keyLength = 0;
  std::string prf = kOIDHmacWithSHA1;  // the DEFAULT of A.2
  for (int32_t i = 2; i < kp->GetChildCount(); ++i) {
    const TDERNode* n = kp->GetChild(i);
    // The position tests enforce the order of the optional fields: an INTEGER only directly after
    // the count, a SEQUENCE only at the end. Salt, count, PRF passes, as does salt, count, length,
    // PRF; a PRF before a length, or two lengths, is malformed.
    if (IsUniversal(n, 2) && i == 2) {
      keyLength = ReadCount(n, "the PBKDF2 key length");
      if (keyLength == 0) Malformed("a PBKDF2 key length of 0");
    } else if (IsUniversal(n, 16) && i == kp->GetChildCount() - 1) {
      const TAlgId p = ReadAlgId(n, "the PBKDF2 PRF");
      if (!IsAbsentOrNull(p.params)) Malformed("the PRF's parameters are not NULL");
      prf = p.oid;
    } else {
      Malformed("PBKDF2 parameters are not SEQUENCE { salt, iterationCount, keyLength?, prf? }");
    }
  }
  const TPRFRow* prfRow = FindPRF(prf);
  if (!prfRow) Unsupported("PBKDF2 PRF", prf);

  // For RC2 this finds the RC2-CBC row whatever the strength. Data written with RC2-40-CBC is
  // recovered from its parameters: key length 5 replaces the row's 16 bytes, and version 160 sets
  // 40 effective bits.
  s.cipher = FindPBECipherByOID(enc.oid);
  if (!s.cipher) Unsupported("PBES2 encryption scheme", enc.oid);
  const std::string cipherName = s.cipher->Name;
  uint64_t keyBytes = s.cipher->KeyBytes;
  const bool variableKey = cipherName == "RC2-CBC" || cipherName == "RC5-CBC";
  if (keyLength) {
    // For a cipher with a fixed key size the length field is redundant but must agree: 32 passes
    // for AES-256-CBC, 16 does not.
    if (!variableKey && keyLength != keyBytes)
      Malformed("a key length of " + std::to_string(keyLength) + " bytes for " + cipherName);
    if (variableKey && keyLength > (cipherName == "RC2-CBC" ? 128u : 255u))
      Malformed("a key length of " + std::to_string(keyLength) + " bytes for " + cipherName);
    keyBytes = keyLength;
  }
  const TDERNode* ep = enc.params;
  if (cipherName == "RC2-CBC") {
    // RC2-CBC-Parameter ::= SEQUENCE { rc2ParameterVersion INTEGER OPTIONAL, iv OCTET STRING }
    if (!IsUniversal(ep, 16) || ep->GetChildCount() < 1 || ep->GetChildCount() > 2)
      Malformed("RC2-CBC parameters are not SEQUENCE { version?, iv }");
    // This default lies below the minimum of 40 in CheckRC2Bits, so parameters without a version
    // end in ErrorCipher.
    uint32_t bits = 32;  // an absent version (RFC 8018, B.2.3)
    if (ep->GetChildCount() == 2) {
      const uint64_t version = ReadCount(ep->GetChild(0), "the RC2 parameter version");
      bits = RC2BitsOfVersion(version);
      if (!bits) Malformed("an RC2 parameter version of " + std::to_string(version));
    }
    CheckRC2Bits(bits);
    s.rc2Bits = bits;
    // The IV is the last child in both forms, index 0 without a version and index 1 with one.
    s.iv = ReadOctets(ep->GetChild(ep->GetChildCount() - 1), "the RC2 IV");
  } else if (cipherName == "RC5-CBC") {
    // RC5-CBC-Parameters ::= SEQUENCE { version (16), rounds, blockSizeInBits, iv OPTIONAL }
    if (!IsUniversal(ep, 16) || ep->GetChildCount() < 3 || ep->GetChildCount() > 4)
      Malformed("RC5-CBC parameters are not SEQUENCE { version, rounds, blockSizeInBits, iv? }");
    if (ReadCount(ep->GetChild(0), "the RC5 version") != 16) Malformed("an RC5 parameter version other than 16");
    const uint64_t rounds = ReadCount(ep->GetChild(1), "the RC5 rounds");
    const uint64_t blockBits = ReadCount(ep->GetChild(2), "the RC5 block size");
    if (blockBits != 64)
      throw ErrorCipher("unsupported RC5-CBC-Pad with blocks of " + std::to_string(blockBits) +
                        " bits; supported: 64 (RC5-32)");
    if (rounds < 12 || rounds > 31)
      throw ErrorCipher("unsupported RC5-CBC-Pad with " + std::to_string(rounds) + " rounds; supported: 12 to 31");
    s.rc5Rounds = static_cast<int32_t>(rounds);
    // An absent IV is all zeros (RFC 2040, 6).
    s.iv = ep->GetChildCount() == 4 ? ReadOctets(ep->GetChild(3), "the RC5 IV") : std::string(8, '\0');
  } else {
    // The remaining ciphers have the bare IV as their parameters; if those are absent, ep is null
    // and ReadOctets reports it.
    s.iv = ReadOctets(ep, "the IV");
  }
  // One check for all the branches above, so the IV handed to the cipher has exactly its block
  // length.
  if (s.iv.size() != s.cipher->IVBytes)
    Malformed("an IV of " + std::to_string(s.iv.size()) + " bytes for " + cipherName);
  // Must come before the count is narrowed to 32 bits and before PBKDF2 does work in proportion to
  // it.
  CheckPBEIterations(count, limits);
  std::unique_ptr<TQZ_Digest> digest = DigestOf(prfRow->digest);
  s.key = PBKDF2(*digest, password, salt, static_cast<uint32_t>(count), static_cast<uint32_t>(keyBytes));
}

// An empty string stands for "not given". A given value is returned at whatever length it has, so
// callers that need an exact length check it afterwards.
std::string RandomOrGiven(const std::string& given, size_t length) {
  if (!given.empty()) return given;
  std::string r(length, '\0');
  if (length) RandomBytes(r.data(), r.size());
  return r;
}

}  // namespace

const std::vector<TPBECipher>& PBECiphers() { return CipherTable(); }

// Letter case is ignored, so "AES256" first becomes AES-256-CBC and then finds its row. Aliases
// are compared with the original argument, so one alias can't lead on to another.
const TPBECipher* FindPBECipher(const std::string& Name) {
  std::string name = Name;
  for (const auto& a : kCipherAliases)
    if (SameText(Name, a.alias)) name = a.name;
  for (const TPBECipher& c : CipherTable())
    if (SameText(name, c.Name)) return &c;
  return nullptr;
}

// Rows without an OID hold an empty string, which an empty argument would match; ReadAlgId refuses
// empty identifiers before they get here.
const TPBECipher* FindPBECipherByOID(const std::string& OID) {
  for (const TPBECipher& c : CipherTable())
    if (OID == c.OID) return &c;
  return nullptr;
}

// RC2 bits and RC5 rounds stay 0 in the setup, so the cipher runs with what the row's Make or the
// component itself provides.
std::unique_ptr<TQZ_SymmCryptography> NewPBECipher(const TPBECipher& Cipher, const std::string& Key,
                                                   const std::string& IV) {
  TCipherSetup s;
  s.cipher = &Cipher;
  s.key = Key;
  s.iv = IV;
  return Keyed(s);
}

void CheckPBEIterations(uint64_t Iterations, const TPBELimits& Limits) {
  // A count equal to the limit passes. UINT64_MAX is where ReadCount saturates, so it is worded as
  // "2^64 or more" instead of printed as an exact number.
  if (Iterations > Limits.MaxIterations)
    throw ErrorCipher("an iteration count of " +
                      (Iterations == UINT64_MAX ? std::string("2^64 or more") : std::to_string(Iterations)) +
                      " is above the limit of " + std::to_string(Limits.MaxIterations) + " (" + Limits.OptionName +
                      " raises it)");
}

// Accepts the OpenSSL name or the registry's short name in any letter case, and returns an empty
// string for an unknown name instead of throwing.
std::string PBESchemeByName(const std::string& Name) {
  for (const TSchemeRow& s : kSchemes)
    if (SameText(Name, s.opensslName) || SameText(Name, FindOIDInfo(s.oid)->ShortName)) return s.oid;
  if (SameText(Name, "PBES2") || SameText(Name, "id-PBES2")) return kOIDPBES2;
  return "";
}

// Lists the table schemes only; PBES2 is not among them, although PBESchemeByName knows it.
std::vector<std::string> PBESchemeNames() {
  std::vector<std::string> names;
  for (const TSchemeRow& s : kSchemes) names.emplace_back(s.opensslName);
  return names;
}

std::string PBESupportedText() {
  std::string pbes1, pkcs12, ciphers, prfs;
  for (const TSchemeRow& s : kSchemes) {
    std::string& list = s.kind == TKind::PBES1 ? pbes1 : pkcs12;
    list += (list.empty() ? "" : ", ") + std::string(FindOIDInfo(s.oid)->ShortName);
  }
  // Only ciphers with an OID can be named in PBES2. The search in the text built so far keeps the
  // OID shared by the three RC2 rows from being listed three times.
  for (const TPBECipher& c : CipherTable())
    if (*c.OID && ciphers.find(FindOIDInfo(c.OID)->ShortName) == std::string::npos)
      ciphers += (ciphers.empty() ? "" : ", ") + std::string(FindOIDInfo(c.OID)->ShortName);
  for (const TPRFRow& p : kPRFs) prfs += (prfs.empty() ? "" : ", ") + std::string(FindOIDInfo(p.oid)->ShortName);
  return "PBES1 (" + pbes1 + "), PKCS#12 PBE (" + pkcs12 + "), PBES2 with PBKDF2 (" + prfs + ") over " + ciphers;
}

std::string PBEDecrypt(const std::string& AlgorithmIdentifierDER, const std::string& Password, bool PasswordAbsent,
                       const std::string& Data, const TPBELimits& Limits) {
  TDERNode root;
  // Bounds the input before parsing, which also keeps the cast of its size to int32_t exact.
  if (AlgorithmIdentifierDER.size() > 65536) Malformed("an AlgorithmIdentifier of more than 64 KB");
  try {
    root.LoadFromBuffer(AlgorithmIdentifierDER.data(), static_cast<int32_t>(AlgorithmIdentifierDER.size()));
  } catch (const EASN1Error& e) {
    Malformed(std::string("the AlgorithmIdentifier is not DER: ") + e.what());
  }
  const TAlgId alg = ReadAlgId(&root, "the encryption algorithm");
  TCipherSetup s;
  // The table schemes share one parameter shape, salt and count, so one reader serves them all.
  // PasswordAbsent goes no further than this branch; PBES2 does not receive it.
  if (const TSchemeRow* row = FindScheme(alg.oid)) {
    std::string salt;
    uint64_t count = 0;
    ReadSaltAndCount(alg.params, salt, count, Limits);
    SetupTableScheme(*row, salt, count, Password, PasswordAbsent, s);
  } else if (alg.oid == kOIDPBES2) {
    SetupPBES2(alg.params, Password, Limits, s);
  } else {
    Unsupported("password-based encryption scheme", alg.oid);
  }
  return Run(s, Data, false);
}

std::string PBEEncrypt(const TPBEScheme& Scheme, const std::string& Password, const std::string& Data,
                       std::string& AlgorithmIdentifierDER, bool PasswordAbsent) {
  if (Scheme.Iterations == 0) throw ErrorCipher("an iteration count of 0");
  // The tree is filled in step with the setup `s`, so each value written must be the one the
  // cipher is keyed with.
  TDERNode root;
  root.TagNumber = 16;
  AddOID(root, Scheme.Scheme);
  TCipherSetup s;
  if (const TSchemeRow* row = FindScheme(Scheme.Scheme)) {
    // A SaltLength of 0 selects the default, 8 bytes here and 16 for PBES2.
    const std::string salt = RandomOrGiven(Scheme.Salt, Scheme.SaltLength ? Scheme.SaltLength : 8);
    if (row->kind == TKind::PBES1 && salt.size() != 8)
      throw ErrorCipher("PBES1 takes a salt of 8 bytes (RFC 8018, A.3), not " + std::to_string(salt.size()));
    TDERNode* p = AddSequence(root);
    AddOctets(*p, salt);
    AddInteger(*p, Scheme.Iterations);
    SetupTableScheme(*row, salt, Scheme.Iterations, Password, PasswordAbsent, s);
  } else if (Scheme.Scheme == kOIDPBES2) {
    s.cipher = FindPBECipher(Scheme.Cipher);
    // A cipher without an OID, such as BF-CBC or IDEA-CBC, can't be recorded in the parameters and
    // is refused even though the table knows it.
    if (!s.cipher || !*s.cipher->OID)
      throw ErrorCipher("unsupported PBES2 cipher '" + Scheme.Cipher + "'; supported: " + PBESupportedText());
    const TPRFRow* prf = FindPRF(Scheme.PRF);
    if (!prf) Unsupported("PBKDF2 PRF", Scheme.PRF);
    const std::string name = s.cipher->Name;
    const bool rc2 = s.cipher->RC2Bits != 0, rc5 = name == "RC5-CBC";
    const std::string salt = RandomOrGiven(Scheme.Salt, Scheme.SaltLength ? Scheme.SaltLength : 16);
    s.iv = RandomOrGiven(Scheme.IV, s.cipher->IVBytes);
    if (s.iv.size() != s.cipher->IVBytes)
      throw ErrorCipher("the IV of " + name + " is " + std::to_string(s.cipher->IVBytes) + " bytes");
    TDERNode* p = AddSequence(root);
    TDERNode* kdf = AddSequence(*p);
    AddOID(*kdf, kOIDPBKDF2);
    TDERNode* kp = AddSequence(*kdf);
    AddOctets(*kp, salt);
    AddInteger(*kp, Scheme.Iterations);
    // OpenSSL writes the key length for the ciphers whose key length varies, and only for them.
    if (rc2 || rc5) AddInteger(*kp, s.cipher->KeyBytes);
    // HMAC-SHA1 is the DEFAULT of this field, and DER leaves out a field that equals its default;
    // SetupPBES2 fills it in again when reading.
    if (Scheme.PRF != kOIDHmacWithSHA1) {
      TDERNode* prfId = AddSequence(*kp);
      AddOID(*prfId, Scheme.PRF);
      AddNull(*prfId);
    }
    TDERNode* enc = AddSequence(*p);
    AddOID(*enc, s.cipher->OID);
    if (rc2) {
      s.rc2Bits = s.cipher->RC2Bits;
      TDERNode* ep = AddSequence(*enc);
      // With RC2-64-CBC this writes version 120, and the key length written above is 8; a reader
      // needs both to rebuild the same cipher.
      AddInteger(*ep, RC2VersionOfBits(s.rc2Bits));
      AddOctets(*ep, s.iv);
    } else if (rc5) {
      // Must equal the round count written into the parameters below, or the data could not be
      // decrypted from them.
      s.rc5Rounds = 12;
      TDERNode* ep = AddSequence(*enc);
      AddInteger(*ep, 16);
      AddInteger(*ep, 12);
      AddInteger(*ep, 64);
      AddOctets(*ep, s.iv);
    } else {
      AddOctets(*enc, s.iv);
    }
    std::unique_ptr<TQZ_Digest> digest = DigestOf(prf->digest);
    s.key = PBKDF2(*digest, Password, salt, Scheme.Iterations, s.cipher->KeyBytes);
  } else {
    Unsupported("password-based encryption scheme", Scheme.Scheme);
  }
  std::string out = Run(s, Data, true);
  // Assigned only after Run has succeeded, so an exception leaves the caller's string as it was.
  AlgorithmIdentifierDER = root.GetDERBytes();
  return out;
}

}  // namespace qz
