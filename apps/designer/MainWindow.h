// The designer's main window: the palette page, the form's components, the object inspector
// and the File menu.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "DesignerForm.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;

namespace qz {

class TDERViewer;
class TObjectInspector;

class TMainWindow final : public QMainWindow {
 public:
  TMainWindow();
  ~TMainWindow() override;

  TDesignerForm& Form() { return form_; }
  TObjectInspector& Inspector() const { return *inspector_; }
  QListWidget* FormArea() const { return formArea_; }
  // The palette button of a class (null when the class is not on the palette).
  QToolButton* PaletteButton(const std::string& ClassName) const;

  // The actions of the menus and the palette, for scripted use. Errors raise.
  TComponent* AddComponent(const std::string& ClassName);
  void Select(TComponent* Component);
  TComponent* Selected() const;
  // The double-click on a component: its component editor.
  void EditComponent(TComponent* Component);
  void NewForm();
  void OpenForm(const std::string& FileName);
  void SaveForm(const std::string& FileName);
  TDERViewer& DERViewer();
  void OpenDER(const std::string& FileName);
  // The DER viewer on a DER component's code (a certificate's encoding).
  void ViewDERCode(TComponent* Component);

 private:
  void BuildPalette();
  void BuildMenus();
  void ReloadForm();
  void UpdateTitle();
  void Report(const std::function<void()>& Action);

  TDesignerForm form_;
  std::string fileName_;
  QToolBar* palette_ = nullptr;
  QListWidget* formArea_ = nullptr;
  TObjectInspector* inspector_ = nullptr;
  std::unique_ptr<TDERViewer> viewer_;
};

// A small picture for a component class on the palette and the form.
QIcon ComponentIcon(const std::string& ClassName);

}  // namespace qz
