// The editor of a certificate's Extensions: rows of object identifier, hex value and critical
// flag. A line's value is the extension's hex followed by one octet, FF critical, 00 not.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"

class QComboBox;
class QTableWidget;
class QTabWidget;
class QToolButton;

namespace qz {

class TStrings;

class TQZ_X509ExtDialog final : public TQZ_Dialog {
 public:
  enum Column { colOID = 0, colValue = 1, colCritical = 2 };

  explicit TQZ_X509ExtDialog(QWidget* Parent = nullptr);

  void AssignFieldList(const TStrings& List);
  void ExtractFieldList(TStrings& List) const;

  // The "..." button: the hex dialog on the current cell; its value on OK.
  void EditValueCell();
  void done(int Result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* Page = nullptr;
  QTableWidget* Grid = nullptr;
  QToolButton* ButtonEllipsis = nullptr;  // shown at the right end of a "Value" cell
  QComboBox* ComboCritical = nullptr;     // shown over a "Critical" cell

 private:
  void CellSelected(int Row, int Column);
};

class TQZ_X509ExtProperty : public TClassProperty {
 public:
  using TClassProperty::TClassProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

}  // namespace qz
