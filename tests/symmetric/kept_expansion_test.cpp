// The block ciphers keep their key expansion between operations until the key or a property the
// schedule reads changes: after any sequence of key and property changes, a component that has
// been used all along gives what a new component with the same key and properties gives, in
// both directions, and shows the same expanded key. A stale expansion fails this at the step
// that changed what the schedule reads (SAFER's variant and DES's mask take effect only at the
// next operation, with no expansion when set).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/Ciphers.h"
#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace qz {
namespace {

// One change: the key (empty text clears it) or a property given as a number.
struct Step {
  std::string key;       // used when property is null
  const char* property;  // "rounds", "sk", "bits", "quant", "mask"
  int32_t value;
};

struct CacheCase {
  const char* name;
  std::function<std::unique_ptr<TQZ_SymmCryptography>()> make;
  std::function<void(TQZ_SymmCryptography&, const char*, int32_t)> set;
  std::vector<Step> steps;
};

void PrintTo(const CacheCase& p, std::ostream* os) { *os << p.name; }

Step K(std::string key) { return {std::move(key), nullptr, 0}; }
Step P(const char* property, int32_t value) { return {"", property, value}; }

const std::string k16a = "sixteen byte key", k16b = "sixteen byte kez", k16c = "Sixteen byte key";

std::vector<CacheCase> Cases() {
  return {
      {"Blowfish",
       test::MakeCipher<TQZ_BFCryptography>(),
       nullptr,
       {K("first key"), K("first keY"), K("first ke"), K("first key!"), K(""), K("first key!"), K("first key")}},
      {"CAST",
       test::MakeCipher<TQZ_CASTCryptography>(),
       nullptr,
       {K(k16a), K(k16b), K("short"), K("shor"), K(std::string("short\0", 6)), K(""), K("short"), K(k16a)}},
      {"IDEA", test::MakeCipher<TQZ_IDEACryptography>(), nullptr, {K(k16a), K(k16b), K(k16c), K(""), K(k16c), K(k16a)}},
      {"RC2",
       test::MakeCipher<TQZ_RC2Cryptography>(),
       [](TQZ_SymmCryptography& c, const char*, int32_t v) {
         dynamic_cast<TQZ_RC2Cryptography&>(c).SetEffectiveBits(uint32_t(v));
       },
       {K("first key"), P("bits", 64), K("first keY"), P("bits", 128), K("first ke"), P("bits", 40), K(""),
        P("bits", 100), K("first ke"), P("bits", 100)}},
      {"RC5",
       test::MakeCipher<TQZ_RC5Cryptography>(),
       [](TQZ_SymmCryptography& c, const char*, int32_t v) { dynamic_cast<TQZ_RC5Cryptography&>(c).SetNumRounds(v); },
       {K("first key"), P("rounds", 16), K("first keY"), P("rounds", 12), K(std::string(256, 'x')),
        K(std::string(255, 'x')), P("rounds", 31), K(""), P("rounds", 13), K(std::string(255, 'x')), K("first key")}},
      {"SAFER",
       test::MakeCipher<TQZ_SaferCryptography>(),
       [](TQZ_SymmCryptography& c, const char* p, int32_t v) {
         auto& s = dynamic_cast<TQZ_SaferCryptography&>(c);
         if (std::string(p) == "sk")
           s.SetUseSaferSK(v != 0);
         else
           s.SetNumRounds(v);
       },
       {K(k16a), P("rounds", 8), P("sk", 0), K(k16b), P("rounds", 6), P("sk", 1), K(k16c), P("sk", 0), P("sk", 1),
        P("rounds", 13), K(""), P("sk", 0), K(k16c), P("rounds", 7), K(k16a)}},
      {"DES",
       test::MakeCipher<TQZ_DESCryptography>(),
       [](TQZ_SymmCryptography& c, const char* p, int32_t v) {
         auto& d = dynamic_cast<TQZ_DESCryptography&>(c);
         if (std::string(p) == "quant")
           d.SetCipherQuant(uint32_t(v));
         else
           d.SetCipherMask(uint32_t(v));
       },
       {P("quant", 2), K(k16a), P("mask", 1), P("mask", 2), K(k16b), P("mask", 3), K(""), P("mask", 0), K(k16a),
        P("mask", 1)}},
      {"AES",
       test::MakeCipher<TQZ_AESCryptography>(),
       nullptr,
       {K(k16a), K(k16b), K(k16a + k16b), K(""), K(k16a + "eight by"), K(k16a)}},
      {"Skipjack",
       test::MakeCipher<TQZ_SkipJackCryptography>(),
       nullptr,
       {K("ten bytes!"), K("ten bytes?"), K("Ten bytes?"), K(""), K("Ten bytes?"), K("ten bytes!")}},
  };
}

class KeptExpansion : public ::testing::TestWithParam<CacheCase> {};

TEST_P(KeptExpansion, AKeptExpansionFollowsEveryChange) {
  const CacheCase& p = GetParam();
  auto used = p.make();
  std::vector<const Step*> properties;  // in the order set, to replay on a new component
  std::string key;
  bool hasKey = false;
  const std::string pt = "twenty-four bytes of it.";
  for (size_t i = 0; i < p.steps.size(); ++i) {
    const Step& s = p.steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    if (s.property) {
      p.set(*used, s.property, s.value);
      properties.push_back(&s);
    } else {
      used->SetKeyText(s.key);
      key = s.key;
      hasKey = !key.empty();
    }
    ASSERT_EQ(used->IsReadyToEncrypt(), hasKey);
    if (!hasKey) continue;
    auto fresh = p.make();
    for (const Step* q : properties) p.set(*fresh, q->property, q->value);
    fresh->SetKeyText(key);
    for (TQZ_SymmCryptography* c : {used.get(), fresh.get()}) {
      c->SetCipherMode(cmCBC);
      c->SetInitVectorHexStr("0123456789ABCDEF");
    }
    for (int twice = 0; twice < 2; ++twice) {
      const std::string ct = fresh->EncryptString(pt);
      ASSERT_EQ(used->EncryptString(pt), ct);
      ASSERT_EQ(used->GetExtKeyHexStr(), fresh->GetExtKeyHexStr());
      ASSERT_EQ(used->DecryptHexString(ct), fresh->DecryptHexString(ct));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, KeptExpansion, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz
