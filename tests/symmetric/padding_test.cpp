// PKCS #7 padding: the check itself on a table of paddings, and the frame's Padding property on
// the library's ciphers against OpenSSL's padded ECB and CBC, its refusals and its persistence.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/QZComponent.h"
#include "framework/Persistence.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZPadding.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

TEST(PKCS7, CheckTable) {
  const struct {
    const char* hex;
    bool ok;
    uint32_t unpadded;
  } rows[] = {
      {"4142434445464701", true, 7},
      {"4142434445460202", true, 6},
      {"0808080808080808", true, 0},
      {"41424344454647480808080808080808", true, 8},
      {"4142434445464700", false, 0},      // 0 is no padding length
      {"4142434445464709", false, 0},      // longer than a block
      {"4142434445460302", false, 0},      // the byte before the last disagrees
      {"0708080808080808", false, 0},      // the first of eight disagrees
      {"08080808080808080808", false, 0},  // not a multiple of the block
      {"", false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.hex);
    const std::string data = FromHex(r.hex);
    uint32_t unpadded = 12345;
    EXPECT_EQ(PKCS7Check(data.data(), static_cast<uint32_t>(data.size()), 8, unpadded), r.ok);
    if (r.ok) {
      EXPECT_EQ(unpadded, r.unpadded);
    }
  }
  // Every single wrong byte inside a padding of every length is refused.
  for (uint32_t n = 1; n <= 8; ++n) {
    for (uint32_t wrong = 0; wrong < n; ++wrong) {
      std::string block(8, 'x');
      for (uint32_t i = 8 - n; i < 8; ++i) block[i] = static_cast<char>(n);
      block[7 - wrong] ^= 0x40;
      uint32_t unpadded = 0;
      EXPECT_FALSE(PKCS7Check(block.data(), 8, 8, unpadded)) << n << " " << wrong;
    }
  }
}

struct Padded {
  const char* name;
  std::function<std::unique_ptr<TQZ_SymmCryptography>()> make;
  test::PeerCipher peer;
  size_t keyBytes;
};

std::vector<Padded> Ciphers() {
  return {
      {"des",
       [] {
         auto d = std::make_unique<TQZ_DESCryptography>(nullptr);
         d->SetCipherQuant(1);
         return d;
       },
       test::PeerCipher::DES, 8},
      {"des3",
       [] {
         auto d = std::make_unique<TQZ_DESCryptography>(nullptr);
         d->SetCipherQuant(3);
         return d;
       },
       test::PeerCipher::TripleDES, 24},
      {"bf", [] { return std::make_unique<TQZ_BFCryptography>(nullptr); }, test::PeerCipher::Blowfish, 16},
      {"cast", [] { return std::make_unique<TQZ_CASTCryptography>(nullptr); }, test::PeerCipher::CAST128, 16},
      {"rc2", [] { return std::make_unique<TQZ_RC2Cryptography>(nullptr); }, test::PeerCipher::RC2, 16},
  };
}

std::string Random(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Padded ECB and CBC give OpenSSL's padded ciphertext for every length around the block, and
// decrypt back to the message; block events see the padding block too.
TEST(Padding, MatchesOpenSSLInECBAndCBC) {
  std::mt19937 rng(5652);
  for (const Padded& p : Ciphers()) {
    for (TCipherMode mode : {cmECB, cmCBC}) {
      SCOPED_TRACE(std::string(p.name) + (mode == cmECB ? " ECB" : " CBC"));
      std::unique_ptr<TQZ_SymmCryptography> c = p.make();
      const std::string key = Random(rng, p.keyBytes), iv = Random(rng, 8);
      c->SetUserKey(key.data(), static_cast<uint32_t>(key.size()));
      c->SetInitVector(iv.data(), 8);
      c->SetCipherMode(mode);
      c->SetPadding(padPKCS7);
      for (size_t len = 0; len <= 25; ++len) {
        const std::string m = Random(rng, len);
        const std::string ct = FromHex(c->EncryptString(m));
        ASSERT_EQ(ct.size(), (len / 8 + 1) * 8);
        test::PeerCall call;
        call.cipher = p.peer;
        call.mode = mode == cmECB ? test::PeerMode::ECB : test::PeerMode::CBC;
        call.key = key;
        call.iv = iv;
        call.data = m;
        call.pkcs7 = true;
        EXPECT_EQ(ToHex(ct), ToHex(test::PeerRunAny(call).value_or("(refused)"))) << len;
        EXPECT_EQ(FromHex(c->DecryptHexString(ToHex(ct))), m) << len;
      }
    }
  }
}

TEST(Padding, RefusalsGiveOneMessageAndLeaveNoPlaintext) {
  TQZ_DESCryptography des(nullptr);
  des.SetName("Des1");
  des.SetCipherQuant(1);
  des.SetKeyHexStr("0123456789ABCDEF");
  des.SetCipherMode(cmCBC);
  des.SetPadding(padPKCS7);
  const std::string good = des.EncryptString("sixteen bytes!!!");  // two blocks plus a padding block
  int after = 0;
  des.OnAfterDecrypt = [&](TObject*) { ++after; };
  // A damaged last block, a cut ciphertext, an empty one: the same message.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"damaged", good.substr(0, good.size() - 2) + (good.back() == '0' ? "11" : "00")},
      {"cut", good.substr(0, good.size() - 2)},
      {"empty", ""},
  };
  for (const auto& [name, hex] : cases) {
    SCOPED_TRACE(name);
    try {
      des.DecryptHexString(hex);
      ADD_FAILURE() << "no error";
    } catch (const ErrorCipher& e) {
      EXPECT_EQ(std::string(e.what()), "Des1: bad padding in the decrypted data");
    }
    EXPECT_EQ(des.GetDecryptedDataHex(), "");
  }
  EXPECT_EQ(after, 0);
  // In place there is no room for the padding: refused before anything is done.
  des.SetCipherInPlace(true);
  EXPECT_THROW(des.EncryptString("abc"), ErrorCipher);
  EXPECT_THROW(des.DecryptHexString(good), ErrorCipher);
  // CFB and OFB do not pad, in place or not.
  des.SetCipherMode(cmOFB);
  EXPECT_EQ(des.EncryptString("abc").size(), 6u);
}

// The default is not written, so forms saved before the property stay as they were; pkcs7 is
// written by its name and read back.
TEST(Padding, Persistence) {
  TQZ_BFCryptography bf(nullptr);
  bf.SetKeyHexStr("00112233");
  const std::string plain = ComponentToText(bf);
  EXPECT_EQ(plain.find("Padding"), std::string::npos) << plain;
  bf.SetPadding(padPKCS7);
  const std::string text = ComponentToText(bf);
  EXPECT_NE(text.find("Padding = pkcs7"), std::string::npos) << text;
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* bf2 = dynamic_cast<TQZ_BFCryptography*>(back.get());
  ASSERT_NE(bf2, nullptr);
  EXPECT_EQ(bf2->GetPadding(), padPKCS7);
  EXPECT_EQ(bf2->EncryptString("x"), bf.EncryptString("x"));
}

}  // namespace
}  // namespace qz
