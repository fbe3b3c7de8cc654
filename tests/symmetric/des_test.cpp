// DES: the free functions against the standard's vectors and a peer for single, triple and
// chained DES, the schedule layout; the component's multiple DES, CipherQuant / CipherMask /
// CipherMaskText, key errors and persistence. Vectors, modes and peers of single and triple DES
// through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/internal/CpuFeatures.h"
#include "framework/Persistence.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoDES.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::FromHex;
using test::ToHex;
using test::VectorRecord;
using Bytes = std::string;

// Runs whole blocks (ECB) through a cipher function over a schedule built from `key`: single
// DES for 8 bytes, triple DES for 24 without a mask, multiple DES otherwise.
std::string Cipher(const std::string& key, std::string data, bool encrypt, uint32_t mask = 0) {
  std::vector<uint8_t> ks(key.size() / 8 * kDESKeyScheduleBytes);
  const auto len = static_cast<uint32_t>(key.size());
  if (len == 8)
    DESKeySetup(key.data(), ks.data());
  else if (len == 24 && mask == 0)
    DESTripleKeySetup(key.data(), ks.data());
  else
    DESExtKeySetup(key.data(), len, ks.data());
  for (size_t o = 0; o + 8 <= data.size(); o += 8) {
    char* block = data.data() + o;
    if (len == 8 && mask == 0)
      DESBlockCipher(ks.data(), block, encrypt);
    else if (len == 24 && mask == 0)
      DESTripleBlockCipher(ks.data(), block, encrypt);
    else
      DESExtBlockCipher(ks.data(), block, len, mask, encrypt);
  }
  return data;
}

TEST(DESFunctions, StandardVectorsBothWays) {
  // Every record decrypts too: that is the inverse-permutation known-answer test of SP 800-17.
  int single = 0, triple = 0;
  ForEachVector("des.txt", [&](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    ASSERT_TRUE(key.size() == 8 || key.size() == 24);
    EXPECT_EQ(ToHex(Cipher(key, pt, true)), ToHex(ct));
    EXPECT_EQ(ToHex(Cipher(key, ct, false)), ToHex(pt));
    // The same key as multiple DES: one encrypting pass, or E-D-E (mask 101b).
    const uint32_t mask = key.size() == 8 ? 1 : 5;
    EXPECT_EQ(ToHex(Cipher(key, pt, true, mask)), ToHex(ct));
    EXPECT_EQ(ToHex(Cipher(key, ct, false, mask)), ToHex(pt));
    ++(key.size() == 8 ? single : triple);
  });
  EXPECT_GT(single, 150);
  EXPECT_GT(triple, 0);
}

TEST(DESFunctions, ParityBitsAreIgnored) {
  std::mt19937 rng(7);
  for (int i = 0; i < 64; ++i) {
    std::string key(8, '\0'), block(8, '\0');
    for (auto& c : key) c = static_cast<char>(rng());
    for (auto& c : block) c = static_cast<char>(rng());
    std::string flipped = key;
    flipped[i % 8] ^= 1;
    EXPECT_EQ(Cipher(key, block, true), Cipher(flipped, block, true));
  }
}

TEST(DESFunctions, ScheduleLayout) {
  // The classic worked example of FIPS 46 (key 133457799BBCDFF1): K1 is
  // 000110 110000 001011 101111 111111 000111 000001 110010 and K16 is
  // 110010 110011 110110 001011 000011 100001 011111 110101; each group of six is stored with
  // its first bit in bit 0.
  uint8_t ks[kDESKeyScheduleBytes];
  DESKeySetup(FromHex("133457799BBCDFF1").data(), ks);
  const std::string bytes(reinterpret_cast<const char*>(ks), sizeof ks);
  EXPECT_EQ(ToHex(bytes.substr(0, 8)), "1803343D3F382013");
  EXPECT_EQ(ToHex(bytes.substr(120, 8)), "13331B3430213E2B");
  for (uint8_t b : ks) EXPECT_LT(b, 0x40);
  EXPECT_EQ(ToHex(Cipher(FromHex("133457799BBCDFF1"), FromHex("0123456789ABCDEF"), true)), "85E813540F0AB405");
}

// The peer's DES (8-byte key) or triple DES (24) of whole blocks.
std::string PeerDES(const std::string& key, const std::string& in, bool encrypt) {
  test::PeerCall call;
  call.cipher = key.size() == 24 ? test::PeerCipher::TripleDES : test::PeerCipher::DES;
  call.encrypt = encrypt;
  call.key = key;
  call.data = in;
  return test::PeerRunAny(call).value_or("(refused)");
}

std::string RandomBytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(DESFunctions, MatchesThePeer) {
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 500; ++i) {
    const std::string key = RandomBytes(rng, 24), block = RandomBytes(rng, 8);
    const bool encrypt = i & 1;
    // Single DES.
    EXPECT_EQ(ToHex(Cipher(key.substr(0, 8), block, encrypt)), ToHex(PeerDES(key.substr(0, 8), block, encrypt)));
    // Triple DES, EDE with three keys.
    EXPECT_EQ(ToHex(Cipher(key, block, encrypt)), ToHex(PeerDES(key, block, encrypt)));
  }
}

TEST(DESFunctions, MultipleDESIsAChainOfFullDESOperations) {
  std::mt19937_64 rng(99);
  for (uint32_t passes = 1; passes <= 34; ++passes) {
    const std::string key = RandomBytes(rng, 8 * passes), block = RandomBytes(rng, 8);
    const uint32_t mask = static_cast<uint32_t>(rng());
    const uint32_t used = passes > kDESMaxPasses ? kDESMaxPasses : passes;  // the rest is ignored
    std::string expect = block;
    for (uint32_t i = 0; i < used; ++i) expect = PeerDES(key.substr(8 * i, 8), expect, (mask >> i) & 1);
    SCOPED_TRACE(passes);
    EXPECT_EQ(ToHex(Cipher(key, block, true, mask)), ToHex(expect));
    EXPECT_EQ(ToHex(Cipher(key, expect, false, mask)), ToHex(block));
  }
}

// ---- the component ----

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorCipher& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(DESComponent, MultipleDESIsAChainOfDESOperations) {
  std::mt19937 rng(3);
  auto random = [&](size_t n) {
    Bytes s(n, '\0');
    for (char& ch : s) ch = char(rng());
    return s;
  };
  struct Case {
    uint32_t quant;
    const char* mask;
  } cases[] = {{2, "ED"}, {2, "EE"}, {2, "DE"}, {2, "dd"}, {4, "EDDE"}, {5, "EEDED"}, {32, nullptr}};
  TQZ_DESCryptography c(nullptr);
  // One block, and 70: a sliced batch of 64 (or two of 32) and a short one, on each path.
  constexpr uint32_t kWide = cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI | cpu::kGFNI;
  for (const uint32_t masked : {0u, kWide, kWide | cpu::kAVX2}) {
    cpu::ScopedMask paths(masked);
    for (const Case& k : cases) {
      for (const size_t blocks : {1, 70}) {
        c.SetCipherQuant(k.quant);
        if (k.mask)
          c.SetCipherMaskText(k.mask);
        else
          c.SetCipherMask(uint32_t(rng()));
        const Bytes key = random(8 * k.quant), data = random(8 * blocks);
        c.SetUserKey(key.data(), uint32_t(key.size()));
        Bytes expect = data;
        for (uint32_t i = 0; i < k.quant; ++i)
          expect = PeerDES(key.substr(8 * i, 8), expect, (c.GetCipherMask() >> i) & 1);
        SCOPED_TRACE(c.GetCipherMaskText() + " " + DESPathName() + " " + std::to_string(blocks));
        EXPECT_EQ(c.EncryptString(data), ToHex(expect));
        EXPECT_EQ(c.DecryptHexString(ToHex(expect)), ToHex(data));
      }
    }
  }
}

TEST(DESComponent, TripleDESIgnoresTheMaskAndSingleKeysRepeatSingleDES) {
  TQZ_DESCryptography c(nullptr);
  EXPECT_EQ(c.GetCipherMaskText(), "EDE");
  const std::string k = "133457799BBCDFF1";
  c.SetKeyHexStr(k + k + k);  // the same key three times is single DES
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), "85E813540F0AB405");
  c.SetCipherMaskText("DDD");
  EXPECT_EQ(c.GetCipherMaskText(), "DDD");
  EXPECT_EQ(c.GetCipherMask(), 0u);
  c.SetKeyHexStr("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDE7"), "DE0B7C06AE5E0ED5");  // still E-D-E
}

TEST(DESComponent, CipherMaskText) {
  TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(2);
  c.SetCipherMaskText("ed");
  EXPECT_EQ(c.GetCipherMask(), 1u);
  EXPECT_EQ(c.GetCipherMaskText(), "ED");
  EXPECT_EQ(Message([&] { c.SetCipherMaskText("edx"); }), "Invalid multiple DES cipher sequence: 'edx'");
  EXPECT_EQ(c.GetCipherMask(), 1u);
  c.SetCipherMaskText("");
  EXPECT_EQ(c.GetCipherMask(), 0u);
  c.SetCipherMaskText(std::string(40, 'E'));  // characters beyond the 32nd set no bit
  EXPECT_EQ(c.GetCipherMask(), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetCipherMaskText(), "EE");  // CipherQuant letters
  c.SetCipherQuant(32);
  EXPECT_EQ(c.GetCipherMaskText(), std::string(32, 'E'));
}

TEST(DESComponent, CipherQuant) {
  TQZ_DESCryptography c(nullptr);
  int changes = 0;
  c.OnChangeCipherQuant = [&](TObject* sender) {
    EXPECT_EQ(sender, &c);
    ++changes;
  };
  c.SetCipherQuant(3);
  EXPECT_EQ(changes, 0);
  c.SetCipherQuant(40);
  EXPECT_EQ(c.GetCipherQuant(), 32u);
  EXPECT_EQ(changes, 1);
  c.SetCipherQuant(33);  // stored as 32 again: no change
  EXPECT_EQ(changes, 1);

  // The key in force stays and keeps its own kind of DES.
  c.SetCipherQuant(1);
  c.SetKeyHexStr("133457799BBCDFF1");
  c.SetCipherQuant(3);
  EXPECT_TRUE(c.IsReadyToEncrypt());
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), "85E813540F0AB405");
}

TEST(DESComponent, KeyLengthMustMatchCipherQuant) {
  struct Case {
    uint32_t quant, keyBytes;
    const char* message;
  } cases[] = {
      {3, 16, "Key length must be equal to 3 * 8 = 24 bytes"},
      {1, 24, "Key length must be equal to 1 * 8 = 8 bytes"},
      {32, 264, "Key length must be equal to 32 * 8 = 256 bytes"},
      {0, 0, "Key too short: 0 bytes, must be at least 8 bytes"},  // matches, then the frame's rule
      {0, 8, "Key length must be equal to 0 * 8 = 0 bytes"},
  };
  const Bytes big(300, '\x5A');
  for (const Case& k : cases) {
    TQZ_DESCryptography c(nullptr);
    c.SetKeyHexStr("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    c.SetCipherQuant(k.quant);
    SCOPED_TRACE(k.message);
    EXPECT_EQ(Message([&] { c.SetUserKey(big.data(), k.keyBytes); }), k.message);
    EXPECT_EQ(c.GetKeyHexStr(), "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");  // the old key stays
  }
  TQZ_DESCryptography c(nullptr);
  EXPECT_EQ(Message([&] { c.GenerateKeys(16); }), "Key length must be equal to 3 * 8 = 24 bytes");
  c.GenerateKeys(24);
  EXPECT_EQ(c.GetKeyHexStr().size(), 48u);
  c.SetCipherQuant(32);
  c.SetUserKey(big.data(), 256);
  EXPECT_EQ(c.GetExtKeyHexStr().size(), 2u * 32 * 128);
}

TEST(DESComponent, ExpandedKeyIsTheScheduleLayout) {
  TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(1);
  c.SetKeyHexStr("133457799BBCDFF1");
  const std::string ext = c.GetExtKeyHexStr();
  ASSERT_EQ(ext.size(), 256u);
  const Bytes bytes = FromHex(ext);
  for (unsigned char b : bytes) EXPECT_LT(b, 0x40);
  EXPECT_EQ(ext.substr(0, 16), "1803343D3F382013");  // K1 of the FIPS 46 worked example
}

TEST(DESComponent, PersistsCipherQuantBeforeTheKey) {
  TQZ_DESCryptography c(nullptr);
  c.SetName("Des1");
  const std::string plain = ComponentToText(c);
  EXPECT_EQ(plain.find("CipherQuant"), std::string::npos);  // defaults are not written
  EXPECT_EQ(plain.find("CipherMask"), std::string::npos);
  c.SetCipherQuant(2);
  c.SetCipherMaskText("EE");
  c.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210");
  c.SetCipherMode(cmCBC);
  c.SetInitVectorHexStr("1234567890ABCDEF");
  const std::string text = ComponentToText(c);
  EXPECT_EQ(text.find("CipherMaskText"), std::string::npos);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* d = dynamic_cast<TQZ_DESCryptography*>(back.get());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetCipherQuant(), 2u);
  EXPECT_EQ(d->GetCipherMaskText(), "EE");
  EXPECT_EQ(d->GetKeyHexStr(), "0123456789ABCDEFFEDCBA9876543210");
  EXPECT_EQ(d->EncryptString("sixteen bytes!!!"), c.EncryptString("sixteen bytes!!!"));
}

}  // namespace
}  // namespace qz
