// The block-cipher engine's modes, which a whole-buffer call with no block event assigned hands
// straight to the cipher (AES reading the caller's bytes apart, with no copy first), against the
// frame's block-by-block path (taken when one is), for every block cipher, mode and direction, at
// lengths around the engine's chunks (64 blocks) and AES's registers, with short final segments;
// the operation's own events fire once each either way. The block-by-block path is the modes'
// definition; each cipher's vectors and peers pin it down.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "support/Ciphers.h"

namespace qz {
namespace {

using EngineCase = test::CipherCase;

std::string Cipher(TQZ_SymmCryptography& c, bool encrypting, bool events, const std::string& data) {
  int seen = 0;
  TCipherBlockEvent count = [&](TObject*, void*, uint32_t, uint32_t) { ++seen; };
  c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = events ? count : nullptr;
  int before = 0, after = 0;
  c.OnBeforeEncrypt = c.OnBeforeDecrypt = [&](TObject*) { ++before; };
  c.OnAfterEncrypt = c.OnAfterDecrypt = [&](TObject*) { ++after; };
  std::string in = data;
  if (encrypting)
    c.Encrypt(in.data(), static_cast<uint32_t>(in.size()));
  else
    c.Decrypt(in.data(), static_cast<uint32_t>(in.size()));
  EXPECT_EQ(in, data);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  const TMemoryStream& out = encrypting ? c.GetEncryptedData() : c.GetDecryptedData();
  if (events && data.size() >= c.BlockByteLen()) {
    EXPECT_GT(seen, 0);
  }
  c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = nullptr;
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

class BlockEngine : public ::testing::TestWithParam<EngineCase> {};

TEST_P(BlockEngine, ModesEqualTheBlockByBlockPath) {
  const EngineCase& p = GetParam();
  std::mt19937_64 rng(p.keyBytes * 7919 + 1);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& ch : s) ch = static_cast<char>(rng());
    return s;
  };
  auto c = p.make();
  const std::string key = bytes(p.keyBytes);
  c->SetUserKey(key.data(), p.keyBytes);
  c->SetInitVectorHexStr("F0E1D2C3B4A59687");
  for (TCipherMode mode : {cmECB, cmCBC, cmCFB, cmOFB, cmCTR}) {
    c->SetCipherMode(mode);
    for (size_t n : {0, 1, 7, 8, 9, 16, 33, 48, 63, 64, 80, 255, 256, 511, 512, 513, 519, 1024, 4099}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << n);
      const std::string data = bytes(n);
      const std::string enc = Cipher(*c, true, false, data);
      ASSERT_EQ(enc, Cipher(*c, true, true, data));
      const std::string dec = Cipher(*c, false, false, enc);
      ASSERT_EQ(dec, Cipher(*c, false, true, enc));
      ASSERT_EQ(dec, data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Symmetric, BlockEngine,
                         ::testing::ValuesIn(test::CiphersWhere([](const test::CipherCase& c) { return !c.stream; })),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz
