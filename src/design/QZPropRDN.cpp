/*
 * Edits a list of "identifier=value" lines as seven labelled boxes plus a grid for the remaining
 * lines. AssignFieldList moves the lines it recognises into the boxes and puts the rest into grid
 * rows; ExtractFieldList builds a new list from both, boxes first. Between them done checks the
 * identifiers typed in the grid. Cells also carry the bytes they were given, so text the user did
 * not change is returned exactly as it came in.
 */
#include "design/QZPropRDN.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "coding/QZUtils.h"
#include "core/QZOIDNames.h"
#include "core/QZResStr.h"
#include "design/QZQtViews.h"
#include "framework/Strings.h"

namespace qz {

// Indexed in step with Edits, so a new entry or another order changes which box gets which
// identifier. The OID is the name looked up and written in the list; the label is only shown.
const TQZ_RDNDialog::BasicField TQZ_RDNDialog::kBasicFields[kBasicCount] = {
    {"Common Name (CN)", OIDOf("CN")},      {"Country (C)", OIDOf("C")},      {"Locality (L)", OIDOf("L")},
    {"State / Province (ST)", OIDOf("ST")}, {"Organization (O)", OIDOf("O")}, {"Organizational Unit (OU)", OIDOf("OU")},
    {"E-Mail", OIDOf("emailAddress")}};

std::string CellText(const QTableWidget& Grid, int Row, int Column) {
  const QTableWidgetItem* item = Grid.item(Row, Column);
  if (!item) return {};
  // The bytes the cell was given, while its text is unchanged (see SetEditBytes).
  const QVariant v = item->data(Qt::UserRole);
  // Bytes that do not survive the conversion to QString would be altered by reading the text back.
  // The stored bytes are therefore returned as long as the cell still shows them; after an edit
  // they no longer match, and the shown text is used.
  if (v.isValid()) {
    const QByteArray b = v.toByteArray();
    std::string bytes(b.constData(), static_cast<size_t>(b.size()));
    if (SameAsShown(item->text(), bytes)) return bytes;
  }
  return FromQ(item->text());
}

void SetCellText(QTableWidget& Grid, int Row, int Column, const std::string& Text) {
  // The row must exist before an item can be placed in it.
  EnsureRows(Grid, Row + 1);
  QTableWidgetItem* item = Grid.item(Row, Column);
  if (!item) {
    item = new QTableWidgetItem;
    // The grid takes ownership of the item.
    Grid.setItem(Row, Column, item);
  }
  item->setText(ToQ(Text));
  // Kept beside the text for CellText; setting only the text would leave the bytes of an earlier
  // value behind.
  item->setData(Qt::UserRole, QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
}

void EnsureRows(QTableWidget& Grid, int Rows) {
  // Grows only: a grid that already has more rows keeps them and their content.
  if (Grid.rowCount() < Rows) Grid.setRowCount(Rows);
}

QTableWidget* MakeGrid(QWidget* Parent, const QStringList& Headers, const std::vector<int>& Widths) {
  auto* grid = new QTableWidget(kGridRows, static_cast<int>(Headers.size()), Parent);
  grid->setHorizontalHeaderLabels(Headers);
  // The columns keep their widths, never narrower than their titles, except the value column,
  // which takes what the page leaves: the grid then never scrolls sideways, which would cut the
  // last title and scroll the identifiers out of sight.
  QHeaderView* header = grid->horizontalHeader();
  // Each width needs a header at the same index, so Widths must not be longer than Headers.
  for (size_t i = 0; i < Widths.size(); ++i) {
    const int column = static_cast<int>(i);
    const int title = header->fontMetrics().horizontalAdvance(Headers[column]) + 16;
    // With a width of 148, a title 140 pixels wide needs 156 with its margin, so the column gets
    // 156.
    grid->setColumnWidth(column, std::max(Widths[i], title));
    header->setSectionResizeMode(column, column == 1 ? QHeaderView::Stretch : QHeaderView::Interactive);
  }
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->verticalHeader()->hide();  // the header row only, as the dialogs lay their grids out
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  return grid;
}

TQZ_RDNDialog::TQZ_RDNDialog(QWidget* Parent) : TQZ_Dialog(Parent, 468, 395, QStringLiteral("Dialog")) {
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);

  PageBasic = new QWidget(PageControl);
  auto* form = new QFormLayout(PageBasic);
  for (int i = 0; i < kBasicCount; ++i) {
    Edits[i] = new QLineEdit(PageBasic);
    auto* label = new QLabel(QString::fromLatin1(kBasicFields[i].Label), PageBasic);
    label->setBuddy(Edits[i]);
    form->addRow(label, Edits[i]);
  }
  PageControl->addTab(PageBasic, QStringLiteral("Basic fields"));

  PageAdditional = new QWidget(PageControl);
  auto* extra = new QVBoxLayout(PageAdditional);
  Grid = MakeGrid(PageAdditional, {QStringLiteral("Object ID"), QStringLiteral("Value")}, {148, 279});
  extra->addWidget(Grid);
  PageControl->addTab(PageAdditional, QStringLiteral("Additional fields"));

  layout->addWidget(MakeButtonRow());
}

void TQZ_RDNDialog::AssignFieldList(const TStrings& List) {
  TStringList rest;
  rest.Assign(List);
  for (int i = 0; i < kBasicCount; ++i) {
    // Finds the first remaining line with this identifier, or -1, in which case the box stays as
    // it is.
    const int at = [&] {
      for (int k = 0; k < rest.Count(); ++k)
        if (rest.GetName(k) == kBasicFields[i].OID) return k;
      return -1;
    }();
    if (at < 0) continue;
    SetEditBytes(*Edits[i], rest.GetValueFromIndex(at));
    // Taking the line out keeps it from appearing in the grid as well. Only the first match goes:
    // a second line with the same identifier stays in the rest and gets a grid row.
    rest.Delete(at);
  }
  // Lines past the 32nd get rows of their own rather than being dropped.
  EnsureRows(*Grid, rest.Count());
  for (int k = 0; k < rest.Count(); ++k) {
    SetCellText(*Grid, k, 0, rest.GetName(k));
    SetCellText(*Grid, k, 1, rest.GetValueFromIndex(k));
  }
}

void TQZ_RDNDialog::ExtractFieldList(TStrings& List) const {
  for (int i = 0; i < kBasicCount; ++i) {
    // Box text is taken untrimmed, while identifiers and values from the grid are trimmed below.
    // An empty box adds no line.
    const std::string text = EditBytes(*Edits[i]);
    if (!text.empty()) List.SetValue(kBasicFields[i].OID, text);
  }
  for (int r = 0; r < Grid->rowCount(); ++r) {
    const std::string oid = Trim(CellText(*Grid, r, 0));
    if (!oid.empty()) List.SetValue(oid, Trim(CellText(*Grid, r, 1)));
  }
}

void TQZ_RDNDialog::done(int Result) {
  if (Result == QDialog::Accepted) {
    for (int r = 0; r < Grid->rowCount(); ++r) {
      const std::string oid = Trim(CellText(*Grid, r, 0));
      bool ok = true;
      try {
        // A conversion error raised by the check counts as an invalid identifier, so it leads to
        // the message below instead of leaving done.
        ok = IsOIDStr(oid);
      } catch (const EConvertError&) {
        ok = false;
      }
      // Rows without an identifier pass, since most of the grid is normally blank and
      // ExtractFieldList skips them.
      if (!oid.empty() && !ok) {
        PageControl->setCurrentWidget(PageAdditional);
        ShowErrorMessage(this, Format(sInvalidObjectID.Text(), {oid}));
        // Selects the offending cell, so the user lands on the row that the message is about.
        Grid->setCurrentCell(r, 0);
        Grid->setFocus();
        return;
      }
    }
  }
  QDialog::done(Result);
}

std::unique_ptr<QDialog> TQZ_RDNListProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_RDNDialog>(Parent);
  // Without a list the dialog opens with its fields blank.
  if (const TStrings* list = GetListValue()) dialog->AssignFieldList(*list);
  return dialog;
}

void TQZ_RDNListProperty::ApplyDialog(QDialog& Dialog) {
  // Starts empty, so lines the user removed in the dialog are not carried over into the property.
  TStringList list;
  static_cast<TQZ_RDNDialog&>(Dialog).ExtractFieldList(list);
  SetListValue(list);
}

}  // namespace qz
