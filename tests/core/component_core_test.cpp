#include <gtest/gtest.h>

#include <memory>

#include "core/QZComponent.h"
#include "core/QZOID.h"
#include "framework/Application.h"
#include "support/Opener.h"

namespace qz {
namespace {

TEST(QZComponent, ObjectIDFiresOnlyOnChangeAfterStoring) {
  TQZ_Component c(nullptr);
  std::vector<std::string> seen;
  c.OnChangeOID = [&](TObject* sender) {
    EXPECT_EQ(sender, &c);
    // Reading the identifier inside the handler shows that the new value is stored before the
    // event fires.
    seen.push_back(c.GetObjectID());
  };
  c.SetObjectID("");  // equal to the initial value
  c.SetObjectID("1.2.3");
  c.SetObjectID("1.2.3");
  c.SetObjectID("");
  EXPECT_EQ(seen, (std::vector<std::string>{"1.2.3", ""}));
}

TEST(QZComponent, ErrorFormatsTheMessageTableEntry) {
  TQZ_Component c(nullptr);
  try {
    c.Error(sKeyTooShort, {5, 8});
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Key too short: 5 bytes, must be at least 8 bytes");
  }
  // The same value can be printed in another base by its entry: 42 comes out as 0x2A.
  EXPECT_EQ(Format(sBase64InvalidChar, {42}), "Invalid base64 character code: 0x2A");
}

TEST(QZComponent, MessagesCanBeTranslatedAtRunTime) {
  ASSERT_TRUE(SetResString("sInvalidKey", "Ungültiger Schlüssel"));
  TQZ_Component c(nullptr);
  EXPECT_THROW(
      {
        try {
          c.Error(sInvalidKey);
        } catch (const ErrorCipher& e) {
          EXPECT_STREQ(e.what(), "Ungültiger Schlüssel");
          // Thrown again so that EXPECT_THROW sees the type once the text has been checked.
          throw;
        }
      },
      ErrorCipher);
  // Brings back the built-in text, which the next line confirms; otherwise the translation would
  // reach later tests.
  SetResString("sInvalidKey", "");
  EXPECT_EQ(sInvalidKey.Text(), "Invalid key");
  EXPECT_FALSE(SetResString("sNoSuchEntry", "x"));
}

TEST(QZComponent, AboutInformation) {
  TQZ_Component c(nullptr);
  EXPECT_EQ(c.GetAbout().GetProductName(), "");
  EXPECT_EQ(c.GetAbout().GetTitle(), sTitle.Text());
  TQZ_AboutInfo other;
  other.SetTitle("T");
  other.SetCompanyName("C");
  other.SetProductName("P");
  c.GetAbout().Assign(other);  // copies company and product only
  EXPECT_EQ(c.GetAbout().GetCompanyName(), "C");
  EXPECT_EQ(c.GetAbout().GetProductName(), "P");
  EXPECT_EQ(c.GetAbout().GetTitle(), sTitle.Text());
}

class TOIDProbe final : public TQZ_Component {
  QZ_DECLARE_CLASS(TOIDProbe)
 public:
  explicit TOIDProbe(TComponent* owner) : TQZ_Component(owner) { SetObjectID("9.9.9"); }
};
QZ_IMPLEMENT_COMPONENT(TOIDProbe, TQZ_Component) {}

TEST(OIDRegistry, FirstRegistrationWinsAndCreationCarriesTheAskedIdentifier) {
  EXPECT_EQ(FindComponentClassByOID("9.9.9.1"), nullptr);
  EXPECT_EQ(CreateComponentByOID("9.9.9.1", nullptr), nullptr);
  RegisterComponentOID("9.9.9.1", TOIDProbe::StaticClass());
  RegisterComponentOID("9.9.9.1", TQZ_Component::StaticClass());
  EXPECT_EQ(FindComponentClassByOID("9.9.9.1"), &TOIDProbe::StaticClass());
  // Lookup is exact: a leading space is not trimmed.
  EXPECT_EQ(FindComponentClassByOID(" 9.9.9.1"), nullptr);
  auto owner = std::make_unique<TComponent>(nullptr);
  TComponent* c = CreateComponentByOID("9.9.9.1", owner.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetOwner(), owner.get());
  EXPECT_EQ(dynamic_cast<TOIDProbe*>(c)->GetObjectID(), "9.9.9.1");
}

TEST(OIDRegistry, WebPageTakesOnlyDottedIdentifiers) {
  EXPECT_NE(OIDWebPagePattern().find("/objectid/%s.html"), std::string::npos);
  const std::string pattern = OIDWebPagePattern();
  test::OpenerCapture opener;
  EXPECT_EQ(opener.Opened([] { EXPECT_TRUE(OpenOIDWebPage("1.2.840.113549")); }),
            "https://www.alvestrand.no/objectid/1.2.840.113549.html");
  EXPECT_FALSE(OpenOIDWebPage("1.2/../../x"));
  EXPECT_FALSE(OpenOIDWebPage(""));
  // The address goes through the web-address rule, and the pattern is no format string.
  SetOIDWebPagePattern("oid.example/%s/%s?q=100%");
  EXPECT_EQ(opener.Opened([] { EXPECT_TRUE(OpenOIDWebPage("2.5.4.3")); }), "http://oid.example/2.5.4.3/2.5.4.3?q=100%");
  SetOIDWebPagePattern(pattern);
}

}  // namespace
}  // namespace qz
