// What a key holder must refuse from outside: decryption blocks no encoder makes (short
// padding, a leading octet other than 00, c + n), signatures under a digest the caller did not
// ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/Random.h"
#include "random/QZPrimes.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"
#include "support/OaepExampleKey.h"
#include "support/OpenSSLTool.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::ErrorOf;

using test::oaep_example::kD;
using test::oaep_example::kE;
using test::oaep_example::kN;
constexpr uint32_t kK = test::oaep_example::kModulusBytes;

using Giant = TGiantIntPtr;

Giant FromHexNumber(const std::string& hex) {
  Giant g = MakeGiantInt();
  HexToGiantInt(hex, g.get());
  return g;
}

// The k bytes of block^e mod n, plus `extra` moduli (c + n when 1); empty when that no longer
// fits in k bytes.
std::string RawEncrypt(const std::string& block, int extra = 0) {
  Giant x = MakeGiantInt(), n = FromHexNumber(kN), e = FromHexNumber(kE);
  BytesToGiant(reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()), x.get());
  RSAPublicOp(x.get(), e.get(), n.get());
  for (int i = 0; i < extra; ++i) addg(n.get(), x.get());
  if (bytelen(x.get()) > static_cast<int32_t>(kK)) return std::string();
  std::string out(kK, '\0');
  GiantToBytes(x.get(), reinterpret_cast<uint8_t*>(out.data()), kK);
  return out;
}

std::string RandomNonZero(size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(1 + RandomBelow(255));
  return s;
}

// A k-byte type 2 block: lead, 02, padLen non-zero bytes, 00, message.
std::string Pkcs1Block(uint8_t lead, size_t padLen, const std::string& msg) {
  std::string b(1, static_cast<char>(lead));
  b += '\x02';
  b += RandomNonZero(padLen);
  b += '\0';
  b += msg;
  return b;
}

struct Rsa {
  TQZ_RSACryptography rsa{nullptr};
  TQZ_DigestSHA1 sha1{nullptr};
  explicit Rsa(TRSAEncryptionScheme scheme = esPkcs1) {
    rsa.SetName("rsa");
    rsa.AssignPublicKey(kN, kE);
    rsa.AssignPrivateKey(kN, kD);
    rsa.SetEncryptionScheme(scheme);
    rsa.SetEncryptingDigest(&sha1);
  }
  // The plaintext, or the error's text.
  std::string Decrypt(std::string c) {
    const std::string why = ErrorOf([&] { rsa.Decrypt(c.data(), static_cast<uint32_t>(c.size())); });
    if (why != "(no error)") return why;
    return rsa.GetDecryptedData().ToString();
  }
};

const std::string kRefused = "RSA decode error: 'rsa'";

TEST(RSAHostileCiphertexts, Pkcs1BlocksNoEncoderMakesAreRefused) {
  Rsa r;
  const std::string msg(10, 'm');
  struct Case {
    uint8_t lead;
    size_t padLen;
    bool accepted;
  };
  // Padding strings of 0, 1 and 7 bytes; the 8 the standard asks; leading octets 01 and 03,
  // which a reduction to the encoded length would silently drop.
  const Case cases[] = {{0, 0, false}, {0, 1, false}, {0, 7, false}, {0, 8, true}, {1, 8, false}, {3, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << int(c.lead) << ", padding " << c.padLen);
    const std::string block = Pkcs1Block(c.lead, c.padLen, std::string(kK - 3 - c.padLen - msg.size(), 'x') + msg);
    ASSERT_EQ(block.size(), kK);
    EXPECT_EQ(r.Decrypt(RawEncrypt(block)), c.accepted ? block.substr(c.padLen + 3) : kRefused);
  }
  // Type 1 (a signature block) and a block without a separator.
  std::string type1 = Pkcs1Block(0, 20, std::string(kK - 23, 'x'));
  type1[1] = '\x01';
  EXPECT_EQ(r.Decrypt(RawEncrypt(type1)), kRefused);
  EXPECT_EQ(r.Decrypt(RawEncrypt(std::string("\0\x02", 2) + RandomNonZero(kK - 2))), kRefused);
  // Empty input, empty output.
  EXPECT_EQ(r.Decrypt(""), "");
}

TEST(RSAHostileCiphertexts, CiphertextNotBelowTheModulusIsRefused) {
  for (TRSAEncryptionScheme scheme : {esPkcs1, esOaep, esPlain}) {
    SCOPED_TRACE(scheme);
    Rsa r(scheme);
    // A ciphertext of the component's own, then the same number plus n (which decrypts to the
    // same block): half of all ciphertexts leave room for it in k bytes.
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 64);
      r.rsa.SetSeedHexStr("");
      const std::string msg = "attack at dawn";
      r.rsa.EncryptString(msg);
      const std::string c = r.rsa.GetEncryptedData().ToString();
      Giant x = MakeGiantInt(), n = FromHexNumber(kN);
      BytesToGiant(reinterpret_cast<const uint8_t*>(c.data()), kK, x.get());
      addg(n.get(), x.get());
      if (bytelen(x.get()) > static_cast<int32_t>(kK)) continue;
      std::string wrapped(kK, '\0');
      GiantToBytes(x.get(), reinterpret_cast<uint8_t*>(wrapped.data()), kK);
      const std::string back = r.Decrypt(c);
      EXPECT_EQ(back.substr(back.size() - msg.size()), msg);
      EXPECT_EQ(r.Decrypt(wrapped), kRefused);
      // The modulus itself, and all ones.
      EXPECT_EQ(r.Decrypt(HexStrToStr(kN)), kRefused);
      EXPECT_EQ(r.Decrypt(std::string(kK, '\xFF')), kRefused);
      break;
    }
  }
}

TEST(RSAHostileCiphertexts, OaepLeadingOctetIsChecked) {
  Rsa r(esOaep);
  TQZ_DigestSHA1 sha1(nullptr);
  const TRSAHashFn hash = [&](const uint8_t* d, uint32_t n, uint8_t* out) {
    sha1.CalcDigest(d, n);
    std::memcpy(out, sha1.GetDigest(), 20);
  };
  uint8_t pHash[20];
  hash(nullptr, 0, pHash);
  const std::string seed(20, '\x5A'), msg = "a secret";
  for (uint8_t lead : {0, 1, 3}) {
    SCOPED_TRACE(int(lead));
    std::string block(kK, '\0');
    block[0] = static_cast<char>(lead);
    EmeEncodeOaep(hash, 20, pHash, reinterpret_cast<const uint8_t*>(msg.data()), static_cast<uint32_t>(msg.size()),
                  reinterpret_cast<const uint8_t*>(seed.data()), reinterpret_cast<uint8_t*>(block.data()) + 1, kK - 1);
    EXPECT_EQ(r.Decrypt(RawEncrypt(block)), lead == 0 ? msg : kRefused);
  }
  EXPECT_EQ(r.Decrypt(""), "");
}

TEST(RSAHostileCiphertexts, DecodersReadTheWholeBlock) {
  // The plain functions, on blocks that fail at each place the check looks: the result is a
  // refusal wherever the fault lies.
  std::string good = Pkcs1Block(0, 8, std::string(kK - 11, 'x'));
  uint32_t at = 0;
  ASSERT_TRUE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(good.data()), kK, at));
  EXPECT_EQ(at, 11u);
  for (size_t i : {0, 1, 2, 5, 9}) {
    std::string bad = good;
    bad[i] = i < 2 ? '\x07' : '\0';
    EXPECT_FALSE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(bad.data()), kK, at)) << i;
  }
  EXPECT_FALSE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(good.data()), 10, at));
}

TEST(RSARequiredDigest, SignatureUnderAnotherDigestIsRefused) {
  Rsa r;
  r.rsa.SignString("message");  // SHA-1 under the component's default identifier
  r.rsa.SetSignatureToVerifyHexStr(r.rsa.GetSignatureValueHexStr());
  // Without a requirement the signature names its digest, as it always did.
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }), "(no error)");
  r.rsa.SetRequiredDigestOID(kOIDSHA256);
  bool after = false;
  r.rsa.OnAfterVerify = [&](TObject*, const void*, uint32_t) { after = true; };
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }),
            "rsa: the signature names digest 1.2.840.113549.2.7, not the required 2.16.840.1.101.3.4.2.1");
  EXPECT_FALSE(after);
  // SHA-1's standard identifier names the same digest.
  r.rsa.SetRequiredDigestOID("1.3.14.3.2.26");
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }), "(no error)");
  EXPECT_TRUE(after);
  // A wrong message is still the verification's own error.
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("other"); }), "RSA verify error: 'rsa'");
}

TEST(RSARequiredDigest, ToolVerifyRefusesAnotherDigest) {
  const std::string key = test::CliTemp("qz_rsa_hostile_", "key.pem");
  const std::string msg = test::CliTemp("qz_rsa_hostile_", "msg");
  const std::string sig = test::CliTemp("qz_rsa_hostile_", "sig");
  ASSERT_EQ(test::RunQz("rsa genkey --bits 1024 --out " + key).status, 0);
  test::WriteFile(msg, "pay 100");
  ASSERT_EQ(test::RunQz("rsa sign --digest md5 --key " + key + " --in " + msg + " --out " + sig).status, 0);
  const std::string verify = "rsa verify --key " + key + " --sig " + sig + " --in " + msg;
  EXPECT_EQ(test::RunQz(verify).status, 0);
  EXPECT_EQ(test::RunQz(verify + " --digest md5").status, 0);
  const test::CliRun refused = test::RunQz(verify + " --digest sha256");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Verification failure\n");
  EXPECT_NE(refused.err.find("names digest md5, not the required sha256"), std::string::npos) << refused.err;
  EXPECT_EQ(test::RunQz(verify + " --digest sha3").status, 2);
  for (const std::string& f : {key, msg, sig}) std::remove(f.c_str());
}

// ---- Keys that are not keys -------------------------------------------------------------------

std::string IntegerSequence(std::initializer_list<std::string> parts) {
  TDERNode root;
  for (const std::string& hex : parts) root.AddChild()->SetIntVal(hex);
  return HexStrToStr(root.GetDERCode());
}

const TRSAKeyParts& SmallKey() {
  static const TRSAKeyParts k = [] {
    TQZ_PrimeGenerator gen(nullptr);
    return RSAGenerateKeyParts(512, 65537, gen);
  }();
  return k;
}

std::string HexPlus(const std::string& hex, int32_t add) {
  Giant g = FromHexNumber(hex);
  iaddg(add, g.get());
  return GiantIntToHex(g.get(), true);
}

// An odd number of `bits` bits, top bit set.
std::string OddNumber(int bits) {
  std::string bytes = RandomNonZero(static_cast<size_t>((bits + 7) / 8));
  bytes[0] = static_cast<char>((static_cast<uint8_t>(bytes[0]) | 0x80) >> ((8 - bits % 8) % 8));
  bytes[0] |= static_cast<char>(1 << ((bits - 1) % 8));
  bytes.back() |= 1;
  return "00" + StrToHexStr(bytes);
}

// Which readers refuse a key: every one, or (bounds of keys from outside, CRT values the
// component does not read) the tool's reader only.
enum Scope { kEveryReader, kOutsideOnly };

struct BadKey {
  const char* what;
  std::string der;
  const char* says;
  Scope scope = kEveryReader;
};

std::vector<BadKey> BadKeys() {
  const TRSAKeyParts& k = SmallKey();
  const std::string even = k.N.substr(0, k.N.size() - 1) + "0";
  return {
      {"even modulus", IntegerSequence({even, k.E}), "the modulus is not an odd number above 1"},
      {"e = 1", IntegerSequence({k.N, "01"}), "the public exponent is not odd and above 1"},
      {"even e", IntegerSequence({k.N, "010000"}), "the public exponent is not odd and above 1"},
      {"d = n", IntegerSequence({"00", k.N, k.E, k.N, k.P, k.Q}), "the private exponent is not below the modulus"},
      {"p q != n", IntegerSequence({"00", k.N, k.E, k.D, HexPlus(k.P, 2), k.Q}), "p q is not the modulus"},
      {"wrong d", IntegerSequence({"00", k.N, k.E, HexPlus(k.D, 2), k.P, k.Q}),
       "e d is not 1 modulo lcm(p - 1, q - 1)"},
      {"wrong dp", IntegerSequence({"00", k.N, k.E, k.D, k.P, k.Q, HexPlus(k.DP, 2), k.DQ, k.QInv}),
       "CRT values are not those of d, p and q", kOutsideOnly},
      // The bounds of a public key from outside.
      {"e >= n", IntegerSequence({k.N, "01" + k.N}), "the public exponent is not below the modulus", kOutsideOnly},
      {"16384-bit n, 32760-bit e", IntegerSequence({OddNumber(16384), OddNumber(32760)}),
       "the public exponent is not below the modulus", kOutsideOnly},
      {"4096-bit n, 65-bit e", IntegerSequence({OddNumber(4096), OddNumber(65)}),
       "the public exponent of 65 bits is longer than 64 bits with a modulus over 3072 bits", kOutsideOnly},
      {"16392-bit n", IntegerSequence({OddNumber(16392), "010001"}),
       "the modulus of 16392 bits is longer than 16384 bits", kOutsideOnly},
  };
}

TEST(RSAKeyChecks, ReaderRefusesKeysThatAreNotKeysNamingTheCheck) {
  EXPECT_NO_THROW(ParseRSAKey(RSAPrivateKeyToDER(SmallKey()), "good"));
  EXPECT_NO_THROW(ParseRSAKey(IntegerSequence({OddNumber(4096), OddNumber(64)}), "64-bit e"));
  for (const BadKey& key : BadKeys()) {
    SCOPED_TRACE(key.what);
    const std::string why = ErrorOf([&] { ParseRSAKey(key.der, "k.der"); });
    EXPECT_NE(why.find("File 'k.der' does not contain valid RSA keys: "), std::string::npos) << why;
    EXPECT_NE(why.find(key.says), std::string::npos) << why;
  }
}

TEST(RSAKeyChecks, ComponentImportsRefuseThemWithNothingAssigned) {
  const std::string file = test::CliTemp("qz_rsa_hostile_", "bad.der");
  for (const BadKey& key : BadKeys()) {
    // The public-key bounds are for keys from outside; the imports check the key itself.
    if (key.scope == kOutsideOnly) continue;
    SCOPED_TRACE(key.what);
    test::WriteFile(file, key.der);
    TQZ_RSACryptography rsa(nullptr);
    TDERNode root;
    root.LoadFromBuffer(key.der.data(), static_cast<int32_t>(key.der.size()));
    const std::string why = ErrorOf([&] {
      if (root.GetChildCount() == 2)
        rsa.ImportPublicKey(file);
      else
        rsa.ImportKeyPairFromDER(file);
    });
    EXPECT_EQ(why, std::string("Not an RSA key: ") + key.says);
    EXPECT_EQ(rsa.GetPublicKeyBitValue() + rsa.GetPrivateKeyBitValue() + rsa.GetPrimePHexStr(), "");
  }
  // A key file whose d is not below its modulus.
  test::WriteFile(file, "n=" + SmallKey().N + "\r\ne=" + SmallKey().E + "\r\nd=01" + SmallKey().N + "\r\n");
  TQZ_RSACryptography rsa(nullptr);
  EXPECT_EQ(ErrorOf([&] { rsa.LoadKeysFromFile(file); }),
            "Not an RSA key: the private exponent is not below the modulus");
  // The key pair the component writes right after generation (empty primes) still imports.
  TQZ_PrimeGenerator gen(nullptr);
  TQZ_RSACryptography made(nullptr);
  made.SetPrimeGenerator(&gen);
  made.SetSmallPublicExp(65537);
  made.GenerateKeys(64);
  made.ExportKeyPairToDER(file);
  EXPECT_NO_THROW(rsa.ImportKeyPairFromDER(file));
  EXPECT_EQ(rsa.GetPublicKeyBitValue(), RSAMinimalKeyDER(made.GetPublicKeyBitValue()));
  std::remove(file.c_str());
}

TEST(RSAKeyChecks, EveryPrivateResultIsCheckedWithTheExponent) {
  // n, e and a d that is not e's inverse (d = 1 "signs" by padding alone): no primes, so only
  // the check of the result can tell.
  const TRSAKeyParts& k = SmallKey();
  for (const std::string& d : {std::string("01"), HexPlus(k.D, 2)}) {
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("rsa");
    rsa.AssignPublicKey(k.N, k.E);
    rsa.AssignPrivateKey(k.N, d);
    EXPECT_FALSE(rsa.UsesCrt());
    const std::string refused = "rsa: the private operation's result does not check with the public exponent";
    EXPECT_EQ(ErrorOf([&] { rsa.SignString("x"); }), refused);
    EXPECT_EQ(rsa.GetSignatureValueHexStr(), "");
    rsa.EncryptString("x");
    const std::string c = rsa.GetEncryptedData().ToString();
    EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(StrToHexStr(c)); }), refused);
    EXPECT_FALSE(rsa.TestKeyPair());
  }
  // The tool's signing of a computed digest refuses it too.
  TRSAKeyParts bad = k;
  bad.D = "01";
  bad.P = bad.Q = bad.DP = bad.DQ = bad.QInv = "";
  EXPECT_THROW(RSASignDigest(bad, "1.3.14.3.2.26", std::string(20, 'h')), ErrorCipher);
}

TEST(RSAKeyChecks, BlindedResultsEqualTheUnblindedOnes) {
  // The same input through engines of the same key, with and without e (which blinds), with
  // and without the primes, many times (the blinding pair changes at every use).
  const TRSAKeyParts& k = SmallKey();
  Giant n = FromHexNumber(k.N), e = FromHexNumber(k.E), d = FromHexNumber(k.D), p = FromHexNumber(k.P),
        q = FromHexNumber(k.Q), zero(NewGiantInt()), x(NewGiantInt()), want(NewGiantInt());
  TRSAPrivateEngine plain, crt, direct;
  plain.Prepare(n.get(), d.get(), zero.get(), zero.get(), zero.get());
  crt.Prepare(n.get(), d.get(), p.get(), q.get(), e.get());
  direct.Prepare(n.get(), d.get(), zero.get(), zero.get(), e.get());
  ASSERT_TRUE(crt.UsesCrt());
  for (int i = 0; i < 20; ++i) {
    randg(want.get(), bitlen(n.get()) - 1, false, false);
    justg(want.get());
    gtog(want.get(), x.get());
    ASSERT_TRUE(plain.Apply(x.get()));
    gtog(x.get(), want.get());
    for (const TRSAPrivateEngine* engine : {&crt, &direct}) {
      Giant y(NewGiantInt());
      gtog(want.get(), y.get());
      // Back to the input, then forward again: x^d through the engine equals the plain one.
      RSAPublicOp(y.get(), e.get(), n.get());
      ASSERT_TRUE(engine->Apply(y.get()));
      EXPECT_EQ(compg(y.get(), want.get()), 0) << i;
    }
  }
}

// ---- Outside public keys: bounded before the work ----------------------------------------------

TEST(RSAOutsideKeys, CertificateVerificationBoundsTheKey) {
  TQZ_X509Certificate cert(nullptr);
  cert.SetName("Cert");
  cert.SetPublicKeyAlgorithm("1.2.840.113549.1.1.1");
  cert.SetPublicKeyBitValue(StrToHexStr(IntegerSequence({OddNumber(16384), OddNumber(32760)})));
  cert.SetSignatureValue(std::string(4096, 'A'));
  EXPECT_EQ(ErrorOf([&] { cert.VerifySignature(); }),
            "RSA public key refused: the public exponent is not below the modulus");
  cert.SetPublicKeyBitValue(StrToHexStr(IntegerSequence({OddNumber(4096), OddNumber(4000)})));
  EXPECT_EQ(
      ErrorOf([&] { cert.VerifySignature(); }),
      "RSA public key refused: the public exponent of 4000 bits is longer than 64 bits with a modulus over 3072 bits");
}

TEST(RSAOutsideKeys, ToolRefusesHostileKeysWithinATimeAndMemoryCeiling) {
  // Through the tool, as an attacker would hand them over: each refused at once, where the
  // 16384-bit key with a 32760-bit exponent cost 17 s a signature before. The ceiling is kept
  // by timeout(1) and the peak-memory helper, not by measuring.
  const std::string key = test::CliTemp("qz_rsa_hostile_", "hostile.der");
  const std::string sig = test::CliTemp("qz_rsa_hostile_", "hostile.sig");
  const std::string msg = test::CliTemp("qz_rsa_hostile_", "hostile.msg");
  test::WriteFile(sig, RandomNonZero(2048));
  test::WriteFile(msg, std::string(100000, 'm'));
  for (const BadKey& bad : BadKeys()) {
    if (bad.scope != kOutsideOnly || bad.der.size() < 512) continue;
    SCOPED_TRACE(bad.what);
    test::WriteFile(key, bad.der);
    for (const std::string& cmd : {"rsa verify --pubkey '" + key + "' --sig '" + sig + "' --in '" + msg + "'",
                                   "rsa encrypt --pubkey '" + key + "' --in '" + msg + "'"}) {
      int status = -1;
      const std::string err = test::Shell(
          std::string("timeout 60 '") + QZ_PEAK_RSS_PATH + "' '" + QZ_CLI_PATH + "' " + cmd + " 2>&1 >/dev/null",
          &status);
      EXPECT_EQ(status, 1) << err;  // 124 would be the timeout
      EXPECT_NE(err.find(bad.says), std::string::npos) << err;
      const size_t at = err.find("peak_rss_kib=");
      ASSERT_NE(at, std::string::npos);
      EXPECT_LT(std::stol(err.substr(at + 13)), 64 * 1024) << err;
    }
  }
  for (const std::string& f : {key, sig, msg}) std::remove(f.c_str());
}

// ---- Standard signature algorithms --------------------------------------------------------------

TEST(RSAStandardAlgorithms, IdentifiersTheMapLacksSignAndVerifyAsPkcs1Names) {
  static const TRSAKeyParts k = [] {
    TQZ_PrimeGenerator gen(nullptr);
    return RSAGenerateKeyParts(1024, 65537, gen);
  }();
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetName("rsa");
  AssignRSAKeyParts(rsa, k);
  const std::string msg = "standard identifiers";
  TQZ_DigestSHA224 sha224(nullptr);
  TQZ_DigestSHA256 sha256(nullptr);
  TQZ_DigestSHA384 sha384(nullptr);
  const struct {
    const char* signature;
    const char* digest;
    TQZ_Digest* make;
  } rows[] = {{"1.2.840.113549.1.1.14", kOIDSHA224, &sha224},
              {"1.2.840.113549.1.1.11", kOIDSHA256, &sha256},
              {"1.2.840.113549.1.1.12", kOIDSHA384, &sha384}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.signature);
    rsa.SetSignatureAlgorithm(row.signature);
    rsa.SignString(msg);
    row.make->CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
    const std::string digest(static_cast<const char*>(row.make->GetDigest()),
                             static_cast<size_t>(row.make->GetDigestByteLen()));
    // The signature PKCS#1 (and so every other verifier) expects for that digest.
    std::string expected = StrToHexStr(RSASignDigest(k, row.digest, digest));
    while (expected.compare(0, 2, "00") == 0) expected.erase(0, 2);
    EXPECT_EQ(rsa.GetSignatureValueHexStr(), expected);
    rsa.SetSignatureToVerifyHexStr(rsa.GetSignatureValueHexStr());
    rsa.VerifyStringSignature(msg);
    EXPECT_EQ(rsa.GetEmbeddedDigestOID(), row.digest);
    EXPECT_EQ(rsa.GetDecryptedSignatureAlgorithm(), row.signature);
    // A signing digest the map lacks reads as its standard algorithm too.
    rsa.SetSigningDigest(row.make);
    EXPECT_EQ(rsa.GetSignatureAlgorithm(), row.signature);
    rsa.SetSigningDigest(nullptr);
  }
  // The map still comes first: the default keeps SHA-1 under the SHA-1 component's identifier.
  rsa.SetSignatureAlgorithm("1.2.840.113549.1.1.5");
  rsa.SignString(msg);
  rsa.SetSignatureToVerifyHexStr(rsa.GetSignatureValueHexStr());
  rsa.VerifyStringSignature(msg);
  EXPECT_EQ(rsa.GetEmbeddedDigestOID(), "1.2.840.113549.2.7");
  rsa.SetSignatureAlgorithm("1.2.3.4");
  EXPECT_EQ(ErrorOf([&] { rsa.SignString(msg); }), "Trying to sign by unknown algorithm: '1.2.3.4'");
}

}  // namespace
}  // namespace qz
