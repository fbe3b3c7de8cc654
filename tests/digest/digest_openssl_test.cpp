// Differential test: our digests against OpenSSL's libcrypto (MD4, MD5, SHA-1, RIPEMD-160) and
// Crypto++ (MD2, which OpenSSL no longer builds), on random messages of every length 0..300 and
// a few large ones. The peers are fed in random chunks, so their buffering is exercised as well.
#define OPENSSL_SUPPRESS_DEPRECATED 1
// Crypto++ refuses to compile its md2.h unless this is defined before the include, and it keeps
// the class in the namespace CryptoPP::Weak.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <cryptopp/md2.h>
#include <gtest/gtest.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <array>
#include <functional>
#include <random>
#include <string>

#include "digest/DigestPaths.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

template <size_t N>
std::string Str(const std::array<uint8_t, N>& a) {
  // The length is passed explicitly because a digest may contain zero bytes, which would end a C
  // string early.
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// Feeds a message to a peer in random chunks (0..150 bytes each).
template <class Ctx, class Init, class Update, class Final>
std::string Peer(const std::string& msg, std::mt19937& rng, size_t len, Init init, Update update, Final final) {
  // Ctx cannot be deduced from the arguments, so callers name it and leave the three function
  // types to deduction.
  Ctx ctx;
  init(&ctx);
  size_t at = 0;
  while (at < msg.size()) {
    // A draw of 0 makes an empty update and leaves the position alone, and the last chunk is cut
    // to what remains: 200 bytes with draws 150, 0, 90 go in as 150, 0 and 50. An empty message
    // skips the loop, so the peer sees only init and final.
    const size_t n = std::min<size_t>(msg.size() - at, rng() % 151);
    update(&ctx, msg.data() + at, n);
    at += n;
  }
  // The final call writes a whole digest through this buffer, so len must be that algorithm's
  // digest size.
  std::string out(len, '\0');
  final(reinterpret_cast<unsigned char*>(out.data()), &ctx);
  return out;
}

struct Case {
  const char* name;
  std::function<std::string(const std::string&)> ours;
  std::function<std::string(const std::string&, std::mt19937&)> peer;
};

// The order matters: the path tests below pick entries by index, SHA1 at 3 and SHA224 to SHA512 at
// 5 to 8. A new algorithm belongs at the end, or those indices must move with it.
std::vector<Case> Cases() {
  auto u = [](const std::string& m) { return static_cast<uint32_t>(m.size()); };
  return {
      {"MD2", [u](const std::string& m) { return Str(ExtractDigestMD2(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         // Crypto++ offers an object with member functions instead of a C context, so the chunk
         // loop of Peer is repeated here.
         CryptoPP::Weak::MD2 h;
         size_t at = 0;
         while (at < m.size()) {
           const size_t n = std::min<size_t>(m.size() - at, rng() % 151);
           h.Update(reinterpret_cast<const CryptoPP::byte*>(m.data() + at), n);
           at += n;
         }
         std::string out(16, '\0');
         h.Final(reinterpret_cast<CryptoPP::byte*>(out.data()));
         return out;
       }},
      {"MD4", [u](const std::string& m) { return Str(ExtractDigestMD4(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<MD4_CTX>(m, rng, 16, MD4_Init, MD4_Update, MD4_Final);
       }},
      {"MD5", [u](const std::string& m) { return Str(ExtractDigestMD5(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<MD5_CTX>(m, rng, 16, MD5_Init, MD5_Update, MD5_Final);
       }},
      {"SHA1", [u](const std::string& m) { return Str(ExtractDigestSHA1(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<SHA_CTX>(m, rng, 20, SHA1_Init, SHA1_Update, SHA1_Final);
       }},
      {"RIPEMD160", [u](const std::string& m) { return Str(ExtractDigestRIPEMD160(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<RIPEMD160_CTX>(m, rng, 20, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final);
       }},
      {"SHA224", [u](const std::string& m) { return Str(ExtractDigestSHA224(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         // OpenSSL runs SHA-224 on the SHA-256 context, and SHA-384 on the SHA-512 one; only the
         // init values and output length differ.
         return Peer<SHA256_CTX>(m, rng, 28, SHA224_Init, SHA224_Update, SHA224_Final);
       }},
      {"SHA256", [u](const std::string& m) { return Str(ExtractDigestSHA256(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<SHA256_CTX>(m, rng, 32, SHA256_Init, SHA256_Update, SHA256_Final);
       }},
      {"SHA384", [u](const std::string& m) { return Str(ExtractDigestSHA384(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<SHA512_CTX>(m, rng, 48, SHA384_Init, SHA384_Update, SHA384_Final);
       }},
      {"SHA512", [u](const std::string& m) { return Str(ExtractDigestSHA512(m.data(), u(m))); },
       [](const std::string& m, std::mt19937& rng) {
         return Peer<SHA512_CTX>(m, rng, 64, SHA512_Init, SHA512_Update, SHA512_Final);
       }},
  };
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// One generator supplies both the message bytes and the peer's chunk sizes, so the seed fixes the
// whole run. A failed ASSERT leaves only this function, so AgainstPeers still goes on to its next
// algorithm.
void Compare(const Case& c, std::mt19937& rng) {
  SCOPED_TRACE(c.name);
  // This range crosses the points where padding needs an extra block: 55 to 56 bytes for 64-byte
  // blocks, 111 to 112 for 128-byte ones.
  for (size_t len = 0; len <= 300; ++len) {
    const std::string m = RandomBytes(rng, len);
    ASSERT_EQ(test::ToHex(c.ours(m)), test::ToHex(c.peer(m, rng))) << "length " << len;
  }
  // 4096 is a whole number of blocks for every digest here, while 65553 and 1000003 leave a
  // partial block at the end.
  for (size_t len : {4096u, 65536u + 17u, 1000003u}) {
    const std::string m = RandomBytes(rng, len);
    ASSERT_EQ(test::ToHex(c.ours(m)), test::ToHex(c.peer(m, rng))) << "length " << len;
  }
}

TEST(DigestDifferential, AgainstPeers) {
  std::mt19937 rng(20240611);
  for (const Case& c : Cases()) Compare(c, rng);
}

// Each SHA-1 compression path against OpenSSL.
class SHA1PathDifferential : public test::DigestPathTest {};

TEST_P(SHA1PathDifferential, AgainstOpenSSL) {
  // The generator is seeded anew for each path, so all paths hash the same messages.
  std::mt19937 rng(7);
  Compare(Cases()[3], rng);
}

INSTANTIATE_TEST_SUITE_P(Digest, SHA1PathDifferential, ::testing::ValuesIn(test::kSHA1Paths), test::DigestPathName);

// Each SHA-2 compression path against OpenSSL: the SHA extensions, the AVX2 schedules (odd and
// even block counts meet their two-block form) and the portable code.
class SHA2PathDifferential : public test::DigestPathTest {};

TEST_P(SHA2PathDifferential, AgainstOpenSSL) {
  std::mt19937 rng(11);
  // Entries 5 to 8 are SHA224, SHA256, SHA384 and SHA512; they share one generator, so each gets
  // different messages.
  for (size_t i = 5; i <= 8; ++i) Compare(Cases()[i], rng);
}

INSTANTIATE_TEST_SUITE_P(Digest, SHA2PathDifferential, ::testing::ValuesIn(test::kSHA2Paths), test::DigestPathName);

}  // namespace
}  // namespace qz
