// The table of object identifiers: every row a well-formed identifier, and the lookups that
// the digest units, the signers and the listings rely on.
#include <gtest/gtest.h>

#include <string>

#include "coding/QZUtilsText.h"
#include "core/QZOIDNames.h"

namespace qz {
namespace {

TEST(OIDNames, EveryRowIsAnIdentifierThatRoundTrips) {
  for (const TOIDInfo& row : kOIDTable) {
    SCOPED_TRACE(row.OID);
    const std::string hex = OIDStrToHexStr(row.OID);
    ASSERT_FALSE(hex.empty());
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(BytesToOIDStr(bytes.data(), static_cast<int32_t>(bytes.size())), row.OID);
    EXPECT_NE(*row.ShortName, '\0');
    EXPECT_NE(*row.LongName, '\0');
    EXPECT_EQ(*row.Digest == '\0', *row.Key == '\0');
  }
}

TEST(OIDNames, Lookups) {
  EXPECT_STREQ(OIDOf("sha256"), "2.16.840.1.101.3.4.2.1");
  EXPECT_STREQ(OIDOf("CN"), "2.5.4.3");
  EXPECT_STREQ(OIDLongName("2.5.4.3"), "commonName");
  EXPECT_STREQ(OIDLongName("2.5.4.3.0"), "");
  EXPECT_EQ(FindOIDInfo(" 2.5.4.3"), nullptr);
  EXPECT_EQ(FindOIDInfoByName("cn"), nullptr);  // short names keep their case
  EXPECT_THROW(OIDOf("nosuchname"), std::out_of_range);

  // The standard PKCS #1 identifier comes before the OIW one for SHA-1 with RSA.
  EXPECT_STREQ(SignatureOIDFor(OIDOf("rsaEncryption"), OIDOf("sha1")), "1.2.840.113549.1.1.5");
  EXPECT_STREQ(SignatureOIDFor(OIDOf("rsaEncryption"), OIDOf("sha512")), "1.2.840.113549.1.1.13");
  EXPECT_STREQ(SignatureOIDFor(OIDOf("id-ecPublicKey"), OIDOf("sha256")), "1.2.840.10045.4.3.2");
  EXPECT_STREQ(SignatureOIDFor(OIDOf("rsaEncryption"), OIDOf("hmacWithSHA1")), "");
  EXPECT_STREQ(DigestOIDOfSignature("1.3.14.3.2.29"), OIDOf("sha1"));
  EXPECT_STREQ(DigestOIDOfSignature(OIDOf("sha1")), "");  // a digest is no signature
}

}  // namespace
}  // namespace qz
