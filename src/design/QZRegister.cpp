/*
 * Tells the designer which components go on the palette and which editor serves which property.
 * Register makes the calls, and the property editors of the shared string types come from a table
 * whose factories Editor builds. Classes and properties are named by plain strings that nothing
 * here checks against the components, so a renamed property needs its row changed too. A further
 * editor for such a property takes one more row.
 */
#include "design/QZRegister.h"

#include <mutex>

#include "design/QZDesignIntf.h"
#include "design/QZPropAbout.h"
#include "design/QZPropDateTime.h"
#include "design/QZPropHexStr.h"
#include "design/QZPropRDN.h"
#include "design/QZPropRSAKey.h"
#include "design/QZPropRSASign.h"
#include "design/QZPropX509Ext.h"

namespace qz {

namespace {
// Turns an editor class into a factory that builds an E for a given component and property. E must
// derive from TPropertyEditor and be constructible from those two references, which editor classes
// can get by inheriting their base's constructors.
template <typename E>
TPropertyEditorFactory Editor() {
  return
      [](TComponent& c, const TPropInfo& p) -> std::unique_ptr<TPropertyEditor> { return std::make_unique<E>(c, p); };
}

// The arguments of one RegisterPropertyEditor call, in call order. The strings are bare pointers,
// so they must outlive the loop that reads them, as literals do.
struct Row {
  const char* type;
  const char* cls;
  const char* prop;
  // The editor class's name as text, since the factory does not reveal it. It must name the class
  // that create builds; the compiler does not compare the two.
  const char* editor;
  TPropertyEditorFactory create;
};
}  // namespace

void Register() {
  static std::once_flag once;
  // Concurrent callers wait until the first has finished. If a call inside throws, the flag stays
  // unset and the next Register starts again from the first call.
  std::call_once(once, [] {
    RegisterComponents(
        kPalettePage,
        {"TQZ_DESCryptography", "TQZ_RC2Cryptography", "TQZ_RC4Cryptography", "TQZ_RC5Cryptography",
         "TQZ_BFCryptography", "TQZ_CASTCryptography", "TQZ_SkipJackCryptography", "TQZ_IDEACryptography",
         "TQZ_SaferCryptography", "TQZ_RSACryptography", "TQZ_RandomGenerator", "TQZ_PrimeGenerator", "TQZ_DigestMDX",
         "TQZ_DigestSHA1", "TQZ_DigestRIPEMD160", "TQZ_Base64Coding", "TQZ_X509Certificate"});
    // The suffix makes a different page name, so this component is listed apart from the others.
    RegisterComponents(std::string(kPalettePage) + " AES", {"TQZ_AESCryptography"});

    // Uses its own lambda because Editor's factories also take a property, which a component
    // editor does not have.
    RegisterComponentEditor("TQZ_Component", "TQZ_AboutEditor",
                            [](TComponent& c) { return std::make_unique<TQZ_AboutEditor>(c); });

    // Registered under a property type of its own. The rows below share the two general types, so
    // their class and property names have to tell them apart.
    RegisterPropertyEditor("TQZ_AboutInfo", "", "", "TQZ_AboutProperty", Editor<TQZ_AboutProperty>());

    // The class column matters: PublicKeyBitValue gets TQZ_RSAKeyProperty on TQZ_RSACryptography
    // but TQZ_X509PublicKeyProperty on TQZ_X509Certificate, and SignatureAlgorithm differs between
    // the same two classes.
    const Row rows[] = {
        {kStringType, "TQZ_Component", "ObjectID", "TQZ_OIDStrProperty", Editor<TQZ_OIDStrProperty>()},
        {kStringType, "TQZ_SymmCryptography", "KeyHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_SymmCryptography", "InitVectorHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "KeyDHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "KeyEHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "KeyNPubHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "KeyNPrivHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "PrimePHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "PrimeQHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_AsymCryptography", "SeedHexStr", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_RSACryptography", "SignatureAlgorithm", "TQZ_RSASignatureProperty",
         Editor<TQZ_RSASignatureProperty>()},
        {kStringType, "TQZ_RSACryptography", "PublicKeyBitValue", "TQZ_RSAKeyProperty", Editor<TQZ_RSAKeyProperty>()},
        {kStringType, "TQZ_RSACryptography", "PrivateKeyBitValue", "TQZ_RSAKeyProperty", Editor<TQZ_RSAKeyProperty>()},
        {kStringType, "TQZ_X509Certificate", "PublicKeyBitValue", "TQZ_X509PublicKeyProperty",
         Editor<TQZ_X509PublicKeyProperty>()},
        {kStringListType, "TQZ_X509Certificate", "Issuer", "TQZ_RDNListProperty", Editor<TQZ_RDNListProperty>()},
        {kStringListType, "TQZ_X509Certificate", "Subject", "TQZ_RDNListProperty", Editor<TQZ_RDNListProperty>()},
        {kStringType, "TQZ_X509Certificate", "SerialNumber", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringType, "TQZ_X509Certificate", "NotValidBefore", "TQZ_X509DateTimeProperty",
         Editor<TQZ_X509DateTimeProperty>()},
        {kStringType, "TQZ_X509Certificate", "NotValidAfter", "TQZ_X509DateTimeProperty",
         Editor<TQZ_X509DateTimeProperty>()},
        {kStringType, "TQZ_X509Certificate", "PublicKeyAlgorithm", "TQZ_OIDStrProperty", Editor<TQZ_OIDStrProperty>()},
        {kStringType, "TQZ_X509Certificate", "Signature", "TQZ_OIDStrProperty", Editor<TQZ_OIDStrProperty>()},
        {kStringType, "TQZ_X509Certificate", "SignatureAlgorithm", "TQZ_OIDStrProperty", Editor<TQZ_OIDStrProperty>()},
        {kStringType, "TQZ_X509Certificate", "SignatureValue", "TQZ_HexStrProperty", Editor<TQZ_HexStrProperty>()},
        {kStringListType, "TQZ_X509Certificate", "Extensions", "TQZ_X509ExtProperty", Editor<TQZ_X509ExtProperty>()},
    };
    // Rows are registered from top to bottom. No pair of class and property occurs twice in the
    // table; keep it so, or two editors would be registered for one property.
    for (const Row& r : rows) RegisterPropertyEditor(r.type, r.cls, r.prop, r.editor, r.create);
  });
}

}  // namespace qz
