// HMAC, PBKDF2 and the `openssl enc` key derivation: the RFC vectors, the component's frame
// behaviour, and differential runs against OpenSSL (Crypto++ for HMAC-MD2) on random inputs.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <cryptopp/hmac.h>
#include <cryptopp/md2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/QZComponent.h"
#include "digest/DigestPaths.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"
#include "framework/Persistence.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ToHex;
using test::VectorRecord;

// Our digest component and OpenSSL's EVP_MD for each algorithm name of the vector files.
struct Alg {
  const char* name;
  const char* oid;
  const EVP_MD* (*evp)();
};

const std::vector<Alg>& Algs() {
  static const std::vector<Alg> algs = {
      {"MD5", "1.2.840.113549.2.5", EVP_md5}, {"SHA-1", "1.3.14.3.2.26", EVP_sha1}, {"SHA-224", kOIDSHA224, EVP_sha224},
      {"SHA-256", kOIDSHA256, EVP_sha256},    {"SHA-384", kOIDSHA384, EVP_sha384},  {"SHA-512", kOIDSHA512, EVP_sha512},
      {"RIPEMD-160", nullptr, EVP_ripemd160},
  };
  return algs;
}

std::unique_ptr<TQZ_Digest> Make(const Alg& a) {
  if (a.oid == nullptr) return std::make_unique<TQZ_DigestRIPEMD160>(nullptr);
  return CreateDigest(a.oid);
}

std::unique_ptr<TQZ_Digest> ByName(const std::string& name) {
  for (const Alg& a : Algs())
    if (name == a.name) return Make(a);
  ADD_FAILURE() << "no algorithm " << name;
  return nullptr;
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(HMAC, Vectors) {
  const int n = test::ForEachVector("hmac.txt", [](const VectorRecord& r) {
    std::unique_ptr<TQZ_Digest> d = ByName(r.Text("alg"));
    ASSERT_NE(d, nullptr);
    const std::string key = r.Bytes("key"), msg = r.Bytes("in"), mac = r.Text("mac");
    EXPECT_EQ(ToHex(HMACBytes(*d, key, msg)), mac);
    // The component, by the raw call and the string form.
    TQZ_HMAC h(nullptr);
    h.SetDigestComponent(d.get());
    h.SetKeyText(key);
    EXPECT_EQ(h.CalcDigestOfString(msg), mac);
    EXPECT_EQ(h.GetDigestByteLen() * 2, static_cast<int32_t>(mac.size()));
  });
  EXPECT_GE(n, 50);
}

TEST(PBKDF2, Vectors) {
  const int n = test::ForEachVector("pbkdf2.txt", [](const VectorRecord& r) {
    std::unique_ptr<TQZ_Digest> d = ByName(r.Text("alg"));
    ASSERT_NE(d, nullptr);
    const std::string dk = r.Bytes("dk");
    EXPECT_EQ(ToHex(PBKDF2(*d, r.Bytes("password"), r.Bytes("salt"), static_cast<uint32_t>(r.Number("iterations")),
                           static_cast<uint32_t>(dk.size()))),
              ToHex(dk));
  });
  EXPECT_GE(n, 15);
}

// Random keys (shorter, equal to and longer than a block), messages and parameters against
// OpenSSL's HMAC, PKCS5_PBKDF2_HMAC and EVP_BytesToKey.
void CompareWithOpenSSL(const Alg& a, std::mt19937& rng) {
  SCOPED_TRACE(a.name);
  std::unique_ptr<TQZ_Digest> d = Make(a);
  const EVP_MD* md = a.evp();
  for (int i = 0; i < 60; ++i) {
    const std::string key = RandomBytes(rng, rng() % 300), msg = RandomBytes(rng, rng() % 700);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_NE(HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
                   msg.size(), out, &len),
              nullptr);
    ASSERT_EQ(ToHex(HMACBytes(*d, key, msg)), ToHex(std::string(reinterpret_cast<char*>(out), len)));
  }
  for (int i = 0; i < 6; ++i) {
    const std::string pw = RandomBytes(rng, rng() % 200), salt = RandomBytes(rng, rng() % 40);
    const uint32_t iter = 1 + rng() % 300, n = 1 + rng() % 150;
    std::string expect(n, '\0');
    ASSERT_EQ(
        PKCS5_PBKDF2_HMAC(pw.data(), static_cast<int>(pw.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), static_cast<int>(iter), md, static_cast<int>(n),
                          reinterpret_cast<unsigned char*>(expect.data())),
        1);
    ASSERT_EQ(ToHex(PBKDF2(*d, pw, salt, iter, n)), ToHex(expect)) << iter << " " << n;
  }
  for (int i = 0; i < 6; ++i) {
    const std::string pw = RandomBytes(rng, rng() % 40);
    const std::string salt = i % 2 ? RandomBytes(rng, 8) : std::string();
    const uint32_t count = 1 + rng() % 3, keyLen = 1 + rng() % 64, ivLen = rng() % 17;
    std::string key(keyLen, '\0'), iv(ivLen, '\0');
    // OpenSSL derives at most EVP_MAX_KEY_LENGTH/EVP_MAX_IV_LENGTH through a cipher; its
    // loop is what BytesToKey follows, so compare through a cipher of the same lengths.
    EVP_CIPHER* c = EVP_CIPHER_meth_new(NID_undef, 1, static_cast<int>(keyLen));
    ASSERT_TRUE(EVP_CIPHER_meth_set_iv_length(c, static_cast<int>(ivLen)));
    ASSERT_EQ(EVP_BytesToKey(c, md, salt.empty() ? nullptr : reinterpret_cast<const unsigned char*>(salt.data()),
                             reinterpret_cast<const unsigned char*>(pw.data()), static_cast<int>(pw.size()),
                             static_cast<int>(count), reinterpret_cast<unsigned char*>(key.data()),
                             reinterpret_cast<unsigned char*>(iv.data())),
              static_cast<int>(keyLen));
    EVP_CIPHER_meth_free(c);
    const TDerivedKey k = BytesToKey(*d, pw, salt, count, keyLen, ivLen);
    ASSERT_EQ(ToHex(k.Key), ToHex(key));
    ASSERT_EQ(ToHex(k.IV), ToHex(iv));
  }
}

// Every algorithm on each SHA-2 compression path, and SHA-1 on each of its own: the keyed
// states and PBKDF2's fixed-layout blocks go through the same dispatch as the digests.
class HMACSHA2Paths : public test::DigestPathTest {};

TEST_P(HMACSHA2Paths, DifferentialAgainstOpenSSL) {
  std::mt19937 rng(4231);
  for (const Alg& a : Algs()) CompareWithOpenSSL(a, rng);
}

INSTANTIATE_TEST_SUITE_P(HMAC, HMACSHA2Paths, ::testing::ValuesIn(test::kSHA2Paths), test::DigestPathName);

class HMACSHA1Paths : public test::DigestPathTest {};

TEST_P(HMACSHA1Paths, DifferentialAgainstOpenSSL) {
  std::mt19937 rng(4232);
  for (const Alg& a : Algs())
    if (std::string(a.name) == "SHA-1") CompareWithOpenSSL(a, rng);
}

INSTANTIATE_TEST_SUITE_P(HMAC, HMACSHA1Paths, ::testing::ValuesIn(test::kSHA1Paths), test::DigestPathName);

// MD2 is not built on the Merkle–Damgård engine; its HMAC (16-byte blocks) against Crypto++.
TEST(HMAC, MD2AgainstCryptoPP) {
  TQZ_DigestMDX md2(nullptr);
  md2.SetVersion(dgMD2);
  std::mt19937 rng(1319);
  for (int i = 0; i < 40; ++i) {
    const std::string key = RandomBytes(rng, rng() % 40), msg = RandomBytes(rng, rng() % 100);
    CryptoPP::HMAC<CryptoPP::Weak::MD2> peer(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    std::string expect(16, '\0');
    peer.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(expect.data()),
                         reinterpret_cast<const CryptoPP::byte*>(msg.data()), msg.size());
    ASSERT_EQ(ToHex(HMACBytes(md2, key, msg)), ToHex(expect));
  }
}

TEST(HMAC, ComponentFrame) {
  TQZ_DigestSHA256 sha(nullptr);
  TQZ_HMAC h(nullptr);
  h.SetName("Mac1");
  // Without a digest: the component's error, naming it, and no "after" event.
  int before = 0, after = 0, keys = 0;
  h.OnBeforeCalcDigest = [&](TObject*) { ++before; };
  h.OnAfterCalcDigest = [&](TObject*) { ++after; };
  h.OnChangeKey = [&](TObject*) { ++keys; };
  try {
    h.CalcDigestOfString("x");
    ADD_FAILURE() << "no error";
  } catch (const ErrorCipher& e) {
    EXPECT_EQ(std::string(e.what()), "Mac1 must have Digest component property assigned to calculate a MAC");
  }
  EXPECT_EQ(after, 0);
  h.SetDigestComponent(&sha);
  h.SetKeyHexStr("4A656665");  // "Jefe"
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(h.GetKeyText(), "Jefe");
  EXPECT_EQ(h.CalcDigestOfString("what do ya want for nothing?"),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  // The referenced digest is only read: its stored digest and events are untouched.
  EXPECT_EQ(sha.GetDigestHex(), std::string(64, '0'));
  // The stream form feeds the HMAC context in pieces; it gives the one-shot MAC, over MD2 too.
  TQZ_DigestMDX md2(nullptr);
  md2.SetVersion(dgMD2);
  for (TQZ_Digest* d : {static_cast<TQZ_Digest*>(&sha), static_cast<TQZ_Digest*>(&md2)}) {
    h.SetDigestComponent(d);
    const std::string big(200000, 'q');
    TMemoryStream s;
    s.WriteString(big);
    h.CalcDigestOfStream(s);
    EXPECT_EQ(h.GetDigestHex(), ToHex(HMACBytes(*d, "Jefe", big)));
  }
  // Invalid hex keeps the old key.
  EXPECT_THROW(h.SetKeyHexStr("4G"), EConvertError);
  EXPECT_EQ(h.GetKeyText(), "Jefe");
}

TEST(HMAC, ReferenceIsClearedWhenTheDigestDies) {
  TQZ_HMAC h(nullptr);
  {
    TQZ_DigestSHA1 sha(nullptr);
    h.SetDigestComponent(&sha);
    EXPECT_EQ(h.GetDigestByteLen(), 20);
  }
  EXPECT_EQ(h.GetDigestComponent(), nullptr);
  EXPECT_THROW(h.CalcDigestOfString("x"), ErrorCipher);
}

// HMAC over HMAC works; a chain back to the component itself is refused instead of recursing.
TEST(HMAC, ChainsOfHMAC) {
  TQZ_DigestSHA256 sha(nullptr);
  TQZ_HMAC inner(nullptr), outer(nullptr);
  inner.SetDigestComponent(&sha);
  inner.SetKeyText("inner key");
  outer.SetDigestComponent(&inner);
  outer.SetKeyText("outer key");
  EXPECT_EQ(outer.GetDigestByteLen(), 32);
  const std::string mac = outer.CalcDigestOfString("message");
  EXPECT_EQ(mac.size(), 64u);
  // Re-pointing the inner HMAC changes the outer one's length: every form, the stream and file
  // forms included, gives the MAC of the algorithm referenced now and only its bytes.
  TQZ_DigestMDX md5(nullptr);
  TQZ_DigestSHA512 sha512(nullptr);
  for (TQZ_Digest* d :
       {static_cast<TQZ_Digest*>(&md5), static_cast<TQZ_Digest*>(&sha512), static_cast<TQZ_Digest*>(&sha)}) {
    inner.SetDigestComponent(d);
    const std::string expect = ToHex(HMACBytes(inner, "outer key", "message"));
    ASSERT_EQ(expect.size(), 2u * d->GetDigestByteLen());
    TMemoryStream s;
    s.WriteString("message");
    outer.CalcDigestOfStream(s);
    EXPECT_EQ(outer.GetDigestHex(), expect) << d->ClassName();
    EXPECT_EQ(outer.CalcDigestOfString("message"), expect) << d->ClassName();
  }
  inner.SetDigestComponent(&outer);  // would close the loop
  EXPECT_EQ(inner.GetDigestComponent(), nullptr);
  outer.SetDigestComponent(&outer);
  EXPECT_EQ(outer.GetDigestComponent(), nullptr);
  EXPECT_THROW(outer.CalcDigestOfString("message"), ErrorCipher);
}

// The component keeps its prepared key between calls: every change that alters the MAC (key by
// hex or text, another digest, the MDx variant of the same one, the digest destroyed and
// another put in its place) must give the MAC of what is set now, as a fresh preparation does.
TEST(HMAC, KeptKeyFollowsEveryChange) {
  TQZ_HMAC h(nullptr);
  auto md = std::make_unique<TQZ_DigestMDX>(nullptr);
  TQZ_DigestSHA256 sha(nullptr);
  TQZ_DigestSHA1 sha1(nullptr);
  const std::string msg(64, 'm');
  std::string key = "first key";
  TQZ_Digest* now = md.get();
  const auto check = [&](const char* step) {
    EXPECT_EQ(h.CalcDigestOfString(msg), ToHex(HMACBytes(*now, key, msg))) << step;
    EXPECT_EQ(h.CalcDigestOfString(msg), ToHex(HMACBytes(*now, key, msg))) << step << ", again";
  };
  h.SetDigestComponent(md.get());
  h.SetKeyText(key);
  check("MD5");
  md->SetVersion(dgMD4);
  check("MD4 on the same component");
  md->SetVersion(dgMD2);
  check("MD2, off the engines");
  md->SetVersion(dgMD5);
  check("MD5 again");
  key = "another key";
  h.SetKeyText(key);
  check("key as text");
  key = std::string("\x00\x01\x02", 3);
  h.SetKeyHexStr("000102");
  check("key as hex");
  key.clear();
  h.SetKeyText(key);
  check("empty key");
  now = &sha;
  h.SetDigestComponent(&sha);
  check("SHA-256");
  now = &sha1;
  h.SetDigestComponent(&sha1);
  check("SHA-1");
  // A digest destroyed and another made, possibly at the same address.
  now = md.get();
  h.SetDigestComponent(md.get());
  check("MD5 once more");
  md.reset();
  md = std::make_unique<TQZ_DigestMDX>(nullptr);
  md->SetVersion(dgMD4);
  now = md.get();
  h.SetDigestComponent(md.get());
  check("a new MD4 component");
  // The MAC of the component's own last MAC: the input lies where the output is written.
  for (TQZ_Digest* d : {static_cast<TQZ_Digest*>(&sha1), static_cast<TQZ_Digest*>(&sha)}) {
    h.SetDigestComponent(d);
    h.CalcDigestOfString(msg);
    const std::string last(static_cast<const char*>(h.GetDigest()), static_cast<size_t>(h.GetDigestByteLen()));
    h.CalcDigest(h.GetDigest(), static_cast<uint32_t>(last.size()));
    EXPECT_EQ(h.GetDigestHex(), ToHex(HMACBytes(*d, key, last))) << d->GetName();
  }
}

// The digest reference and the key go through persistence; the MD variant of the referenced
// component picks the algorithm.
TEST(HMAC, Persistence) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* md = new TQZ_DigestMDX(&form);
  md->SetName("MD");
  md->SetVersion(dgMD4);
  auto* h = new TQZ_HMAC(&form);
  h->SetName("Mac");
  h->SetDigestComponent(md);
  h->SetKeyHexStr("00FF10");
  const std::string mac = h->CalcDigestOfString("message");
  const std::string text = ComponentToText(form);
  EXPECT_EQ(text.find("KeyText"), std::string::npos) << text;
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* h2 = dynamic_cast<TQZ_HMAC*>(back->FindComponent("Mac"));
  ASSERT_NE(h2, nullptr);
  ASSERT_NE(h2->GetDigestComponent(), nullptr);
  EXPECT_EQ(h2->GetDigestComponent()->GetName(), "MD");
  EXPECT_EQ(h2->GetKeyHexStr(), "00FF10");
  EXPECT_EQ(h2->CalcDigestOfString("message"), mac);
  // A new component writes nothing of its own.
  TQZ_HMAC fresh(nullptr);
  const std::string plain = ComponentToText(fresh);
  EXPECT_EQ(plain.find("Key"), std::string::npos) << plain;
}

}  // namespace
}  // namespace qz
