// RC4 core: the standard vectors and a differential test against OpenSSL's libcrypto.
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC4.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

// Xors `data` with the keystream, fed to the core in pieces of `chunk` bytes (0: at once).
std::string RC4Apply(const std::string& key, std::string data, size_t chunk) {
  RC4ExtendedKey x;
  RC4KeySetup(key.data(), static_cast<uint32_t>(key.size()), &x);
  if (chunk == 0) chunk = data.size() + 1;
  for (size_t o = 0; o < data.size(); o += chunk) {
    const size_t n = std::min(chunk, data.size() - o);
    RC4BlockCipher(&x, data.data() + o, static_cast<uint32_t>(n));
  }
  return data;
}

TEST(RC4Core, StandardVectors) {
  const int n = ForEachVector("rc4.txt", [](const VectorRecord& r) {
    const std::string key = r.Bytes("key");
    std::string in, expected;
    size_t skip = 0;
    if (r.Has("offset")) {  // keystream at an offset: encrypt zeros
      skip = static_cast<size_t>(r.Number("offset"));
      expected = r.Bytes("keystream");
      in.assign(skip + expected.size(), '\0');
    } else {
      in = r.Bytes("pt");
      expected = r.Bytes("ct");
    }
    for (size_t chunk : {0, 1, 3, 8, 13, 64}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(ToHex(RC4Apply(key, in, chunk).substr(skip)), ToHex(expected));
    }
  });
  EXPECT_EQ(n, 51);
}

TEST(RC4Core, KeySetupLayout) {
  // After key setup the indices are 0 and S is a permutation; a zero-length call changes nothing.
  RC4ExtendedKey x;
  const uint8_t key[] = {1, 2, 3, 4, 5};
  RC4KeySetup(key, sizeof key, &x);
  EXPECT_EQ(x.i, 0u);
  EXPECT_EQ(x.j, 0u);
  bool seen[256] = {};
  for (uint32_t v : x.S) {
    ASSERT_LT(v, 256u);
    EXPECT_FALSE(seen[v]);
    seen[v] = true;
  }
  const RC4ExtendedKey before = x;
  RC4BlockCipher(&x, nullptr, 0);
  EXPECT_EQ(0, memcmp(&before, &x, sizeof x));
}

TEST(RC4Core, MatchesOpenSSL) {
  std::mt19937_64 rng(6229);
  for (int t = 0; t < 400; ++t) {
    std::string key(1 + rng() % 300, '\0'), data(rng() % 1200, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    for (char& c : data) c = static_cast<char>(rng());
    RC4_KEY ref;
    RC4_set_key(&ref, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    std::string expected(data.size(), '\0');
    RC4(&ref, data.size(), reinterpret_cast<const unsigned char*>(data.data()),
        reinterpret_cast<unsigned char*>(expected.data()));
    // Misaligned, in odd pieces, so the word-wide path meets every alignment and remainder.
    std::string buf = " " + data;
    RC4ExtendedKey x;
    RC4KeySetup(key.data(), static_cast<uint32_t>(key.size()), &x);
    for (size_t o = 1; o < buf.size();) {
      const size_t n = std::min<size_t>(1 + rng() % 40, buf.size() - o);
      RC4BlockCipher(&x, buf.data() + o, static_cast<uint32_t>(n));
      o += n;
    }
    ASSERT_EQ(ToHex(buf.substr(1)), ToHex(expected)) << "key " << ToHex(key);
  }
}

}  // namespace
}  // namespace qz
