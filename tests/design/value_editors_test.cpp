// The hex, time and object-identifier editors, driven through their widgets.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "DesignerForm.h"
#include "ObjectInspector.h"
#include "coding/QZUtils.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropDateTime.h"
#include "design/QZPropHexStr.h"
#include "design/QZRegister.h"
#include "framework/Strings.h"

namespace qz::test {

// Drives the property dialogs and the inspector's in-place edits as a user would, by filling
// widgets and clicking buttons, then compares the widgets, the messages and the stored property.
// Values take one of two routes: through a dialog, whose result a property editor's ApplyDialog
// moves into the component, or through the line edits of a TObjectInspector bound to a component
// on a TDesignerForm. Expected refusals run inside CollectMessages, which hands back the texts
// shown. Registration has to come before the first test, because forms create components by class
// name, and the file chooser is global state that is reset between tests.
class ValueEditorsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Names are resolved inside a temporary directory that QTemporaryDir removes when the suite
  // object is destroyed.
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

 private slots:
  void initTestCase() { Register(); }
  // Qt Test calls this after each test function, even one that failed early, so a chooser lambda
  // holding references to a test's locals is not left installed once they are gone.
  void cleanup() { SetFileChooser(nullptr); }

  // The property editor on a DES component: caption, lines of 16 bytes, OK stores the digits.
  void hexEditorRoundTrip() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    const TPropInfo* p = des->ClassType().FindProperty("InitVectorHexStr");
    // 64 digits are 32 bytes, so the memo has to break exactly once, after 0F, with no break after
    // the last line.
    const std::string iv = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    p->SetStr(*des, iv);
    auto editor = CreatePropertyEditor(*des, *p);
    std::unique_ptr<QDialog> d = editor->CreateDialog(nullptr);
    // The cast is unchecked: it relies on the editor of this property creating a TQZ_HexStrDialog.
    auto& dlg = static_cast<TQZ_HexStrDialog&>(*d);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("QZ_DESCryptography1.InitVectorHexStr"));
    QCOMPARE(dlg.MemoValue->toPlainText(),
             QStringLiteral(
                 "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"));
    // The property is emptied once the dialog holds its value. Otherwise the comparison after
    // ApplyDialog would pass even if nothing had been written back.
    p->SetStr(*des, "");
    dlg.OKButton->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    editor->ApplyDialog(dlg);
    QCOMPARE(p->GetStr(*des), iv);
  }

  void hexMemoWithColonsAndRefusal() {
    TQZ_HexStrDialog dlg;
    // The dialog has to be shown, because the checks below tell a refused OK from a finished
    // Cancel by its visibility.
    dlg.show();
    dlg.MemoValue->setPlainText(QStringLiteral("01:02:03"));
    QCOMPARE(dlg.GetValue(), std::string("010203"));

    dlg.MemoValue->setPlainText(QStringLiteral("01 0G"));
    // Another page is brought to the front first, so that finding PageValue current afterwards
    // proves that the refusal switched back to the faulty text.
    dlg.PageControl->setCurrentIndex(2);
    const Messages m = CollectMessages([&] { dlg.OKButton->click(); });
    QCOMPARE(m.texts.size(), size_t(1));
    QCOMPARE(m.texts[0], QStringLiteral("Invalid hex string"));
    QVERIFY(m.singleOkButton);
    QVERIFY(dlg.isVisible());  // still open
    QCOMPARE(dlg.PageControl->currentWidget(), dlg.PageValue);
    QVERIFY(dlg.CancelButton->isEnabled());
    dlg.CancelButton->click();  // cancel is never refused
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
  }

  void hexBase64AndFiles() {
    TQZ_HexStrDialog dlg;
    // AAEC stands for the sextets 0, 0, 4, 2, which join to the bytes 00 01 02. The blanks around
    // it must not count as an error.
    dlg.MemoValue->setPlainText(QStringLiteral("  AAEC  "));
    dlg.ButtonDecodeBase64->click();
    QCOMPARE(dlg.MemoValue->toPlainText(), QStringLiteral("00 01 02"));

    // Invalid Base64 is reported and the memo keeps its text.
    dlg.MemoValue->setPlainText(QStringLiteral("A*AA"));
    const Messages bad = CollectMessages([&] { dlg.ButtonDecodeBase64->click(); });
    QCOMPARE(bad.texts.size(), size_t(1));
    QCOMPARE(dlg.MemoValue->toPlainText(), QStringLiteral("A*AA"));

    // Binary out and in again; text out and in again; a cancelled dialog does nothing.
    std::string chosen;
    // The lambda captures the path by reference, so each step below picks its file just by
    // assigning it. An empty result means a cancelled dialog, and a filter other than the expected
    // one is answered the same way, which makes the file checks fail.
    SetFileChooser([&](QWidget*, bool, const std::string& filter, const std::string&) {
      if (filter != "All files (*.*)|*.*") return std::string();
      return chosen;
    });
    const std::string bin = Path("value.bin"), txt = Path("value.txt");
    std::vector<char> bytes(20);
    // The values run from F0 to FF and then wrap: at i = 16 the sum is 0x100, which the cast cuts
    // to 00. The 20 bytes thus cover the high bit, a zero byte and a second memo line of only four
    // bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xF0 + i);
    dlg.SetValue(BytesToHexStr(bytes.data(), 20));
    chosen = bin;
    dlg.ButtonSaveBinary->click();
    std::ifstream in(bin, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    QCOMPARE(saved, std::string(bytes.begin(), bytes.end()));
    // Clearing the memo makes sure that the text compared next was read from the file and is not
    // left over from SetValue.
    dlg.MemoValue->clear();
    dlg.ButtonLoadBinary->click();
    QCOMPARE(dlg.MemoValue->toPlainText(),
             QStringLiteral("F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n00 01 02 03"));
    chosen = txt;
    dlg.ButtonSaveText->click();
    // A different text is put in for the same reason as before the binary load: only the file can
    // bring the digits back.
    dlg.MemoValue->setPlainText(QStringLiteral("x"));
    dlg.ButtonLoadText->click();
    QCOMPARE(dlg.MemoValue->toPlainText(),
             QStringLiteral("F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n00 01 02 03"));
    chosen.clear();
    dlg.MemoValue->setPlainText(QStringLiteral("kept"));
    dlg.ButtonLoadText->click();
    QCOMPARE(dlg.MemoValue->toPlainText(), QStringLiteral("kept"));
    // Saving non-hex text as binary is an error; the file stays as it was.
    chosen = bin;
    dlg.MemoValue->setPlainText(QStringLiteral("zz"));
    QCOMPARE(CollectMessages([&] { dlg.ButtonSaveBinary->click(); }).texts.size(), size_t(1));
    // The first stream has already been read to its end, so the file is opened afresh to compare
    // its present content.
    std::ifstream again(bin, std::ios::binary);
    QCOMPARE(std::string((std::istreambuf_iterator<char>(again)), {}), std::string(bytes.begin(), bytes.end()));
  }

  void timeEditorShowsAndRefusesInOrder() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    // The time editor only reshapes text: any string property will do to drive it.
    TQZ_X509DateTimeProperty editor(*des, *des->ClassType().FindProperty("KeyText"));
    // Thirteen characters hold six two-digit fields and the closing Z, as in 040229123000Z.
    QCOMPARE(editor.GetEditLimit(), 13);
    QCOMPARE(editor.GetAttributes(), uint32_t(paDialog));

    TQZ_DateTimeDialog dlg;
    dlg.SetValueYMDHNSZ("040229123000Z");
    QLineEdit* boxes[6] = {dlg.EditYear, dlg.EditMonth, dlg.EditDay, dlg.EditHours, dlg.EditMinutes, dlg.EditSeconds};
    const char* shown[6] = {"04", "02", "29", "12", "30", "00"};
    for (int i = 0; i < 6; ++i) QCOMPARE(boxes[i]->text(), QString::fromLatin1(shown[i]));
    QCOMPARE(dlg.GetValueYMDHNSZ(), std::string("040229123000Z"));
    for (QLineEdit* b : boxes) QCOMPARE(b->maxLength(), 2);

    TQZ_DateTimeDialog empty;
    // An empty value fills no box, so the click below has to stop at the first one, the year.
    empty.SetValueYMDHNSZ("");
    empty.show();
    Messages m = CollectMessages([&] { empty.OKButton->click(); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid value in the year field: ''")});
    QVERIFY(empty.isVisible());
    // The dialog's own focusWidget names the child that was given focus, whether or not the window
    // system has activated the window.
    QCOMPARE(empty.focusWidget(), empty.EditYear);

    // Each box in turn: the first failure is the one named.
    struct Case {
      // The order is that of the box array below: year, month, day, hours, minutes, seconds.
      const char* values[6];
      const char* message;
      // Index into the box array of the box that must hold the focus after the refusal.
      int focus;
    };
    // The fields ahead of the named one are acceptable in each row, including day 31 in month 02.
    // The hours row also has 60 minutes, yet only the hours may be reported, which shows that
    // checking stops at the first failure.
    const Case cases[] = {
        {{"04", "13", "01", "00", "00", "00"}, "Invalid value in the month field: '13'", 1},
        {{"04", "02", "00", "00", "00", "00"}, "Invalid value in the day field: '00'", 2},
        {{"04", "02", "31", "24", "60", "00"}, "Invalid value in the hours field: '24'", 3},
        {{"04", "02", "31", "23", "60", "00"}, "Invalid value in the minutes field: '60'", 4},
        {{"04", "02", "31", "23", "59", "x"}, "Invalid value in the seconds field: 'x'", 5},
    };
    for (const Case& c : cases) {
      TQZ_DateTimeDialog d;
      QLineEdit* b[6] = {d.EditYear, d.EditMonth, d.EditDay, d.EditHours, d.EditMinutes, d.EditSeconds};
      for (int i = 0; i < 6; ++i) {
        // Typed keys add to what a box already holds, and a box takes two characters, so any text
        // left in it would keep the case's value out.
        b[i]->clear();
        QTest::keyClicks(b[i], QString::fromLatin1(c.values[i]));
      }
      d.show();
      m = CollectMessages([&] { d.OKButton->click(); });
      QCOMPARE(m.texts, std::vector<QString>{QString::fromLatin1(c.message)});
      QVERIFY(d.isVisible());
      QCOMPARE(d.focusWidget(), b[c.focus]);
    }
    // Two characters at most.
    TQZ_DateTimeDialog typed;
    QTest::keyClicks(typed.EditYear, QStringLiteral("100"));
    QCOMPARE(typed.EditYear->text(), QStringLiteral("10"));
    // 31 February passes: the boxes are checked one by one, not as a date.
    TQZ_DateTimeDialog feb;
    feb.SetValueYMDHNSZ("050231000000Z");
    feb.show();
    QVERIFY(CollectMessages([&] { feb.OKButton->click(); }).texts.empty());
    QCOMPARE(feb.result(), int(QDialog::Accepted));

    // A text that is no time is reported and leaves the boxes empty.
    TQZ_DateTimeDialog bad;
    // The message has to come from SetValueYMDHNSZ itself; no button is clicked here.
    m = CollectMessages([&] { bad.SetValueYMDHNSZ("20040229"); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid X509 date/time value: '20040229'")});
    QVERIFY(bad.EditYear->text().isEmpty());
  }

  // Typing an identifier in place, through the inspector's own line edit.
  void oidTypedInPlace() {
    TDesignerForm form;
    TComponent* sha = form.Add("TQZ_DigestSHA1");
    TObjectInspector inspector;
    inspector.SetComponent(sha, &form.Root());
    inspector.show();
    const std::string before = inspector.ValueOf("ObjectID");
    // The value must not be empty, or a refusal that restores it could not be told from one that
    // clears it.
    QVERIFY(!before.empty());
    auto* edit = qobject_cast<QLineEdit*>(inspector.EditorWidget("ObjectID"));
    QVERIFY(edit && !edit->isReadOnly());
    Messages m = CollectMessages([&] { inspector.TypeValue("ObjectID", "1.2.x"); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid Object ID: '1.2.x'")});
    QVERIFY(m.singleOkButton);
    QCOMPARE(inspector.ValueOf("ObjectID"), before);
    // Both the stored value and the visible text go back. The pointer was fetched before the
    // refusal, so the row must keep the same line edit through it.
    QCOMPARE(edit->text(), QString::fromStdString(before));
    QVERIFY(CollectMessages([&] { inspector.TypeValue("ObjectID", "1.3.14.3.2.26"); }).texts.empty());
    QCOMPARE(sha->ClassType().FindProperty("ObjectID")->GetStr(*sha), std::string("1.3.14.3.2.26"));
    // An empty text is no invalid identifier: it is accepted without a message and clears the
    // property.
    QVERIFY(CollectMessages([&] { inspector.TypeValue("ObjectID", ""); }).texts.empty());
    QCOMPARE(sha->ClassType().FindProperty("ObjectID")->GetStr(*sha), std::string());
  }

  // Hex values typed in place are stored as typed; a setter's own refusal is reported.
  void hexTypedInPlace() {
    TDesignerForm form;
    TComponent* des = form.Add("TQZ_DESCryptography");
    TObjectInspector inspector;
    inspector.SetComponent(des, &form.Root());
    // KeyHexStr offers a dialog through its ellipsis button, while KeyText can only be edited in
    // place.
    QVERIFY(inspector.EllipsisButton("KeyHexStr") != nullptr);
    QVERIFY(inspector.EllipsisButton("KeyText") == nullptr);
    // Lower-case digits are accepted and read back in upper case: 0a0b becomes 0A0B.
    QVERIFY(CollectMessages([&] { inspector.TypeValue("InitVectorHexStr", "0a0b"); }).texts.empty());
    QCOMPARE(inspector.ValueOf("InitVectorHexStr"), std::string("0A0B"));
    // An untouched value that is not UTF-8 is not re-encoded when the edit finishes.
    const TPropInfo* keyText = des->ClassType().FindProperty("KeyText");
    // The length is given because the fifth byte is zero and would otherwise end the string after
    // four bytes. The literal is split because the letters A to F directly after \x30 would be
    // read as more digits of that escape.
    keyText->SetStr(*des, std::string("\x01\xE9\xFF\x80\x00\x10\x20\x30"
                                      "ABCDEFGH"
                                      "abcdefgh",
                                      24));
    // The property was set behind the inspector's back, so the line edit has to be reloaded before
    // the edit is finished.
    inspector.Refresh();
    auto* edit = qobject_cast<QLineEdit*>(inspector.EditorWidget("KeyText"));
    // Emitting the signal with nothing typed stands for the user merely leaving the field.
    emit edit->editingFinished();
    QCOMPARE(keyText->GetStr(*des), std::string("\x01\xE9\xFF\x80\x00\x10\x20\x30"
                                                "ABCDEFGH"
                                                "abcdefgh",
                                                24));
    const std::string key = inspector.ValueOf("KeyHexStr");
    // The 24 key bytes set through KeyText appear here as 48 digits, so both properties show the
    // same key.
    QCOMPARE(key.size(), size_t(48));
    const Messages m = CollectMessages([&] { inspector.TypeValue("KeyHexStr", "0102"); });
    QCOMPARE(m.texts.size(), size_t(1));  // the setter refuses a short key
    QCOMPARE(inspector.ValueOf("KeyHexStr"), key);
  }

  void valueLongerThanTheEditLimitIsKept() {
    // A stored value past the in-place edit limit is shown whole, so finishing an edit that
    // changed nothing does not store a cut value.
    TDesignerForm form;
    TComponent* mac = form.Add("TQZ_HMAC");
    const TPropInfo* key = mac->ClassType().FindProperty("KeyHexStr");
    // The two halves differ, so a value cut short or put together wrongly cannot match by chance.
    // The 300 digits stand for 150 bytes.
    const std::string hex = std::string(150, 'A') + std::string(150, '5');
    key->SetStr(*mac, hex);
    TObjectInspector inspector;
    inspector.SetComponent(mac, &form.Root());
    auto* edit = qobject_cast<QLineEdit*>(inspector.EditorWidget("KeyHexStr"));
    QVERIFY(edit);
    QCOMPARE(edit->text().size(), qsizetype(300));
    QVERIFY(CollectMessages([&] { emit edit->editingFinished(); }).texts.empty());
    QCOMPARE(key->GetStr(*mac), hex);
  }
};

static RegisterSuite<ValueEditorsTest> reg("ValueEditors");

}  // namespace qz::test

#include "value_editors_test.moc"
