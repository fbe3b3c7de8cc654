// RC4: the core against the standard vectors and a peer; the component's block events, state
// and key limits. Vectors and peers through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "coding/QZUtils.h"
#include "support/CipherPeer.h"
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

TEST(RC4Core, MatchesThePeer) {
  std::mt19937_64 rng(6229);
  for (int t = 0; t < 400; ++t) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::RC4;
    call.mode = test::PeerMode::Stream;
    call.key.resize(1 + rng() % 300);
    call.data.resize(rng() % 1200);
    for (char& c : call.key) c = static_cast<char>(rng());
    for (char& c : call.data) c = static_cast<char>(rng());
    const std::string expected = test::PeerRunAny(call).value_or("(refused)");
    // Misaligned, in odd pieces, so the word-wide path meets every alignment and remainder.
    std::string buf = " " + call.data;
    RC4ExtendedKey x;
    RC4KeySetup(call.key.data(), static_cast<uint32_t>(call.key.size()), &x);
    for (size_t o = 1; o < buf.size();) {
      const size_t n = std::min<size_t>(1 + rng() % 40, buf.size() - o);
      RC4BlockCipher(&x, buf.data() + o, static_cast<uint32_t>(n));
      o += n;
    }
    ASSERT_EQ(ToHex(buf.substr(1)), ToHex(expected)) << "key " << ToHex(call.key);
  }
}

// ---- the component ----

std::string Result(const TMemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

TEST(RC4Component, PiecesForTheBlockEvents) {
  using Events = std::vector<std::tuple<char, uint32_t, uint32_t>>;
  struct Case {
    uint32_t size;
    Events events;
  } cases[] = {
      {20, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}, {'b', 16, 4}, {'a', 16, 4}}},
      {16, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}}},
      {8, {{'b', 0, 8}, {'a', 0, 8}}},
      {1, {{'b', 0, 1}, {'a', 0, 1}}},
      {0, {}},
  };
  TQZ_RC4Cryptography c(nullptr);
  c.SetKeyHexStr("0102030405");
  std::string stream(20, '\0');  // RFC 6229: key 0102030405, keystream from offset 0
  {
    RC4ExtendedKey x;
    RC4KeySetup("\x01\x02\x03\x04\x05", 5, &x);
    RC4BlockCipher(&x, stream.data(), 20);
  }
  for (bool encrypting : {true, false}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.size << (encrypting ? " encrypt" : " decrypt"));
      Events got;
      std::string seen;  // the bytes each before-event sees: still the input
      auto rec = [&](char tag) {
        return [&got, &seen, tag](TObject*, void* block, uint32_t off, uint32_t size) {
          got.emplace_back(tag, off, size);
          if (tag == 'b') seen.append(static_cast<const char*>(block), size);
        };
      };
      c.OnBeforeEncryptBlock = c.OnBeforeDecryptBlock = nullptr;
      c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = nullptr;
      (encrypting ? c.OnBeforeEncryptBlock : c.OnBeforeDecryptBlock) = rec('b');
      (encrypting ? c.OnAfterEncryptBlock : c.OnAfterDecryptBlock) = rec('a');
      std::string data(k.size, '\0');
      if (encrypting)
        c.Encrypt(data.data(), k.size);
      else
        c.Decrypt(data.data(), k.size);
      EXPECT_EQ(got, k.events);
      EXPECT_EQ(seen, std::string(k.size, '\0'));
      EXPECT_EQ(data, std::string(k.size, '\0'));  // not in place: the caller's buffer is untouched
      EXPECT_EQ(Result(encrypting ? c.GetEncryptedData() : c.GetDecryptedData()), stream.substr(0, k.size));
    }
  }
}

TEST(RC4Component, KeystreamRestartsAndIgnoresModeAndVector) {
  TQZ_RC4Cryptography c(nullptr);
  c.SetKeyText("Key");
  const std::string first = c.EncryptString("Plaintext");
  EXPECT_EQ(first, "BBF316E8D940AF0AD3");
  EXPECT_EQ(c.EncryptString("Plaintext"), first);  // every operation starts from the key
  c.SetCipherMode(cmCBC);
  EXPECT_EQ(c.GetCipherMode(), cmECB);
  c.SetInitVectorHexStr("0001020304050607");
  EXPECT_EQ(c.EncryptString("Plaintext"), first);
  c.SetCipherInPlace(true);
  std::string buf = "Plaintext";
  c.Encrypt(buf.data(), 9);
  EXPECT_EQ(ToHex(buf), first);
}

TEST(RC4Component, ExpandedKeyIsTheState) {
  TQZ_RC4Cryptography c(nullptr);
  c.SetKeyHexStr("0102030405");
  RC4ExtendedKey x;
  RC4KeySetup("\x01\x02\x03\x04\x05", 5, &x);
  const std::string hex = c.GetExtKeyHexStr();
  EXPECT_EQ(hex.size(), 2u * 1032);
  EXPECT_EQ(hex.substr(0, 16), "0000000000000000");  // i and j
  EXPECT_EQ(hex, ToHex(std::string(reinterpret_cast<const char*>(&x), sizeof x)));
  EXPECT_EQ(hex.substr(16, 8), IntToHex(x.S[0], 2) + "000000");  // S[0], little-endian
  // After an operation the state holds the position reached (i = 300 mod 256).
  c.EncryptString(std::string(300, 'z'));
  RC4BlockCipher(&x, std::string(300, 'z').data(), 300);
  EXPECT_EQ(c.GetExtKeyHexStr().substr(0, 8), "2C000000");
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(std::string(reinterpret_cast<const char*>(&x), sizeof x)));
}

}  // namespace
}  // namespace qz
