// The registration table and its lookup by property type, class and name.
#include <QTest>

#include "core/QZComponent.h"
#include "design/DesignTestSupport.h"
#include "design/QZDesignIntf.h"
#include "design/QZPropAbout.h"
#include "design/QZPropHexStr.h"
#include "design/QZRegister.h"
#include "framework/Classes.h"

namespace qz::test {
namespace {

// Checks the tables that Register() fills: the palette pages, the property editor rows and the
// component editor row. The first tests read the tables directly and pin their sizes and order;
// the later ones create components by class name and ask which editor serves a given property.
// Register() has to run before the tables are read, which the init slot sees to. Components are
// made without an owner and held in a unique_ptr. An unknown class name gives a null pointer, so a
// test must know that the class exists before it dereferences the result.
std::unique_ptr<TComponent> Make(const char* cls) {
  const TClass* k = FindClass(cls);
  return std::unique_ptr<TComponent>(k ? k->Create(nullptr) : nullptr);
}

// The three outcomes stay distinct: "(no property)" when the class has no such property, an empty
// string when the property exists but no row matches it, and otherwise the editor's name. A
// misspelt property in a test therefore cannot pass for an unregistered one.
std::string EditorFor(TComponent& c, const char* prop) {
  const TPropInfo* p = c.ClassType().FindProperty(prop);
  if (!p) return "(no property)";
  const TPropertyEditorRegistration* r = FindPropertyEditor(c, *p);
  return r ? r->EditorName : "";
}

}  // namespace

class RegistrationTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this slot once, ahead of the test slots, so they find the tables filled.
  void initTestCase() { Register(); }

  void paletteHoldsTheSeventeenClassesInOrder() {
    // A failed QCOMPARE returns from the test, so checking the size first keeps the indexing of
    // pages 0 and 1 in range.
    QCOMPARE(PalettePages().size(), size_t(2));
    const TPaletteRegistration& page = PalettePages()[0];
    QCOMPARE(page.Page, std::string("QZVaultline"));
    const std::vector<std::string> expected{
        "TQZ_DESCryptography",   "TQZ_RC2Cryptography",  "TQZ_RC4Cryptography",      "TQZ_RC5Cryptography",
        "TQZ_BFCryptography",    "TQZ_CASTCryptography", "TQZ_SkipJackCryptography", "TQZ_IDEACryptography",
        "TQZ_SaferCryptography", "TQZ_RSACryptography",  "TQZ_RandomGenerator",      "TQZ_PrimeGenerator",
        "TQZ_DigestMDX",         "TQZ_DigestSHA1",       "TQZ_DigestRIPEMD160",      "TQZ_Base64Coding",
        "TQZ_X509Certificate"};
    // Vector equality covers length, order and spelling at once, so moving a class on the page
    // fails here just as leaving one out does.
    QVERIFY(page.ClassNames == expected);
    // AES, beyond the seventeen, on a page of its own.
    QCOMPARE(PalettePages()[1].Page, std::string("QZVaultline AES"));
    QVERIFY(PalettePages()[1].ClassNames == std::vector<std::string>{"TQZ_AESCryptography"});
    // Every class on the palette is built and is a concrete library component.
    for (const std::string& name : page.ClassNames) {
      // The page stores names alone, so each has to resolve to its class data. The null check must
      // stay first: on failure QVERIFY2 leaves the test before the next two lines would
      // dereference k.
      const TClass* k = FindClass(name);
      QVERIFY2(k, name.c_str());
      QVERIFY2(k->CanCreate(), name.c_str());
      QVERIFY2(k->InheritsFrom(TQZ_Component::StaticClass()), name.c_str());
    }
  }

  void registrationsAreInOrder() {
    const auto& regs = PropertyEditorRegistrations();
    // One row for the about type plus the 24 specific rows compared below. A new registration has
    // to change this total and the table together.
    QCOMPARE(regs.size(), size_t(25));
    QCOMPARE(regs[0].PropertyType, std::string("TQZ_AboutInfo"));
    // With class and property name empty, the row matches on type alone, which is how unrelated
    // classes share one editor for About.
    QVERIFY(regs[0].ClassName.empty() && regs[0].PropertyName.empty());
    struct Row {
      const char *type, *cls, *prop, *editor;
    };
    const Row rows[24] = {
        {"string", "TQZ_Component", "ObjectID", "TQZ_OIDStrProperty"},
        {"string", "TQZ_SymmCryptography", "KeyHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_SymmCryptography", "InitVectorHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "KeyDHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "KeyEHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "KeyNPubHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "KeyNPrivHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "PrimePHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "PrimeQHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_AsymCryptography", "SeedHexStr", "TQZ_HexStrProperty"},
        {"string", "TQZ_RSACryptography", "SignatureAlgorithm", "TQZ_RSASignatureProperty"},
        {"string", "TQZ_RSACryptography", "PublicKeyBitValue", "TQZ_RSAKeyProperty"},
        {"string", "TQZ_RSACryptography", "PrivateKeyBitValue", "TQZ_RSAKeyProperty"},
        {"string", "TQZ_X509Certificate", "PublicKeyBitValue", "TQZ_X509PublicKeyProperty"},
        {"string list", "TQZ_X509Certificate", "Issuer", "TQZ_RDNListProperty"},
        {"string list", "TQZ_X509Certificate", "Subject", "TQZ_RDNListProperty"},
        {"string", "TQZ_X509Certificate", "SerialNumber", "TQZ_HexStrProperty"},
        {"string", "TQZ_X509Certificate", "NotValidBefore", "TQZ_X509DateTimeProperty"},
        {"string", "TQZ_X509Certificate", "NotValidAfter", "TQZ_X509DateTimeProperty"},
        {"string", "TQZ_X509Certificate", "PublicKeyAlgorithm", "TQZ_OIDStrProperty"},
        {"string", "TQZ_X509Certificate", "Signature", "TQZ_OIDStrProperty"},
        {"string", "TQZ_X509Certificate", "SignatureAlgorithm", "TQZ_OIDStrProperty"},
        {"string", "TQZ_X509Certificate", "SignatureValue", "TQZ_HexStrProperty"},
        {"string list", "TQZ_X509Certificate", "Extensions", "TQZ_X509ExtProperty"},
    };
    // Row 0 was checked above, so the table is shifted by one: rows[0] is compared with regs[1],
    // and rows[23] with regs[24], the last of the 25.
    for (int i = 0; i < 24; ++i) {
      const TPropertyEditorRegistration& r = regs[static_cast<size_t>(i) + 1];
      QCOMPARE(r.PropertyType, std::string(rows[i].type));
      QCOMPARE(r.ClassName, std::string(rows[i].cls));
      QCOMPARE(r.PropertyName, std::string(rows[i].prop));
      QCOMPARE(r.EditorName, std::string(rows[i].editor));
    }
    // A single row on the base class is enough, because the lookup accepts descendants; the SHA1
    // component below gets its editor through it.
    QCOMPARE(ComponentEditorRegistrations().size(), size_t(1));
    QCOMPARE(ComponentEditorRegistrations()[0].ClassName, std::string("TQZ_Component"));
    QCOMPARE(ComponentEditorRegistrations()[0].EditorName, std::string("TQZ_AboutEditor"));
  }

  // The inspector's lookup: the class named or a descendant, the name ignoring case, the type.
  void lookupFollowsClassNameAndType() {
    auto des = Make("TQZ_DESCryptography");
    auto sha = Make("TQZ_DigestSHA1");
    auto b64 = Make("TQZ_Base64Coding");
    QCOMPARE(EditorFor(*des, "KeyHexStr"), std::string("TQZ_HexStrProperty"));
    QCOMPARE(EditorFor(*des, "initvectorhexstr"), std::string("TQZ_HexStrProperty"));
    // The row for ObjectID names TQZ_Component, so a match here and on the digest depends on
    // walking up the ancestors.
    QCOMPARE(EditorFor(*des, "ObjectID"), std::string("TQZ_OIDStrProperty"));
    QCOMPARE(EditorFor(*sha, "ObjectID"), std::string("TQZ_OIDStrProperty"));
    QCOMPARE(EditorFor(*b64, "About"), std::string("TQZ_AboutProperty"));
    QCOMPARE(EditorFor(*sha, "About"), std::string("TQZ_AboutProperty"));
    // A string property with no registration gets the plain editor.
    QCOMPARE(EditorFor(*des, "KeyText"), std::string(""));
    // Dereferencing the result of FindProperty is sound because the check above would already have
    // reported "(no property)". The cast also accepts descendants of TStringProperty, so it is the
    // empty name above that rules out a registered editor.
    QVERIFY(
        dynamic_cast<TStringProperty*>(CreatePropertyEditor(*des, *des->ClassType().FindProperty("KeyText")).get()));
    // The registered editors are the ones made.
    QVERIFY(dynamic_cast<TQZ_HexStrProperty*>(
        CreatePropertyEditor(*des, *des->ClassType().FindProperty("KeyHexStr")).get()));
    QVERIFY(dynamic_cast<TQZ_AboutEditor*>(CreateComponentEditor(*sha).get()));
    // A plain framework component is not a library component: the default editor.
    TComponent plain(nullptr);
    QVERIFY(!dynamic_cast<TQZ_AboutEditor*>(CreateComponentEditor(plain).get()));
  }

  // The certificate's rows win over the general ones of its ancestors.
  void certificateLookups() {
    auto cert = Make("TQZ_X509Certificate");
    QVERIFY2(cert, "TQZ_X509Certificate is not registered");
    QCOMPARE(EditorFor(*cert, "Issuer"), std::string("TQZ_RDNListProperty"));
    QCOMPARE(EditorFor(*cert, "Subject"), std::string("TQZ_RDNListProperty"));
    QCOMPARE(EditorFor(*cert, "Extensions"), std::string("TQZ_X509ExtProperty"));
    QCOMPARE(EditorFor(*cert, "NotValidAfter"), std::string("TQZ_X509DateTimeProperty"));
    QCOMPARE(EditorFor(*cert, "SignatureAlgorithm"), std::string("TQZ_OIDStrProperty"));
    // The RSA component has a property of the same name with another editor, so the class in the
    // row decides between them.
    QCOMPARE(EditorFor(*cert, "PublicKeyBitValue"), std::string("TQZ_X509PublicKeyProperty"));
    QCOMPARE(EditorFor(*cert, "SerialNumber"), std::string("TQZ_HexStrProperty"));
    // No certificate row covers ObjectID, so the lookup falls back to the row of TQZ_Component.
    QCOMPARE(EditorFor(*cert, "ObjectID"), std::string("TQZ_OIDStrProperty"));
    auto rsa = Make("TQZ_RSACryptography");
    QCOMPARE(EditorFor(*rsa, "SignatureAlgorithm"), std::string("TQZ_RSASignatureProperty"));
    // This row belongs to TQZ_AsymCryptography, so general rows still reach a class that has
    // specific rows of its own.
    QCOMPARE(EditorFor(*rsa, "KeyNPubHexStr"), std::string("TQZ_HexStrProperty"));
    QCOMPARE(EditorFor(*rsa, "PrivateKeyBitValue"), std::string("TQZ_RSAKeyProperty"));
  }

  void attributesAndLimits() {
    auto des = Make("TQZ_DESCryptography");
    auto hex = CreatePropertyEditor(*des, *des->ClassType().FindProperty("KeyHexStr"));
    QCOMPARE(hex->GetAttributes(), uint32_t(paDialog));
    // The largest signed 32-bit value, in effect no limit on the length of the hex text.
    QCOMPARE(hex->GetEditLimit(), 2147483647);
    auto about = CreatePropertyEditor(*des, *des->ClassType().FindProperty("About"));
    QCOMPARE(about->GetAttributes(), uint32_t(paDialog | paReadOnly));
    auto oid = CreatePropertyEditor(*des, *des->ClassType().FindProperty("ObjectID"));
    // Just the dialog flag is tested here; unlike the two exact comparisons above, this lets the
    // editor carry other attributes.
    QVERIFY(!(oid->GetAttributes() & paDialog));
    QCOMPARE(oid->GetEditLimit(), 255);
  }
};

// Internal linkage lets the other test sources define their own reg in the same namespace without
// a clash at link time.
static RegisterSuite<RegistrationTest> reg("Registration");

}  // namespace qz::test

#include "registration_test.moc"
