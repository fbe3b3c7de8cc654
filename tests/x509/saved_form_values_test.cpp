// Values a component's constructor sets that differ from what the property declares as empty:
// an emptied signature algorithm, signing map or PEM title must survive a save and a load, or the
// reloaded component would take its constructor's value again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "framework/Persistence.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

TEST(SavedForms, EmptiedValuesSurviveASaveAndALoad) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* rsa = new TQZ_RSACryptography(&form);
  rsa->SetName("Rsa");
  rsa->SetSignatureAlgorithm("");
  auto* map = new TQZ_RSACryptography(&form);
  map->SetName("Map");
  map->GetSigningDigestMap().Clear();
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert");
  cert->SetPEMTitle("");
  const std::string text = ComponentToText(form);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  EXPECT_EQ(ComponentToText(*back), text);
  EXPECT_EQ(static_cast<TQZ_RSACryptography*>(back->FindComponent("Rsa"))->GetSignatureAlgorithm(), "");
  EXPECT_EQ(static_cast<TQZ_RSACryptography*>(back->FindComponent("Map"))->GetSigningDigestMap().Count(), 0);
  EXPECT_EQ(static_cast<TQZ_X509Certificate*>(back->FindComponent("Cert"))->GetPEMTitle(), "");
}

}  // namespace
}  // namespace qz
