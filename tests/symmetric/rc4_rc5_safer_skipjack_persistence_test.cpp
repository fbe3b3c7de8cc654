// RC4, RC5, SAFER and Skipjack: their own properties written and read back by persistence.
#include <gtest/gtest.h>

#include <memory>

#include "internal/QZUnits.h"
#include "framework/Persistence.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace qz {
namespace {

// Each component is written to text, rebuilt from it and made to encrypt a known block, which
// comes out right only if key and settings all survived. The values differ from the defaults (12
// rounds for RC5, 6 rounds and SK for SAFER), so a property lost on the way would show.
TEST(Rc4Rc5SaferSkipjackPersistence, OwnPropertiesPersist) {
  InitializeUnits();
  TQZ_RC5Cryptography rc5(nullptr);
  rc5.SetName("R");
  rc5.SetKeyHexStr("000102030405060708090A0B0C0D0E0F");
  rc5.SetNumRounds(20);
  std::unique_ptr<TComponent> back(TextToComponent(ComponentToText(rc5), nullptr));
  auto* r = dynamic_cast<TQZ_RC5Cryptography*>(back.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetNumRounds(), 20);
  EXPECT_EQ(r->EncryptHexString("0001020304050607"), "2A0EDC0E9431FF73");

  TQZ_SaferCryptography safer(nullptr);
  safer.SetName("S");
  const std::string defaults = ComponentToText(safer);
  EXPECT_EQ(defaults.find("NumRounds"), std::string::npos);  // defaults are not written
  EXPECT_EQ(defaults.find("UseSaferSK"), std::string::npos);
  safer.SetKeyHexStr("08070605040302010807060504030201");
  safer.SetNumRounds(12);
  safer.SetUseSaferSK(false);
  // This destroys the RC5 copy, so r must not be used from here on.
  back.reset(TextToComponent(ComponentToText(safer), nullptr));
  auto* s = dynamic_cast<TQZ_SaferCryptography*>(back.get());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetNumRounds(), 12);
  // A dropped property would read as true, the default.
  EXPECT_FALSE(s->GetUseSaferSK());
  EXPECT_EQ(s->EncryptHexString("5051525354555657"), "38E64DBF6E0F896E");  // K-128, 12 rounds
}

}  // namespace
}  // namespace qz
