/*
 * Lets the user choose a signature algorithm as an object identifier, from fixed radio items or as
 * typed text, and stores it in a string property. The property editor creates the dialog, loads it
 * through SetAlgorithm and later reads GetAlgorithm in ApplyDialog. The line edit holds the
 * result; the radio buttons only fill it and decide whether it accepts typing.
 */
#include "design/QZPropRSASign.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/QZOIDNames.h"
#include "design/QZPropHexStr.h"
#include "design/QZQtViews.h"

namespace qz {

const char* const TRSASignatureDialog::kItems[kItemCount] = {"MD2 with RSA",  "MD4 with RSA",        "MD5 with RSA",
                                                             "SHA1 with RSA", "SHA1 with RSA (ISO)", "Other"};
// Parallel to kItems but one shorter, because "Other" has no identifier of its own. An index below
// kItemCount - 1 must mean the same algorithm in both arrays.
const char* const TRSASignatureDialog::kItemOIDs[kItemCount - 1] = {
    OIDOf("md2WithRSAEncryption"), OIDOf("md4WithRSAEncryption"), OIDOf("md5WithRSAEncryption"),
    OIDOf("sha1WithRSAEncryption"), OIDOf("sha1WithRSASignature")};

TRSASignatureDialog::TRSASignatureDialog(QWidget* Parent)
    : TQZ_Dialog(Parent, 354, 228, QStringLiteral("RSA Signature Algorithm")) {
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  layout->addWidget(pages, 1);
  auto* page = new QWidget(pages);
  auto* pageLayout = new QVBoxLayout(page);
  RadioOID = new QGroupBox(page);
  auto* grid = new QGridLayout(RadioOID);
  group_ = new QButtonGroup(this);
  // Two columns, filled column by column as a radio group does.
  const int rows = (kItemCount + 1) / 2;
  // Each button's group id equals its index in Items, which ItemIndex and ClickItem rely on. With
  // six items there are 3 rows, so item 4 lands in row 1, column 1.
  for (int i = 0; i < kItemCount; ++i) {
    Items[i] = new QRadioButton(QString::fromLatin1(kItems[i]), RadioOID);
    group_->addButton(Items[i], i);
    grid->addWidget(Items[i], i % rows, i / rows);
  }
  pageLayout->addWidget(RadioOID);
  auto* label = new QLabel(QStringLiteral("Object ID"), page);
  EditOID = new QLineEdit(page);
  label->setBuddy(EditOID);
  pageLayout->addWidget(label);
  pageLayout->addWidget(EditOID);
  pageLayout->addStretch(1);
  pages->addTab(page, QStringLiteral("RSA Signature"));
  layout->addWidget(MakeButtonRow());
  // idClicked fires on clicks and not on setChecked, so SetAlgorithm and ClickItem can check a
  // button without re-entering here.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { ClickItem(id); });
}

void TRSASignatureDialog::SetAlgorithm(const std::string& OID) {
  EditOID->setEnabled(false);
  EditOID->setText(ToQ(OID));
  // Starts at "Other", so an identifier that matches no table entry keeps its text and leaves the
  // edit enabled.
  int index = kItemCount - 1;
  for (int i = 0; i < kItemCount - 1; ++i)
    if (OID == kItemOIDs[i]) {
      index = i;
      break;
    }
  Items[index]->setChecked(true);
  if (index == kItemCount - 1) EditOID->setEnabled(true);
}

std::string TRSASignatureDialog::GetAlgorithm() const { return FromQ(EditOID->text()); }

int TRSASignatureDialog::ItemIndex() const { return group_->checkedId(); }

void TRSASignatureDialog::ClickItem(int Index) {
  if (Index < 0 || Index >= kItemCount) return;
  Items[Index]->setChecked(true);
  if (Index < kItemCount - 1) {
    EditOID->setEnabled(false);
    EditOID->setText(QString::fromLatin1(kItemOIDs[Index]));
  } else {
    // The text is left alone, so the identifier shown last is the starting point for typing.
    EditOID->setEnabled(true);
  }
}

void TQZ_RSASignatureProperty::SetValue(const std::string& Value) {
  // If the check throws, the base setter is not reached and the property keeps its old value.
  CheckOIDText(Value);
  TStringProperty::SetValue(Value);
}

std::unique_ptr<QDialog> TQZ_RSASignatureProperty::CreateDialog(QWidget* Parent) {
  auto dialog = std::make_unique<TRSASignatureDialog>(Parent);
  dialog->setWindowTitle(ToQ(Format("%s.%s", {GetComponent().GetName(), GetName()})));
  dialog->SetAlgorithm(GetStrValue());
  return dialog;
}

void TQZ_RSASignatureProperty::ApplyDialog(QDialog& Dialog) {
  // The cast is unchecked, so Dialog must be one that CreateDialog made.
  SetStrValue(static_cast<TRSASignatureDialog&>(Dialog).GetAlgorithm());
}

}  // namespace qz
