// The signature algorithm, name and extension editors, driven through their widgets.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "der/QZDER.h"
#include "design/DesignTestSupport.h"
#include "design/QZPropHexStr.h"
#include "design/QZPropRDN.h"
#include "design/QZPropRSASign.h"
#include "design/QZPropX509Ext.h"
#include "design/QZRegister.h"
#include "framework/Strings.h"

namespace qz::test {

namespace {
// Tests the dialogs for signature algorithms, distinguished names and certificate extensions by
// filling their widgets and reading the results back. Most tests pass a list of "identifier=value"
// lines to AssignFieldList, change boxes or grid cells, and compare what ExtractFieldList returns.
// One test goes through the certificate's own lists instead, where ApplyDialog must also mark the
// encoding as out of date. Others check the layout of the grids, the refusal of a malformed
// identifier on OK, and lists longer than the grid.
std::unique_ptr<TStringList> Lines(std::initializer_list<const char*> lines) {
  auto l = std::make_unique<TStringList>();
  for (const char* s : lines) l->Add(s);
  return l;
}
// Gives the lines as a plain vector, so that one comparison covers their number, order and
// content.
std::vector<std::string> Of(const TStrings& l) { return l.Lines(); }
}  // namespace

class StructuredEditorsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { Register(); }

  void signatureDialogSelectsItems() {
    TRSASignatureDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("RSA Signature Algorithm"));
    const char* items[6] = {"MD2 with RSA",  "MD4 with RSA",        "MD5 with RSA",
                            "SHA1 with RSA", "SHA1 with RSA (ISO)", "Other"};
    // The order of these items is the index that ItemIndex() reports in the checks below.
    for (int i = 0; i < 6; ++i) QCOMPARE(d.Items[i]->text(), QString::fromLatin1(items[i]));

    d.SetAlgorithm("1.3.14.3.2.29");
    QCOMPARE(d.ItemIndex(), 4);
    QVERIFY(!d.EditOID->isEnabled());
    QCOMPARE(d.GetAlgorithm(), std::string("1.3.14.3.2.29"));

    d.SetAlgorithm("1.2.3.4");
    // An identifier that matches none of the fixed items falls to index 5, "Other", the one choice
    // that lets the text be edited.
    QCOMPARE(d.ItemIndex(), 5);
    QVERIFY(d.EditOID->isEnabled());
    QCOMPARE(d.EditOID->text(), QStringLiteral("1.2.3.4"));

    // Clicking an item shows its identifier; "Other" keeps the text and enables the box.
    d.show();
    // A Qt radio button reacts on its indicator and label, not over its full width. The click
    // therefore lands 6 pixels from the left edge, halfway down, where the centre of a stretched
    // button could miss.
    QTest::mouseClick(d.Items[0], Qt::LeftButton, {}, QPoint(6, d.Items[0]->height() / 2));
    QCOMPARE(d.GetAlgorithm(), std::string("1.2.840.113549.1.1.2"));
    QVERIFY(!d.EditOID->isEnabled());
    QTest::mouseClick(d.Items[5], Qt::LeftButton, {}, QPoint(6, d.Items[5]->height() / 2));
    QVERIFY(d.EditOID->isEnabled());
    // Still the identifier of item 0: choosing "Other" keeps the last text as a starting point.
    QCOMPARE(d.GetAlgorithm(), std::string("1.2.840.113549.1.1.2"));
    // Exact comparison: a trailing space is another identifier.
    d.SetAlgorithm("1.2.840.113549.1.1.5 ");
    // Without the trailing space this would be the identifier of "SHA1 with RSA"; with it the
    // value counts as unknown.
    QCOMPARE(d.ItemIndex(), 5);
  }

  void nameDialogSplitsAndOrders() {
    TQZ_RDNDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(d.Grid->rowCount(), 32);
    QCOMPARE(d.Grid->columnCount(), 2);
    QCOMPARE(d.Grid->horizontalHeaderItem(0)->text(), QStringLiteral("Object ID"));
    QCOMPARE(d.Grid->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    // The basic fields go to their own boxes and the rest to the grid from row 0. The temporary
    // list lives until the end of this statement, so it must outlast no more than the call.
    d.AssignFieldList(*Lines({"2.5.4.6=DE", "2.5.4.3=Root", "2.5.4.9=Street"}));
    QCOMPARE(d.Edits[0]->text(), QStringLiteral("Root"));
    QCOMPARE(d.Edits[1]->text(), QStringLiteral("DE"));
    QCOMPARE(CellText(*d.Grid, 0, 0), std::string("2.5.4.9"));
    QCOMPARE(CellText(*d.Grid, 0, 1), std::string("Street"));
    QCOMPARE(CellText(*d.Grid, 1, 0), std::string());
    TStringList out;
    d.ExtractFieldList(out);
    // Extraction takes the boxes first, in box order, and then the grid. The input order DE, Root,
    // Street therefore becomes Root, DE, Street.
    QCOMPARE(Of(out), (std::vector<std::string>{"2.5.4.3=Root", "2.5.4.6=DE", "2.5.4.9=Street"}));

    // A grid row naming a basic field with an empty value removes it; values and OIDs are trimmed.
    SetCellText(*d.Grid, 1, 0, " 2.5.4.3 ");
    SetCellText(*d.Grid, 2, 0, "2.5.4.17");
    SetCellText(*d.Grid, 2, 1, "  12345 ");
    TStringList out2;
    d.ExtractFieldList(out2);
    QCOMPARE(Of(out2), (std::vector<std::string>{"2.5.4.6=DE", "2.5.4.9=Street", "2.5.4.17=12345"}));

    // The basic boxes are taken untrimmed; a second line of a basic field stays in the grid.
    TQZ_RDNDialog e;
    e.AssignFieldList(*Lines({"2.5.4.11=A", "2.5.4.11=B", "1.2.840.113549.1.9.1=x@y"}));
    QCOMPARE(e.Edits[5]->text(), QStringLiteral("A"));
    QCOMPARE(e.Edits[6]->text(), QStringLiteral("x@y"));
    QCOMPARE(CellText(*e.Grid, 0, 0), std::string("2.5.4.11"));
    e.Edits[2]->setText(QStringLiteral(" Town "));
    TStringList out3;
    e.ExtractFieldList(out3);
    // OU=B from the grid replaces OU=A in its place.
    QCOMPARE(Of(out3), (std::vector<std::string>{"2.5.4.7= Town ", "2.5.4.11=B", "1.2.840.113549.1.9.1=x@y"}));
  }

  // Through the certificate's own Subject and Extensions lists.
  void certificateListsThroughTheirEditors() {
    const TClass* k = FindClass("TQZ_X509Certificate");
    QVERIFY2(k, "TQZ_X509Certificate is not registered");
    std::unique_ptr<TComponent> cert(k->Create(nullptr));
    cert->SetName("Cert1");
    const TPropInfo* subject = k->FindProperty("Subject");
    // GetObj hands out the component's own list, not a copy, so lines added here are what the
    // editor sees and what is compared after applying.
    auto* list = static_cast<TStrings*>(subject->GetObj(*cert));
    list->Add("2.5.4.6=DE");
    list->Add("2.5.4.3=Root");
    list->Add("2.5.4.9=Street");
    auto editor = CreatePropertyEditor(*cert, *subject);
    std::unique_ptr<QDialog> dlg = editor->CreateDialog(nullptr);
    auto& d = static_cast<TQZ_RDNDialog&>(*dlg);
    QCOMPARE(d.windowTitle(), QStringLiteral("Dialog"));
    d.OKButton->click();
    // Stored through the certificate's setter, which marks the encoding out of date.
    auto* der = dynamic_cast<TQZ_DERComponent*>(cert.get());
    // To show that applying clears the consistent state, the component must first be in it, and
    // loading a certificate does that. Loading also replaces the list, so the entries are saved
    // here and put back afterwards. As the check below shows, assigning to the list directly
    // leaves the state alone, so the later change can be put down to ApplyDialog.
    TStringList keep;
    keep.Assign(*list);
    QVERIFY(der->LoadFromPEMFile(DataFile("cert.pem")));
    list->Assign(keep);
    QVERIFY(der->GetConsistent());
    editor->ApplyDialog(d);
    QCOMPARE(Of(*list), (std::vector<std::string>{"2.5.4.3=Root", "2.5.4.6=DE", "2.5.4.9=Street"}));
    QVERIFY(!der->GetConsistent());

    const TPropInfo* ext = k->FindProperty("Extensions");
    auto* exts = static_cast<TStrings*>(ext->GetObj(*cert));
    exts->Clear();
    // The two literals join to "300001". The last two digits are the critical flag and the rest is
    // the value, so this is 3000 with flag 01.
    exts->Add(
        "2.5.29.19=3000"
        "01");
    auto extEditor = CreatePropertyEditor(*cert, *ext);
    std::unique_ptr<QDialog> e = extEditor->CreateDialog(nullptr);
    static_cast<TQZ_X509ExtDialog&>(*e).OKButton->click();
    // Parsing the encoding again makes the component consistent once more. The list is then reset
    // to the test entry, so that the state checked after applying comes from the extension editor
    // alone.
    der->ParseDERCode();
    exts->Clear();
    exts->Add(
        "2.5.29.19=3000"
        "01");
    QVERIFY(der->GetConsistent());
    extEditor->ApplyDialog(*e);
    QVERIFY(!der->GetConsistent());
    // The flag went in as 01 and comes back as FF, the form in which the dialog writes "Yes".
    QCOMPARE(Of(*exts), (std::vector<std::string>{"2.5.29.19=3000FF"}));
  }

  // The grids fit their pages: no sideways scrolling, every column title whole.
  void gridsFitTheirPages() {
    TQZ_RDNDialog names;
    TQZ_X509ExtDialog exts;
    // The grid sits on this page, so it has to be the current one before the dialog is shown, or
    // the grid would not be visible and laid out.
    names.PageControl->setCurrentWidget(names.PageAdditional);
    names.show();
    exts.show();
    // Column and viewport widths can be relied on only after the window has been shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&exts));
    for (QTableWidget* g : {names.Grid, exts.Grid}) {
      int total = 0;
      for (int c = 0; c < g->columnCount(); ++c) {
        const QString title = g->horizontalHeaderItem(c)->text();
        QVERIFY2(g->columnWidth(c) >= g->horizontalHeader()->fontMetrics().horizontalAdvance(title), qPrintable(title));
        total += g->columnWidth(c);
      }
      // The viewport excludes the frame and the scroll bars, so this compares with the space
      // really left for the columns.
      QVERIFY(total <= g->viewport()->width());
      QVERIFY(!g->horizontalScrollBar()->isVisible());
    }
    QVERIFY(exts.Grid->columnWidth(TQZ_X509ExtDialog::colOID) >= 148);
    // Choosing the Critical cell keeps the identifiers in sight.
    SetCellText(*exts.Grid, 0, 0, "2.5.29.19");
    exts.Grid->setCurrentCell(0, TQZ_X509ExtDialog::colCritical);
    // Making a cell current scrolls it into view. A value of 0 means that the grid did not have to
    // move sideways to do so.
    QCOMPARE(exts.Grid->horizontalScrollBar()->value(), 0);
  }

  void nameDialogRefusesBadOID() {
    TQZ_RDNDialog d;
    d.show();
    // Rows 0 to 2 stay empty and must be passed over, so that the check reports row 3.
    SetCellText(*d.Grid, 3, 0, "1.2.x");
    const Messages m = CollectMessages([&] { d.OKButton->click(); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid Object ID: '1.2.x'")});
    QVERIFY(m.singleOkButton);
    QVERIFY(d.isVisible());
    // A refusal also brings the grid's page to the front and moves to the offending cell, so the
    // user sees what to correct.
    QCOMPARE(d.PageControl->currentWidget(), d.PageAdditional);
    QCOMPARE(d.Grid->currentRow(), 3);
    QCOMPARE(d.Grid->currentColumn(), 0);
    // The row still has no value; a well-formed identifier is enough for OK to accept it.
    SetCellText(*d.Grid, 3, 0, "1.2.3");
    QVERIFY(CollectMessages([&] { d.OKButton->click(); }).texts.empty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
  }

  // More lines than rows: every line still comes back.
  void longListsKeepEveryLine() {
    TStringList many;
    // Forty lines exceed the 32 rows a new grid has. The ending "00" matters for the extension
    // dialog, which reads it as the flag: "v3900" splits into "v39" and "No", and joins again
    // unchanged.
    for (int i = 0; i < 40; ++i) many.Add("1.2.3." + IntToStr(i + 1) + "=v" + IntToStr(i) + "00");
    TQZ_RDNDialog d;
    d.AssignFieldList(many);
    TStringList back;
    d.ExtractFieldList(back);
    QCOMPARE(Of(back), Of(many));
    TQZ_X509ExtDialog e;
    e.AssignFieldList(many);
    TStringList extBack;
    e.ExtractFieldList(extBack);
    QCOMPARE(Of(extBack), Of(many));
  }

  // A name in Latin-1 (not UTF-8) comes back byte for byte unless the user changes it.
  void bytesThatAreNotUtf8SurviveUntouched() {
    TStringList in;
    // E9 is an accented e in Latin-1 but is not valid UTF-8 on its own.
    in.Add("2.5.4.3=Andr\xE9");
    // The literal is split because a hex escape takes in as many hex digits as follow; written in
    // one piece, the "e" would become part of the escape.
    in.Add(
        "2.5.4.9=Stra\xDF"
        "e");
    TQZ_RDNDialog d;
    d.AssignFieldList(in);
    QCOMPARE(d.Edits[0]->text(), QString::fromUtf8("Andr\u00E9"));
    TStringList out;
    d.ExtractFieldList(out);
    // Encoding the displayed text again would give C3 A9 in place of E9, so equality here shows
    // that the original bytes were kept.
    QCOMPARE(Of(out), Of(in));
    d.Edits[0]->setText(QString::fromUtf8("Ren\u00E9"));
    TStringList edited;
    d.ExtractFieldList(edited);
    QCOMPARE(edited[0], std::string("2.5.4.3=Ren\xC3\xA9"));  // typed text is UTF-8
    // The bytes are kept field by field: changing the name does not convert the street that was
    // left alone.
    QCOMPARE(edited[1], std::string("2.5.4.9=Stra\xDF"
                                    "e"));
  }

  void extensionDialogYesNoRule() {
    TQZ_X509ExtDialog d;
    QCOMPARE(d.Grid->rowCount(), 32);
    QCOMPARE(d.Grid->horizontalHeaderItem(2)->text(), QStringLiteral("Critical"));
    QCOMPARE(d.PageControl->tabText(0), QStringLiteral("Extentions"));
    // The last two digits of a line are the flag, and a nonzero one shows as "Yes": "0302010601"
    // gives 03020106 with flag 01. The lone "F" is too short to hold a flag, so its row gets an
    // empty value and "No".
    d.AssignFieldList(*Lines({"2.5.29.19=30030101FFFF",
                              "2.5.29.15=03020106"
                              "01",
                              "2.5.29.14=0416AB00", "1.2.3=F"}));
    QCOMPARE(CellText(*d.Grid, 0, 1), std::string("30030101FF"));
    QCOMPARE(CellText(*d.Grid, 0, 2), std::string("Yes"));
    QCOMPARE(CellText(*d.Grid, 1, 1), std::string("03020106"));
    QCOMPARE(CellText(*d.Grid, 1, 2), std::string("Yes"));
    QCOMPARE(CellText(*d.Grid, 2, 1), std::string("0416AB"));
    QCOMPARE(CellText(*d.Grid, 2, 2), std::string("No"));
    QCOMPARE(CellText(*d.Grid, 3, 1), std::string());
    QCOMPARE(CellText(*d.Grid, 3, 2), std::string("No"));
    // The cell is read trimmed and ignoring case, so " yes " counts as "Yes" and the line ends in
    // FF.
    SetCellText(*d.Grid, 2, 2, " yes ");
    TStringList out;
    d.ExtractFieldList(out);
    // Flags are written as FF or 00 whatever they were before, so 01 becomes FF, and the line that
    // held "F" becomes "00".
    QCOMPARE(Of(out), (std::vector<std::string>{"2.5.29.19=30030101FFFF", "2.5.29.15=03020106FF", "2.5.29.14=0416ABFF",
                                                "1.2.3=00"}));
  }

  // The cell editors: "..." on the Value column, the Yes/No list on the Critical column.
  void extensionDialogCellEditors() {
    TQZ_X509ExtDialog d;
    d.AssignFieldList(*Lines({"2.5.29.19=0102FF"}));
    d.show();
    // The current column decides which cell editor appears: the button on column 1, the list on
    // column 2, neither on column 0.
    d.Grid->setCurrentCell(0, 1);
    QVERIFY(d.ButtonEllipsis->isVisible());
    QVERIFY(!d.ComboCritical->isVisible());
    const QRect cell = d.Grid->visualRect(d.Grid->model()->index(0, 1));
    // The button is a square as high as the cell and flush with its right edge, which leaves the
    // rest of the value readable.
    QCOMPARE(d.ButtonEllipsis->height(), cell.height());
    QCOMPARE(d.ButtonEllipsis->width(), cell.height());
    QCOMPARE(d.ButtonEllipsis->geometry().right(), cell.right());

    WithModalDialog([&] { d.ButtonEllipsis->click(); },
                    [](QWidget* w) {
                      auto* hex = dynamic_cast<TQZ_HexStrDialog*>(w);
                      QVERIFY(hex);
                      // The hex dialog receives the value without the flag: "0102FF" arrives as
                      // "01 02".
                      QCOMPARE(hex->MemoValue->toPlainText(), QStringLiteral("01 02"));
                      hex->MemoValue->setPlainText(QStringLiteral("0A 0B 0C"));
                      hex->OKButton->click();
                    });
    // The separators typed in the hex dialog are not stored in the cell.
    QCOMPARE(CellText(*d.Grid, 0, 1), std::string("0A0B0C"));

    d.Grid->setCurrentCell(0, 2);
    QVERIFY(!d.ButtonEllipsis->isVisible());
    QVERIFY(d.ComboCritical->isVisible());
    QCOMPARE(d.ComboCritical->currentText(), QStringLiteral("Yes"));
    QCOMPARE(d.ComboCritical->geometry(), d.Grid->visualRect(d.Grid->model()->index(0, 2)));
    d.ComboCritical->setCurrentIndex(1);
    // QComboBox emits activated when the user makes a choice, not when code sets the index, so the
    // signal is sent by hand to stand for that choice.
    emit d.ComboCritical->activated(1);
    QCOMPARE(CellText(*d.Grid, 0, 2), std::string("No"));
    d.Grid->setCurrentCell(0, 0);
    QVERIFY(!d.ButtonEllipsis->isVisible() && !d.ComboCritical->isVisible());

    SetCellText(*d.Grid, 5, 0, "1.2.x");
    const Messages m = CollectMessages([&] { d.OKButton->click(); });
    QCOMPARE(m.texts, std::vector<QString>{QStringLiteral("Invalid Object ID: '1.2.x'")});
    // Rows 1 to 4 are empty and raise no complaint, so the selection moves straight to the
    // malformed row.
    QCOMPARE(d.Grid->currentRow(), 5);
    QVERIFY(d.isVisible());
  }
};

// Built during static initialisation, before main runs, so the suite is announced without a call
// from elsewhere.
static RegisterSuite<StructuredEditorsTest> reg("StructuredEditors");

}  // namespace qz::test

#include "structured_editors_test.moc"
