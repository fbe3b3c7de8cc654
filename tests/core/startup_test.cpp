// The library's start-up runs before the first registry function does anything, so its
// registrations come before an application's, whichever registry function comes first. Each
// case runs in a fresh process (the registries are process-wide and start once).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/QZOID.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestSHA1.h"
#include "framework/Classes.h"

namespace qz {
namespace {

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
