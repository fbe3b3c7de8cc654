// The editor of certificate validity times ("YYMMDDHHMMSSZ").
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"

class QLineEdit;
class QTabWidget;

namespace qz {

// Six two-character boxes; OK checks them in order, year to seconds, and names the first
// that is out of range.
class TQZ_DateTimeDialog final : public TQZ_Dialog {
 public:
  explicit TQZ_DateTimeDialog(QWidget* Parent = nullptr);

  void SetValueYMDHNSZ(const std::string& Value);
  std::string GetValueYMDHNSZ() const;

  void done(int Result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* PageValue = nullptr;
  QLineEdit* EditYear = nullptr;
  QLineEdit* EditMonth = nullptr;
  QLineEdit* EditDay = nullptr;
  QLineEdit* EditHours = nullptr;
  QLineEdit* EditMinutes = nullptr;
  QLineEdit* EditSeconds = nullptr;
};

class TQZ_X509DateTimeProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  int32_t GetEditLimit() const override { return 13; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

}  // namespace qz
