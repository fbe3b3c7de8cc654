// The editor of an RSA component's signature algorithm: one of five PKCS#1 identifiers or any
// other object identifier.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qz {

class TRSASignatureDialog final : public TQZ_Dialog {
 public:
  static constexpr int kItemCount = 6;  // the five identifiers, then "Other"
  static const char* const kItems[kItemCount];
  static const char* const kItemOIDs[kItemCount - 1];

  explicit TRSASignatureDialog(QWidget* Parent = nullptr);

  void SetAlgorithm(const std::string& OID);
  std::string GetAlgorithm() const;
  // Index of the selected radio item.
  int ItemIndex() const;
  // As a click on item `Index`.
  void ClickItem(int Index);

  QGroupBox* RadioOID = nullptr;
  QRadioButton* Items[kItemCount] = {};
  QLineEdit* EditOID = nullptr;

 private:
  QButtonGroup* group_ = nullptr;
};

class TQZ_RSASignatureProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  int32_t GetEditLimit() const override { return 2147483647; }
  void SetValue(const std::string& Value) override;
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

}  // namespace qz
