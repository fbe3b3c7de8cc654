// The RSA vector files through the component: OAEP with a fixed seed reproduces the published
// ciphertexts and decrypts them; PKCS#1 v1.5 signatures reproduce and verify.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestSHA1.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

// Drops whole zero bytes, two digits at a time, so the remaining hex stays byte-aligned:
// "00000a1b" becomes "0a1b", keeping the single zero digit. An all-zero string of even length ends
// up empty.
std::string StripLeadingZeros(std::string hex) {
  while (hex.size() >= 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

// Both halves share the modulus n. The private half is given by d alone, without the primes.
void LoadKey(TQZ_RSACryptography& rsa, const VectorRecord& r) {
  rsa.AssignPublicKey(r.Text("n"), r.Text("e"));
  rsa.AssignPrivateKey(r.Text("n"), r.Text("d"));
}

TEST(RSAVectors, OaepReproducesCiphertextsWithTheSeedSet) {
  const int n = ForEachVector("rsa-oaep.txt", [](const VectorRecord& r) {
    TQZ_RSACryptography rsa(nullptr);
    TQZ_DigestSHA1 sha1(nullptr);
    LoadKey(rsa, r);
    rsa.SetEncryptionScheme(esOaep);
    rsa.SetEncryptingDigest(&sha1);
    // OAEP normally draws a random seed, so the ciphertext matches the vector only if the seed is
    // fixed before encrypting.
    rsa.SetSeedHexStr(r.Text("seed"));
    const std::string msg = r.Bytes("msg");
    EXPECT_EQ(rsa.EncryptString(msg), r.Text("ct"));
    EXPECT_EQ(rsa.DecryptHexString(r.Text("ct")), ToHex(msg));
    // The encoded block on its own, through the padding function.
    const std::string seed = r.Bytes("seed"), em = r.Bytes("em");
    TRSAHashFn hash = [](const uint8_t* d, uint32_t s, uint8_t* out) {
      const auto h = ExtractDigestSHA1(d, s);
      std::copy(h.begin(), h.end(), out);
    };
    // OAEP hashes its label into the block; the label here is empty, so this is the SHA-1 of zero
    // bytes. The 20 passed below is the SHA-1 length in bytes.
    const auto pHash = ExtractDigestSHA1(nullptr, 0);
    std::string built(em.size(), '\0');
    EmeEncodeOaep(hash, 20, pHash.data(), reinterpret_cast<const uint8_t*>(msg.data()),
                  static_cast<uint32_t>(msg.size()), reinterpret_cast<const uint8_t*>(seed.data()),
                  reinterpret_cast<uint8_t*>(built.data()), static_cast<uint32_t>(built.size()));
    EXPECT_EQ(ToHex(built), ToHex(em));
  });
  // Without this, a vector file yielding no records would pass with nothing tested.
  EXPECT_GT(n, 0);
}

TEST(RSAVectors, Pkcs1SignaturesReproduceAndVerify) {
  const int n = ForEachVector("rsa-pkcs1-sign.txt", [](const VectorRecord& r) {
    TQZ_RSACryptography rsa(nullptr);
    LoadKey(rsa, r);
    const std::string hash = r.Text("hash");
    // The standard identifiers of the digests (RFC 8017, 9.2 note 1).
    const std::string oid = hash == "SHA1" ? "1.3.14.3.2.26" : "1.2.840.113549.2.5";
    // Any hash name other than "SHA1" gets the second identifier, so a vector with a third digest
    // needs its own case above.
    std::unique_ptr<TQZ_Digest> digest = CreateDigest(oid);
    // A failure here leaves only the lambda, ending this record's checks.
    ASSERT_TRUE(digest) << hash;
    rsa.SetSigningDigest(digest.get());
    const std::string msg = r.Bytes("msg");
    rsa.SignString(msg);
    // The expected value is stripped because the component's hex is compared without leading zero
    // bytes.
    EXPECT_EQ(rsa.GetSignatureValueHexStr(), StripLeadingZeros(r.Text("sig")));

    // A fresh object holding only the public key, with no digest set, so the digest has to come
    // from the identifier embedded in the signature.
    TQZ_RSACryptography verifier(nullptr);
    verifier.AssignPublicKey(r.Text("n"), r.Text("e"));
    verifier.SetSignatureToVerifyHexStr(r.Text("sig"));
    EXPECT_NO_THROW(verifier.VerifyStringSignature(msg));
    EXPECT_EQ(verifier.GetEmbeddedDigestOID(), oid);
    // One appended byte changes the message hash, so the same signature must be rejected.
    EXPECT_THROW(verifier.VerifyStringSignature(msg + "x"), ErrorCipher);
  });
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace qz
