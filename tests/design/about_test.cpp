// The About box: its texts, its links, and the double-click that opens it.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "DesignerForm.h"
#include "core/QZAbout.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropAbout.h"
#include "design/QZRegister.h"
#include "framework/Application.h"

namespace qz::test {

// Swaps the shell opener for a script that records the address, so clicks on the links can be
// checked without starting a browser or mail program. The slots share only that setting and the
// scratch directory.
class AboutBoxTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // The opener found at the start, put back after the last slot because the setting outlives this
  // object.
  std::vector<std::string> savedOpener_;

  // The opener writes the address it was given to a file.
  std::string Opened(const std::function<void()>& click) {
    const std::string out = dir_.filePath(QStringLiteral("opened")).toStdString();
    // A file left by an earlier click would otherwise be taken for the result of this one.
    std::remove(out.c_str());
    // With sh -c the argument after the script becomes $0, here the output file, and the address
    // that the opener appends becomes $1.
    SetShellOpener({"/bin/sh", "-c", "printf %s \"$1\" > \"$0\"", out});
    click();
    for (int i = 0; i < 1000; ++i) {  // up to 10 s: the opener is a forked process
      std::ifstream in(out);
      std::string s((std::istreambuf_iterator<char>(in)), {});
      // An empty file counts as not written yet, because the shell creates it before printf fills
      // it.
      if (!s.empty()) return s;
      QTest::qWait(10);
    }
    return {};
  }

 private slots:
  void initTestCase() {
    Register();
    savedOpener_ = ShellOpener();
  }
  void cleanupTestCase() { SetShellOpener(savedOpener_); }

  void texts() {
    TQZ_AboutInfo info;
    info.SetTitle("About QZ");
    info.SetProductName("DES cryptography");
    info.SetVersion("1.2");
    info.SetPeriod("2025-2026");
    info.SetCompanyName("QZ Project");
    info.SetURL("www.example.org/qz");
    info.SetEMail("support@example.org");
    TQZ_AboutDlg d;
    d.SetInfo(info);
    QCOMPARE(d.windowTitle(), QStringLiteral("About QZ"));
    QCOMPARE(d.ProductPanel->text(), QStringLiteral("DES cryptography"));
    QCOMPARE(d.VersionLabel->text(), QStringLiteral("1.2"));
    QCOMPARE(d.PeriodLabel->text(), QStringLiteral("2025-2026, QZ Project"));
    QCOMPARE(d.WebTitle->text(), QStringLiteral("Welcome to:"));
    QCOMPARE(d.VersionTitle->text(), QStringLiteral("Version"));
    QCOMPARE(d.SupportTitle->text(), QStringLiteral("Support"));
    QCOMPARE(d.WebLabel->text(), QStringLiteral("www.example.org/qz"));
    QCOMPARE(d.SupportLabel->text(), QStringLiteral("support@example.org"));
    QCOMPARE(d.WebLabel->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(d.WebLabel->font().underline());
    d.show();
    QCOMPARE(Opened([&] { QTest::mouseClick(d.WebLabel, Qt::LeftButton); }), std::string("http://www.example.org/qz"));
    QCOMPARE(Opened([&] { QTest::mouseClick(d.SupportLabel, Qt::LeftButton); }),
             std::string("mailto:support@example.org"));
    d.OKButton->click();
    QVERIFY(!d.isVisible());
  }

  // Rows whose address is not set are hidden rather than left as a title over nothing.
  void emptyAddressRowsAreHidden() {
    TQZ_AboutInfo info;
    info.SetProductName("P");
    info.SetURL("www.example.org");
    TQZ_AboutDlg d;
    d.SetInfo(info);
    d.show();
    QVERIFY(d.WebTitle->isVisible() && d.WebLabel->isVisible());
    QVERIFY(!d.SupportTitle->isVisible() && !d.SupportLabel->isVisible());
    // Setting new information on an open dialog must bring rows back as well as hide them: the web
    // row goes, the support row returns.
    info.SetURL("");
    info.SetEMail("a@example.org");
    d.SetInfo(info);
    QVERIFY(!d.WebTitle->isVisible() && !d.WebLabel->isVisible());
    QVERIFY(d.SupportTitle->isVisible() && d.SupportLabel->isVisible());
  }

  // The component editor opens the About box of the component's own information.
  void componentEditorOpensTheAboutBox() {
    TDesignerForm form;
    TComponent* sha = form.Add("TQZ_DigestSHA1");
    QString product;
    // Edit does not return until the dialog is closed, so the handler reads the text and then
    // clicks OK.
    WithModalDialog([&] { CreateComponentEditor(*sha)->Edit(nullptr); },
                    [&](QWidget* w) {
                      auto* about = dynamic_cast<TQZ_AboutDlg*>(w);
                      QVERIFY(about);
                      product = about->ProductPanel->text();
                      about->OKButton->click();
                    });
    // Fails too when the handler never ran or its QVERIFY failed, since that returns from the
    // lambda alone and leaves product empty.
    QVERIFY(!product.isEmpty());
    QCOMPARE(product.toStdString(),
             static_cast<TQZ_AboutInfo*>(sha->ClassType().FindProperty("About")->GetObj(*sha))->GetProductName());
  }
};

static RegisterSuite<AboutBoxTest> reg("AboutBox");

}  // namespace qz::test

#include "about_test.moc"
