// RSA against OpenSSL's libcrypto on keys of many shapes from 512 to 16384 bits (odd lengths,
// exponents from 3 to 170 bits, p < q, three primes): keys written by either side read by the
// other, the component's key-pair files included; signatures with every digest and PKCS#1 v1.5 /
// OAEP ciphertexts at every length made by either side accepted by the other, and the forms
// either refuses; the private operation (direct and CRT) and the public one equal to OpenSSL's.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/Random.h"
#include "framework/Streams.h"
#include "random/QZPrimes.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ToHex;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

std::string Bn(const EVP_PKEY* k, const char* name) {
  BIGNUM* bn = nullptr;
  if (!EVP_PKEY_get_bn_param(k, name, &bn)) return std::string();
  char* hex = BN_bn2hex(bn);
  std::string out(hex);
  OPENSSL_free(hex);
  BN_free(bn);
  while (out.size() >= 2 && out.compare(0, 2, "00") == 0) out.erase(0, 2);
  if (out == "0") out.clear();
  return out;
}

template <typename Fn>
std::string Der(Fn i2d) {
  unsigned char* buf = nullptr;
  const int len = i2d(&buf);
  std::string out(reinterpret_cast<char*>(buf), static_cast<size_t>(len > 0 ? len : 0));
  OPENSSL_free(buf);
  return out;
}

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using BigNum = std::unique_ptr<BIGNUM, BnFree>;

BigNum BnParam(const EVP_PKEY* k, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(k, name, &bn);
  return BigNum(bn);
}

// The shapes of key OpenSSL makes that a reader may trip over: lengths that are not whole bytes
// or one bit past them, exponents from 3 to one wider than a machine word, and the primes in
// either order (p < q is legal, and only the CRT coefficient's definition tells them apart).
struct Shape {
  const char* name;
  unsigned bits;
  const char* e;  // decimal
  bool smallerPFirst = false;
};
constexpr const char* kLargeE = "1000000000000000000000000000000000000000000000000001";  // 10^51 + 1
const Shape kShapes[] = {
    {"512/65537", 512, "65537"},     {"768/3", 768, "3"},           {"1023/3", 1023, "3"},
    {"1024/17", 1024, "17"},         {"1025/large", 1025, kLargeE}, {"2047/65537", 2047, "65537"},
    {"2048/3 p<q", 2048, "3", true}, {"2048/large", 2048, kLargeE}, {"3072/17", 3072, "17"},
    {"4096/65537", 4096, "65537"},
};

Pkey Generate(unsigned bits, const char* e, int primes = 2) {
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  BIGNUM* pub = nullptr;
  BN_dec2bn(&pub, e);
  EVP_PKEY* k = nullptr;
  const bool ok = EVP_PKEY_keygen_init(ctx.get()) == 1 &&
                  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) == 1 &&
                  EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), pub) == 1 &&
                  EVP_PKEY_CTX_set_rsa_keygen_primes(ctx.get(), primes) == 1 && EVP_PKEY_generate(ctx.get(), &k) == 1;
  BN_free(pub);
  EXPECT_TRUE(ok) << bits << " bits, e = " << e;
  return Pkey(k);
}

// The same key with its primes exchanged: p < q, the CRT exponents exchanged with them and the
// coefficient q^-1 mod p taken for the new order.
Pkey WithPrimesExchanged(const EVP_PKEY* k) {
  BigNum n = BnParam(k, OSSL_PKEY_PARAM_RSA_N), e = BnParam(k, OSSL_PKEY_PARAM_RSA_E),
         d = BnParam(k, OSSL_PKEY_PARAM_RSA_D), p = BnParam(k, OSSL_PKEY_PARAM_RSA_FACTOR1),
         q = BnParam(k, OSSL_PKEY_PARAM_RSA_FACTOR2), dp = BnParam(k, OSSL_PKEY_PARAM_RSA_EXPONENT1),
         dq = BnParam(k, OSSL_PKEY_PARAM_RSA_EXPONENT2);
  if (BN_cmp(p.get(), q.get()) < 0) std::swap(p, q), std::swap(dp, dq);  // p > q first
  BN_CTX* bctx = BN_CTX_new();
  BigNum coefficient(BN_mod_inverse(nullptr, p.get(), q.get(), bctx));  // new q = old p, new p = old q
  BN_CTX_free(bctx);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, q.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, p.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, dq.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, dp.get());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, coefficient.get());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* out = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &out, EVP_PKEY_KEYPAIR, params), 1);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  return Pkey(out);
}

// OpenSSL keys, made once per shape; the 3072- and 4096-bit ones, whose generation would
// dominate the run of every test here, are ones openssl made for the repository's test data.
const EVP_PKEY* OpenSSLKey(const Shape& shape) {
  static std::map<std::string, Pkey> keys;
  Pkey& k = keys[shape.name];
  if (k) return k.get();
  if (shape.bits == 3072 || shape.bits == 4096) {
    const std::string pem = test::ReadFile(test::VectorPath(shape.bits == 3072 ? "rsa-3072-e17.pem" : "rsa-4096.pem"));
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    k.reset(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
  } else {
    k = Generate(shape.bits, shape.e);
    if (shape.smallerPFirst) k = WithPrimesExchanged(k.get());
  }
  return k.get();
}

TRSAKeyParts PartsOf(const EVP_PKEY* k) {
  TRSAKeyParts p;
  p.N = Bn(k, OSSL_PKEY_PARAM_RSA_N);
  p.E = Bn(k, OSSL_PKEY_PARAM_RSA_E);
  p.D = Bn(k, OSSL_PKEY_PARAM_RSA_D);
  p.P = Bn(k, OSSL_PKEY_PARAM_RSA_FACTOR1);
  p.Q = Bn(k, OSSL_PKEY_PARAM_RSA_FACTOR2);
  p.DP = Bn(k, OSSL_PKEY_PARAM_RSA_EXPONENT1);
  p.DQ = Bn(k, OSSL_PKEY_PARAM_RSA_EXPONENT2);
  p.QInv = Bn(k, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  return p;
}

using test::ErrorOf;

std::string Temp(const std::string& tag) { return test::CliTemp("qz_rsa_openssl_", tag); }

std::string Stripped(std::string hex) {
  while (hex.size() >= 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

std::string Random(size_t n) {
  std::string s(n, '\0');
  RandomBytes(s.data(), n);
  return s;
}

TEST(RSAOpenSSL, KeysWrittenByEitherSideReadByTheOther) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const EVP_PKEY* k = OpenSSLKey(shape);
    const TRSAKeyParts expected = PartsOf(k);
    EVP_PKEY* kk = const_cast<EVP_PKEY*>(k);
    const std::string pkcs1 = Der([&](unsigned char** b) { return i2d_PrivateKey(kk, b); });
    const std::string spki = Der([&](unsigned char** b) { return i2d_PUBKEY(kk, b); });
    const std::string pub1 = Der([&](unsigned char** b) { return i2d_PublicKey(kk, b); });
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(kk);
    const std::string pkcs8 = Der([&](unsigned char** b) { return i2d_PKCS8_PRIV_KEY_INFO(p8, b); });
    PKCS8_PRIV_KEY_INFO_free(p8);
    const struct {
      const std::string* der;
      TRSAKeyFormat format;
      bool priv;
    } rows[] = {{&pkcs1, TRSAKeyFormat::Pkcs1Private, true},
                {&pkcs8, TRSAKeyFormat::Pkcs8Private, true},
                {&spki, TRSAKeyFormat::SubjectPublicKeyInfo, false},
                {&pub1, TRSAKeyFormat::Pkcs1Public, false}};
    for (const auto& row : rows) {
      for (bool pem : {false, true}) {
        const char* label = row.format == TRSAKeyFormat::Pkcs1Private   ? "RSA PRIVATE KEY"
                            : row.format == TRSAKeyFormat::Pkcs8Private ? "PRIVATE KEY"
                            : row.format == TRSAKeyFormat::Pkcs1Public  ? "RSA PUBLIC KEY"
                                                                        : "PUBLIC KEY";
        TRSAKeyFormat format{};
        const TRSAKeyParts got =
            ParseRSAKey(pem ? "junk before\n" + PEMEncode(label, *row.der) : *row.der, "t", &format);
        EXPECT_EQ(static_cast<int>(format), static_cast<int>(row.format)) << label;
        EXPECT_EQ(got.N, expected.N);
        EXPECT_EQ(got.E, expected.E);
        if (row.priv) {
          EXPECT_EQ(got.D, expected.D);
          EXPECT_EQ(got.P, expected.P);
          EXPECT_EQ(got.Q, expected.Q);
          EXPECT_EQ(got.DP, expected.DP);
          EXPECT_EQ(got.DQ, expected.DQ);
          EXPECT_EQ(got.QInv, expected.QInv);
        }
      }
    }
    // Ours back to OpenSSL, byte for byte where the encoding is unique.
    EXPECT_EQ(ToHex(RSAPrivateKeyToDER(expected)), ToHex(pkcs1));
    EXPECT_EQ(ToHex(RSAPublicKeyToSPKIDER(expected)), ToHex(spki));
    EXPECT_EQ(ToHex(RSAPublicKeyToDER(expected)), ToHex(pub1));
    EXPECT_EQ(ToHex(RSAPrivateKeyToPKCS8DER(expected)), ToHex(pkcs8));
    // The component's key-pair files: OpenSSL's PKCS#1 key imported as DER and as PEM, and
    // exported again, reads in OpenSSL as the same, consistent key. (The component writes the
    // parts as its texts hold them, not minimal DER, so only the numbers can be compared.)
    const std::string der = Temp("pair.der"), pem = Temp("pair.pem");
    test::WriteFile(der, pkcs1);
    test::WriteFile(pem, PEMEncode("RSA PRIVATE KEY", pkcs1));
    for (bool fromPem : {false, true}) {
      SCOPED_TRACE(fromPem ? "PEM" : "DER");
      TQZ_RSACryptography rsa(nullptr);
      if (fromPem)
        rsa.ImportKeyPairFromPEM(pem);
      else
        rsa.ImportKeyPairFromDER(der);
      EXPECT_EQ(Stripped(rsa.GetKeyNPubHexStr()), expected.N);
      EXPECT_EQ(Stripped(rsa.GetKeyEHexStr()), expected.E);
      EXPECT_EQ(Stripped(rsa.GetKeyDHexStr()), expected.D);
      EXPECT_EQ(Stripped(rsa.GetPrimePHexStr()), expected.P);
      EXPECT_EQ(Stripped(rsa.GetPrimeQHexStr()), expected.Q);
      EXPECT_TRUE(rsa.UsesCrt());
      const std::string out = Temp("out");
      if (fromPem)
        rsa.ExportKeyPairToPEM(out);
      else
        rsa.ExportKeyPairToDER(out);
      std::string written = test::ReadFile(out);
      BIO* bio = BIO_new_mem_buf(written.data(), static_cast<int>(written.size()));
      Pkey back(fromPem ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : d2i_PrivateKey_bio(bio, nullptr));
      BIO_free(bio);
      ASSERT_TRUE(back);
      const TRSAKeyParts got = PartsOf(back.get());
      EXPECT_EQ(got.N, expected.N);
      EXPECT_EQ(got.D, expected.D);
      EXPECT_EQ(got.P, expected.P);
      EXPECT_EQ(got.DQ, expected.DQ);
      EXPECT_EQ(got.QInv, expected.QInv);
      if (!fromPem) {  // the same numbers either way; OpenSSL's check tests the primes, which takes time
        Ctx check(EVP_PKEY_CTX_new(back.get(), nullptr));
        EXPECT_EQ(EVP_PKEY_check(check.get()), 1);
      }
    }
    // The public bit value is PKCS#1 RSAPublicKey: OpenSSL's file in, the same bytes out.
    const std::string pub = Temp("pub.der"), pubOut = Temp("pub.out");
    test::WriteFile(pub, pub1);
    TQZ_RSACryptography rsa(nullptr);
    rsa.ImportPublicKey(pub);
    EXPECT_EQ(Stripped(rsa.GetKeyNPubHexStr()), expected.N);
    rsa.ExportPublicKey(pubOut);
    EXPECT_EQ(ToHex(test::ReadFile(pubOut)), ToHex(pub1));
  }
}

// A key of ours, in OpenSSL.
Pkey ToOpenSSL(const TRSAKeyParts& k) {
  const std::string der = RSAPrivateKeyToDER(k);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  return Pkey(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size())));
}

TEST(RSAOpenSSL, GeneratedKeysPassOpenSSLsCheck) {
  TQZ_PrimeGenerator gen(nullptr);
  // Lengths on either side of whole bytes, and exponents up to the largest the tool takes.
  const struct {
    int bits;
    uint32_t e;
  } rows[] = {{512, 65537},       {513, 3},  {1023, 17},    {1024, 65537},
              {1025, 2147483647}, {1031, 3}, {2047, 65537}, {2048, 65537}};
  // Through the generator component and through the key-prime search (the tool's).
  for (bool search : {false, true}) {
    for (const auto& [bits, e] : rows) {
      SCOPED_TRACE(testing::Message() << bits << (search ? " bits, key-prime search" : " bits, generator"));
      const TRSAKeyParts k = search ? RSAGenerateKeyParts(bits, e) : RSAGenerateKeyParts(bits, e, gen);
      EXPECT_EQ(k.Bits(), bits);
      Pkey pk = ToOpenSSL(k);
      ASSERT_TRUE(pk);
      Ctx ctx(EVP_PKEY_CTX_new(pk.get(), nullptr));
      EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);
    }
  }
  // The component's own key generation gives a key OpenSSL can use too.
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetPrimeGenerator(&gen);
  rsa.SetSmallPublicExp(65537);
  rsa.GenerateKeys(64);
  TRSAKeyParts pub;
  pub.N = rsa.GetKeyNPubHexStr();
  pub.E = rsa.GetKeyEHexStr();
  const std::string spki = RSAPublicKeyToSPKIDER(pub);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(spki.data());
  Pkey pk(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
  ASSERT_TRUE(pk);
  rsa.SignString("x");
  const std::string info = EncodeDigestInfo("1.2.840.113549.2.7", [] {
    const auto d = ExtractDigestSHA1("x", 1);
    return std::string(d.begin(), d.end());
  }());
  Ctx ctx(EVP_PKEY_CTX_new(pk.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
  EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
  std::string sig = test::FromHex(rsa.GetSignatureValueHexStr());
  sig.insert(0, 64 - sig.size(), '\0');
  EXPECT_EQ(EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char*>(info.data()), info.size()),
            1);
  // Its key-pair files (no primes: generation publishes none) and key file give the same keys
  // back; the key-pair files in minimal DER (E as 010001, not the text's 00010001).
  const std::string der = Temp("gen.der"), pem = Temp("gen.pem"), keys = Temp("gen.keys");
  rsa.ExportKeyPairToDER(der);
  rsa.ExportKeyPairToPEM(pem);
  rsa.SaveKeysToFile(keys);
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    TQZ_RSACryptography back(nullptr);
    if (how == 0)
      back.ImportKeyPairFromDER(der);
    else if (how == 1)
      back.ImportKeyPairFromPEM(pem);
    else
      back.LoadKeysFromFile(keys);
    EXPECT_EQ(back.GetPublicKeyBitValue(),
              how == 2 ? rsa.GetPublicKeyBitValue() : RSAMinimalKeyDER(rsa.GetPublicKeyBitValue()));
    EXPECT_EQ(RSAMinimalKeyDER(back.GetPrivateKeyBitValue()), RSAMinimalKeyDER(rsa.GetPrivateKeyBitValue()));
    back.SignString("x");
    EXPECT_EQ(back.GetSignatureValueHexStr(), rsa.GetSignatureValueHexStr());
  }
}

struct DigestRow {
  const char* name;
  const char* oid;
  std::function<std::unique_ptr<TQZ_Digest>()> make;
  const char* openssl;  // for EVP_DigestSign, when this OpenSSL has the digest; else null
};

std::unique_ptr<TQZ_Digest> Mdx(TMDXVersion v) {
  auto d = std::make_unique<TQZ_DigestMDX>(nullptr);
  d->SetVersion(v);
  return d;
}

const std::vector<DigestRow>& Digests() {
  static const std::vector<DigestRow> rows = {
      {"md2", "1.2.840.113549.2.2", [] { return Mdx(dgMD2); }, nullptr},
      {"md4", "1.2.840.113549.2.4", [] { return Mdx(dgMD4); }, nullptr},
      {"md5", "1.2.840.113549.2.5", [] { return Mdx(dgMD5); }, "MD5"},
      {"sha1", "1.3.14.3.2.26", [] { return std::make_unique<TQZ_DigestSHA1>(nullptr); }, "SHA1"},
      {"ripemd160", "1.3.36.3.2.1", [] { return std::make_unique<TQZ_DigestRIPEMD160>(nullptr); }, nullptr},
  };
  return rows;
}

std::string Digest(const DigestRow& row, const std::string& msg) {
  auto d = row.make();
  d->CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
  return std::string(static_cast<const char*>(d->GetDigest()), static_cast<size_t>(d->GetDigestByteLen()));
}

TEST(RSAOpenSSL, SignaturesWithEveryDigestAcceptedBothWays) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const EVP_PKEY* k = OpenSSLKey(shape);
    const unsigned bits = shape.bits;
    EVP_PKEY* kk = const_cast<EVP_PKEY*>(k);
    const TRSAKeyParts parts = PartsOf(k);
    const size_t klen = (bits + 7) / 8;
    for (const DigestRow& row : Digests()) {
      SCOPED_TRACE(row.name);
      const std::string msg = Random(1 + RandomBelow(300));
      const std::string info = EncodeDigestInfo(row.oid, Digest(row, msg));
      // Ours signs (the component, with the primes, through the CRT).
      TQZ_RSACryptography rsa(nullptr);
      AssignRSAKeyParts(rsa, parts);
      std::unique_ptr<TQZ_Digest> digest = row.make();
      digest->SetObjectID(row.oid);
      rsa.SetSigningDigest(digest.get());
      rsa.SignString(msg);
      std::string ours = test::FromHex(rsa.GetSignatureValueHexStr());
      ours.insert(0, klen - ours.size(), '\0');
      EXPECT_EQ(ToHex(ours), ToHex(RSASignDigest(parts, row.oid, Digest(row, msg))));
      // OpenSSL recovers exactly the DigestInfo.
      Ctx v(EVP_PKEY_CTX_new(kk, nullptr));
      ASSERT_EQ(EVP_PKEY_verify_recover_init(v.get()), 1);
      EVP_PKEY_CTX_set_rsa_padding(v.get(), RSA_PKCS1_PADDING);
      std::string recovered(klen, '\0');
      size_t rlen = recovered.size();
      ASSERT_EQ(EVP_PKEY_verify_recover(v.get(), reinterpret_cast<unsigned char*>(recovered.data()), &rlen,
                                        reinterpret_cast<const unsigned char*>(ours.data()), ours.size()),
                1);
      recovered.resize(rlen);
      EXPECT_EQ(ToHex(recovered), ToHex(info));
      // OpenSSL signs the same DigestInfo: the same bytes, and ours accepts them.
      Ctx s(EVP_PKEY_CTX_new(kk, nullptr));
      ASSERT_EQ(EVP_PKEY_sign_init(s.get()), 1);
      EVP_PKEY_CTX_set_rsa_padding(s.get(), RSA_PKCS1_PADDING);
      std::string theirs(klen, '\0');
      size_t slen = theirs.size();
      ASSERT_EQ(EVP_PKEY_sign(s.get(), reinterpret_cast<unsigned char*>(theirs.data()), &slen,
                              reinterpret_cast<const unsigned char*>(info.data()), info.size()),
                1);
      EXPECT_EQ(ToHex(theirs), ToHex(ours));
      std::string oid, embedded;
      EXPECT_EQ(RSAOpenSignature(parts, theirs, oid, embedded), "");
      EXPECT_EQ(oid, row.oid);
      if (std::string(row.name) != "ripemd160") {  // CreateDigest makes no RIPEMD-160 component
        TQZ_RSACryptography verifier(nullptr);
        verifier.AssignPublicKey(parts.N, parts.E);
        verifier.SetSignatureToVerifyHexStr(ToHex(theirs));
        EXPECT_NO_THROW(verifier.VerifyStringSignature(msg));
      }
      if (row.openssl) {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        ASSERT_EQ(EVP_DigestSignInit_ex(md, nullptr, row.openssl, nullptr, nullptr, kk, nullptr), 1);
        std::string full(klen, '\0');
        size_t flen = full.size();
        ASSERT_EQ(EVP_DigestSign(md, reinterpret_cast<unsigned char*>(full.data()), &flen,
                                 reinterpret_cast<const unsigned char*>(msg.data()), msg.size()),
                  1);
        EVP_MD_CTX_free(md);
        EXPECT_EQ(ToHex(full), ToHex(ours));
      }
    }
  }
}

std::string OpenSSLCipher(const EVP_PKEY* k, bool encrypt, int padding, const std::string& in) {
  Ctx c(EVP_PKEY_CTX_new(const_cast<EVP_PKEY*>(k), nullptr));
  if ((encrypt ? EVP_PKEY_encrypt_init(c.get()) : EVP_PKEY_decrypt_init(c.get())) != 1) return "init";
  EVP_PKEY_CTX_set_rsa_padding(c.get(), padding);
  size_t len = 0;
  const auto* ip = reinterpret_cast<const unsigned char*>(in.data());
  if ((encrypt ? EVP_PKEY_encrypt(c.get(), nullptr, &len, ip, in.size())
               : EVP_PKEY_decrypt(c.get(), nullptr, &len, ip, in.size())) != 1)
    return "size";
  std::string out(len, '\0');
  auto* op = reinterpret_cast<unsigned char*>(out.data());
  if ((encrypt ? EVP_PKEY_encrypt(c.get(), op, &len, ip, in.size())
               : EVP_PKEY_decrypt(c.get(), op, &len, ip, in.size())) != 1)
    return "failed";
  out.resize(len);
  return out;
}

TEST(RSAOpenSSL, CiphertextsAcceptedBothWays) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const EVP_PKEY* k = OpenSSLKey(shape);
    const unsigned bits = shape.bits;
    const TRSAKeyParts parts = PartsOf(k);
    const uint32_t klen = (bits + 7) / 8;
    for (TRSAEncryptionScheme scheme : {esPkcs1, esOaep}) {
      SCOPED_TRACE(scheme == esPkcs1 ? "pkcs1" : "oaep");
      const int padding = scheme == esPkcs1 ? RSA_PKCS1_PADDING : RSA_PKCS1_OAEP_PADDING;
      const uint32_t maxLen = scheme == esPkcs1 ? klen - 11 : klen - 42;
      TQZ_RSACryptography rsa(nullptr);
      TQZ_DigestSHA1 sha(nullptr);
      rsa.SetEncryptionScheme(scheme);
      rsa.SetEncryptingDigest(&sha);
      AssignRSAKeyParts(rsa, parts);
      for (uint32_t len : {1u, maxLen / 2, maxLen}) {
        const std::string msg = Random(len);
        const std::string ct = test::FromHex(rsa.EncryptString(msg));
        ASSERT_EQ(ct.size(), klen);
        EXPECT_EQ(ToHex(OpenSSLCipher(k, false, padding, ct)), ToHex(msg));
        const std::string theirs = OpenSSLCipher(k, true, padding, msg);
        ASSERT_EQ(theirs.size(), klen);
        EXPECT_EQ(rsa.DecryptHexString(ToHex(theirs)), ToHex(msg));
        rsa.SetSeedHexStr("");  // a fresh seed for the next OAEP message
      }
    }
  }
}

TEST(RSAOpenSSL, PrivateOperationEqualsTheRawOne) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const EVP_PKEY* k = OpenSSLKey(shape);
    const unsigned bits = shape.bits;
    const TRSAKeyParts parts = PartsOf(k);
    const uint32_t klen = (bits + 7) / 8;
    auto giant = [](const std::string& hex) {
      GiantInt g = NewGiantInt();
      HexToGiantInt(hex, g);
      return g;
    };
    GiantInt n = giant(parts.N), d = giant(parts.D), e = giant(parts.E), p = giant(parts.P), q = giant(parts.Q);
    GiantInt zero = NewGiantInt(), x = NewGiantInt();
    TRSAPrivateEngine crt, direct;
    crt.Prepare(n, d, p, q, e);
    direct.Prepare(n, d, zero, zero, e);
    EXPECT_TRUE(crt.UsesCrt());
    EXPECT_FALSE(direct.UsesCrt());
    for (int i = 0; i < 3; ++i) {
      std::string in = Random(klen);
      in[0] = static_cast<char>(static_cast<uint8_t>(in[0]) >> (8 - (bits - 1) % 8));  // below n
      if (i == 0) in.assign(klen, '\0');                                               // zero
      const std::string expected = OpenSSLCipher(k, false, RSA_NO_PADDING, in);
      for (const TRSAPrivateEngine* engine : {&crt, &direct}) {
        BytesToGiant(reinterpret_cast<const uint8_t*>(in.data()), klen, x);
        engine->Apply(x);
        std::string out(klen, '\0');
        GiantToBytes(x, reinterpret_cast<uint8_t*>(out.data()), klen);
        EXPECT_EQ(ToHex(out), ToHex(expected)) << (engine == &crt ? "crt" : "direct");
      }
    }
    for (GiantInt g : {n, d, e, p, q, zero, x}) FreeGiantInt(g);
  }
}

// A key of three primes: the tool's reader uses it through n and d alone (its first two primes
// are not the key's), what it signs and decrypts agrees with OpenSSL, and it cannot be written
// out as a two-prime key; the component, which holds two primes, refuses its key-pair files.
TEST(RSAOpenSSL, MultiPrimeKeysAreUsedThroughNAndDOrRefused) {
  Pkey k = Generate(2048, "65537", 3);
  ASSERT_TRUE(k);
  const TRSAKeyParts full = PartsOf(k.get());
  const std::string pkcs1 = Der([&](unsigned char** b) { return i2d_PrivateKey(k.get(), b); });
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(k.get());
  const std::string pkcs8 = Der([&](unsigned char** b) { return i2d_PKCS8_PRIV_KEY_INFO(p8, b); });
  PKCS8_PRIV_KEY_INFO_free(p8);
  const std::string msg = Random(100);
  std::unique_ptr<TQZ_Digest> sha = std::make_unique<TQZ_DigestSHA256>(nullptr);
  sha->CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
  const std::string digest(static_cast<const char*>(sha->GetDigest()), 32);
  const std::string info = EncodeDigestInfo(kOIDSHA256, digest);
  Ctx s(EVP_PKEY_CTX_new(k.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(s.get()), 1);
  EVP_PKEY_CTX_set_rsa_padding(s.get(), RSA_PKCS1_PADDING);
  std::string theirs(256, '\0');
  size_t slen = theirs.size();
  ASSERT_EQ(EVP_PKEY_sign(s.get(), reinterpret_cast<unsigned char*>(theirs.data()), &slen,
                          reinterpret_cast<const unsigned char*>(info.data()), info.size()),
            1);
  const std::string secret = Random(50);
  const std::string ct = OpenSSLCipher(k.get(), true, RSA_PKCS1_PADDING, secret);
  for (const std::string* der : {&pkcs1, &pkcs8}) {
    SCOPED_TRACE(der == &pkcs1 ? "PKCS#1" : "PKCS#8");
    const TRSAKeyParts parts = ParseRSAKey(PEMEncode(der == &pkcs1 ? "RSA PRIVATE KEY" : "PRIVATE KEY", *der), "k");
    EXPECT_EQ(parts.N, full.N);
    EXPECT_EQ(parts.E, full.E);
    EXPECT_EQ(parts.D, full.D);
    EXPECT_EQ(parts.P + parts.Q + parts.DP + parts.DQ + parts.QInv, "");
    EXPECT_THROW(RSAPrivateKeyToDER(parts), ErrorCipher);
    EXPECT_EQ(ToHex(RSASignDigest(parts, kOIDSHA256, digest)), ToHex(theirs));
    TQZ_RSACryptography rsa(nullptr);
    AssignRSAKeyParts(rsa, parts);
    EXPECT_EQ(rsa.DecryptHexString(ToHex(ct)), ToHex(secret));
  }
  const std::string der = Temp("mp.der"), pem = Temp("mp.pem");
  test::WriteFile(der, pkcs1);
  test::WriteFile(pem, PEMEncode("RSA PRIVATE KEY", pkcs1));
  TQZ_RSACryptography rsa(nullptr);
  EXPECT_EQ(ErrorOf([&] { rsa.ImportKeyPairFromDER(der); }), "File does not contain RSA key pair: '" + der + "'");
  EXPECT_EQ(ErrorOf([&] { rsa.ImportKeyPairFromPEM(pem); }), "File does not contain RSA key pair: '" + pem + "'");
  EXPECT_EQ(rsa.GetPrivateKeyBitValue() + rsa.GetPublicKeyBitValue() + rsa.GetPrimePHexStr(), "");
}

struct OaepDigest {
  const char* openssl;  // nullptr: PKCS#1 v1.5
  std::function<std::unique_ptr<TQZ_Digest>()> make;
};

// Every message length from 0 to the most a block takes, and one past it, in both directions:
// PKCS#1 v1.5, and OAEP with each digest and with a label. A ciphertext with one byte changed,
// and one decrypted under another label, are refused with the one message every decryption
// failure has, and leave no plaintext behind.
TEST(RSAOpenSSL, EncryptionAtEveryLengthBothWays) {
  const struct {
    const Shape* shape;
    const char* md;
    const char* label;
  } rows[] = {
      {&kShapes[2], nullptr, ""},     {&kShapes[4], nullptr, ""},           {&kShapes[0], "MD5", ""},
      {&kShapes[2], "SHA1", ""},      {&kShapes[4], "SHA256", "a label"},   {&kShapes[3], "SHA224", "L"},
      {&kShapes[3], "RIPEMD160", ""}, {&kShapes[5], "SHA384", "label\x01"}, {&kShapes[7], "SHA512", "x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.shape->name) + " " + (row.md ? row.md : "PKCS#1 v1.5") + " '" + row.label + "'");
    const EVP_PKEY* k = OpenSSLKey(*row.shape);
    const uint32_t klen = (row.shape->bits + 7) / 8;
    std::unique_ptr<TQZ_Digest> digest;
    if (row.md) {
      const std::string md = row.md;
      if (md == "MD5")
        digest = Mdx(dgMD5);
      else if (md == "SHA1")
        digest = std::make_unique<TQZ_DigestSHA1>(nullptr);
      else if (md == "RIPEMD160")
        digest = std::make_unique<TQZ_DigestRIPEMD160>(nullptr);
      else if (md == "SHA224")
        digest = std::make_unique<TQZ_DigestSHA224>(nullptr);
      else if (md == "SHA256")
        digest = std::make_unique<TQZ_DigestSHA256>(nullptr);
      else if (md == "SHA384")
        digest = std::make_unique<TQZ_DigestSHA384>(nullptr);
      else
        digest = std::make_unique<TQZ_DigestSHA512>(nullptr);
    }
    const uint32_t hLen = digest ? static_cast<uint32_t>(digest->GetDigestByteLen()) : 0;
    const uint32_t maxLen = row.md ? klen - 2 * hLen - 2 : klen - 11;
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("R");
    rsa.SetEncryptionScheme(row.md ? esOaep : esPkcs1);
    rsa.SetEncryptingDigest(digest.get());
    rsa.SetEncodingParam(row.label);
    AssignRSAKeyParts(rsa, PartsOf(k));
    auto theirs = [&](bool encrypt, const std::string& in) {
      Ctx c(EVP_PKEY_CTX_new(const_cast<EVP_PKEY*>(k), nullptr));
      if ((encrypt ? EVP_PKEY_encrypt_init(c.get()) : EVP_PKEY_decrypt_init(c.get())) != 1) return std::string("init");
      EVP_PKEY_CTX_set_rsa_padding(c.get(), row.md ? RSA_PKCS1_OAEP_PADDING : RSA_PKCS1_PADDING);
      if (row.md) {
        EVP_PKEY_CTX_set_rsa_oaep_md(c.get(), EVP_get_digestbyname(row.md));
        EVP_PKEY_CTX_set_rsa_mgf1_md(c.get(), EVP_get_digestbyname(row.md));
        const size_t n = std::strlen(row.label);
        if (n) EVP_PKEY_CTX_set0_rsa_oaep_label(c.get(), OPENSSL_memdup(row.label, n), static_cast<int>(n));
      }
      std::string out(klen, '\0');
      size_t len = out.size();
      const auto* ip = reinterpret_cast<const unsigned char*>(in.data());
      auto* op = reinterpret_cast<unsigned char*>(out.data());
      if ((encrypt ? EVP_PKEY_encrypt(c.get(), op, &len, ip, in.size())
                   : EVP_PKEY_decrypt(c.get(), op, &len, ip, in.size())) != 1)
        return std::string("failed");
      out.resize(len);
      return out;
    };
    for (uint32_t len = 0; len <= maxLen + 1; ++len) {
      SCOPED_TRACE(len);
      const std::string msg = Random(len);
      // Ours to OpenSSL: one block per maxLen bytes (none for nothing), each OpenSSL's to open.
      const std::string ct = test::FromHex(rsa.EncryptString(msg));
      ASSERT_EQ(ct.size(), (len + maxLen - 1) / maxLen * klen);
      std::string opened;
      for (size_t at = 0; at < ct.size(); at += klen) opened += theirs(false, ct.substr(at, klen));
      EXPECT_EQ(ToHex(opened), ToHex(msg));
      // OpenSSL's to ours; it takes no more than maxLen bytes either.
      const std::string back = theirs(true, msg);
      if (len > maxLen) {
        EXPECT_EQ(back, "failed");
        continue;
      }
      ASSERT_EQ(back.size(), klen);
      EXPECT_EQ(rsa.DecryptHexString(ToHex(back)), ToHex(msg));
      if (len == maxLen / 2) {
        std::string bad = back;
        bad[RandomBelow(klen)] ^= static_cast<char>(1 + RandomBelow(255));
        EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(ToHex(bad)); }), "RSA decode error: 'R'");
        EXPECT_EQ(rsa.GetDecryptedData().Size(), 0);
        if (row.md) {
          rsa.SetEncodingParam(std::string(row.label) + "?");
          EXPECT_EQ(ErrorOf([&] { rsa.DecryptHexString(ToHex(back)); }), "RSA decode error: 'R'");
          EXPECT_EQ(rsa.GetDecryptedData().Size(), 0);
          rsa.SetEncodingParam(row.label);
        }
      }
      if (row.md) rsa.SetSeedHexStr("");  // a fresh seed for the next message
    }
  }
}

// OpenSSL's raw PKCS#1 v1.5 signature over a DigestInfo of our making, k bytes.
std::string SignDigestInfo(const EVP_PKEY* k, const std::string& info) {
  Ctx s(EVP_PKEY_CTX_new(const_cast<EVP_PKEY*>(k), nullptr));
  EVP_PKEY_sign_init(s.get());
  EVP_PKEY_CTX_set_rsa_padding(s.get(), RSA_PKCS1_PADDING);
  std::string out(static_cast<size_t>(EVP_PKEY_get_size(k)), '\0');
  size_t len = out.size();
  EXPECT_EQ(EVP_PKEY_sign(s.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(info.data()), info.size()),
            1);
  out.resize(len);
  return out;
}

// DigestInfos other than the standard one, signed by OpenSSL with e = 3 (where a lax check is a
// forgery): without the NULL parameters (RFC 8017, 9.2 note 2) the component and the tool take
// it; one naming another digest is checked against that digest; anything else around the
// digest is refused, and so are signatures of the wrong length or not below n.
TEST(RSAOpenSSL, SignatureFormsOpenSSLMakes) {
  const EVP_PKEY* k = OpenSSLKey(kShapes[6]);
  const TRSAKeyParts parts = PartsOf(k);
  const std::string msg = "signed message";
  std::unique_ptr<TQZ_Digest> sha256 = std::make_unique<TQZ_DigestSHA256>(nullptr);
  sha256->CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
  const std::string h(static_cast<const char*>(sha256->GetDigest()), 32);
  const auto sha1 = ExtractDigestSHA1(msg.data(), static_cast<uint32_t>(msg.size()));
  const std::string h1(sha1.begin(), sha1.end());
  const std::string oid256 = test::FromHex("0609608648016503040201"), null = test::FromHex("0500");
  auto tlv = [](int tag, const std::string& body) {
    return std::string(1, static_cast<char>(tag)) + std::string(1, static_cast<char>(body.size())) + body;
  };
  const std::string oct = tlv(4, h);
  const char* kFormat = "Invalid signature format: 'R'. Must be 01<$FF>00<DER>";
  // The map has no SHA-256 line: the standard identifier names the algorithm.
  const char* kSHA256RSA = "1.2.840.113549.1.1.11";
  const struct {
    const char* what;
    std::string info;
    const char* component;  // what verification raises; "" when it holds
    const char* algorithm;  // the signature algorithm the component then names
    const char* tool;       // the tool's reason, or "" (then the digest is compared)
  } rows[] = {
      {"standard", tlv(0x30, tlv(0x30, oid256 + null) + oct), "", kSHA256RSA, ""},
      {"no NULL", tlv(0x30, tlv(0x30, oid256) + oct), "", kSHA256RSA, ""},
      {"SHA-1", EncodeDigestInfo("1.3.14.3.2.26", h1), "", "1.3.14.3.2.29", ""},
      {"MD5 named, SHA-256 inside", EncodeDigestInfo("1.2.840.113549.2.5", h), "RSA verify error: 'R'",
       "1.2.840.113549.1.1.4", ""},
      {"parameters not NULL", tlv(0x30, tlv(0x30, oid256 + tlv(4, "")) + oct), kFormat, kSHA256RSA,
       "not in the standard form"},
      {"a third element", tlv(0x30, tlv(0x30, oid256 + null) + oct + null), kFormat, kSHA256RSA, "holds no DigestInfo"},
      {"length in long form", "\x30\x81" + tlv(0x30, tlv(0x30, oid256 + null) + oct).substr(1), kFormat, kSHA256RSA,
       "not in the standard form"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string sig = SignDigestInfo(k, row.info);
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("R");
    rsa.AssignPublicKey(parts.N, parts.E);
    rsa.SetSignatureToVerifyHexStr(ToHex(sig));
    const std::string error = ErrorOf([&] { rsa.VerifyStringSignature(msg); });
    EXPECT_EQ(error, *row.component ? row.component : "(no error)");
    EXPECT_EQ(rsa.GetDecryptedSignatureAlgorithm(), row.algorithm);
    std::string oid, embedded;
    const std::string why = RSAOpenSignature(parts, sig, oid, embedded);
    if (*row.tool) {
      EXPECT_NE(why.find(row.tool), std::string::npos) << why;
    } else {
      EXPECT_EQ(why, "");
    }
  }
  // A signature of another length, or not below n, is refused by both before anything else.
  const std::string good = SignDigestInfo(k, EncodeDigestInfo(kOIDSHA256, h));
  BigNum n = BnParam(k, OSSL_PKEY_PARAM_RSA_N),
         s(BN_bin2bn(reinterpret_cast<const unsigned char*>(good.data()), static_cast<int>(good.size()), nullptr));
  BN_add(s.get(), s.get(), n.get());
  std::string plusN(257, '\0');
  BN_bn2binpad(s.get(), reinterpret_cast<unsigned char*>(plusN.data()), 257);
  std::string nBytes(256, '\0');
  BN_bn2binpad(n.get(), reinterpret_cast<unsigned char*>(nBytes.data()), 256);
  for (const std::string& bad : {good.substr(1), good + "\x01", plusN, nBytes}) {
    SCOPED_TRACE(bad.size());
    TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("R");
    rsa.AssignPublicKey(parts.N, parts.E);
    rsa.SetSignatureToVerifyHexStr(ToHex(bad));
    EXPECT_EQ(ErrorOf([&] { rsa.VerifyStringSignature(msg); }), kFormat);
    std::string oid, embedded;
    EXPECT_NE(RSAOpenSignature(parts, bad, oid, embedded), "");
  }
}

// SHA-2 signatures through the component at every shape, of nothing and of a few megabytes from
// a file: OpenSSL verifies ours (padded to k bytes, which ours need not be) and ours verifies
// OpenSSL's.
TEST(RSAOpenSSL, ComponentSHA2SignaturesOfNothingAndOfMegabytes) {
  const std::string big = Temp("big"), none = Temp("none");
  test::WriteFile(big, Random(3 << 20));
  test::WriteFile(none, "");
  const struct {
    const char* md;
    std::function<std::unique_ptr<TQZ_Digest>()> make;
  } digests[] = {
      {"SHA224", [] { return std::make_unique<TQZ_DigestSHA224>(nullptr); }},
      {"SHA256", [] { return std::make_unique<TQZ_DigestSHA256>(nullptr); }},
      {"SHA384", [] { return std::make_unique<TQZ_DigestSHA384>(nullptr); }},
      {"SHA512", [] { return std::make_unique<TQZ_DigestSHA512>(nullptr); }},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const EVP_PKEY* k = OpenSSLKey(shape);
    EVP_PKEY* kk = const_cast<EVP_PKEY*>(k);
    const size_t klen = (shape.bits + 7) / 8;
    for (const auto& d : digests) {
      SCOPED_TRACE(d.md);
      std::unique_ptr<TQZ_Digest> digest = d.make();
      if (klen < static_cast<size_t>(digest->GetDigestByteLen()) + 19 + 11) continue;  // too short a key for it
      // The big file with one digest per shape, another one for the next shape.
      const std::string& file = (&d - digests) == (&shape - kShapes) % 4 ? big : none;
      const std::string data = test::ReadFile(file);
      TQZ_RSACryptography rsa(nullptr);
      AssignRSAKeyParts(rsa, PartsOf(k));
      rsa.SetSigningDigest(digest.get());
      rsa.SignFile(file);
      std::string ours = test::FromHex(rsa.GetSignatureValueHexStr());
      ours.insert(0, klen - ours.size(), '\0');
      EVP_MD_CTX* md = EVP_MD_CTX_new();
      ASSERT_EQ(EVP_DigestVerifyInit_ex(md, nullptr, d.md, nullptr, nullptr, kk, nullptr), 1);
      EXPECT_EQ(EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(ours.data()), ours.size(),
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()),
                1);
      EVP_MD_CTX_free(md);
      md = EVP_MD_CTX_new();
      ASSERT_EQ(EVP_DigestSignInit_ex(md, nullptr, d.md, nullptr, nullptr, kk, nullptr), 1);
      std::string theirs(klen, '\0');
      size_t len = theirs.size();
      ASSERT_EQ(EVP_DigestSign(md, reinterpret_cast<unsigned char*>(theirs.data()), &len,
                               reinterpret_cast<const unsigned char*>(data.data()), data.size()),
                1);
      EVP_MD_CTX_free(md);
      EXPECT_EQ(ToHex(theirs), ToHex(ours));
      TQZ_RSACryptography verifier(nullptr);
      verifier.AssignPublicKey(PartsOf(k).N, PartsOf(k).E);
      verifier.SetSignatureToVerifyHexStr(ToHex(theirs));
      EXPECT_NO_THROW(verifier.VerifyFileSignature(file));
      TFileStream stream(file, fmOpenRead);
      EXPECT_NO_THROW(verifier.VerifyStreamSignature(stream));
    }
  }
}

// A 16384-bit key (the longest the tool makes, and the longest OpenSSL takes): its public
// operation is past what powermodg prepares, and still gives OpenSSL's results, as do the
// moduli on either side of that edge.
TEST(RSAOpenSSL, PublicOperationOfTheLongestKeys) {
  BN_CTX* bctx = BN_CTX_new();
  for (int bits : {16367, 16368, 16384}) {
    SCOPED_TRACE(bits);
    BigNum n(BN_new()), x(BN_new()), e(BN_new()), r(BN_new());
    BN_rand(n.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_rand_range(x.get(), n.get());
    BN_rand(e.get(), 1 + static_cast<int>(RandomBelow(64)), BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_mod_exp(r.get(), x.get(), e.get(), n.get(), bctx);
    auto giant = [](const BIGNUM* b) {
      char* hex = BN_bn2hex(b);
      GiantInt g = NewGiantInt();
      HexToGiantInt(hex, g);
      OPENSSL_free(hex);
      return g;
    };
    GiantInt gn = giant(n.get()), gx = giant(x.get()), ge = giant(e.get()), gr = giant(r.get());
    RSAPublicOp(gx, ge, gn);
    EXPECT_EQ(compg(gx, gr), 0);
    for (GiantInt g : {gn, gx, ge, gr}) FreeGiantInt(g);
  }
  BN_CTX_free(bctx);
  const std::string pem = test::ReadFile(test::VectorPath("rsa-16384.pem"));
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  Pkey k(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  ASSERT_TRUE(k);
  const TRSAKeyParts parts = PartsOf(k.get());
  TQZ_RSACryptography rsa(nullptr);
  rsa.AssignPublicKey(parts.N, parts.E);
  const std::string msg = Random(1000);
  const std::string ct = test::FromHex(rsa.EncryptString(msg));
  std::string opened;
  for (size_t at = 0; at < ct.size(); at += 2048)
    opened += OpenSSLCipher(k.get(), false, RSA_PKCS1_PADDING, ct.substr(at, 2048));
  EXPECT_EQ(ToHex(opened), ToHex(msg));
  const auto sha1 = ExtractDigestSHA1(msg.data(), static_cast<uint32_t>(msg.size()));
  rsa.SetSignatureToVerifyHexStr(
      ToHex(SignDigestInfo(k.get(), EncodeDigestInfo("1.3.14.3.2.26", std::string(sha1.begin(), sha1.end())))));
  EXPECT_NO_THROW(rsa.VerifyStringSignature(msg));
}

}  // namespace
}  // namespace qz
