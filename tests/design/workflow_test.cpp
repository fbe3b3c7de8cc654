// Working in the designer: no lost work (history, prompts, recent files), dragging from the
// palette, certificates on the form.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>

#include "DERViewer.h"
#include "MainWindow.h"
#include "ObjectInspector.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "design/DesignTestSupport.h"
#include "design/QZDialogs.h"
#include "design/QZRegister.h"

namespace qz::test {

namespace {

// A 512-bit key: small enough to sign quickly, big enough for a SHA-1 DigestInfo.
const char* const kN =
    "A2345E0999165B1A4D2C30293B19C7DE7549A5B640CE0C92C9BA8E1301E8298C36CBD1CD0EA7D590DA276B338001B6A1CED4082EE65F6FCFDA"
    "12EA6DF6884CB1";
const char* const kD =
    "8E552D7F769A2B6F34F0E582089E62C84E5B45D25BA3735D0B2F6CA4393423DFC3D6701405C7974A137A4E4144F00711587235FAC2437E1938"
    "72F815B156F501";
const char* const kP = "D60D38B937B14DB602D9D9ABD17C75B18F068F97DD076129B510A9FDDFFA36E9";
const char* const kQ = "C1FE062A4D894D75F96B0322B4CCE357C6D8D21468B43D07F15A240D41DB5A89";

void Set(TComponent* c, const char* prop, const std::string& value) {
  c->ClassType().FindProperty(prop)->SetStr(*c, value);
}
}  // namespace

class WorkflowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

 private slots:
  void initTestCase() { Register(); }
  void cleanup() {
    TMainWindow::SetSaveQuestion(nullptr);
    TMainWindow::SetItemChooser(nullptr);
    TMainWindow::SetSettingsFile("");
    SetFileChooser(nullptr);
  }

  // Property edits, additions, deletions and renames come undone one by one, back to the form
  // as it was, byte for byte, and come back with Redo; the title shows unsaved changes.
  void undoAndRedoEveryKindOfChange() {
    TMainWindow w;
    w.show();
    const std::string empty = w.Form().Text();
    QVERIFY(!w.isWindowModified() && !w.CanUndo());
    TComponent* des = w.AddComponent("TQZ_DESCryptography");
    w.AddComponent("TQZ_DigestSHA1");
    w.Select(des);
    w.Inspector().TypeValue("CipherMode", "cmCFB");
    w.Inspector().TypeValue("InitVectorHexStr", "0011223344556677");
    w.Inspector().TypeValue("Name", "Cipher");
    QCOMPARE(w.FormArea()->item(0)->text(), QStringLiteral("Cipher"));
    QVERIFY(w.isWindowModified());
    QVERIFY(w.Action("actionUndo")->text().contains(QStringLiteral("Set Name")));
    const std::string full = w.Form().Text();
    w.DeleteComponent(w.Form().Find("QZ_DigestSHA11"));
    QCOMPARE(w.FormArea()->count(), 1);

    std::vector<std::string> states;
    while (w.CanUndo()) {
      states.push_back(w.Form().Text());
      w.Action("actionUndo")->trigger();
    }
    QCOMPARE(states.size(), size_t(6));
    QCOMPARE(w.Form().Text(), empty);
    QVERIFY(!w.isWindowModified());
    while (w.CanRedo()) w.Action("actionRedo")->trigger();
    QCOMPARE(w.Form().Text(), states.front());
    w.Undo();
    QCOMPARE(w.Form().Text(), full);
    // The component comes back selected, under its name.
    QCOMPARE(w.Selected()->GetName(), std::string("QZ_DigestSHA11"));
    // A new change forgets what could be redone.
    w.Inspector().TypeValue("Name", "Digest");
    QVERIFY(!w.CanRedo());

    const std::string file = Path("undo.qzf");
    w.SaveForm(file);
    QVERIFY(!w.isWindowModified());
    w.Undo();
    QVERIFY(w.isWindowModified());
    w.Redo();
    QVERIFY(!w.isWindowModified());
  }

  // Unsaved changes are asked about before New, Open and quitting.
  void unsavedChangesAreAskedAbout() {
    TMainWindow w;
    w.show();
    std::vector<std::string> asked;
    TMainWindow::TSaveAnswer answer = TMainWindow::TSaveAnswer::Cancel;
    TMainWindow::SetSaveQuestion([&](QWidget*, const std::string& text) {
      asked.push_back(text);
      return answer;
    });
    w.Action("actionNew")->trigger();
    QVERIFY(asked.empty());  // nothing to lose yet
    w.AddComponent("TQZ_Base64Coding");
    const std::string changed = w.Form().Text();

    w.Action("actionNew")->trigger();
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(w.Form().Text(), changed);
    int chosen = 0;
    SetFileChooser([&](QWidget*, bool, const std::string&, const std::string&) {
      ++chosen;
      return std::string();
    });
    w.Action("actionOpen")->trigger();
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(chosen, 0);  // cancelled before the file dialog
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());

    // Save: the file dialog, then the form written.
    answer = TMainWindow::TSaveAnswer::Save;
    const std::string file = Path("asked.qzf");
    SetFileChooser(
        [&](QWidget*, bool save, const std::string&, const std::string&) { return save ? file : std::string(); });
    w.Action("actionNew")->trigger();
    QCOMPARE(Slurp(file), changed);
    QCOMPARE(w.FormArea()->count(), 0);

    answer = TMainWindow::TSaveAnswer::Discard;
    w.AddComponent("TQZ_Base64Coding");
    QVERIFY(w.close());
    QCOMPARE(Slurp(file), changed);
  }

  void recentFilesAreKept() {
    TMainWindow::SetSettingsFile(Path("designer.ini"));
    std::vector<std::string> files;
    {
      TMainWindow w;
      for (int i = 0; i < 10; ++i) {
        files.push_back(Path(("recent" + std::to_string(i) + ".qzf").c_str()));
        w.SaveForm(files.back());
      }
      QCOMPARE(w.RecentFiles().size(), size_t(8));
      QCOMPARE(w.RecentFiles().front(), files.back());
      w.OpenForm(files[5]);
      QCOMPARE(w.RecentFiles().front(), files[5]);
    }
    TMainWindow again;
    QCOMPARE(again.RecentFiles().size(), size_t(8));
    QCOMPARE(again.RecentFiles().front(), files[5]);
    again.Action("actionRecent2")->trigger();
    QCOMPARE(again.RecentFiles().front(), files[9]);
  }

  // A class dropped from the palette lands on the form; anything else is refused.
  void dragFromThePalette() {
    TMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Qt hands synthetic drag events to no widget; the handlers' own checks are tested.
    const std::unique_ptr<QMimeData> data = PaletteMimeData("TQZ_RC4Cryptography");
    QVERIFY(TFormArea::Accepts(data.get()));
    QVERIFY(w.FormArea()->Drop(data.get()));
    QCOMPARE(w.FormArea()->count(), 1);
    QCOMPARE(w.Selected()->ClassName(), std::string("TQZ_RC4Cryptography"));
    QVERIFY(w.CanUndo());
    QMimeData text;
    text.setText(QStringLiteral("TQZ_RC4Cryptography"));
    QVERIFY(!TFormArea::Accepts(&text));
    QVERIFY(!w.FormArea()->Drop(&text));
    QCOMPARE(w.FormArea()->count(), 1);
    // An unknown class is reported, and nothing lands.
    const Messages m = CollectMessages([&] { w.FormArea()->Drop(PaletteMimeData("TQZ_Nothing").get()); });
    QCOMPARE(m.texts.size(), size_t(1));
    // A click still adds.
    w.PaletteButton("TQZ_RC4Cryptography")->click();
    QCOMPARE(w.FormArea()->count(), 2);
  }

  // A certificate loaded from PEM or DER, signed with an RSA component of the form, and shown.
  void certificatesOnTheForm() {
    TMainWindow w;
    w.show();
    TComponent* cert = w.AddComponent("TQZ_X509Certificate");
    TComponent* des = w.AddComponent("TQZ_DESCryptography");
    std::string label, hex;
    QVERIFY(LoadHexStrFromPEMFile(DataFile("cert.pem"), label, hex));
    const std::string derFile = Path("cert.der");
    SaveHexStrToFile(derFile, hex);
    for (const std::string& file : {DataFile("cert.pem"), derFile}) {
      w.Select(cert);
      w.LoadCertificate(cert, file);
      QCOMPARE(w.Inspector().ValueOf("SerialNumber").empty(), false);
      auto* der = dynamic_cast<TQZ_DERComponent*>(cert);
      QCOMPARE(der->GetDERCode(), hex);
      w.Undo();
      cert = w.Form().Find("QZ_X509Certificate1");
      QCOMPARE(cert->ClassType().FindProperty("SerialNumber")->ValueText(*cert), std::string());
    }
    // Not a certificate: an error, and the form as it was.
    const std::string before = w.Form().Text();
    QVERIFY_THROWS_EXCEPTION(std::exception, w.LoadCertificate(cert, DataFile("missing.pem")));
    SaveHexStrToFile(Path("junk.der"), "3003020101FF");
    QVERIFY_THROWS_EXCEPTION(std::exception, w.LoadCertificate(cert, Path("junk.der")));
    QCOMPARE(w.Form().Text(), before);

    TComponent* rsa = w.AddComponent("TQZ_RSACryptography");
    Set(rsa, "KeyNPubHexStr", kN);
    Set(rsa, "KeyEHexStr", "010001");
    Set(rsa, "KeyNPrivHexStr", kN);
    Set(rsa, "KeyDHexStr", kD);
    Set(rsa, "PrimePHexStr", kP);
    Set(rsa, "PrimeQHexStr", kQ);
    w.Commit("Key");
    Set(cert, "SerialNumber", "2A");
    cert->ClassType().FindProperty("Issuer")->GetObj(*cert);
    w.Select(cert);
    std::vector<std::string> offered;
    TMainWindow::SetItemChooser([&](QWidget*, const std::string&, const std::vector<std::string>& items) {
      offered = items;
      return rsa->GetName();
    });
    const Messages m = CollectMessages([&] { w.Action("actionSignCertificate")->trigger(); });
    QCOMPARE(m.texts, std::vector<QString>{});
    QCOMPARE(offered, std::vector<std::string>{rsa->GetName()});
    QVERIFY(!w.Inspector().ValueOf("SignatureValue").empty());
    QCOMPARE(w.Inspector().ValueOf("CACryptoHelper"), rsa->GetName());
    w.Action("actionViewDER")->trigger();
    QCOMPARE(w.DERViewer().Tree->topLevelItem(0)->text(0), QStringLiteral("SEQUENCE"));
    QCOMPARE(w.DERViewer().Root()->GetDERCode(), dynamic_cast<TQZ_DERComponent*>(cert)->GetDERCode());

    // Only asymmetric components are offered; signing without a usable key changes nothing.
    des = w.Form().Find("QZ_DESCryptography1");
    TMainWindow::SetItemChooser(
        [&](QWidget*, const std::string&, const std::vector<std::string>&) { return des->GetName(); });
    const std::string signedForm = w.Form().Text();
    QVERIFY_THROWS_EXCEPTION(EComponentError, w.SignCertificate(cert, des));
    TComponent* blank = w.AddComponent("TQZ_RSACryptography");
    const std::string withBlank = w.Form().Text();
    QVERIFY_THROWS_EXCEPTION(std::exception, w.SignCertificate(w.Form().Find("QZ_X509Certificate1"), blank));
    QCOMPARE(w.Form().Text(), withBlank);
    QCOMPARE(w.Form()
                 .Find("QZ_X509Certificate1")
                 ->ClassType()
                 .FindProperty("CACryptoHelper")
                 ->ValueText(*w.Form().Find("QZ_X509Certificate1")),
             std::string("QZ_RSACryptography1"));
    (void)signedForm;
  }
};

static RegisterSuite<WorkflowTest> reg("Workflow");

}  // namespace qz::test

#include "workflow_test.moc"
