// The RSA key editors: the three memos in step, files by extension and label, the checks on OK,
// and the certificate's public key.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include <sys/stat.h>

#include "DesignerForm.h"
#include "ObjectInspector.h"
#include "asymmetric/QZCryptoRSA.h"
#include "coding/QZUtils.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropRSAKey.h"
#include "design/QZPropRSASign.h"
#include "design/QZRegister.h"

namespace qz::test {

namespace {
// Drives the RSA key dialog through its memos and buttons, first on its own and then as opened by
// the property editors of the RSA component and the certificate. The expected bit value comes from
// RSAKeyToBitStr on the two parts below, so the tests compare the dialog with the library's own
// encoding. File choices are answered by a function given to SetFileChooser, and the files go to a
// temporary directory shared by the suite. An edited key reaches the component when ApplyDialog is
// called after the dialog has been accepted.
const std::string kN = "00C4E2A1F3B5D7091B2D3F415263748596A7B8C9DAEBFC0D1E2F30415263748596A7";
// Hex for 65537 in three bytes, which the exponent memo shows as "01 00 01".
const std::string kE = "010001";
}  // namespace

// The tests share one directory, which QTemporaryDir deletes when the suite object is destroyed.
// They use different file names, so one test cannot read what another has left behind.
class RSAKeyEditorTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

 private slots:
  void initTestCase() { Register(); }
  // Runs after each test, including a failed one. The choosers installed below capture local
  // variables by reference, so one left in place would refer to variables that no longer exist.
  void cleanup() { SetFileChooser(nullptr); }

  void memosStayInStep() {
    TQZ_RSAKeyDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("RSA key"));
    QCOMPARE(d.PageControl->tabText(0), QStringLiteral("Modulus"));
    QCOMPARE(d.PageControl->tabText(2), QStringLiteral("Bit value"));
    QVERIFY(!d.FPublicKey);
    // Typing the parts fills the bit value with their encoding.
    d.MemoModulus->setPlainText(QString::fromStdString(kN));
    d.MemoExponent->setPlainText(QStringLiteral("01 00 01"));
    const std::string bits = RSAKeyToBitStr(kN, kE);
    QCOMPARE(d.GetKeyBitValue(), bits);
    QVERIFY(!d.Updating());
    // Pasting that encoding into a fresh dialog gives the parts back.
    TQZ_RSAKeyDialog fresh;
    fresh.MemoBitval->setPlainText(QString::fromStdString(bits));
    QCOMPARE(fresh.MemoModulus->toPlainText().split(QLatin1Char('\n')).size(), 3);  // 34 bytes, 16 a line
    // The memo groups bytes with spaces and breaks lines, so both are removed before comparing
    // with the plain digits.
    QCOMPARE(fresh.MemoModulus->toPlainText().remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).toStdString(), kN);
    QCOMPARE(fresh.MemoExponent->toPlainText(), QStringLiteral("01 00 01"));
    // A bit value that does not parse yet is reported; the memos keep their text.
    fresh.MemoBitval->setPlainText(QStringLiteral("30 0A 02"));
    QVERIFY(!fresh.StatusLabel->text().isEmpty());
    QVERIFY(!fresh.Updating());
    QCOMPARE(fresh.MemoBitval->toPlainText(), QStringLiteral("30 0A 02"));
    // The exponent left by the last good parse survives a failed one, so a half-typed bit value
    // does not wipe the parts.
    QCOMPARE(fresh.MemoExponent->toPlainText(), QStringLiteral("01 00 01"));
    // Setting a value that parses must also clear the message left by the failed one.
    fresh.SetKeyBitValue(bits);
    QVERIFY(fresh.StatusLabel->text().isEmpty());
  }

  void okChecksModulusThenExponent() {
    TQZ_RSAKeyDialog d;
    // The dialog has to be shown, or the later check that it stays open after a refused OK would
    // mean nothing.
    d.show();
    d.SetKeyBitValue(RSAKeyToBitStr(kN, kE));
    // Starting on another page makes sure that the switch to the modulus page comes from the check
    // on OK.
    d.PageControl->setCurrentIndex(3);
    // Both parts are made invalid at once. The single message expected below shows that the
    // modulus is checked first and that checking stops there.
    d.MemoModulus->setPlainText(QStringLiteral("0G"));
    d.MemoExponent->setPlainText(QStringLiteral("x"));
    Messages m = CollectMessages([&] { d.OKButton->click(); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid hex value of the modulus")});
    QCOMPARE(d.PageControl->currentWidget(), d.PageModulus);
    // focusWidget() reports the child that was given focus within the dialog, so the check does
    // not need the window to be active.
    QCOMPARE(d.focusWidget(), d.MemoModulus);
    // With the modulus valid and the exponent still "x", the next click has to get as far as the
    // second check.
    d.MemoModulus->setPlainText(QStringLiteral("0F"));
    m = CollectMessages([&] { d.OKButton->click(); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid hex value of the exponent")});
    QCOMPARE(d.PageControl->currentWidget(), d.PageExponent);
    QVERIFY(d.isVisible());
    d.MemoExponent->setPlainText(QStringLiteral("03"));
    QVERIFY(CollectMessages([&] { d.OKButton->click(); }).texts.empty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
  }

  // RSA1.Public Key: loads only its own PEM label, saves by extension.
  void publicKeyFiles() {
    TDesignerForm form;
    TComponent* rsa = form.Add("TQZ_RSACryptography");
    // The dialog title is built from this name, hence "RSA1.Public Key" below.
    rsa->SetName("RSA1");
    const TPropInfo* pub = rsa->ClassType().FindProperty("PublicKeyBitValue");
    const std::string bits = RSAKeyToBitStr(kN, kE);
    auto editor = CreatePropertyEditor(*rsa, *pub);
    QVERIFY(dynamic_cast<TQZ_RSAKeyProperty*>(editor.get()));
    std::unique_ptr<QDialog> dlg = editor->CreateDialog(nullptr);
    auto& d = static_cast<TQZ_RSAKeyDialog&>(*dlg);
    QCOMPARE(d.windowTitle(), QStringLiteral("RSA1.Public Key"));
    QVERIFY(d.FPublicKey);

    const std::string privPem = Path("k.pem"), pubPem = Path("pub.pem"), der = Path("k.der"), other = Path("k.txt");
    // The three files hold the same key, so only the label or the extension can explain a
    // different result on loading.
    SaveHexStrToPEMFile(privPem, "RSA PRIVATE KEY", bits);
    SaveHexStrToPEMFile(pubPem, "rsa public key", bits);
    SaveHexStrToFile(der, bits);
    std::string chosen;
    std::string filterSeen, suffixSeen;
    // The chosen path is captured by reference, so assigning it before a click picks the next file
    // without installing a new chooser. The filter and suffix are recorded to be checked
    // afterwards.
    SetFileChooser([&](QWidget*, bool, const std::string& filter, const std::string& suffix) {
      filterSeen = filter;
      suffixSeen = suffix;
      return chosen;
    });
    chosen = privPem;
    d.ButtonLoad->click();
    QCOMPARE(filterSeen, std::string("DER files (*.der)|*.der|PEM files (*.pem)|*.pem"));
    QCOMPARE(d.GetKeyBitValue(), std::string());  // another label: nothing changes
    chosen = pubPem;
    d.ButtonLoad->click();
    QCOMPARE(d.GetKeyBitValue(), bits);  // the label compares ignoring case
    QCOMPARE(d.MemoExponent->toPlainText(), QStringLiteral("01 00 01"));
    // Emptied first, so that the DER load cannot pass on the value left by the PEM load.
    d.SetKeyBitValue("");
    chosen = der;
    d.ButtonLoad->click();
    QCOMPARE(d.GetKeyBitValue(), bits);

    // The upper-case ".PEM" must still select the PEM format, so the extension is compared
    // ignoring case.
    const std::string outPem = Path("out.PEM"), outDer = Path("out.der"), outTxt = Path("out.txt");
    chosen = outPem;
    d.ButtonSave->click();
    // The suffix offered is "der" although a PEM name comes back: the extension of the returned
    // path decides the format.
    QCOMPARE(suffixSeen, std::string("der"));
    std::string label, hex;
    QVERIFY(LoadHexStrFromPEMFile(outPem, label, hex));
    // The label is written in upper case even though the key was loaded from a file with a
    // lower-case one.
    QCOMPARE(label, std::string("RSA PUBLIC KEY"));
    QCOMPARE(hex, bits);
    chosen = outDer;
    d.ButtonSave->click();
    QCOMPARE(LoadHexStrFromFile(outDer), bits);
    chosen = outTxt;
    d.ButtonSave->click();
    // An extension that is neither der nor pem writes no file at all.
    QVERIFY(!QFile::exists(QString::fromStdString(outTxt)));

    d.OKButton->click();
    // The key is read back from the component through its property, which shows that ApplyDialog
    // stored it there.
    editor->ApplyDialog(d);
    QCOMPARE(pub->GetStr(*rsa), bits);
  }

  void privateKeySavesItsLabel() {
    TDesignerForm form;
    TComponent* rsa = form.Add("TQZ_RSACryptography");
    auto editor = CreatePropertyEditor(*rsa, *rsa->ClassType().FindProperty("PrivateKeyBitValue"));
    std::unique_ptr<QDialog> dlg = editor->CreateDialog(nullptr);
    auto& d = static_cast<TQZ_RSAKeyDialog&>(*dlg);
    // No name was set here, so the title carries the one the form generated: the class name
    // without its leading T, then a number.
    QCOMPARE(d.windowTitle(), QStringLiteral("QZ_RSACryptography1.Private Key"));
    QVERIFY(!d.FPublicKey);
    d.SetKeyBitValue(RSAKeyToBitStr(kN, "07"));
    std::string out = Path("priv.pem");
    // out is captured by reference, so the later assignment of "priv.der" sends the second save to
    // the other format.
    SetFileChooser([&](QWidget*, bool, const std::string&, const std::string&) { return out; });
    d.ButtonSave->click();
    std::string label, hex;
    QVERIFY(LoadHexStrFromPEMFile(out, label, hex));
    QCOMPARE(label, std::string("RSA PRIVATE KEY"));
    // A private key's file is its owner's alone, in either form, as the library's exports are.
    out = Path("priv.der");
    d.ButtonSave->click();
    QCOMPARE(LoadHexStrFromFile(out), RSAKeyToBitStr(kN, "07"));
    for (const char* name : {"priv.pem", "priv.der"}) {
      struct stat st;
      QCOMPARE(::stat(Path(name).c_str(), &st), 0);
      // The mask drops the file type bits from st_mode. What remains must be exactly read and
      // write for the owner, with nothing for group or others.
      QCOMPARE(st.st_mode & 0777, 0600u);
    }
  }

  void signatureAlgorithmOfTheRSAComponent() {
    TDesignerForm form;
    TComponent* rsa = form.Add("TQZ_RSACryptography");
    TObjectInspector inspector;
    inspector.SetComponent(rsa, &form.Root());
    // Kept so that the refused input can be shown to leave the property as it was.
    const std::string before = inspector.ValueOf("SignatureAlgorithm");
    QVERIFY(inspector.EllipsisButton("SignatureAlgorithm"));
    Messages m = CollectMessages([&] { inspector.TypeValue("SignatureAlgorithm", "1.2.x"); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid Object ID: '1.2.x'")});
    QCOMPARE(inspector.ValueOf("SignatureAlgorithm"), before);
    WithModalDialog([&] { inspector.EllipsisButton("SignatureAlgorithm")->click(); },
                    [](QWidget* w) {
                      auto* d = dynamic_cast<TRSASignatureDialog*>(w);
                      QVERIFY(d);
                      QVERIFY(d->windowTitle().endsWith(QStringLiteral(".SignatureAlgorithm")));
                      // Items count from zero, so 2 is the third one, "MD5 with RSA", whose
                      // identifier the inspector must show afterwards.
                      d->ClickItem(2);
                      d->OKButton->click();
                    });
    QCOMPARE(inspector.ValueOf("SignatureAlgorithm"), std::string("1.2.840.113549.1.1.4"));
  }

  void certificatePublicKey() {
    QVERIFY2(FindClass("TQZ_X509Certificate"), "TQZ_X509Certificate is not registered");
    TDesignerForm form;
    TComponent* cert = form.Add("TQZ_X509Certificate");
    const TPropInfo* pub = cert->ClassType().FindProperty("PublicKeyBitValue");
    auto editor = CreatePropertyEditor(*cert, *pub);
    QVERIFY(dynamic_cast<TQZ_X509PublicKeyProperty*>(editor.get()));
    std::unique_ptr<QDialog> dlg = editor->CreateDialog(nullptr);
    auto& d = static_cast<TQZ_RSAKeyDialog&>(*dlg);
    // PublicKeyAlgorithm has not been set at this point, so a new certificate already counts as
    // RSA.
    QCOMPARE(d.windowTitle(), QStringLiteral("Certificate public key (Algorithm: RSA)"));
    QVERIFY(d.FPublicKey);
    const std::string out = Path("cert.pem");
    d.SetKeyBitValue(RSAKeyToBitStr(kN, kE));
    SetFileChooser([&](QWidget*, bool, const std::string&, const std::string&) { return out; });
    d.ButtonSave->click();
    std::string label, hex;
    QVERIFY(LoadHexStrFromPEMFile(out, label, hex));
    QCOMPARE(label, std::string("RSA PUBLIC KEY"));

    // This identifier names a signature algorithm, MD5 with RSA, and not a type of key. The editor
    // looks at the property when it creates the dialog, so the same editor object now throws.
    cert->ClassType().FindProperty("PublicKeyAlgorithm")->SetStr(*cert, "1.2.840.113549.1.1.4");
    try {
      editor->CreateDialog(nullptr);
      // Reached only if no exception was thrown; without it the test would pass silently in that
      // case.
      QFAIL("no error");
    } catch (const EPropertyError& e) {
      QCOMPARE(std::string(e.what()),
               std::string("Unknown or unsupported public key algorithm: '1.2.840.113549.1.1.4'"));
    }
  }
};

static RegisterSuite<RSAKeyEditorTest> reg("RSAKeyEditor");

}  // namespace qz::test

#include "rsa_key_editor_test.moc"
