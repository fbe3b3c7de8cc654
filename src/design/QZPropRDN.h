// The editor of a certificate's Issuer or Subject: seven named fields, then free rows of
// object identifier and value.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"

class QLineEdit;
class QTableWidget;
class QTabWidget;

namespace qz {

class TStrings;

// Rows a grid of the name and extension dialogs offers; a longer list gets as many as it needs.
inline constexpr int kGridRows = 32;

class TQZ_RDNDialog final : public TQZ_Dialog {
 public:
  struct BasicField {
    const char* Label;
    const char* OID;
  };
  static constexpr int kBasicCount = 7;
  static const BasicField kBasicFields[kBasicCount];

  explicit TQZ_RDNDialog(QWidget* Parent = nullptr);

  void AssignFieldList(const TStrings& List);
  // Fills `List` (expected empty) in name=value form.
  void ExtractFieldList(TStrings& List) const;

  void done(int Result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* PageBasic = nullptr;
  QWidget* PageAdditional = nullptr;
  // EditCN, EditC, EditL, EditST, EditO, EditOU, EditEMail, in the table's order.
  QLineEdit* Edits[kBasicCount] = {};
  QTableWidget* Grid = nullptr;
};

// Issuer and Subject: the dialog; the list it gives replaces the property's lines.
class TQZ_RDNListProperty : public TClassProperty {
 public:
  using TClassProperty::TClassProperty;
  uint32_t GetAttributes() const override { return paDialog; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
  void ApplyDialog(QDialog& Dialog) override;
};

// Grid helpers the two list dialogs share: a cell's text ("" for an empty cell), and a grid of
// at least kGridRows rows with the given headers and column widths.
std::string CellText(const QTableWidget& Grid, int Row, int Column);
void SetCellText(QTableWidget& Grid, int Row, int Column, const std::string& Text);
QTableWidget* MakeGrid(QWidget* Parent, const QStringList& Headers, const std::vector<int>& Widths);
// Makes sure the grid has at least `Rows` rows.
void EnsureRows(QTableWidget& Grid, int Rows);

}  // namespace qz
