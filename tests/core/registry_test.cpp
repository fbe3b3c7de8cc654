// The registries: every component class of the library registered and created by name, once
// for all; and the start-up that runs before the first registry function does anything, so
// that the library's registrations come before an application's, whichever registry function
// comes first (those cases run in a fresh process: the registries are process-wide and start
// once).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/QZComponent.h"
#include "core/QZOID.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestSHA1.h"
#include "framework/Classes.h"

namespace qz {
namespace {

TEST(Registry, EveryComponentIsRegisteredAndCreatedByName) {
  const char* const kComponents[] = {
      "TQZ_Base64Coding",         "TQZ_RandomGenerator", "TQZ_PrimeGenerator",   "TQZ_DigestMDX",
      "TQZ_DigestSHA1",           "TQZ_DigestRIPEMD160", "TQZ_DigestSHA256",     "TQZ_HMAC",
      "TQZ_DESCryptography",      "TQZ_BFCryptography",  "TQZ_CASTCryptography", "TQZ_IDEACryptography",
      "TQZ_RC2Cryptography",      "TQZ_RC4Cryptography", "TQZ_RC5Cryptography",  "TQZ_SaferCryptography",
      "TQZ_SkipJackCryptography", "TQZ_RSACryptography", "TQZ_X509Certificate"};
  for (const char* name : kComponents) {
    SCOPED_TRACE(name);
    const TClass* cls = FindClass(name);
    ASSERT_TRUE(cls);
    ASSERT_TRUE(cls->CanCreate());
    std::unique_ptr<TComponent> c(cls->Create(nullptr));
    EXPECT_EQ(c->ClassName(), name);
    EXPECT_TRUE(c->InheritsFrom(TQZ_Component::StaticClass()));
  }
  // That every class registered creates an object of its class, which persists and loads back,
  // is tests/library_test.cpp's.
}

class StartupInAFreshProcess : public ::testing::Test {
 protected:
  // "threadsafe" runs the statement in a new process of this program, not a fork of this one.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupInAFreshProcess, AnApplicationsEarlyRegistrationDoesNotReplaceTheLibrarys) {
  EXPECT_EXIT(
      {
        RegisterComponentOID("1.3.14.3.2.26", TQZ_DigestMDX::StaticClass());
        RegisterComponentOID("1.3.6.1.4.1.99999.1", TQZ_DigestMDX::StaticClass());
        const bool sha1 = FindComponentClassByOID("1.3.14.3.2.26") == &TQZ_DigestSHA1::StaticClass();
        const bool own = FindComponentClassByOID("1.3.6.1.4.1.99999.1") == &TQZ_DigestMDX::StaticClass();
        std::exit(sha1 && own ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupInAFreshProcess, RegisteringAClassFirstStillStartsTheLibrary) {
  EXPECT_EXIT(
      {
        RegisterClass(TQZ_DigestMDX::StaticClass());
        std::exit(FindClass("TQZ_DESCryptography") && FindComponentClassByOID("1.2.840.113549.2.5") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qz
