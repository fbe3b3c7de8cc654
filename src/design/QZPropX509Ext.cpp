/*
 * Moves a string list of extensions into a three-column grid and back, with CreateDialog and
 * ApplyDialog at the two ends. AssignFieldList splits each line into cells and ExtractFieldList
 * joins them again. In between, CellSelected lays a button or a combo box over the current cell,
 * and their handlers write into the grid. On OK, done checks the identifiers before it lets the
 * dialog close.
 */
#include "design/QZPropX509Ext.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "coding/QZUtils.h"
#include "core/QZResStr.h"
#include "design/QZPropHexStr.h"
#include "design/QZPropRDN.h"
#include "design/QZQtViews.h"
#include "framework/Strings.h"

namespace qz {

TQZ_X509ExtDialog::TQZ_X509ExtDialog(QWidget* Parent) : TQZ_Dialog(Parent, 471, 396, QStringLiteral("Dialog")) {
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);
  Page = new QWidget(PageControl);
  auto* pageLayout = new QVBoxLayout(Page);
  Grid = MakeGrid(Page, {QStringLiteral("Object ID"), QStringLiteral("Value"), QStringLiteral("Critical")},
                  {148, 222, 55});
  pageLayout->addWidget(Grid);
  PageControl->addTab(Page, QStringLiteral("Extentions"));
  layout->addWidget(MakeButtonRow());

  // Both helpers are children of the viewport, so the rectangles from visualRect serve as their
  // geometry without conversion. They stay hidden until CellSelected shows one.
  ButtonEllipsis = new QToolButton(Grid->viewport());
  ButtonEllipsis->setText(QStringLiteral("..."));
  ButtonEllipsis->hide();
  ComboCritical = new QComboBox(Grid->viewport());
  ComboCritical->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
  ComboCritical->setFrame(false);
  ComboCritical->hide();

  connect(Grid, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { CellSelected(row, column); });
  connect(ButtonEllipsis, &QToolButton::clicked, this, [this] { EditValueCell(); });
  // activated fires on a user's choice and not on setCurrentIndex, so CellSelected can preset the
  // combo without writing to the grid.
  connect(ComboCritical, &QComboBox::activated, this, [this](int index) {
    if (Grid->currentRow() >= 0 && Grid->currentColumn() == colCritical)
      SetCellText(*Grid, Grid->currentRow(), colCritical, FromQ(ComboCritical->itemText(index)));
  });
}

void TQZ_X509ExtDialog::CellSelected(int Row, int Column) {
  // Qt reports -1 when the grid has no current cell.
  if (Row < 0 || Column < 0) {
    ButtonEllipsis->hide();
    ComboCritical->hide();
    return;
  }
  const QRect cell = Grid->visualRect(Grid->model()->index(Row, Column));
  if (Column == colValue) {
    ComboCritical->hide();
    // A square as high as the row, flush with the right edge. QRect::right() is the last pixel
    // inside, hence the + 1: with right 369 and height 30 the button covers 340 to 369.
    const int side = cell.height();
    ButtonEllipsis->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    ButtonEllipsis->show();
  } else if (Column == colCritical) {
    ButtonEllipsis->hide();
    ComboCritical->setGeometry(cell);
    // Text other than "Yes", an empty cell included, shows as "No"; the cell itself changes only
    // when the user picks an item.
    ComboCritical->setCurrentIndex(SameText(CellText(*Grid, Row, Column), "Yes") ? 0 : 1);
    ComboCritical->show();
  } else {
    ButtonEllipsis->hide();
    ComboCritical->hide();
  }
}

void TQZ_X509ExtDialog::EditValueCell() {
  const int row = Grid->currentRow();
  if (row < 0) return;
  TQZ_HexStrDialog dialog(nullptr);
  dialog.SetValue(CellText(*Grid, row, colValue));
  if (dialog.exec() == QDialog::Accepted) SetCellText(*Grid, row, colValue, dialog.GetValue());
}

void TQZ_X509ExtDialog::AssignFieldList(const TStrings& List) {
  EnsureRows(*Grid, List.Count());
  for (int i = 0; i < List.Count(); ++i) {
    const std::string value = List.GetValueFromIndex(i);
    // The last two digits are the flag: "0500FF" gives "0500" and "Yes", "050000" gives "0500" and
    // "No". A value shorter than two characters has no flag octet and gives an empty cell and
    // "No".
    const bool critical = value.size() >= 2 && value.compare(value.size() - 2, 2, "00") != 0;
    SetCellText(*Grid, i, colOID, List.GetName(i));
    SetCellText(*Grid, i, colValue, value.size() >= 2 ? value.substr(0, value.size() - 2) : std::string());
    SetCellText(*Grid, i, colCritical, critical ? "Yes" : "No");
  }
}

void TQZ_X509ExtDialog::ExtractFieldList(TStrings& List) const {
  for (int r = 0; r < Grid->rowCount(); ++r) {
    const std::string oid = Trim(CellText(*Grid, r, colOID));
    // A row without an identifier is dropped, even if its other cells are filled.
    if (oid.empty()) continue;
    const bool critical = SameText(Trim(CellText(*Grid, r, colCritical)), "Yes");
    // Puts back the octet that AssignFieldList cut off. The flag is normalised on the way:
    // "050001" is shown as critical and written as "0500FF".
    List.SetValue(oid, Trim(CellText(*Grid, r, colValue)) + (critical ? "FF" : "00"));
  }
}

// OK and Cancel both end here. Returning without the base call keeps the dialog open, and only OK
// is checked.
void TQZ_X509ExtDialog::done(int Result) {
  if (Result == QDialog::Accepted) {
    for (int r = 0; r < Grid->rowCount(); ++r) {
      const std::string oid = Trim(CellText(*Grid, r, colOID));
      bool ok;
      try {
        ok = IsOIDStr(oid);
      } catch (const EConvertError&) {
        // A conversion error while parsing counts as an invalid identifier, so the user gets the
        // message instead of an escaping exception.
        ok = false;
      }
      if (!ok) {
        PageControl->setCurrentWidget(Page);
        ShowErrorMessage(this, Format(sInvalidObjectID.Text(), {oid}));
        Grid->setCurrentCell(r, colOID);
        Grid->setFocus();
        return;
      }
    }
  }
  QDialog::done(Result);
}

std::unique_ptr<QDialog> TQZ_X509ExtProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_X509ExtDialog>(Parent);
  if (const TStrings* list = GetListValue()) dialog->AssignFieldList(*list);
  return dialog;
}

void TQZ_X509ExtProperty::ApplyDialog(QDialog& Dialog) {
  // Starts from an empty list, so a row whose identifier was cleared has no line in the new value.
  TStringList list;
  static_cast<TQZ_X509ExtDialog&>(Dialog).ExtractFieldList(list);
  SetListValue(list);
}

}  // namespace qz
