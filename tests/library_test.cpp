// The library as a whole: every registered component class can be created by name, starts with
// its product name, and persists and loads back to the same text.
#include <gtest/gtest.h>

#include <memory>

#include "qz.h"

namespace qz {
namespace {

TEST(Library, EveryRegisteredComponentCreatesPersistsAndLoads) {
  int creatable = 0;
  for (const TClass* cls : RegisteredClasses()) {
    if (!cls->CanCreate()) continue;
    SCOPED_TRACE(cls->Name());
    std::unique_ptr<TComponent> c(cls->Create(nullptr));
    ASSERT_TRUE(c);
    EXPECT_EQ(&c->ClassType(), cls);
    c->SetName("C1");
    if (auto* q = dynamic_cast<TQZ_Component*>(c.get()); q && cls != &TQZ_Component::StaticClass()) {
      EXPECT_NE(q->GetAbout().GetProductName(), "") << "product name";
    }
    const std::string text = ComponentToText(*c);
    std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
    EXPECT_EQ(ComponentToText(*back), text);
    ++creatable;
  }
  // Base64, two generators, three digests, nine ciphers, the DER component at least.
  EXPECT_GE(creatable, 16);
}

TEST(Library, ComponentsOfEveryFamilyLiveTogetherUnderOneOwner) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* des = new TQZ_DESCryptography(owner.get());
  des->SetName("DES1");
  auto* sha = new TQZ_DigestSHA1(owner.get());
  sha->SetName("SHA1");
  des->SetCipherQuant(2);
  des->SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210");
  des->SetCipherMode(cmCBC);
  const std::string text = ComponentToText(*owner);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* des2 = dynamic_cast<TQZ_DESCryptography*>(back->FindComponent("DES1"));
  ASSERT_TRUE(des2);
  EXPECT_EQ(des2->EncryptString("12345678"), des->EncryptString("12345678"));
  EXPECT_TRUE(dynamic_cast<TQZ_DigestSHA1*>(back->FindComponent("SHA1")));
}

}  // namespace
}  // namespace qz
