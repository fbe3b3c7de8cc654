/*
 * Edits a date and time held as one string by splitting it into six two-digit boxes and joining
 * them again on OK. CreateDialog fills the boxes from the property's current string, done refuses
 * to close while a box is not a number within its range, and ApplyDialog stores the joined result.
 * GetValueYMDHNSZ converts the boxes with no check of its own, so it relies on done having
 * accepted them first.
 */
#include "design/QZPropDateTime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "coding/QZUtils.h"
#include "core/QZResStr.h"
#include "design/QZQtViews.h"

namespace qz {

TQZ_DateTimeDialog::TQZ_DateTimeDialog(QWidget* Parent) : TQZ_Dialog(Parent, 229, 217, QStringLiteral("Dialog")) {
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);
  PageValue = new QWidget(PageControl);
  auto* grid = new QGridLayout(PageValue);
  const char* captions[6] = {"&Year", "&Month", "&Day", "&Hours", "Mi&nutes", "&Seconds"};
  // Addresses of the member pointers, so the loop can store each new box in its own field; the
  // order must match the captions.
  QLineEdit** boxes[6] = {&EditYear, &EditMonth, &EditDay, &EditHours, &EditMinutes, &EditSeconds};
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(QString::fromLatin1(captions[i]), PageValue);
    auto* box = new QLineEdit(PageValue);
    box->setMaxLength(2);
    label->setBuddy(box);
    // Three fields to a pair of rows, caption above box: for i = 4 (minutes) row is 2 and col is
    // 1, so the label goes to row 2 and the box to row 3.
    const int row = (i / 3) * 2, col = i % 3;
    grid->addWidget(label, row, col);
    grid->addWidget(box, row + 1, col);
    *boxes[i] = box;
  }
  grid->setRowStretch(4, 1);
  PageControl->addTab(PageValue, QStringLiteral("Value"));
  layout->addWidget(MakeButtonRow());
}

void TQZ_DateTimeDialog::SetValueYMDHNSZ(const std::string& Value) {
  if (Value.empty()) return;
  int32_t v[6] = {};
  // A string that does not parse leaves the boxes as they were, so no partly read values are
  // shown.
  if (!StrToYMDHNS(Value, v[0], v[1], v[2], v[3], v[4], v[5])) {
    ShowErrorMessage(this, Format(sX509InvalidDateTime.Text(), {Value}));
    return;
  }
  QLineEdit* boxes[6] = {EditYear, EditMonth, EditDay, EditHours, EditMinutes, EditSeconds};
  // Pads to two digits, so 7 is shown as "07".
  for (int i = 0; i < 6; ++i) boxes[i]->setText(ToQ(Format("%.2d", {v[i]})));
}

std::string TQZ_DateTimeDialog::GetValueYMDHNSZ() const {
  auto n = [](const QLineEdit* e) { return StrToInt(FromQ(e->text())); };
  return YMDHNSToStr(n(EditYear), n(EditMonth), n(EditDay), n(EditHours), n(EditMinutes), n(EditSeconds));
}

void TQZ_DateTimeDialog::done(int Result) {
  if (Result == QDialog::Accepted) {
    struct Field {
      QLineEdit* box;
      const char* word;
      int32_t low, high;
    };
    // Both bounds are inclusive. The lower one matters even where it is 0, as "-5" fits a
    // two-character box.
    const Field fields[6] = {{EditYear, "year", 0, 99},       {EditMonth, "month", 1, 12},
                             {EditDay, "day", 1, 31},         {EditHours, "hours", 0, 23},
                             {EditMinutes, "minutes", 0, 59}, {EditSeconds, "seconds", 0, 59}};
    for (const Field& f : fields) {
      const std::string text = FromQ(f.box->text());
      bool ok = false;
      try {
        const int32_t v = StrToInt(text);
        ok = v >= f.low && v <= f.high;
      } catch (const EConvertError&) {
      }
      if (!ok) {
        PageControl->setCurrentWidget(PageValue);
        ShowErrorMessage(this, Format(sInvalidDateTimeField.Text(), {f.word, text}));
        f.box->setFocus();
        // Returning without QDialog::done keeps the dialog open with the typed text intact.
        return;
      }
    }
  }
  QDialog::done(Result);
}

std::unique_ptr<QDialog> TQZ_X509DateTimeProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TQZ_DateTimeDialog>(Parent);
  const QString title = ToQ(Format("%s - %s", {GetComponent().GetName(), GetName()}));
  dialog->setWindowTitle(title);
  // The dialog keeps its narrow width; a title bar too short for the caption cuts it, so the
  // whole caption is also at hand where the value is edited.
  dialog->PageControl->setToolTip(title);
  dialog->SetValueYMDHNSZ(GetStrValue());
  return dialog;
}

void TQZ_X509DateTimeProperty::ApplyDialog(QDialog& Dialog) {
  SetStrValue(static_cast<TQZ_DateTimeDialog&>(Dialog).GetValueYMDHNSZ());
}

}  // namespace qz
