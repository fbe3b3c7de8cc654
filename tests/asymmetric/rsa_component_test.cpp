// The asymmetric frame and the RSA component: defaults, key properties and their events, the
// digest references, key generation and its refusals, the schemes' block rules and failures,
// signatures (what each failure leaves behind, forgeries refused), the CRT path, and the files.
#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "core/QZOID.h"
#include "der/QZDER.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestSHA1.h"
#include "framework/Persistence.h"
#include "framework/Streams.h"
#include "random/QZPrimes.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"
#include "support/OaepExampleKey.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

using test::oaep_example::kD;
using test::oaep_example::kE;
using test::oaep_example::kN;

void SetKey(TQZ_RSACryptography& rsa, const std::string& n = kN, const std::string& e = kE, const std::string& d = kD) {
  rsa.AssignPublicKey(n, e);
  rsa.AssignPrivateKey(n, d);
}

// A small key with its primes, from the standard generator.
TRSAKeyParts SmallKey(int bits = 512) {
  static TQZ_PrimeGenerator gen(nullptr);
  return RSAGenerateKeyParts(bits, 65537, gen);
}

std::string StripZeros(std::string hex) {
  while (hex.size() >= 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

using test::ErrorOf;

TEST(RSAComponent, Defaults) {
  TQZ_RSACryptography rsa(nullptr);
  EXPECT_EQ(rsa.GetEncryptionScheme(), esPkcs1);
  EXPECT_EQ(rsa.GetObjectID(), "1.2.840.113549.1.1.1");
  EXPECT_EQ(rsa.GetSignatureAlgorithm(), "1.2.840.113549.1.1.5");
  EXPECT_EQ(rsa.GetAbout().GetProductName(), "RSA cryptography");
  EXPECT_EQ(rsa.GetSigningDigestMap().GetText(),
            "1.3.14.3.2.26=1.3.14.3.2.29\r\n1.2.840.113549.2.7=1.2.840.113549.1.1.5\r\n"
            "1.2.840.113549.2.2=1.2.840.113549.1.1.2\r\n1.2.840.113549.2.4=1.2.840.113549.1.1.3\r\n"
            "1.2.840.113549.2.5=1.2.840.113549.1.1.4\r\n");
  for (auto get : {&TQZ_RSACryptography::GetKeyDHexStr, &TQZ_RSACryptography::GetKeyEHexStr,
                   &TQZ_RSACryptography::GetKeyNPubHexStr, &TQZ_RSACryptography::GetKeyNPrivHexStr})
    EXPECT_EQ((rsa.*get)(), "");
  EXPECT_FALSE(rsa.IsReadyToEncrypt() || rsa.IsReadyToDecrypt() || rsa.IsReadyToSign() || rsa.IsReadyToVerify());
  rsa.SetCipherInPlace(true);
  EXPECT_FALSE(rsa.GetCipherInPlace());
  EXPECT_EQ(rsa.GetKeyMaxByteLen(), 512u);
  EXPECT_EQ(rsa.GetKeyMinByteLen(), 12u);
  rsa.SetEncryptionScheme(esOaep);
  EXPECT_EQ(rsa.GetKeyMinByteLen(), 43u);  // 2 * 20 + 3, for SHA-1 without a digest assigned
  for (const char* name : {"PublicKeyBitValue", "PrivateKeyBitValue", "EncryptingDigest", "SigningDigest",
                           "SignatureAlgorithm", "SigningDigestMap", "KeyDHexStr", "KeyEHexStr", "KeyNPubHexStr",
                           "KeyNPrivHexStr", "PrimePHexStr", "PrimeQHexStr", "EncryptionScheme", "EncodingParam",
                           "SeedHexStr", "SmallPublicExp", "PrimeGenerator", "OnChangeSeed", "OnBeforeSign"})
    EXPECT_NE(rsa.ClassType().FindProperty(name), nullptr) << name;
}

TEST(RSAComponent, SchemeFollowsObjectIDAndRegistryIdentifiers) {
  TQZ_RSACryptography rsa(nullptr);
  int schemeEvents = 0;
  rsa.OnChangeScheme = [&](TObject*) { ++schemeEvents; };
  rsa.SetEncryptionScheme(esPlain);
  EXPECT_EQ(rsa.GetObjectID(), "");
  rsa.SetEncryptionScheme(esPlain);
  EXPECT_EQ(schemeEvents, 2);  // also when unchanged
  rsa.SetObjectID("2.5.8.1.1");
  EXPECT_EQ(rsa.GetEncryptionScheme(), esPkcs1);
  rsa.SetObjectID("1.2.840.113549.1.1.6");
  EXPECT_EQ(rsa.GetEncryptionScheme(), esOaep);
  rsa.SetObjectID("1.2.840.113549.1.1.1.0");
  EXPECT_EQ(rsa.GetEncryptionScheme(), esPlain);
  const struct {
    const char* oid;
    TRSAEncryptionScheme scheme;
  } rows[] = {{"1.2.840.113549.1.1.1", esPkcs1}, {"2.5.8.1.1", esPkcs1}, {"1.2.840.113549.1.1.6", esOaep}};
  for (const auto& row : rows) {
    std::unique_ptr<TComponent> c(CreateComponentByOID(row.oid, nullptr));
    auto* r = dynamic_cast<TQZ_RSACryptography*>(c.get());
    ASSERT_NE(r, nullptr) << row.oid;
    EXPECT_EQ(r->GetEncryptionScheme(), row.scheme) << row.oid;
  }
}

TEST(RSAComponent, KeyEncodings) {
  EXPECT_EQ(RSAKeyToBitStr("", ""), "");
  EXPECT_EQ(RSAKeyToBitStr("00C5", "03"),
            "300702020"
            "0C5020103");
  std::string n = "x", x = "y";
  BitStrToRSAKey("", n, x);
  EXPECT_EQ(n + x, "");
  BitStrToRSAKey(
      "30070202"
      "00C5020103",
      n, x);
  EXPECT_EQ(n, "00C5");
  EXPECT_EQ(x, "03");
  EXPECT_EQ(RSAKeyToBitStr("10001", ""),
            "3007020310001002"
            "00");  // odd length completed as 10 00 10
  EXPECT_THROW(BitStrToRSAKey("3003020101", n, x), EListError);
  EXPECT_THROW(BitStrToRSAKey("30070202", n, x), EASN1Error);
  EXPECT_EQ(RSAKeyPairToBitStr("", "", "", "", ""), "");
  // D = 7, P = 5, Q = 3: D mod 4 = 3, D mod 2 = 1, 3^-1 mod 5 = 2, as whole 32-bit words.
  const std::string pair = RSAKeyPairToBitStr("0F", "07", "07", "05", "03");
  EXPECT_EQ(pair,
            "3024020100"
            "02010F"
            "020107"
            "020107"
            "020105"
            "020103"
            "020400000003"
            "020400000001"
            "020400000002");
  std::string e, d, p, q;
  BitStrToRSAKeyPair(pair, n, e, d, p, q);
  EXPECT_EQ(n + "|" + e + "|" + d + "|" + p + "|" + q, "0F|07|07|05|03");
  // Without primes: empty INTEGERs and no CRT elements.
  EXPECT_EQ(RSAKeyPairToBitStr("0F", "07", "07", "", ""),
            "3010020100"
            "02010F"
            "020107"
            "020107"
            "0200"
            "0200");
}

TEST(RSAComponent, KeyPropertiesAndChangeEvents) {
  TQZ_RSACryptography rsa(nullptr);
  int pub = 0, priv = 0;
  rsa.OnChangePublicKey = [&](TObject*) { ++pub; };
  rsa.OnChangePrivateKey = [&](TObject*) { ++priv; };
  SetKey(rsa);
  EXPECT_EQ(pub, 1);
  EXPECT_EQ(priv, 1);
  EXPECT_EQ(rsa.GetKeyNPubHexStr(), kN);
  EXPECT_EQ(rsa.GetKeyEHexStr(), kE);
  EXPECT_EQ(rsa.GetPublicKeyByteLen(), 128);
  rsa.SetKeyNPubHexStr(kN);  // same text
  std::string lower = kN;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  rsa.SetKeyNPubHexStr(lower);  // differs only in case: nothing happens
  EXPECT_EQ(pub, 1);
  rsa.SetPublicKeyBitValue(rsa.GetPublicKeyBitValue());  // same text, no event
  std::string bitLower = rsa.GetPublicKeyBitValue();
  for (char& c : bitLower) c = static_cast<char>(std::tolower(c));
  rsa.SetPublicKeyBitValue(bitLower);  // the bit value compares exactly: a change
  EXPECT_EQ(pub, 2);
  rsa.SetKeyNPubHexStr(std::string("00") + kN);
  EXPECT_EQ(rsa.GetPublicKeyByteLen(), 128);
  EXPECT_EQ(rsa.GetKeyNPubHexStr(), std::string("00") + kN);
  // An undecodable bit value: the text stays, the event does not fire, the numbers keep theirs.
  const std::string n = GiantIntToHex(rsa.WorkN(), false);
  EXPECT_THROW(rsa.SetPublicKeyBitValue("3003020101"), EListError);
  EXPECT_EQ(rsa.GetPublicKeyBitValue(), "3003020101");
  EXPECT_EQ(pub, 3);  // the case-changed bit value and the 00-prefixed modulus; not the failed one
  EXPECT_EQ(GiantIntToHex(rsa.WorkN(), false), n);
  // A modulus beyond 32768 bits is the component's error, the working numbers untouched.
  EXPECT_EQ(ErrorOf([&] { rsa.AssignPublicKey(std::string(8200, 'F'), "03"); }), "Invalid hex value of the modulus");
  EXPECT_EQ(GiantIntToHex(rsa.WorkN(), false), n);
  EXPECT_THROW(rsa.AssignPublicKey("0G", "03"), EConvertError);  // not hex: the conversion's error
  // Seed and the other settings fire only on a change.
  int seed = 0, param = 0, exp = 0;
  rsa.OnChangeSeed = [&](TObject*) { ++seed; };
  rsa.OnChangeEncodingParam = [&](TObject*) { ++param; };
  rsa.OnChangeSmallPubExp = [&](TObject*) { ++exp; };
  rsa.SetSeedHexStr("aabb");
  rsa.SetSeedHexStr("AABB");
  rsa.SetSeedHexStr("");
  rsa.SetEncodingParam("p");
  rsa.SetEncodingParam("p");
  rsa.SetSmallPublicExp(3);
  rsa.SetSmallPublicExp(3);
  EXPECT_EQ(seed, 2);
  EXPECT_EQ(param, 1);
  EXPECT_EQ(exp, 1);
  // Primes read as whole 32-bit words.
  rsa.SetPrimePHexStr("1F");
  EXPECT_EQ(rsa.GetPrimePHexStr(), "0000001F");
}

TEST(RSAComponent, DigestReferencesClearedWhenTheDigestDies) {
  TQZ_RSACryptography rsa(nullptr);
  auto sha = std::make_unique<TQZ_DigestSHA1>(nullptr);
  rsa.SetEncryptingDigest(sha.get());
  rsa.SetSigningDigest(sha.get());
  sha->SetObjectID("9.9");
  EXPECT_EQ(rsa.GetSignatureAlgorithm(), "");  // no map line for that identifier
  sha->SetObjectID("1.3.14.3.2.26");
  EXPECT_EQ(rsa.GetSignatureAlgorithm(), "1.3.14.3.2.29");
  rsa.SetSignatureAlgorithm("1.2.840.113549.1.1.4");
  EXPECT_EQ(rsa.GetSignatureAlgorithm(), "1.3.14.3.2.29");
  sha.reset();
  EXPECT_EQ(rsa.GetEncryptingDigest(), nullptr);
  EXPECT_EQ(rsa.GetSigningDigest(), nullptr);
  EXPECT_EQ(rsa.GetSignatureAlgorithm(), "1.2.840.113549.1.1.4");
  TStringList map;
  map.Add("a=x");
  map.Add("b=X");
  rsa.SetSigningDigestMap(map);
  EXPECT_EQ(rsa.GetDigestOIDBySignature("x"), "a");
  EXPECT_EQ(rsa.GetSignatureByDigestOID("B"), "X");
  auto gen = std::make_unique<TQZ_PrimeGenerator>(nullptr);
  rsa.SetPrimeGenerator(gen.get());
  gen.reset();
  EXPECT_EQ(rsa.GetPrimeGenerator(), nullptr);
}

TEST(RSAComponent, KeyGeneration) {
  TQZ_RSACryptography rsa(nullptr);
  EXPECT_EQ(ErrorOf([&] { rsa.GenerateKeys(64); }),
            "RSA must have PrimeGenerator component property assigned to generate keys");
  TQZ_PrimeGenerator gen(nullptr);
  rsa.SetPrimeGenerator(&gen);
  std::vector<int32_t> drawn;
  gen.OnBeforeGenRandom = [&](TObject*, GiantInt, int32_t bits, bool, bool) { drawn.push_back(bits); };
  // Exponents without an inverse are refused before any prime is drawn.
  for (int32_t e : {1, 2, 65536}) {
    rsa.SetSmallPublicExp(e);
    EXPECT_THROW(rsa.GenerateKeys(64), ErrorCipher) << e;
  }
  EXPECT_TRUE(drawn.empty());
  rsa.SetPrimePHexStr("0B");
  rsa.SetSmallPublicExp(65537);
  rsa.GenerateKeys(64);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], 256);
  EXPECT_EQ(drawn[1], 256);
  EXPECT_EQ(rsa.GetKeyEHexStr(), "00010001");
  EXPECT_EQ(rsa.GetKeyNPubHexStr().substr(0, 2), "00");
  EXPECT_EQ(rsa.GetKeyNPubHexStr(), rsa.GetKeyNPrivHexStr());
  EXPECT_EQ(rsa.GetPrimePHexStr(), "0000000B");  // the drawn primes are not published
  EXPECT_TRUE(rsa.TestKeyPair());
  // They are kept privately for the CRT path, which signs as the direct path does, until the
  // next key change.
  EXPECT_TRUE(rsa.UsesCrt());
  TQZ_RSACryptography direct(nullptr);
  direct.SetPublicKeyBitValue(rsa.GetPublicKeyBitValue());
  direct.SetPrivateKeyBitValue(rsa.GetPrivateKeyBitValue());
  EXPECT_FALSE(direct.UsesCrt());
  rsa.SignString("same");
  direct.SignString("same");
  EXPECT_EQ(rsa.GetSignatureValueHexStr(), direct.GetSignatureValueHexStr());
  rsa.SetKeyDHexStr(rsa.GetKeyDHexStr() + "00");
  EXPECT_FALSE(rsa.UsesCrt());
  // Drawing e as a prime of the key's length.
  rsa.SetSmallPublicExp(0);
  rsa.GenerateKeys(32);
  EXPECT_TRUE(rsa.TestKeyPair());
}

TEST(RSAComponent, CalcKeyPairUsesTheNewNumbersOnly) {
  const TRSAKeyParts k = SmallKey();
  TQZ_RSACryptography rsa(nullptr);
  rsa.AssignPublicKey("00C5", k.E);
  rsa.AssignPrimes(k.P, k.Q);
  ASSERT_TRUE(rsa.CalcKeyPair());
  EXPECT_EQ(rsa.GetKeyNPubHexStr(), "00C5");
  EXPECT_EQ(StripZeros(GiantIntToHex(rsa.WorkN(), false)), k.N);
  EXPECT_TRUE(rsa.TestKeyPair());
  rsa.AssignPrivateKey(k.N, "05");  // a change of bit value replaces the working numbers
  EXPECT_FALSE(rsa.TestKeyPair());
}

TEST(RSAComponent, EncryptionBlockRules) {
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetName("R");
  SetKey(rsa);
  std::vector<uint32_t> before, after;
  rsa.OnBeforeEncryptBlock = [&](TObject*, void*, uint32_t off, uint32_t size) { before.push_back(off * 1000 + size); };
  rsa.OnAfterEncryptBlock = [&](TObject*, void*, uint32_t off, uint32_t size) { after.push_back(off * 1000 + size); };
  const std::string msg(118, 'm');
  const std::string ct = rsa.EncryptString(msg);
  EXPECT_EQ(ct.size(), 2u * 256);
  EXPECT_EQ(before, (std::vector<uint32_t>{117, 117000 + 1}));
  EXPECT_EQ(rsa.GetEncryptChunkByteLen(), 117u);  // what a caller streaming whole blocks asks
  EXPECT_EQ(rsa.GetDecryptBlockByteLen(), 128u);
  EXPECT_EQ(after, (std::vector<uint32_t>{128, 128000 + 128}));
  EXPECT_EQ(rsa.DecryptHexString(ct), ToHex(msg));
  EXPECT_EQ(rsa.EncryptString(""), "");
  // Decryption reads whole blocks only.
  EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(ct.substr(0, ct.size() - 2)); }), "RSA decode error: 'R'");
  // A block whose padding does not decode.
  rsa.SetEncryptionScheme(esPlain);
  const std::string plainCt = rsa.EncryptHexString("01" + std::string(252, 'A'));
  rsa.SetEncryptionScheme(esPkcs1);
  EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(plainCt); }), "RSA decode error: 'R'");
  // Plain: 5 bytes give 128, decrypt to 127 with zeros in front.
  rsa.SetEncryptionScheme(esPlain);
  const std::string c5 = rsa.EncryptString("12345");
  EXPECT_EQ(c5.size(), 256u);
  EXPECT_EQ(rsa.GetEncryptChunkByteLen(), 127u);
  EXPECT_EQ(rsa.DecryptHexString(c5), std::string(244, '0') + ToHex("12345"));
  // Plain with a modulus too small to carry a byte is refused, not looped on.
  TQZ_RSACryptography tiny(nullptr);
  tiny.SetEncryptionScheme(esPlain);
  tiny.AssignPublicKey("BB", "03");
  EXPECT_THROW(tiny.EncryptString("a"), ErrorCipher);
  // An 89-bit modulus takes one byte per PKCS#1 block; 88 bits is refused.
  TQZ_RSACryptography small(nullptr);
  small.AssignPublicKey("01" + std::string(22, 'F'), "03");
  EXPECT_EQ(small.EncryptString("ab").size(), 2u * 2 * 12);
  small.AssignPublicKey(std::string(22, 'F'), "03");
  EXPECT_EQ(small.GetEncryptChunkByteLen(), 0u);
  EXPECT_EQ(ErrorOf([&] { small.EncryptString("a"); }),
            "RSA key too short (88 bits). Pkcs1 encryption scheme needs at least 89 bits");
}

TEST(RSAComponent, OaepSeedAndParameter) {
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetName("R");
  SetKey(rsa);
  rsa.SetEncryptionScheme(esOaep);
  EXPECT_EQ(ErrorOf([&] { rsa.EncryptString("x"); }),
            "R must have EncryptionDigest component property assigned to operate on OAEP scheme");
  EXPECT_EQ(rsa.GetEncryptChunkByteLen(), 0u);  // no digest, no block
  TQZ_DigestSHA1 sha(nullptr);
  rsa.SetEncryptingDigest(&sha);
  EXPECT_EQ(rsa.GetEncryptChunkByteLen(), 86u);
  int seedEvents = 0;
  rsa.OnChangeSeed = [&](TObject*) { ++seedEvents; };
  rsa.SetSeedHexStr("0102");       // wrong length: replaced at the next encryption, silently
  const std::string msg(87, 'm');  // 86 bytes a block with a 1024-bit key
  const std::string c1 = rsa.EncryptString(msg);
  EXPECT_EQ(c1.size(), 2u * 256);
  EXPECT_EQ(rsa.GetSeedHexStr().size(), 40u);
  EXPECT_EQ(seedEvents, 1);
  EXPECT_EQ(rsa.EncryptString(msg), c1);  // the kept seed
  EXPECT_EQ(rsa.DecryptHexString(c1), ToHex(msg));
  rsa.SetEncodingParam("label");
  EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(c1); }), "RSA decode error: 'R'");
}

// ---- Signatures ------------------------------------------------------------------------------

TEST(RSASignature, DefaultSettingsAndWhatFailuresLeave) {
  const TRSAKeyParts k = SmallKey();
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetName("R");
  AssignRSAKeyParts(rsa, k);
  rsa.SignString("abc");
  const std::string sig = rsa.GetSignatureValueHexStr();
  rsa.SignString("abc");
  EXPECT_EQ(rsa.GetSignatureValueHexStr(), sig);
  rsa.SetSignatureToVerifyHexStr(sig);
  rsa.VerifyStringSignature("abc");
  EXPECT_EQ(rsa.GetDecryptedSignatureAlgorithm(), "1.2.840.113549.1.1.5");
  // 63 bytes: 01, 23 FF, 00 and the 38-byte DigestInfo.
  const std::string block = rsa.GetDecryptedSignatureHexStr();
  EXPECT_EQ(block.substr(0, 50), "01" + std::string(46, 'F') + "00");
  EXPECT_EQ(block.size(), 2u * 63);
  EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature("abd"); }), "RSA verify error: 'R'");
  EXPECT_EQ(rsa.GetDecryptedSignatureAlgorithm(), "1.2.840.113549.1.1.5");
  // A block not starting 01 leaves the embedded identifier empty.
  rsa.SetEncryptionScheme(esPlain);
  const std::string garbage = rsa.EncryptHexString("02" + std::string(124, '5'));
  rsa.SetSignatureToVerifyHexStr(garbage);
  EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature("abc"); }),
            "Invalid signature format: 'R'. Must be 01<$FF>00<DER>");
  EXPECT_EQ(rsa.GetEmbeddedDigestOID(), "");
  EXPECT_NE(rsa.GetDecryptedSignatureHexStr(), "");
  // No signature set: reported before any event.
  TQZ_RSACryptography fresh(nullptr);
  AssignRSAKeyParts(fresh, k);
  bool fired = false;
  fresh.OnBeforeVerify = [&](TObject*, const void*, uint32_t) { fired = true; };
  EXPECT_THROW(fresh.VerifyStringSignature("abc"), ErrorCipher);
  EXPECT_FALSE(fired);
  // A 300-bit key cannot carry the default DigestInfo.
  TQZ_RSACryptography shortKey(nullptr);
  shortKey.AssignPrivateKey("0F" + std::string(74, 'F'), "03");
  EXPECT_EQ(ErrorOf([&] { shortKey.SignString("a"); }),
            "Signing key length of 300 bits is too short. Must be at least 328 bits");
}

TEST(RSASignature, StandardIdentifierReadsBackAsItsAlgorithm) {
  const TRSAKeyParts k = SmallKey();
  TQZ_RSACryptography rsa(nullptr);
  AssignRSAKeyParts(rsa, k);
  std::unique_ptr<TQZ_Digest> sha = CreateDigest("1.3.14.3.2.26");
  rsa.SetSigningDigest(sha.get());
  rsa.SignString("abc");
  rsa.SetSignatureToVerifyHexStr(rsa.GetSignatureValueHexStr());
  rsa.VerifyStringSignature("abc");
  EXPECT_EQ(rsa.GetDecryptedSignatureAlgorithm(), "1.3.14.3.2.29");
  // A stream at its end, a DER tree: the whole content is signed.
  TMemoryStream s;
  s.WriteString("abc");
  rsa.SignStream(s);
  rsa.SetSignatureToVerifyHexStr(rsa.GetSignatureValueHexStr());
  rsa.VerifyStringSignature("abc");
  TDERNode node;
  node.SetOIDVal("1.2.3");
  rsa.SignHexStr(node.GetDERCode());
  rsa.SetSignatureToVerifyHexStr(rsa.GetSignatureValueHexStr());
  rsa.VerifyDERNodeSignature(node);
}

// Integer cube root, rounded up.
void CbrtCeil(mpz_t r, const mpz_t x) {
  mpz_root(r, x, 3);
  mpz_t c;
  mpz_init(c);
  mpz_pow_ui(c, r, 3);
  if (mpz_cmp(c, x) < 0) mpz_add_ui(r, r, 1);
  mpz_clear(c);
}

std::string MpzHex(const mpz_t z) {
  char* s = mpz_get_str(nullptr, 16, z);
  std::string out(s);
  void (*freefunc)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(s, out.size() + 1);
  if (out.size() % 2) out.insert(0, "0");
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Forged e = 3 signatures for a 2048-bit modulus (Bleichenbacher, CRYPTO 2006): the block's
// fixed bytes at the top, and everything the Part's parse does not look at filled by whatever
// the cube root gives. Such a "signature" passes every step the Part lists; the rebuilt-block
// comparison refuses it.
TEST(RSASignature, ForgedLowExponentSignaturesAreRefused) {
  const std::string n = std::string(512, 'F');  // any modulus above the cube will do
  // A message whose digest is odd, so that it has a cube root modulo a power of two.
  std::string msg, digest;
  for (int i = 0; digest.empty() || !(static_cast<uint8_t>(digest.back()) & 1); ++i) {
    msg = "forged" + std::to_string(i);
    const auto d = ExtractDigestSHA1(msg.data(), static_cast<uint32_t>(msg.size()));
    digest.assign(d.begin(), d.end());
  }
  const size_t L = 255;  // emLen of a 2048-bit modulus
  mpz_t target, s, t;
  mpz_inits(target, s, t, nullptr);

  // 1. Garbage after the digest: a third element inside the DigestInfo, which the Part ignores.
  {
    const std::string info = FromHex("300906052B0E03021A0500");
    std::string top = FromHex("0100");  // no FF padding at all
    const size_t rest = L - 2;          // the DER element after 01 00
    const size_t garbageLen = rest - 4 - info.size() - 22 - 4;
    top += FromHex("3082") + std::string(1, static_cast<char>((rest - 4) >> 8)) +
           std::string(1, static_cast<char>((rest - 4) & 0xFF));
    top += info + FromHex("0414") + digest;
    top += FromHex("0482") + std::string(1, static_cast<char>(garbageLen >> 8)) +
           std::string(1, static_cast<char>(garbageLen & 0xFF));
    mpz_set_str(target, (ToHex(top) + std::string(2 * (L - top.size()), '0')).c_str(), 16);
    mpz_setbit(target, 8 * (L - top.size()) - 8);  // aim inside the garbage
    CbrtCeil(s, target);
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("R");
    rsa.AssignPublicKey(n, "03");
    rsa.SetSignatureToVerifyHexStr(MpzHex(s));
    EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature(msg); }),
              "Invalid signature format: 'R'. Must be 01<$FF>00<DER>");
    EXPECT_EQ(rsa.GetEmbeddedDigestOID(), "1.3.14.3.2.26");  // parsed and matched, then refused
    EXPECT_EQ(rsa.GetEmbeddedDigestHex(), ToHex(digest));
  }
  // 2. Garbage in the parameters, the digest at the very end: the low bytes come from a cube
  // root modulo 2^176, the high ones from an ordinary cube root.
  {
    const std::string suffix = FromHex("0414") + digest;
    const size_t rest = L - 2;
    const size_t algLen = rest - 4 - 4 - suffix.size();  // content of the algorithm SEQUENCE
    const size_t paramLen = algLen - 7 - 4;
    std::string top = FromHex("0100") + FromHex("3082") + std::string(1, static_cast<char>((rest - 4) >> 8)) +
                      std::string(1, static_cast<char>((rest - 4) & 0xFF)) + FromHex("3082") +
                      std::string(1, static_cast<char>(algLen >> 8)) +
                      std::string(1, static_cast<char>(algLen & 0xFF)) + FromHex("06052B0E03021A") + FromHex("0482") +
                      std::string(1, static_cast<char>(paramLen >> 8)) +
                      std::string(1, static_cast<char>(paramLen & 0xFF));
    const unsigned lowBits = 8 * static_cast<unsigned>(suffix.size());
    mpz_t low, mod, inv, order, hi;
    mpz_inits(low, mod, inv, order, hi, nullptr);
    mpz_set_str(low, ToHex(suffix).c_str(), 16);
    mpz_ui_pow_ui(mod, 2, lowBits);
    mpz_ui_pow_ui(order, 2, lowBits - 1);
    mpz_set_ui(inv, 3);
    ASSERT_NE(mpz_invert(inv, inv, order), 0);
    mpz_powm(low, low, inv, mod);  // low^3 = suffix mod 2^176
    mpz_set_str(target, (ToHex(top) + std::string(2 * (L - top.size()), '0')).c_str(), 16);
    mpz_setbit(target, 8 * (L - top.size()) - 8);
    CbrtCeil(hi, target);
    mpz_fdiv_q_2exp(hi, hi, lowBits);
    mpz_mul_2exp(hi, hi, lowBits);
    mpz_add(s, hi, low);
    mpz_pow_ui(t, s, 3);
    const std::string cube = MpzHex(t);
    ASSERT_EQ(cube.substr(0, 2 * top.size()), ToHex(top));
    ASSERT_EQ(cube.substr(cube.size() - 2 * suffix.size()), ToHex(suffix));
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("R");
    rsa.AssignPublicKey(n, "03");
    rsa.SetSignatureToVerifyHexStr(MpzHex(s));
    EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature(msg); }),
              "Invalid signature format: 'R'. Must be 01<$FF>00<DER>");
    EXPECT_EQ(rsa.GetEmbeddedDigestOID(), "1.3.14.3.2.26");
    mpz_clears(low, mod, inv, order, hi, nullptr);
  }
  mpz_clears(target, s, t, nullptr);
}

TEST(RSASignature, SignatureNotBelowTheModulusIsRefused) {
  const TRSAKeyParts k = SmallKey();
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetName("R");
  AssignRSAKeyParts(rsa, k);
  rsa.SignString("abc");
  mpz_t s, n;
  mpz_init_set_str(s, rsa.GetSignatureValueHexStr().c_str(), 16);
  mpz_init_set_str(n, k.N.c_str(), 16);
  mpz_add(s, s, n);  // s + n has the same e-th power modulo n
  for (const std::string& forged : {MpzHex(s), "00" + k.N}) {
    rsa.SetSignatureToVerifyHexStr(forged);
    EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature("abc"); }),
              "Invalid signature format: 'R'. Must be 01<$FF>00<DER>");
    EXPECT_EQ(rsa.GetDecryptedSignatureHexStr(), "");
  }
  // Leading zero bytes do not make a signature another number.
  rsa.SetSignatureToVerifyHexStr("0000" + rsa.GetSignatureValueHexStr());
  EXPECT_NO_THROW(rsa.VerifyStringSignature("abc"));
  mpz_clears(s, n, nullptr);
}

// ---- The CRT path ----------------------------------------------------------------------------

TEST(RSAComponent, CrtGivesTheSameResultsAndOnlyWithConsistentPrimes) {
  const TRSAKeyParts k = SmallKey(768);
  TQZ_RSACryptography plain(nullptr), crt(nullptr);
  plain.AssignPublicKey(k.N, k.E);
  plain.AssignPrivateKey(k.N, k.D);
  AssignRSAKeyParts(crt, k);
  EXPECT_FALSE(plain.UsesCrt());
  EXPECT_TRUE(crt.UsesCrt());
  plain.SignString("m");
  crt.SignString("m");
  EXPECT_EQ(crt.GetSignatureValueHexStr(), plain.GetSignatureValueHexStr());
  plain.SetEncryptionScheme(esPlain);
  crt.SetEncryptionScheme(esPlain);
  const std::string ct = plain.EncryptHexString(std::string(190, 'E'));
  EXPECT_EQ(crt.DecryptHexString(ct), plain.DecryptHexString(ct));
  // A wrong prime, or primes of another key: the direct path, with the same results.
  crt.SetPrimeQHexStr("0B");
  EXPECT_FALSE(crt.UsesCrt());
  EXPECT_EQ(crt.DecryptHexString(ct), plain.DecryptHexString(ct));
  const TRSAKeyParts other = SmallKey(768);
  crt.AssignPrimes(other.P, other.Q);
  EXPECT_FALSE(crt.UsesCrt());
  crt.AssignPrimes(k.P, k.Q);
  EXPECT_TRUE(crt.UsesCrt());
  crt.SetKeyEHexStr("03");  // e no longer matches d: the check would fail, so no CRT
  EXPECT_FALSE(crt.UsesCrt());
}

TEST(RSAComponent, PublishedStatePersists) {
  const TRSAKeyParts k = SmallKey();
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* gen = new TQZ_PrimeGenerator(&form);
  gen->SetName("Gen");
  auto* sha = new TQZ_DigestSHA1(&form);
  sha->SetName("Sha");
  auto* rsa = new TQZ_RSACryptography(&form);
  rsa->SetName("Rsa");
  AssignRSAKeyParts(*rsa, k);
  rsa->SetEncryptionScheme(esOaep);
  rsa->SetEncryptingDigest(sha);
  rsa->SetPrimeGenerator(gen);
  rsa->SetSeedHexStr("00112233445566778899AABBCCDDEEFF00112233");
  rsa->SetEncodingParam("label");
  rsa->SetSmallPublicExp(65537);
  const std::string text = ComponentToText(form);
  EXPECT_EQ(text.find("KeyDHexStr"), std::string::npos);  // carried by the bit values
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* r = dynamic_cast<TQZ_RSACryptography*>(back->FindComponent("Rsa"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetPrivateKeyBitValue(), rsa->GetPrivateKeyBitValue());
  EXPECT_EQ(r->GetEncryptionScheme(), esOaep);
  EXPECT_EQ(r->GetSeedHexStr(), rsa->GetSeedHexStr());
  EXPECT_EQ(r->GetEncodingParam(), "label");
  EXPECT_EQ(r->GetSmallPublicExp(), 65537);
  EXPECT_EQ(r->GetPrimeGenerator(), back->FindComponent("Gen"));
  EXPECT_EQ(r->GetEncryptingDigest(), back->FindComponent("Sha"));
  EXPECT_TRUE(r->UsesCrt());
  const std::string ct = rsa->EncryptString("persisted");
  EXPECT_EQ(r->EncryptString("persisted"), ct);  // the same seed
  EXPECT_EQ(r->DecryptHexString(ct), ToHex("persisted"));
}

// Every scheme survives a save and a load, the plain one too (its empty ObjectID was left out,
// so it came back as PKCS#1); the initial values without a declared default are written.
TEST(RSACryptography, FormKeepsEverySchemeAndWritesSmallPublicExp) {
  for (TRSAEncryptionScheme scheme : {esPkcs1, esOaep, esPlain}) {
    SCOPED_TRACE(scheme);
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("Rsa");
    rsa.SetEncryptionScheme(scheme);
    const std::string text = ComponentToText(rsa);
    EXPECT_NE(text.find("  SmallPublicExp = 0\n"), std::string::npos) << text;
    std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
    EXPECT_EQ(dynamic_cast<TQZ_RSACryptography&>(*back).GetEncryptionScheme(), scheme);
  }
  // The stored text of the other schemes is what it was: a line for the plain one alone.
  TQZ_RSACryptography plain(nullptr);
  plain.SetEncryptionScheme(esPlain);
  EXPECT_NE(ComponentToText(plain).find("  ObjectID = ''\n"), std::string::npos);
  TQZ_RSACryptography pkcs1(nullptr);
  EXPECT_NE(ComponentToText(pkcs1).find("  ObjectID = '1.2.840.113549.1.1.1'\n"), std::string::npos);
}

TEST(RSAKeyFormats, KeyFileTextsAreNumbers) {
  // Odd digit counts have an implied 0 in front, as the component's working numbers read them
  // (found by the key reader's fuzzer).
  const TRSAKeyParts k = ParseRSAKey("npriv=005\r\nnpub=5\r\ne=3\r\nd=0003\r\n", "keys");
  EXPECT_EQ(k.N, "05");
  EXPECT_EQ(k.E, "03");
  EXPECT_EQ(k.D, "03");
  const TRSAKeyParts back = ParseRSAKey(RSAPublicKeyToSPKIDER(k), "spki");
  EXPECT_EQ(back.N, "05");
  EXPECT_THROW(ParseRSAKey("npub=00C5\r\nnpriv=00C7\r\ne=03\r\n", "mixed"), ErrorCipher);  // two moduli
}

// A DER SEQUENCE of INTEGERs whose contents are the given hex texts as they are.
std::string IntegerSequence(std::initializer_list<std::string> parts) {
  TDERNode root;
  for (const std::string& hex : parts) root.AddChild()->SetIntVal(hex);
  return FromHex(root.GetDERCode());
}

// Hostile keys end in the library's key errors, never in the arithmetic's error from the middle
// of an operation, and never in a crash: parts past the numbers' 32768 bits, a modulus past what
// the public operation takes, an even modulus, e = 1, d >= n, truncated DER and a length past
// the input.
TEST(RSAKeyFormats, HostileKeysEndInTheKeyErrors) {
  const std::string huge = "01" + std::string(8192, '0');  // 2^32768, one bit past the numbers
  const TRSAKeyParts k = SmallKey();
  const std::string pkcs1 = RSAPrivateKeyToDER(k);
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } keys[] = {
      {"modulus", PEMEncode("RSA PUBLIC KEY", IntegerSequence({huge, "03"})), "longer than 32768 bits"},
      {"exponent", IntegerSequence({k.N, huge}), "longer than 32768 bits"},
      {"private exponent", IntegerSequence({"00", k.N, k.E, huge, k.P, k.Q}), "longer than 32768 bits"},
      {"prime", IntegerSequence({"00", k.N, k.E, k.D, huge, k.Q}), "longer than 32768 bits"},
      {"key file", "npub=" + huge + "\r\ne=03\r\n", "longer than 32768 bits"},
      {"truncated", pkcs1.substr(0, pkcs1.size() / 2), "does not contain valid RSA keys"},
      {"length past the input", "\x30\x84\xFF\xFF\xFF\xF0" + pkcs1.substr(4), "does not contain valid RSA keys"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(key.what);
    EXPECT_NE(ErrorOf([&] { ParseRSAKey(key.bytes, "k"); }).find(key.says), std::string::npos)
        << ErrorOf([&] { ParseRSAKey(key.bytes, "k"); });
    EXPECT_THROW(ParseRSAKey(key.bytes, "k"), ErrorCipher);
  }
  // The component: primes past the numbers are its own error and change nothing, also through
  // a key-pair file, which then assigns nothing.
  TQZ_RSACryptography rsa(nullptr);
  rsa.AssignPrimes("0B", "0D");
  EXPECT_EQ(ErrorOf([&] { rsa.AssignPrimes(huge, "11"); }), "Invalid hex value of a prime");
  EXPECT_EQ(ErrorOf([&] { rsa.SetPrimeQHexStr(huge); }), "Invalid hex value of a prime");
  EXPECT_EQ(rsa.GetPrimePHexStr() + rsa.GetPrimeQHexStr(), "0000000B0000000D");
  const std::string file = test::CliTemp("qz_rsa_component_", "huge.der");
  test::WriteFile(file, IntegerSequence({"00", k.N, k.E, k.D, huge, k.Q}));
  TQZ_RSACryptography imported(nullptr);
  EXPECT_THROW(imported.ImportKeyPairFromDER(file), ErrorCipher);
  EXPECT_EQ(imported.GetPublicKeyBitValue() + imported.GetPrivateKeyBitValue(), "");
  // Keys the numbers hold but no one could use: every operation either works or raises the
  // component's error.
  const std::string even = k.N.substr(0, k.N.size() - 1) + "0";
  const std::string wide = "8" + std::string(8190, '0') + "1";  // 32768 bits: past the public operation
  const struct {
    const char* what;
    std::string n, e, d;
  } odd[] = {{"even modulus", even, k.E, k.D},
             {"e = 1", k.N, "01", "01"},
             {"d >= n", k.N, k.E, "01" + k.N},
             {"88 bits", "00FFFFFFFFFFFFFFFFFFFFFF", "03", "03"},
             {"32768 bits", wide, "03", ""}};
  for (const auto& key : odd) {
    SCOPED_TRACE(key.what);
    for (TRSAEncryptionScheme scheme : {esPkcs1, esOaep, esPlain}) {
      TQZ_RSACryptography r(nullptr);
      TQZ_DigestSHA1 sha(nullptr);
      r.SetEncryptingDigest(&sha);
      r.SetEncryptionScheme(scheme);
      r.AssignPublicKey(key.n, key.e);
      if (!key.d.empty()) r.AssignPrivateKey(key.n, key.d);
      const std::function<void()> ops[] = {
          [&] { r.EncryptString("hostile"); },
          [&] { r.DecryptHexString(std::string(2 * ((key.n.size() + 1) / 2), '3')); },
          [&] { r.SignString("hostile"); },
          [&] {
            r.SetSignatureToVerifyHexStr("0123");
            r.VerifyStringSignature("hostile");
          },
          [&] { (void)r.TestKeyPair(); },
      };
      for (const auto& op : ops) {
        try {
          op();
        } catch (const ErrorCipher&) {
        } catch (const std::exception& e) {
          ADD_FAILURE() << "scheme " << scheme << ": " << e.what();
        }
      }
    }
  }
  TQZ_RSACryptography wideKey(nullptr);
  wideKey.AssignPublicKey(wide, "03");
  EXPECT_EQ(ErrorOf([&] { wideKey.EncryptString("x"); }),
            "RSA modulus of 32768 bits is longer than the 16384 bits the public operation takes");
}

// ---- Files -----------------------------------------------------------------------------------

std::string Temp(const std::string& tag) { return test::CliTemp("qz_rsa_component_", tag); }

TEST(RSAComponent, KeyPairFilesAndKeyFile) {
  const TRSAKeyParts k = SmallKey();
  TQZ_RSACryptography rsa(nullptr);
  AssignRSAKeyParts(rsa, k);
  const std::string der = Temp("pair.der"), pem = Temp("pair.pem"), keys = Temp("keys.txt");
  rsa.ExportKeyPairToDER(der);
  rsa.ExportKeyPairToPEM(pem);
  struct stat st {};
  ASSERT_EQ(stat(der.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TQZ_RSACryptography back(nullptr);
  std::vector<std::string> order;
  back.OnChangePrivateKey = [&](TObject*) { order.push_back("private"); };
  back.OnChangePublicKey = [&](TObject*) { order.push_back("public"); };
  back.ImportKeyPairFromDER(der);
  EXPECT_EQ(order, (std::vector<std::string>{"private", "public"}));
  EXPECT_EQ(back.GetKeyNPubHexStr(), back.GetKeyNPrivHexStr());
  EXPECT_TRUE(back.UsesCrt());
  EXPECT_EQ(StripZeros(back.GetPrimePHexStr()), k.P);
  // Nine INTEGERs, the CRT values included.
  TDERNode node;
  node.SetDERCode(LoadHexStrFromFile(der));
  EXPECT_EQ(node.GetChildCount(), 9);
  // PEM, its label in small letters accepted; another label refused.
  std::string text = test::ReadFile(pem);
  for (size_t p; (p = text.find("RSA PRIVATE KEY")) != std::string::npos;) text.replace(p, 15, "rsa private key");
  test::WriteFile(pem, text);
  TQZ_RSACryptography fromPem(nullptr);
  fromPem.ImportKeyPairFromPEM(pem);
  // The same number; the file's INTEGER is minimal (a sign octet where the top bit is set).
  EXPECT_EQ(StripZeros(fromPem.GetKeyDHexStr()), StripZeros(rsa.GetKeyDHexStr()));
  test::WriteFile(pem, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
  EXPECT_EQ(ErrorOf([&] { fromPem.ImportKeyPairFromPEM(pem); }), "File does not contain RSA key pair: '" + pem + "'");
  // Moduli that differ: the DER export writes nothing.
  const std::string none = Temp("none.der");
  std::remove(none.c_str());
  TQZ_RSACryptography mixed(nullptr);
  mixed.AssignPublicKey("00C5", "03");
  mixed.AssignPrivateKey("00C7", "03");
  mixed.ExportKeyPairToDER(none);
  EXPECT_NE(stat(none.c_str(), &st), 0);
  // The key file: a public-only component writes npub and e.
  TQZ_RSACryptography pubOnly(nullptr);
  pubOnly.AssignPublicKey("00C5", "03");
  pubOnly.SaveKeysToFile(keys);
  EXPECT_EQ(test::ReadFile(keys), "npub=00C5\r\ne=03\r\n");
  test::WriteFile(keys, "n=00C5\r\nnpub=00C7\r\nnpriv=00C9\r\nd=05\r\ne=03\r\n");
  TQZ_RSACryptography loaded(nullptr);
  loaded.LoadKeysFromFile(keys);
  EXPECT_EQ(loaded.GetKeyNPubHexStr(), "00C5");
  EXPECT_EQ(loaded.GetKeyNPrivHexStr(), "00C5");
  EXPECT_EQ(loaded.GetKeyDHexStr(), "05");
  // Raw bit values: an empty public key gives an empty file, and reading it clears the key.
  const std::string raw = Temp("pub.bin");
  TQZ_RSACryptography empty(nullptr);
  empty.ExportPublicKey(raw);
  EXPECT_EQ(test::ReadFile(raw), "");
  int changes = 0;
  loaded.OnChangePublicKey = [&](TObject*) { ++changes; };
  loaded.ImportPublicKey(raw);
  EXPECT_EQ(loaded.GetPublicKeyBitValue(), "");
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace qz
