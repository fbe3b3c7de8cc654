// The designer host: palette, naming, inspector, form files, and the headless options.
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include "DERViewer.h"
#include "DesignerForm.h"
#include "MainWindow.h"
#include "ObjectInspector.h"
#include "der/QZDER.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropAbout.h"
#include "design/QZPropDateTime.h"
#include "design/QZPropHexStr.h"
#include "design/QZRegister.h"
#include "framework/Persistence.h"

namespace qz::test {

namespace {

// Outcome of one designer process: the exit code and both output streams read as UTF-8. A code of
// -1 stands for a run killed at the time limit.
struct Run {
  int code;
  QString out, err;
};
// Starts the real designer program and waits for it to end. The offscreen platform removes the
// need for a display; the rest of the environment is inherited.
Run Designer(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QZ_DESIGNER_PATH), args);
  // A run that does not end within this is a fault of its own.
  if (!p.waitForFinished(30000)) {
    // The second wait lets the killed process end before p goes out of scope.
    p.kill();
    p.waitForFinished();
    return {-1, {}, QStringLiteral("timed out")};
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
}  // namespace

// Tests the form, main window and inspector in process, and the command line by running the
// designer as a separate program. Each slot builds its own form or window; the scratch directory
// is shared, so the slots use different file names.
class DesignerTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

 private slots:
  // Qt Test calls this once before the other slots, so the registrations are in place when they
  // create components and open editors.
  void initTestCase() { Register(); }

  // A new component is named after its class without the leading T, followed by the lowest number
  // free on that form.
  void namingTakesTheFirstFreeNumber() {
    TDesignerForm form;
    QCOMPARE(form.Add("TQZ_DESCryptography")->GetName(), std::string("QZ_DESCryptography1"));
    QCOMPARE(form.Add("TQZ_DESCryptography")->GetName(), std::string("QZ_DESCryptography2"));
    // The number follows a class name that itself ends in 1, hence SHA11.
    QCOMPARE(form.Add("TQZ_DigestSHA1")->GetName(), std::string("QZ_DigestSHA11"));
    // Deleting a component takes it off the form and frees its name, so 1 is given out again
    // although 2 is still in use.
    delete form.Find("QZ_DESCryptography1");
    QCOMPARE(form.Add("TQZ_DESCryptography")->GetName(), std::string("QZ_DESCryptography1"));
    QVERIFY_THROWS_EXCEPTION(EComponentError, form.Add("TQZ_NoSuchClass"));
    QVERIFY_THROWS_EXCEPTION(EComponentError, form.Add("TQZ_SymmCryptography"));
  }

  void paletteButtonsDropComponents() {
    TMainWindow w;
    w.show();
    QToolButton* des = w.PaletteButton("TQZ_DESCryptography");
    QVERIFY(des && des->isEnabled());
    // Each click adds a component and selects it, so after two clicks the second one is both the
    // selection and the inspector's subject.
    des->click();
    des->click();
    QCOMPARE(w.FormArea()->count(), 2);
    QCOMPARE(w.FormArea()->item(1)->text(), QStringLiteral("QZ_DESCryptography2"));
    QCOMPARE(w.Selected()->GetName(), std::string("QZ_DESCryptography2"));
    QCOMPARE(w.Inspector().Component(), w.Selected());
    // Every palette class has a button, enabled exactly when the class exists here, its label
    // whole and in the normal font.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The loop walks the first page alone; the visibility check needs its buttons to be in front.
    for (const std::string& cls : PalettePages()[0].ClassNames) {
      QToolButton* b = w.PaletteButton(cls);
      QVERIFY2(b, cls.c_str());
      QCOMPARE(b->isEnabled(), FindClass(cls) != nullptr);
      QVERIFY2(b->isVisible(), cls.c_str());
      QVERIFY(!b->text().isEmpty());
      QCOMPARE(b->font().pointSizeF(), QApplication::font().pointSizeF());
      QVERIFY2(b->width() >= b->iconSize().width() + b->fontMetrics().horizontalAdvance(b->text()), cls.c_str());
      QVERIFY(b->height() >= b->fontMetrics().height());
    }
  }

  // The inspector lists exactly the published properties: the events on a page of their own,
  // each page sorted by name.
  void inspectorShowsThePublishedList() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector inspector;
    inspector.SetComponent(des, &form.Root());
    std::vector<std::string> props, events;
    // The expected rows come from the class's own property list, so a newly published property
    // needs no change here.
    for (const TPropInfo* p : des->ClassType().Properties())
      (p->Kind == TPropKind::Event ? events : props).push_back(p->Name);
    QVERIFY(!events.empty());
    for (auto* list : {&props, &events})
      std::sort(list->begin(), list->end(),
                [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    // Column 0 holds the property names; they are read in the order shown, so a wrong order fails
    // as well as a missing row.
    auto names = [](QTableWidget* t) {
      std::vector<std::string> out;
      for (int i = 0; i < t->rowCount(); ++i) out.push_back(t->item(i, 0)->text().toStdString());
      return out;
    };
    QCOMPARE(names(inspector.Table()), props);
    QCOMPARE(names(inspector.EventTable()), events);
    // An enumeration through its combo box; a rename through the Name row.
    inspector.TypeValue("CipherMode", "cmOFB");
    // Read from the component itself, which shows that the inspector stored the value and did not
    // merely display it.
    QCOMPARE(des->ClassType().FindProperty("CipherMode")->ValueText(*des), std::string("cmOFB"));
    inspector.TypeValue("Name", "Cipher");
    QCOMPARE(des->GetName(), std::string("Cipher"));
    // The refused name raises exactly one modal message box, which would wait for an answer if
    // CollectMessages did not close it; the old name stays.
    const Messages m = CollectMessages([&] { inspector.TypeValue("Name", "not a name"); });
    QCOMPARE(m.texts.size(), size_t(1));
    QCOMPARE(des->GetName(), std::string("Cipher"));
  }

  // The ellipsis button runs the registered editor; OK stores, Cancel does not.
  void ellipsisOpensTheEditor() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector inspector;
    inspector.SetComponent(des, &form.Root());
    inspector.show();
    // click() returns only once the dialog is closed, so the typing has to happen in the handler.
    WithModalDialog([&] { inspector.EllipsisButton("InitVectorHexStr")->click(); },
                    [](QWidget* w) {
                      auto* hex = dynamic_cast<TQZ_HexStrDialog*>(w);
                      QVERIFY(hex);
                      hex->MemoValue->setPlainText(QStringLiteral("01 02 03 04 05 06 07 08"));
                      hex->OKButton->click();
                    });
    // The spaces typed between the octets are not part of the stored value.
    QCOMPARE(inspector.ValueOf("InitVectorHexStr"), std::string("0102030405060708"));
    WithModalDialog([&] { inspector.EllipsisButton("InitVectorHexStr")->click(); },
                    [](QWidget* w) {
                      auto* hex = dynamic_cast<TQZ_HexStrDialog*>(w);
                      hex->MemoValue->setPlainText(QStringLiteral("FF"));
                      hex->CancelButton->click();
                    });
    QCOMPARE(inspector.ValueOf("InitVectorHexStr"), std::string("0102030405060708"));
  }

  void doubleClickOpensAbout() {
    TMainWindow w;
    w.show();
    w.Select(w.AddComponent("TQZ_Base64Coding"));
    bool opened = false;
    WithModalDialog(
        [&] {
          QListWidgetItem* item = w.FormArea()->item(0);
          // Emitting the signal directly keeps the test independent of where the item is drawn.
          emit w.FormArea()->itemDoubleClicked(item);
        },
        [&](QWidget* dlg) {
          opened = dynamic_cast<TQZ_AboutDlg*>(dlg) != nullptr;
          // Whatever dialog opened is accepted, even one of the wrong type: left open, it would
          // block the action and the check of opened would not be reached.
          static_cast<QDialog*>(dlg)->accept();
        });
    QVERIFY(opened);
  }

  void formSavedAndLoadedBackIdentical() {
    TMainWindow w;
    TComponent* des = w.AddComponent("TQZ_DESCryptography");
    des->ClassType().FindProperty("CipherMode")->SetOrd(*des, 1);
    des->ClassType().FindProperty("KeyHexStr")->SetStr(*des, "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    des->ClassType().FindProperty("InitVectorHexStr")->SetStr(*des, "00FF27");
    TComponent* b64 = w.AddComponent("TQZ_Base64Coding");
    // The quote, CR and LF cannot stand as they are in a quoted, line-based form text, so this
    // value tests their escaping in both directions.
    b64->ClassType().FindProperty("ObjectID")->SetStr(*b64, "1.2.3'\r\n");
    w.AddComponent("TQZ_PrimeGenerator");
    const std::string file = Path("form.qzf");
    w.SaveForm(file);
    const std::string text = Slurp(file);
    QCOMPARE(text, w.Form().Text());
    QVERIFY(text.find("object QZ_DESCryptography1: TQZ_DESCryptography") != std::string::npos);

    // A second window loads the file, so nothing can be left over from the first. Equal texts
    // after loading and after saving again show that what is written is read back in full.
    TMainWindow other;
    other.OpenForm(file);
    QCOMPARE(other.Form().Text(), text);
    QCOMPARE(other.FormArea()->count(), 3);
    const std::string again = Path("again.qzf");
    other.SaveForm(again);
    QCOMPARE(Slurp(again), text);

    // A broken file leaves the open form as it was.
    std::ofstream(Path("broken.qzf")) << "object Form1: TComponent\n  object X: TQZ_Nothing\n  end\nend\n";
    // The unknown class is met after Form1 has been started, so the new form has to be read
    // completely before it replaces the open one.
    QVERIFY_THROWS_EXCEPTION(EReadError, other.OpenForm(Path("broken.qzf")));
    QCOMPARE(other.Form().Text(), text);
    other.NewForm();
    QCOMPARE(other.FormArea()->count(), 0);
  }

  // A certificate on the form: its references through the inspector, its time editor, and
  // its encoding in the DER viewer; the form keeps the reference across saving and loading.
  void certificateOnTheForm() {
    QVERIFY2(FindClass("TQZ_X509Certificate"), "TQZ_X509Certificate is not registered");
    TMainWindow w;
    w.show();
    TComponent* rsa = w.AddComponent("TQZ_RSACryptography");
    TComponent* cert = w.AddComponent("TQZ_X509Certificate");
    w.Select(cert);
    TObjectInspector& in = w.Inspector();
    QCOMPARE(in.Component(), cert);
    // A reference is entered as the name of another component on the same form.
    in.TypeValue("CACryptoHelper", rsa->GetName());
    QCOMPARE(in.ValueOf("CACryptoHelper"), rsa->GetName());
    WithModalDialog([&] { in.EllipsisButton("NotValidBefore")->click(); },
                    [](QWidget* dlg) {
                      QCOMPARE(dlg->windowTitle(), QStringLiteral("QZ_X509Certificate1 - NotValidBefore"));
                      auto* d = dynamic_cast<TQZ_DateTimeDialog*>(dlg);
                      QVERIFY(d);
                      // The narrow dialog's title bar cuts its caption: the whole caption is at hand.
                      QCOMPARE(d->PageControl->toolTip(), dlg->windowTitle());
                      // Two digits each from year to seconds, in the order of the edit fields
                      // below. The editor joins them and adds the Z, which gives 260102030405Z.
                      const char* v[6] = {"26", "01", "02", "03", "04", "05"};
                      QLineEdit* b[6] = {d->EditYear,  d->EditMonth,   d->EditDay,
                                         d->EditHours, d->EditMinutes, d->EditSeconds};
                      for (int i = 0; i < 6; ++i) b[i]->setText(QString::fromLatin1(v[i]));
                      d->OKButton->click();
                    });
    QCOMPARE(in.ValueOf("NotValidBefore"), std::string("260102030405Z"));
    // Typed in place up to 13 characters and stored as typed.
    auto* edit = qobject_cast<QLineEdit*>(in.EditorWidget("NotValidAfter"));
    // Room for twelve digits and the Z.
    QCOMPARE(edit->maxLength(), 13);
    in.TypeValue("NotValidAfter", "anything");
    QCOMPARE(in.ValueOf("NotValidAfter"), std::string("anything"));
    in.TypeValue("NotValidAfter", "361231235959Z");
    QCOMPARE(in.ValueOf("NotValidAfter"), std::string("361231235959Z"));

    // The certificate's code in the viewer: none before it is signed or loaded.
    QVERIFY_THROWS_EXCEPTION(std::exception, w.ViewDERCode(cert));
    // Loading from PEM is reached through TQZ_DERComponent, while the form hands out a plain
    // TComponent.
    auto* der = dynamic_cast<TQZ_DERComponent*>(cert);
    QVERIFY(der->LoadFromPEMFile(DataFile("cert.pem")));
    w.ViewDERCode(cert);
    QTreeWidgetItem* top = w.DERViewer().Tree->topLevelItem(0);
    QVERIFY(top);
    QCOMPARE(top->text(0), QStringLiteral("SEQUENCE"));
    // The RSA component has no DER code to show, so it is refused by type with EComponentError.
    QVERIFY_THROWS_EXCEPTION(EComponentError, w.ViewDERCode(rsa));

    const std::string file = Path("cert.qzf");
    w.SaveForm(file);
    TMainWindow other;
    other.OpenForm(file);
    QCOMPARE(other.Form().Text(), Slurp(file));
    TComponent* loaded = other.Form().Find("QZ_X509Certificate1");
    // The file holds text, so the reference is resolved anew on loading: it must be the RSA
    // component of the loaded form, not the one in w.
    QCOMPARE(loaded->ClassType().FindProperty("CACryptoHelper")->GetRef(*loaded), other.Form().Find(rsa->GetName()));
  }

  void headlessOptions() {
    Run r = Designer({QStringLiteral("--list-palette")});
    QCOMPARE(r.code, 0);
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines[0], QStringLiteral("QZVaultline"));
    QCOMPARE(lines[1], QStringLiteral("TQZ_DESCryptography"));
    QCOMPARE(lines[17], QStringLiteral("TQZ_X509Certificate"));
    QCOMPARE(lines[18], QStringLiteral("QZVaultline AES"));
    QCOMPARE(lines[19], QStringLiteral("TQZ_AESCryptography"));

    r = Designer({QStringLiteral("--list-editors")});
    QCOMPARE(r.code, 0);
    lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per registration, with tabs between property type, component class, property name
    // and editor class. Registering another editor changes this count and may move the indexes
    // checked below.
    QCOMPARE(lines.size(), 26);
    QCOMPARE(lines[2], QStringLiteral("string\tTQZ_Component\tObjectID\tTQZ_OIDStrProperty"));
    QCOMPARE(lines[25], QStringLiteral("string list\tTQZ_X509Certificate\tExtensions\tTQZ_X509ExtProperty"));

    const QString form = QString::fromStdString(Path("cli.qzf"));
    // An option takes its value from the next argument or after an equals sign; --add is given
    // once in each form and can be repeated.
    r = Designer({QStringLiteral("--add"), QStringLiteral("TQZ_DESCryptography"), QStringLiteral("--add=TQZ_DigestMDX"),
                  QStringLiteral("--save"), form});
    QCOMPARE(r.code, 0);
    const std::string saved = Slurp(form.toStdString());
    QVERIFY(saved.find("object QZ_DESCryptography1: TQZ_DESCryptography") != std::string::npos);
    QVERIFY(saved.find("object QZ_DigestMDX1: TQZ_DigestMDX") != std::string::npos);

    const QString png = QString::fromStdString(Path("shot.png"));
    r = Designer({QStringLiteral("--form"), form, QStringLiteral("--edit"),
                  QStringLiteral("QZ_DESCryptography1.KeyHexStr"), QStringLiteral("--screenshot"), png});
    QCOMPARE(r.code, 0);
    // The first eight bytes of a PNG file are its fixed signature, enough to show that an image of
    // that format was written.
    QCOMPARE(Slurp(png.toStdString()).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));

    // Exit code 2 is for a command line that is wrong in itself, such as an unknown option or
    // --form without a file. Code 1 below is for a well-formed one that fails on its data, such as
    // a component or a form file that does not exist.
    QCOMPARE(Designer({QStringLiteral("--bogus")}).code, 2);
    QCOMPARE(Designer({QStringLiteral("--form")}).code, 2);
    QCOMPARE(Designer({QStringLiteral("--edit"), QStringLiteral("NoDot"), QStringLiteral("--save"), form}).code, 2);
    r = Designer({QStringLiteral("--form"), form, QStringLiteral("--edit"), QStringLiteral("Nobody.About"),
                  QStringLiteral("--screenshot"), png});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("Nobody")));
    r = Designer(
        {QStringLiteral("--form"), QString::fromStdString(Path("missing.qzf")), QStringLiteral("--save"), form});
    QCOMPARE(r.code, 1);
  }

  // Every headless run ends: a dialog nobody can answer is refused, and --set builds forms
  // through the inspector's rules.
  void headlessRunsEnd() {
    const QString form = QString::fromStdString(Path("set.qzf"));
    // The --set options take effect in the order given: once Name has become Cipher, the next
    // option must address the component by its new name.
    Run r = Designer({QStringLiteral("--add"), QStringLiteral("TQZ_DESCryptography"), QStringLiteral("--set"),
                      QStringLiteral("QZ_DESCryptography1.CipherMode=cmCBC"),
                      QStringLiteral("--set=QZ_DESCryptography1.Name=Cipher"), QStringLiteral("--set"),
                      QStringLiteral("Cipher.KeyHexStr=0123456789ABCDEFFEDCBA987654321089ABCDEF01234567"),
                      QStringLiteral("--save"), form});
    QCOMPARE(r.code, 0);
    const std::string saved = Slurp(form.toStdString());
    QVERIFY(saved.find("object Cipher: TQZ_DESCryptography") != std::string::npos);
    QVERIFY(saved.find("CipherMode = cmCBC") != std::string::npos);

    // With --screenshot, as in the slot above, the designer can finish an --edit run by itself.
    // With --save the dialog would wait for a user, so the run is refused and the message points
    // to --set.
    r = Designer({QStringLiteral("--form"), form, QStringLiteral("--edit"), QStringLiteral("Cipher.KeyHexStr"),
                  QStringLiteral("--save"), QString::fromStdString(Path("never.qzf"))});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("--set")));
    // An assignment that must fail and a piece of the error text that has to name the reason.
    struct Refused {
      const char* set;
      const char* says;
    };
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold. Form1
    // is taken although Cipher is the only component added, so the form's own name counts too.
    const Refused refused[] = {{"Cipher.CipherQuant=4294967296", "out of range for CipherQuant"},
                               {"Cipher.Name=Form1", "already exists"},
                               {"Cipher.CipherMode=cmXYZ", "cmXYZ"},
                               {"Nobody.Name=X", "Nobody"},
                               {"Cipher.NoSuch=1", "NoSuch"}};
    for (const Refused& c : refused) {
      r = Designer({QStringLiteral("--form"), form, QStringLiteral("--set"), QString::fromLatin1(c.set),
                    QStringLiteral("--save"), QString::fromStdString(Path("never.qzf"))});
      QCOMPARE(r.code, 1);
      QVERIFY2(r.err.contains(QString::fromLatin1(c.says)), qPrintable(r.err));
    }
    // A refused run must not save: each run above that failed had named never.qzf as its target.
    QVERIFY(!QFile::exists(QString::fromStdString(Path("never.qzf"))));
    // Without an equals sign there is nothing to assign, so this is a wrong command line with code
    // 2, unlike the well-formed assignments above that end with 1.
    QCOMPARE(Designer({QStringLiteral("--set"), QStringLiteral("NoEquals")}).code, 2);
  }
};

// Built during static initialisation, this enters a factory under the suite's name; the test
// object itself is made only when the factory is called.
static RegisterSuite<DesignerTest> reg("Designer");

}  // namespace qz::test

#include "designer_test.moc"
