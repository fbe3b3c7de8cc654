// The object inspector as a person uses it: typing, the wheel, names, pages, the filter, Tab.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "DesignerForm.h"
#include "ObjectInspector.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropRSAKey.h"
#include "design/QZRegister.h"
#include "framework/Persistence.h"
#include "framework/Strings.h"

namespace qz::test {

namespace {
void Wheel(QWidget* w, int notches) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  for (int i = 0; i < notches; ++i) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
  }
}
}  // namespace

class InspectorTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { Register(); }

  // A value the library refuses, or one it takes but then cannot read back, is one message and
  // the old value; the component stays readable, in place and through the key dialog.
  void refusedValuesKeepTheOldOne() {
    TDesignerForm form;
    TComponent* rsa = form.Add("TQZ_RSACryptography");
    TObjectInspector in;
    in.SetComponent(rsa, &form.Root());
    int modified = 0;
    in.OnModified = [&](const std::string&) { ++modified; };
    for (const char* prop : {"PublicKeyBitValue", "PrivateKeyBitValue"})
      for (const char* text : {"3000", "nothex"}) {
        const Messages m = CollectMessages([&] { in.TypeValue(prop, text); });
        QCOMPARE(m.texts.size(), size_t(1));
        QCOMPARE(in.ValueOf(prop), std::string());
        QCOMPARE(in.ShownValueOf(prop), std::string());
      }
    QCOMPARE(modified, 0);
    QCOMPARE(in.ValueOf("KeyNPubHexStr"), std::string());
    (void)ComponentToText(form.Root());

    in.show();
    const Messages m = WithModalDialog([&] { in.EllipsisButton("PublicKeyBitValue")->click(); },
                                       [](QWidget* w) {
                                         auto* d = dynamic_cast<TQZ_RSAKeyDialog*>(w);
                                         QVERIFY(d);
                                         d->MemoBitval->setPlainText(QStringLiteral("30 00"));
                                         d->OKButton->click();
                                       });
    QCOMPARE(m.texts.size(), size_t(1));
    QCOMPARE(in.ValueOf("PublicKeyBitValue"), std::string());
    QCOMPARE(modified, 0);
    // A good value still goes through.
    in.TypeValue("KeyNPubHexStr", "C5");
    QCOMPARE(modified, 1);
  }

  // Numbers typed in place are held to the property's range with the form reader's message.
  void numbersOutOfRangeAreRefused() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector in;
    in.SetComponent(des, &form.Root());
    for (const char* text : {"4294967296", "-1"}) {
      std::string readerMessage;
      try {
        TextToComponent(std::string("object D: TQZ_DESCryptography\n  CipherQuant = ") + text + "\nend\n", nullptr);
      } catch (const EReadError& e) {
        readerMessage = e.what();
      }
      const Messages m = CollectMessages([&] { in.TypeValue("CipherQuant", text); });
      QCOMPARE(m.texts.size(), size_t(1));
      QVERIFY2(!readerMessage.empty() && readerMessage.size() >= size_t(m.texts[0].size()) &&
                   readerMessage.substr(readerMessage.size() - m.texts[0].size()) == m.texts[0].toStdString(),
               readerMessage.c_str());
      QCOMPARE(in.ValueOf("CipherQuant"), std::string("3"));
    }
    in.TypeValue("CipherQuant", "5");
    QCOMPARE(in.ValueOf("CipherQuant"), std::string("5"));
  }

  // Every component on a form is found by its name: no empty name, none used twice, the root's
  // included.
  void namesStayUniqueOnTheForm() {
    TDesignerForm form;
    TComponent* a = form.Add("TQZ_DigestSHA1");
    TComponent* b = form.Add("TQZ_DigestSHA1");
    TObjectInspector in;
    struct Case {
      TComponent* target;
      const char* text;
    };
    const Case refused[] = {
        {a, ""},           {a, "qz_digestsha12"}, {a, "Form1"}, {a, "1st"}, {&form.Root(), b->GetName().c_str()},
        {&form.Root(), ""}};
    for (const Case& c : refused) {
      in.SetComponent(c.target, &form.Root());
      const std::string before = c.target->GetName();
      const Messages m = CollectMessages([&] { in.TypeValue("Name", c.text); });
      QCOMPARE(m.texts.size(), size_t(1));
      QCOMPARE(c.target->GetName(), before);
    }
    in.SetComponent(&form.Root(), &form.Root());
    in.TypeValue("Name", "MainForm");
    QCOMPARE(form.Root().GetName(), std::string("MainForm"));
    in.SetComponent(a, &form.Root());
    in.TypeValue("Name", "FORM1");  // the root's old name is free again
    QCOMPARE(a->GetName(), std::string("FORM1"));
  }

  // A wheel over a value that has no focus scrolls the inspector and changes nothing.
  void wheelScrollsRatherThanChanges() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector in;
    in.resize(320, 200);
    in.SetComponent(des, &form.Root());
    in.show();
    QVERIFY(QTest::qWaitForWindowExposed(&in));
    int modified = 0;
    in.OnModified = [&](const std::string&) { ++modified; };
    auto* combo = qobject_cast<QComboBox*>(in.EditorWidget("CipherMode"));
    QVERIFY(combo);
    QScrollBar* bar = in.Table()->verticalScrollBar();
    const int before = bar->value();
    Wheel(combo, 10);
    QCOMPARE(in.ValueOf("CipherMode"), std::string("cmECB"));
    QCOMPARE(modified, 0);
    QVERIFY(bar->value() > before);
    // Once chosen (focused), the wheel is the user's way of changing it.
    combo->setFocus();
    QVERIFY(combo->hasFocus());
    Wheel(combo, 1);
    QCOMPARE(in.ValueOf("CipherMode"), std::string("cmCBC"));
    QCOMPARE(modified, 1);
  }

  // The table deletes an old row's widgets only later: a choice made in a popup still open when
  // another component was selected reaches nothing.
  void oldRowsHearNothing() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TComponent* rc4 = form.Add("TQZ_RC4Cryptography");
    TObjectInspector in;
    in.SetComponent(des, &form.Root());
    in.show();
    QPointer<QComboBox> combo = qobject_cast<QComboBox*>(in.EditorWidget("CipherMode"));
    combo->showPopup();
    in.SetComponent(rc4, &form.Root());
    QVERIFY(combo);  // not yet deleted
    emit combo->activated(2);
    QCOMPARE(des->ClassType().FindProperty("CipherMode")->ValueText(*des), std::string("cmECB"));
    combo->hidePopup();
  }

  // The filter, Tab between rows, the scroll position on another selection.
  void filterTabAndScroll() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TComponent* sha = form.Add("TQZ_DigestSHA1");
    TObjectInspector in;
    in.resize(320, 200);
    in.SetComponent(des, &form.Root());
    in.show();
    QVERIFY(QTest::qWaitForWindowExposed(&in));

    QTest::keyClicks(in.FilterBox(), "hexstr");
    int visible = 0;
    for (int i = 0; i < in.Table()->rowCount(); ++i)
      if (!in.Table()->isRowHidden(i)) {
        ++visible;
        QVERIFY(in.Table()->item(i, 0)->text().contains(QStringLiteral("HexStr"), Qt::CaseInsensitive));
      }
    QCOMPARE(visible, 2);  // InitVectorHexStr, KeyHexStr
    in.FilterBox()->clear();

    QWidget* first = in.EditorWidget("About");
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    const std::string second = in.Table()->item(1, 0)->text().toStdString();
    QCOMPARE(QApplication::focusWidget(), in.EditorWidget(second));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), first);

    in.Table()->verticalScrollBar()->setValue(in.Table()->verticalScrollBar()->maximum());
    QVERIFY(in.Table()->verticalScrollBar()->value() > 0);
    in.SetComponent(sha, &form.Root());
    QCOMPARE(in.Table()->verticalScrollBar()->value(), 0);
  }

  // Raw-byte text is shown escaped and typed back escaped; a list without an editor of its own
  // is edited line by line.
  void rawBytesAndLists() {
    QCOMPARE(EscapeBytes(std::string("a\\\0\xFF\r", 5)), std::string("a\\\\\\x00\\xFF\\x0D"));
    QCOMPARE(UnescapeBytes("a\\\\\\x00\\xff\\x0D"), std::string("a\\\0\xFF\r", 5));
    QVERIFY_THROWS_EXCEPTION(EConvertError, UnescapeBytes("\\x4"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, UnescapeBytes("\\q"));

    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector in;
    in.SetComponent(des, &form.Root());
    Messages m =
        CollectMessages([&] { in.TypeValue("KeyHexStr", "00FF0D0A414243441112131415161718212223242526272E"); });
    QCOMPARE(m.texts, std::vector<QString>{});
    const std::string tail = "\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18!\"#$%&'.";
    QCOMPARE(in.ShownValueOf("KeyText"), "\\x00\\xFF\\x0D\\x0AABCD" + tail);
    QCOMPARE(qobject_cast<QLineEdit*>(in.EditorWidget("KeyText"))->text().toStdString(),
             "\\x00\\xFF\\x0D\\x0AABCD" + tail);
    m = CollectMessages([&] { in.TypeValue("KeyText", "\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08" + tail); });
    QCOMPARE(m.texts, std::vector<QString>{});
    QCOMPARE(in.ValueOf("KeyHexStr"), std::string("01020304050607081112131415161718212223242526272E"));

    TComponent* rsa = form.Add("TQZ_RSACryptography");
    in.SetComponent(rsa, &form.Root());
    in.show();
    QToolButton* lines = in.EllipsisButton("SigningDigestMap");
    QVERIFY(lines);
    WithModalDialog([&] { lines->click(); },
                    [](QWidget* w) {
                      auto* memo = w->findChild<QPlainTextEdit*>();
                      QVERIFY(memo);
                      QVERIFY(memo->toPlainText().contains(QStringLiteral("1.2.840.113549.1.1.5")));
                      memo->setPlainText(QStringLiteral("1.2.3.4=1.3.14.3.2.26"));
                      for (QPushButton* b : w->findChildren<QPushButton*>())
                        if (b->text() == QStringLiteral("OK")) b->click();
                    });
    const auto* map = dynamic_cast<const TStrings*>(rsa->ClassType().FindProperty("SigningDigestMap")->GetObj(*rsa));
    QCOMPARE(map->Lines(), std::vector<std::string>{"1.2.3.4=1.3.14.3.2.26"});
  }

  // Every row of a component that has each kind of property: its page, its editor, whether it
  // takes typing, its choices and its ellipsis.
  void rowsOfAComponent() {
    TDesignerForm form;
    TComponent* rsa = form.Add("TQZ_RSACryptography");
    form.Add("TQZ_DigestSHA1");
    form.Add("TQZ_PrimeGenerator");
    TObjectInspector in;
    in.SetComponent(rsa, &form.Root());
    // "Name: editor [choices] ..." for each row of a page, in order.
    auto rowsOf = [&](QTableWidget* table) {
      std::vector<std::string> rows;
      for (int i = 0; i < table->rowCount(); ++i) {
        const std::string name = table->item(i, 0)->text().toStdString();
        std::string row = name + ":";
        QWidget* w = in.EditorWidget(name);
        if (in.RowOf(name) != i) row += " (not found at its row)";
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
          row += combo->isEnabled() ? " choice" : " fixed choice";
          for (int k = 0; k < combo->count(); ++k) row += " [" + combo->itemText(k).toStdString() + "]";
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
          row += edit->isReadOnly() ? " shown" : " typed";
        }
        if (in.EllipsisButton(name)) row += " ...";
        rows.push_back(row);
      }
      return rows;
    };
    const std::vector<std::string> properties = {
        // clang-format off
        "About: shown ...",
        "CipherInPlace: choice [False] [True]",
        "EncodingParam: typed",
        "EncryptingDigest: choice [] [QZ_DigestSHA11]",
        "EncryptionScheme: choice [esPkcs1] [esOaep] [esPlain]",
        "KeyDHexStr: typed ...",
        "KeyEHexStr: typed ...",
        "KeyNPrivHexStr: typed ...",
        "KeyNPubHexStr: typed ...",
        "Name: typed",
        "ObjectID: typed",
        "PrimeGenerator: choice [] [QZ_PrimeGenerator1]",
        "PrimePHexStr: typed ...",
        "PrimeQHexStr: typed ...",
        "PrivateKeyBitValue: typed ...",
        "PublicKeyBitValue: typed ...",
        "SeedHexStr: typed ...",
        "SignatureAlgorithm: typed ...",
        "SigningDigest: choice [] [QZ_DigestSHA11]",
        "SigningDigestMap: shown ...",
        "SmallPublicExp: typed",
        // clang-format on
    };
    QCOMPARE(rowsOf(in.Table()), properties);
    // Events are shown, never typed: C++ has no handlers by name.
    const std::vector<std::string> events = rowsOf(in.EventTable());
    QCOMPARE(events.size(), size_t(25));
    for (const std::string& e : events)
      QVERIFY2(e.rfind("On", 0) == 0 && e.size() > 7 && e.substr(e.size() - 7) == ": shown", e.c_str());
  }
};

static RegisterSuite<InspectorTest> reg("Inspector");

}  // namespace qz::test

#include "inspector_test.moc"
