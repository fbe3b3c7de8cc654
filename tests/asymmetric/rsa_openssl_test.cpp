// RSA against OpenSSL's libcrypto on random keys from 512 to 4096 bits: keys written by either
// side read by the other, signatures with every digest and PKCS#1 v1.5 / OAEP ciphertexts made by
// either side accepted by the other, and the private operation (direct and CRT) equal to
// OpenSSL's raw one.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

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
#include "framework/Random.h"
#include "random/QZPrimes.h"
#include "support/Cli.h"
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

// OpenSSL keys, made once per size; the 4096-bit one, whose generation would dominate the run
// of every test here, is one openssl made for the repository's test data.
const EVP_PKEY* OpenSSLKey(unsigned bits) {
  static std::map<unsigned, Pkey> keys;
  Pkey& k = keys[bits];
  if (!k && bits == 4096) {
    const std::string pem = test::ReadFile(test::VectorPath("rsa-4096.pem"));
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    k.reset(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
  }
  if (!k) k.reset(EVP_RSA_gen(bits));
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

const unsigned kSizes[] = {512, 768, 1024, 2048, 4096};

std::string Random(size_t n) {
  std::string s(n, '\0');
  RandomBytes(s.data(), n);
  return s;
}

TEST(RSAOpenSSL, KeysWrittenByEitherSideReadByTheOther) {
  for (unsigned bits : kSizes) {
    SCOPED_TRACE(bits);
    const EVP_PKEY* k = OpenSSLKey(bits);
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
        const char* label = row.format == TRSAKeyFormat::Pkcs1Private  ? "RSA PRIVATE KEY"
                            : row.format == TRSAKeyFormat::Pkcs8Private ? "PRIVATE KEY"
                            : row.format == TRSAKeyFormat::Pkcs1Public  ? "RSA PUBLIC KEY"
                                                                        : "PUBLIC KEY";
        TRSAKeyFormat format{};
        const TRSAKeyParts got = ParseRSAKey(pem ? "junk before\n" + PEMEncode(label, *row.der) : *row.der, "t", &format);
        EXPECT_EQ(static_cast<int>(format), static_cast<int>(row.format)) << label;
        EXPECT_EQ(got.N, expected.N);
        EXPECT_EQ(got.E, expected.E);
        if (row.priv) {
          EXPECT_EQ(got.D, expected.D);
          EXPECT_EQ(got.P, expected.P);
          EXPECT_EQ(got.Q, expected.Q);
          EXPECT_EQ(got.QInv, expected.QInv);
        }
      }
    }
    // Ours back to OpenSSL, byte for byte where the encoding is unique.
    EXPECT_EQ(ToHex(RSAPrivateKeyToDER(expected)), ToHex(pkcs1));
    EXPECT_EQ(ToHex(RSAPublicKeyToSPKIDER(expected)), ToHex(spki));
    EXPECT_EQ(ToHex(RSAPublicKeyToDER(expected)), ToHex(pub1));
    const std::string p8ours = RSAPrivateKeyToPKCS8DER(expected);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p8ours.data());
    Pkey back(d2i_AutoPrivateKey(nullptr, &q, static_cast<long>(p8ours.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(Bn(back.get(), OSSL_PKEY_PARAM_RSA_D), expected.D);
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
  for (int bits : {512, 1024, 1031, 2048}) {
    SCOPED_TRACE(bits);
    const TRSAKeyParts k = RSAGenerateKeyParts(bits, bits == 1031 ? 3 : 65537, gen);
    EXPECT_EQ(k.Bits(), bits);
    Pkey pk = ToOpenSSL(k);
    ASSERT_TRUE(pk);
    Ctx ctx(EVP_PKEY_CTX_new(pk.get(), nullptr));
    EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);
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
  for (unsigned bits : kSizes) {
    SCOPED_TRACE(bits);
    const EVP_PKEY* k = OpenSSLKey(bits);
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
  if ((encrypt ? EVP_PKEY_encrypt(c.get(), op, &len, ip, in.size()) : EVP_PKEY_decrypt(c.get(), op, &len, ip, in.size())) !=
      1)
    return "failed";
  out.resize(len);
  return out;
}

TEST(RSAOpenSSL, CiphertextsAcceptedBothWays) {
  for (unsigned bits : kSizes) {
    SCOPED_TRACE(bits);
    const EVP_PKEY* k = OpenSSLKey(bits);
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
  for (unsigned bits : kSizes) {
    SCOPED_TRACE(bits);
    const EVP_PKEY* k = OpenSSLKey(bits);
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
      in[0] = static_cast<char>(static_cast<uint8_t>(in[0]) % 0x7F);  // below n
      if (i == 0) in.assign(klen, '\0');                                // zero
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

}  // namespace
}  // namespace qz
