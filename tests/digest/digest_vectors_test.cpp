// The standard digest vectors through the free functions, at once and from a misaligned copy,
// and SHA-1 on each compression path.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "digest/DigestPaths.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

template <size_t N>
std::string Str(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

using DigestFn = std::function<std::string(const void*, uint32_t)>;

// The message as the record gives it: "in" (hex) or "repeat" (one byte many times).
std::string Message(const VectorRecord& r) { return r.Has("repeat") ? r.Bytes("repeat") : r.Bytes("in"); }

// Checks one record's digest from an aligned buffer and from one that starts one byte off.
void CheckDigest(const DigestFn& fn, const std::string& msg, const std::string& expected) {
  EXPECT_EQ(ToHex(fn(msg.data(), static_cast<uint32_t>(msg.size()))), expected);
  std::vector<char> shifted(msg.size() + 1);
  if (!msg.empty()) std::memcpy(shifted.data() + 1, msg.data(), msg.size());
  EXPECT_EQ(ToHex(fn(shifted.data() + 1, static_cast<uint32_t>(msg.size()))), expected) << "misaligned";
}

DigestFn MDX(TMDXVersion v) {
  return [v](const void* d, uint32_t n) { return Str(ExtractDigestMDX(d, n, v)); };
}

TEST(DigestVectors, MDX) {
  int counts[3] = {};
  const int n = ForEachVector("md.txt", [&](const VectorRecord& r) {
    const std::string& alg = r.Text("alg");
    ASSERT_TRUE(alg == "MD2" || alg == "MD4" || alg == "MD5") << alg;
    const TMDXVersion v = alg == "MD2" ? dgMD2 : alg == "MD4" ? dgMD4 : dgMD5;
    ++counts[v];
    const std::string msg = Message(r), expected = r.Text("digest");
    CheckDigest(MDX(v), msg, expected);
    // The named functions and the dispatcher agree.
    const auto* p = msg.data();
    const auto size = static_cast<uint32_t>(msg.size());
    const std::string direct = v == dgMD2   ? Str(ExtractDigestMD2(p, size))
                               : v == dgMD4 ? Str(ExtractDigestMD4(p, size))
                                            : Str(ExtractDigestMD5(p, size));
    EXPECT_EQ(ToHex(direct), expected);
  });
  EXPECT_GE(n, 30);
  for (int c : counts) EXPECT_GE(c, 7);
}

class SHA1Paths : public test::DigestPathTest {};

TEST_P(SHA1Paths, Vectors) {
  const int n = ForEachVector("sha1.txt", [](const VectorRecord& r) {
    CheckDigest([](const void* d, uint32_t s) { return Str(ExtractDigestSHA1(d, s)); }, Message(r), r.Text("digest"));
  });
  EXPECT_GE(n, 10);
}

TEST_P(SHA1Paths, NullBufferIsTheEmptyMessage) {
  const char* empty = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
  EXPECT_EQ(ToHex(Str(ExtractDigestSHA1(nullptr, 12345))), empty);
  EXPECT_EQ(ToHex(Str(ExtractDigestSHA1("abc", 0))), empty);
}

INSTANTIATE_TEST_SUITE_P(Digest, SHA1Paths, ::testing::ValuesIn(test::kSHA1Paths), test::DigestPathName);

// The hardware switch of the public surface picks the SHA extensions or the best other path.
TEST(DigestVectors, SHA1HardwareSwitch) {
  const bool saved = SHA1UsingHardware();
  SHA1UseHardware(false);
  EXPECT_FALSE(SHA1UsingHardware());
  SHA1UseHardware(true);
  EXPECT_EQ(SHA1UsingHardware(), SHA1HardwareAvailable());
  SHA1UseHardware(saved);
}

// SHA-2 on each compression path (the SHA extensions, the AVX2 schedule, the portable code); a
// path this processor lacks is skipped by name.
class SHA256Paths : public test::DigestPathTest {
 protected:
  void SetUp() override {
    test::DigestPathTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The mask reaches the dispatch: the path the param names is the one that runs.
    const std::string path = GetParam().name;
    ASSERT_EQ(SHA256UsingHardware(), path == "SHANI");
    ASSERT_EQ(SHA256UsingAvx2(), path == "AVX2");
    if (path == "Portable") {
      ASSERT_FALSE(SHA512UsingAvx2());
    }
  }
};

DigestFn SHA2(const std::string& alg) {
  if (alg == "SHA-224") return [](const void* d, uint32_t n) { return Str(ExtractDigestSHA224(d, n)); };
  if (alg == "SHA-256") return [](const void* d, uint32_t n) { return Str(ExtractDigestSHA256(d, n)); };
  if (alg == "SHA-384") return [](const void* d, uint32_t n) { return Str(ExtractDigestSHA384(d, n)); };
  if (alg == "SHA-512") return [](const void* d, uint32_t n) { return Str(ExtractDigestSHA512(d, n)); };
  return nullptr;
}

TEST_P(SHA256Paths, Vectors) {
  std::map<std::string, int> counts;
  ForEachVector("sha2.txt", [&](const VectorRecord& r) {
    const std::string& alg = r.Text("alg");
    const DigestFn fn = SHA2(alg);
    ASSERT_TRUE(fn) << alg;
    ++counts[alg];
    CheckDigest(fn, Message(r), r.Text("digest"));
  });
  ASSERT_EQ(counts.size(), 4u);
  for (const auto& [alg, n] : counts) EXPECT_GE(n, 75) << alg;
}

TEST_P(SHA256Paths, NullBufferIsTheEmptyMessage) {
  EXPECT_EQ(ToHex(Str(ExtractDigestSHA224(nullptr, 9))), "D14A028C2A3A2BC9476102BB288234C415A2B01F828EA62AC5B3E42F");
  EXPECT_EQ(ToHex(Str(ExtractDigestSHA256("abc", 0))),
            "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

INSTANTIATE_TEST_SUITE_P(Digest, SHA256Paths, ::testing::ValuesIn(test::kSHA2Paths), test::DigestPathName);

TEST(DigestVectors, RIPEMD160) {
  const int n = ForEachVector("ripemd160.txt", [](const VectorRecord& r) {
    CheckDigest([](const void* d, uint32_t s) { return Str(ExtractDigestRIPEMD160(d, s)); }, Message(r),
                r.Text("digest"));
  });
  EXPECT_GE(n, 15);
}

// A null buffer is the empty message for every digest, rather than a read through null.
TEST(DigestVectors, NullBufferIsTheEmptyMessage) {
  EXPECT_EQ(ToHex(Str(ExtractDigestMD2(nullptr, 7))), "8350E5A3E24C153DF2275C9F80692773");
  EXPECT_EQ(ToHex(Str(ExtractDigestMD4(nullptr, 7))), "31D6CFE0D16AE931B73C59D7E0C089C0");
  EXPECT_EQ(ToHex(Str(ExtractDigestMD5(nullptr, 7))), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(ToHex(Str(ExtractDigestRIPEMD160(nullptr, 7))), "9C1185A5C5E9FC54612808977EE8F548B2258D31");
}

}  // namespace
}  // namespace qz
