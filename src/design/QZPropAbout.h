// The About box of every library component: its property editor and the component editor
// that a double-click runs.
#pragma once

#include <memory>
#include <string>

#include "design/QZDesignIntf.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qz {

class TQZ_AboutInfo;

class TQZ_AboutDlg final : public QDialog {
 public:
  explicit TQZ_AboutDlg(QWidget* Parent = nullptr);

  void SetInfo(const TQZ_AboutInfo& Info);
  // As clicks on the web and support labels.
  void OpenWeb() const;
  void OpenSupport() const;

  QLabel* ProductPanel = nullptr;
  QLabel* VersionTitle = nullptr;
  QLabel* PeriodTitle = nullptr;
  QLabel* WebTitle = nullptr;
  QLabel* SupportTitle = nullptr;
  QLabel* VersionLabel = nullptr;
  QLabel* PeriodLabel = nullptr;
  QLabel* WebLabel = nullptr;
  QLabel* SupportLabel = nullptr;
  QPushButton* OKButton = nullptr;
};

class TQZ_AboutProperty : public TClassProperty {
 public:
  using TClassProperty::TClassProperty;
  uint32_t GetAttributes() const override { return paDialog | paReadOnly; }
  std::unique_ptr<QDialog> CreateDialog(QWidget* Parent) override;
};

class TQZ_AboutEditor : public TDefaultEditor {
 public:
  using TDefaultEditor::TDefaultEditor;

 protected:
  void EditProperty(TPropertyEditor& Editor, bool& Continue, QWidget* Parent) override;
};

}  // namespace qz
