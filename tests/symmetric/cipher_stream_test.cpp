// Encryption and decryption in pieces (TSymmCipherStream) against the one-shot Encrypt and
// Decrypt: every cipher, mode and direction, every split of a short message into three pieces,
// random splits of long ones; with block events assigned, the same events (offsets from the
// message's start, sizes, the bytes they see) as the one-shot form; the operation's events,
// readiness, and a spent stream.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/Ciphers.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace qz {
namespace {

using StreamCase = test::CipherCase;

// The result, or the message raised.
template <class F>
std::string Outcome(F f) {
  try {
    return f();
  } catch (const ErrorCipher& e) {
    return std::string("raised: ") + e.what();
  }
}

std::string OneShot(TQZ_SymmCryptography& c, bool encrypting, const std::string& data) {
  std::string in = data;
  if (encrypting)
    c.Encrypt(in.data(), static_cast<uint32_t>(in.size()));
  else
    c.Decrypt(in.data(), static_cast<uint32_t>(in.size()));
  const TMemoryStream& out = encrypting ? c.GetEncryptedData() : c.GetDecryptedData();
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

std::string Pieces(TQZ_SymmCryptography& c, bool encrypting, const std::string& data, const std::vector<size_t>& cuts) {
  TSymmCipherStream s = encrypting ? c.StartEncrypt() : c.StartDecrypt();
  std::string out;
  size_t at = 0;
  for (size_t cut : cuts) {
    s.Update(data.data() + at, cut - at, out);
    at = cut;
  }
  s.Update(data.data() + at, data.size() - at, out);
  EXPECT_EQ(s.PendingByteLen(), data.size() % c.BlockByteLen());
  s.Finish(out);
  return out;
}

// Padding: pkcs7 in ECB and CBC, where it applies.
std::vector<TCipherPadding> Paddings(const TQZ_SymmCryptography& c) {
  if (dynamic_cast<const TQZ_RC4Cryptography*>(&c) || (c.GetCipherMode() != cmECB && c.GetCipherMode() != cmCBC))
    return {padNone};
  return {padNone, padPKCS7};
}

std::vector<TCipherMode> Modes(const TQZ_SymmCryptography& c) {
  if (dynamic_cast<const TQZ_RC4Cryptography*>(&c)) return {cmECB};  // no modes
  return {cmECB, cmCBC, cmCFB, cmOFB};
}

class CipherStream : public ::testing::TestWithParam<StreamCase> {
 protected:
  std::unique_ptr<TQZ_SymmCryptography> Keyed() {
    auto c = GetParam().make();
    std::string key(GetParam().keyBytes, '\0');
    for (char& ch : key) ch = static_cast<char>(rng_());
    c->SetUserKey(key.data(), GetParam().keyBytes);
    c->SetInitVectorHexStr("F0E1D2C3B4A59687");
    return c;
  }
  std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (char& ch : s) ch = static_cast<char>(rng_());
    return s;
  }
  std::mt19937_64 rng_{42};
};

TEST_P(CipherStream, EverySplitOfAShortMessage) {
  auto c = Keyed();
  for (TCipherMode mode : Modes(*c)) {
    c->SetCipherMode(mode);
    for (TCipherPadding padding : Paddings(*c)) {
      c->SetPadding(padding);
      // With padding, decryption is given padded ciphertexts (whole lengths) and lengths that are
      // not a multiple of the block or empty (refused alike, with the same message).
      for (size_t n : {0, 5, 8, 21, 24}) {
        std::string data = Bytes(n);
        if (padding == padPKCS7 && n % 8 == 0 && n != 0) data = OneShot(*c, true, data.substr(0, n - 3));
        for (bool encrypting : {true, false}) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << " padding " << padding << " length " << n
                                          << (encrypting ? " encrypting" : " decrypting"));
          const std::string expected = Outcome([&] { return OneShot(*c, encrypting, data); });
          for (size_t i = 0; i <= data.size(); ++i)
            for (size_t j = i; j <= data.size(); ++j)
              ASSERT_EQ(Outcome([&] { return Pieces(*c, encrypting, data, {i, j}); }), expected) << i << ", " << j;
        }
      }
    }
    c->SetPadding(padNone);
  }
}

TEST_P(CipherStream, RandomSplitsOfLongMessages) {
  auto c = Keyed();
  for (TCipherMode mode : Modes(*c)) {
    c->SetCipherMode(mode);
    for (int trial = 0; trial < 4; ++trial) {
      const std::string data = Bytes(3000 + rng_() % 20000);
      std::vector<size_t> cuts;
      for (size_t at = 0; (at += rng_() % (trial % 2 ? 30 : 9000)) < data.size();) cuts.push_back(at);
      SCOPED_TRACE(testing::Message() << "mode " << mode << " trial " << trial);
      const std::string enc = Pieces(*c, true, data, cuts);
      ASSERT_EQ(enc, OneShot(*c, true, data));
      ASSERT_EQ(Pieces(*c, false, enc, cuts), OneShot(*c, false, enc));
    }
  }
}

// The block events of a stream are the one-shot form's: the same offsets (from the message's
// start), sizes and bytes, before and after; and a handler that changes a block changes the
// result the same way.
TEST_P(CipherStream, BlockEventsAsInTheOneShotForm) {
  auto c = Keyed();
  const std::string data = Bytes(45);
  for (TCipherMode mode : Modes(*c)) {
    c->SetCipherMode(mode);
    for (bool encrypting : {true, false}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (encrypting ? " encrypting" : " decrypting"));
      std::string log;
      auto record = [&](char tag) {
        return [&log, tag](TObject*, void* block, uint32_t offset, uint32_t size) {
          log += tag + std::to_string(offset) + "+" + std::to_string(size) + ":" +
                 std::string(static_cast<const char*>(block), size) + ";";
          static_cast<uint8_t*>(block)[0] ^= 1;  // the handler's change counts, in both forms
        };
      };
      (encrypting ? c->OnBeforeEncryptBlock : c->OnBeforeDecryptBlock) = record('B');
      (encrypting ? c->OnAfterEncryptBlock : c->OnAfterDecryptBlock) = record('A');
      const std::string expected = OneShot(*c, encrypting, data);
      const std::string expectedLog = log;
      log.clear();
      EXPECT_EQ(Pieces(*c, encrypting, data, {3, 3, 11, 16, 40}), expected);
      EXPECT_EQ(log, expectedLog);
      EXPECT_NE(log, "");
      c->OnBeforeEncryptBlock = c->OnAfterEncryptBlock = c->OnBeforeDecryptBlock = c->OnAfterDecryptBlock = nullptr;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Symmetric, CipherStream, ::testing::ValuesIn(test::AllCiphers()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CipherStreamFrame, OperationEventsReadinessAndASpentStream) {
  TQZ_BFCryptography c(nullptr);
  c.SetName("BF");
  EXPECT_THROW(c.StartEncrypt(), ErrorCipher);
  EXPECT_THROW(c.StartDecrypt(), ErrorCipher);
  c.SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
  c.SetCipherMode(cmCBC);
  std::string log;
  c.OnBeforeEncrypt = [&](TObject*) { log += "B"; };
  c.OnAfterEncrypt = [&](TObject*) { log += "A"; };
  TSymmCipherStream s = c.StartEncrypt();
  EXPECT_EQ(log, "B");
  std::string out;
  s.Update("0123456789abcdefXYZ", 19, out);
  EXPECT_EQ(out.size(), 16u);
  EXPECT_EQ(s.PendingByteLen(), 3u);
  EXPECT_TRUE(s.LeavesPartialBlock());
  s.Finish(out);
  EXPECT_EQ(log, "BA");
  EXPECT_EQ(out.substr(16), "XYZ");  // CBC's rule for a final partial block, at the finish only
  EXPECT_THROW(s.Update("x", 1, out), ErrorCipher);
  EXPECT_THROW(s.Finish(out), ErrorCipher);
  c.SetCipherMode(cmOFB);
  EXPECT_FALSE(c.StartEncrypt().LeavesPartialBlock());
  TQZ_RC4Cryptography rc4(nullptr);
  rc4.SetKeyHexStr("0102030405");
  EXPECT_FALSE(rc4.StartEncrypt().LeavesPartialBlock());
}

}  // namespace
}  // namespace qz
