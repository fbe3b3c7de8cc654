// GenerateKeys with a length of zero: a zero-length key is checked like any other, never taken
// as "clear the key".
#include <gtest/gtest.h>

#include <string>

#include "core/QZResStr.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoRC4.h"

namespace qz {
namespace {

TEST(GenerateKeys, ZeroLengthGoesThroughTheKeyChecks) {
  {  // DES keeps its triple key and its vector, and raises.
    TQZ_DESCryptography des(nullptr);
    des.SetCipherQuant(3);
    const std::string key = "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567";
    des.SetKeyHexStr(key);
    des.SetInitVectorHexStr("1122334455667788");
    int changes = 0;
    des.OnChangeKey = [&](TObject*) { ++changes; };
    EXPECT_THROW(des.GenerateKeys(0), ErrorCipher);
    EXPECT_EQ(des.GetKeyHexStr(), key);
    EXPECT_EQ(des.GetInitVectorHexStr(), "1122334455667788");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(des.IsReadyToEncrypt());
  }
  {  // RC4 refuses a key shorter than one byte with its own message.
    TQZ_RC4Cryptography rc4(nullptr);
    rc4.SetKeyHexStr("0102030405");
    try {
      rc4.GenerateKeys(0);
      ADD_FAILURE() << "no error";
    } catch (const ErrorCipher& e) {
      EXPECT_NE(std::string(e.what()).find("short"), std::string::npos) << e.what();
    }
    EXPECT_EQ(rc4.GetKeyHexStr(), "0102030405");
  }
  {  // Blowfish takes a zero-length key and is ready to encrypt with it.
    TQZ_BFCryptography bf(nullptr);
    int changes = 0;
    bf.OnChangeKey = [&](TObject*) { ++changes; };
    bf.GenerateKeys(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bf.GetKeyHexStr(), "");
    EXPECT_TRUE(bf.IsReadyToEncrypt());
    EXPECT_EQ(bf.GetInitVectorHexStr().size(), 16u);
    EXPECT_EQ(bf.EncryptString("12345678").size(), 16u);
  }
}

}  // namespace
}  // namespace qz
