// The DER display on real widgets: the Qt tree and memo adapters and the viewer.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "DERViewer.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "der/QZDERText.h"
#include "design/DesignTestSupport.h"
#include "design/QZQtViews.h"
#include "framework/Streams.h"

namespace qz::test {

class DERDisplayTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void treeAdapterShowsNodesInOrder() {
    QTreeWidget tree;
    TQtTreeView view(tree);
    TDERNode root;
    root.SetDERCode(
        "3005020105"
        "0500");
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("stale")}));
    ShowDERNodeTree(&root, view);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("SEQUENCE"));
    QCOMPARE(top->childCount(), 2);
    QCOMPARE(top->child(0)->text(0), QStringLiteral("INTEGER"));
    QCOMPARE(top->child(1)->text(0), QStringLiteral("NULL"));
    QVERIFY(top->isExpanded());
    QVERIFY(tree.currentItem() == nullptr && tree.selectedItems().isEmpty());
    QCOMPARE(TQtTreeView::ItemData(top), static_cast<TObject*>(&root));
    QCOMPARE(TQtTreeView::ItemData(top->child(1)), static_cast<TObject*>(root.GetChild(1)));
  }

  void memoAdapterFollowsBothWays() {
    QPlainTextEdit edit;
    TQtMemo memo(edit);
    TDERNode octets;
    octets.SetDERCode(
        "0414"
        "000102030405060708090A0B0C0D0E0F10111213");
    ShowDERNodeValue(&octets, memo);
    QCOMPARE(edit.toPlainText(), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13"));
    ShowDERNodeValue(nullptr, memo);
    QCOMPARE(edit.toPlainText(), QString());
    // What the user types is what the lines hold.
    edit.setPlainText(QStringLiteral("a\nb"));
    QCOMPARE(memo.Lines().Count(), 2);
    QCOMPARE(memo.Lines()[1], std::string("b"));
    // Bytes that are not UTF-8 survive the trip through the widget.
    memo.Lines().Clear();
    memo.Lines().Add(std::string("\xE9t\xE9"));
    QCOMPARE(memo.Lines()[0], std::string("\xE9t\xE9"));
  }

  void viewerOpensPEMAndDERFiles() {
    const std::string der = dir_.filePath(QStringLiteral("t.der")).toStdString();
    const std::string pem = dir_.filePath(QStringLiteral("t.pem")).toStdString();
    // SEQUENCE { [3] { INTEGER 0x00FF }, PrintableString "QZ" }
    const std::string hex =
        "300A"
        "A304"
        "020200FF"
        "1302515A";
    SaveHexStrToFile(der, hex);
    SaveHexStrToPEMFile(pem, "CERTIFICATE", hex);
    for (const std::string& file : {der, pem}) {
      TDERViewer v;
      v.OpenFile(file);
      QTreeWidgetItem* top = v.Tree->topLevelItem(0);
      QVERIFY(top);
      // The node texts of qz der dump: tag names, then the values of primitive elements.
      QCOMPARE(top->text(0), QStringLiteral("SEQUENCE"));
      QCOMPARE(top->child(0)->text(0), QStringLiteral("[3]"));
      QCOMPARE(top->child(0)->child(0)->text(0).toStdString(), DERNodeText(*v.Root()->GetChild(0)->GetChild(0)));
      QVERIFY(top->child(0)->child(0)->text(0).startsWith(QStringLiteral("INTEGER  255")));
      QCOMPARE(top->child(1)->text(0), QStringLiteral("PrintableString  QZ"));
      v.Tree->setCurrentItem(top->child(0));
      QCOMPARE(v.Memo->toPlainText(), QString());  // its content lies in its child
      v.Tree->setCurrentItem(top->child(0)->child(0));
      QCOMPARE(v.Memo->toPlainText(), QStringLiteral("00 FF"));
      v.Tree->setCurrentItem(top);
      QCOMPARE(v.Memo->toPlainText(), QStringLiteral("30 0A A3 04 02 02 00 FF 13 02 51 5A"));
    }
    // A file that is no DER is an error and the viewer keeps what it showed.
    TDERViewer v;
    v.OpenFile(der);
    const std::string junk = dir_.filePath(QStringLiteral("junk.der")).toStdString();
    SaveHexStrToFile(junk, "3005020105");
    QVERIFY_THROWS_EXCEPTION(EASN1Error, v.OpenFile(junk));
    QCOMPARE(v.Tree->topLevelItem(0)->text(0), QStringLiteral("SEQUENCE"));
    QCOMPARE(v.Tree->topLevelItem(0)->childCount(), 2);
  }

  // Binary DER is told from PEM by its bytes, CR and LF among them; a bundle offers its blocks.
  void viewerTellsDERFromPEMBundles() {
    const std::string der = dir_.filePath(QStringLiteral("crlf.der")).toStdString();
    SaveHexStrToFile(der,
                     "3008"
                     "04060D0A0D0A2D2D");  // SEQUENCE { OCTET STRING CR LF CR LF - - }
    TDERViewer v;
    v.OpenFile(der);
    QVERIFY(v.Tree->topLevelItem(0)->child(0)->text(0).startsWith(QStringLiteral("OCTET STRING")));
    QVERIFY(v.Blocks->isHidden());

    const std::string bundle = dir_.filePath(QStringLiteral("bundle.pem")).toStdString();
    {
      TFileStream out(bundle, fmCreate);
      out.WriteString("Some text before the blocks\r\n");
      HexStrToPEMStream(out, "CERTIFICATE", "3003020101");
      HexStrToPEMStream(out, "X509 CRL", "30020500");
      out.WriteString("between\n");
      HexStrToPEMStream(out, "CERTIFICATE", "3006020102020103");
    }
    v.OpenFile(bundle);
    QCOMPARE(v.Blocks->count(), 3);
    QVERIFY(!v.Blocks->isHidden());
    QCOMPARE(v.Blocks->itemText(1), QStringLiteral("2: X509 CRL"));
    QCOMPARE(v.Tree->topLevelItem(0)->childCount(), 1);
    v.ShowPiece(2);
    QCOMPARE(v.Tree->topLevelItem(0)->childCount(), 2);
    QVERIFY(v.windowTitle().endsWith(QStringLiteral("[3: CERTIFICATE]")));
    // Identifiers named, times shown, from the table qz der dump uses.
    v.ShowCode(
        "3014"
        "0603550403"
        "170D3235303130313030303030305A",
        "names");
    QCOMPARE(v.Tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("OBJECT IDENTIFIER  2.5.4.3 (commonName)"));
    QCOMPARE(v.Tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("UTCTime  250101000000Z"));
    QVERIFY(v.Blocks->isHidden());
    const std::vector<TDERPiece> pieces = SplitDERFile(std::string("\x30\x03\x02\x01\x0A", 5));
    QCOMPARE(pieces.size(), size_t(1));
    QVERIFY_THROWS_EXCEPTION(EASN1Error, SplitDERFile("no PEM, no DER\r\n"));
  }

  // A large value is shown in part; the rest comes on request.
  void largeValuesShowInPart() {
    const size_t size = 3 * TDERViewer::kValueChunk + 5;
    std::string content(size, '\x5A');
    TDERNode octets;
    octets.SetOctVal(StrToHexStr(content));
    octets.TagNumber = 4;
    const std::string file = dir_.filePath(QStringLiteral("big.der")).toStdString();
    SaveHexStrToFile(file, octets.GetDERCode());
    TDERViewer v;
    v.OpenFile(file);
    v.Tree->setCurrentItem(v.Tree->topLevelItem(0));
    QCOMPARE(v.ValueMemo().Lines().Count(), int(TDERViewer::kValueChunk / 16));
    QVERIFY(!v.PartLabel->isHidden());
    QVERIFY(v.PartLabel->text().contains(QString::number(size)));
    QVERIFY(!v.ShowMoreButton->isHidden());
    v.ShowMoreButton->click();
    QCOMPARE(v.ValueMemo().Lines().Count(), int((size + 15) / 16));
    QVERIFY(v.ShowMoreButton->isHidden());
  }
};

static RegisterSuite<DERDisplayTest> reg("DERDisplay");

}  // namespace qz::test

#include "der_display_test.moc"
