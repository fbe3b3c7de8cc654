// The designer's main window: the palette page, the form's components, the object inspector,
// the File, Edit and Component menus, and the history of changes that Undo and Redo walk.
#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DesignerForm.h"

class QAction;
class QLabel;
class QListWidgetItem;
class QMenu;
class QMimeData;
class QToolBar;
class QToolButton;

namespace qz {

class TDERViewer;
class TObjectInspector;

// The form's area: shows the components and takes classes dropped from the palette.
class TFormArea final : public QListWidget {
 public:
  explicit TFormArea(QWidget* Parent);
  std::function<void(const std::string& ClassName)> OnDropClass;
  // What the drag events ask: whether the data carries a palette class, and dropping it.
  static bool Accepts(const QMimeData* Data);
  bool Drop(const QMimeData* Data);

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
};

// What a palette button carries when dragged: the class name.
inline constexpr const char* kClassMimeType = "application/x-qz-component-class";
std::unique_ptr<QMimeData> PaletteMimeData(const std::string& ClassName);

class TMainWindow final : public QMainWindow {
 public:
  TMainWindow();
  ~TMainWindow() override;

  // The answer to "save the changes?": what a host or a test gives instead of the message box.
  enum class TSaveAnswer { Save, Discard, Cancel };
  using TSaveQuestion = std::function<TSaveAnswer(QWidget* Parent, const std::string& Text)>;
  static void SetSaveQuestion(TSaveQuestion Question);
  // The choice of one item (the signing component): "" when cancelled.
  using TItemChooser =
      std::function<std::string(QWidget* Parent, const std::string& Title, const std::vector<std::string>& Items)>;
  static void SetItemChooser(TItemChooser Chooser);
  // Where the recent files are kept between runs; "" (the default) keeps them for this run only.
  static void SetSettingsFile(const std::string& FileName);

  TDesignerForm& Form() { return form_; }
  TObjectInspector& Inspector() const { return *inspector_; }
  TFormArea* FormArea() const { return formArea_; }
  // The palette button of a class (null when the class is not on the palette).
  QToolButton* PaletteButton(const std::string& ClassName) const;
  // A menu action by its object name ("actionNew", "actionUndo", …).
  QAction* Action(const char* Name) const;

  // The actions of the menus and the palette, for scripted use. Errors raise.
  TComponent* AddComponent(const std::string& ClassName);
  void DeleteComponent(TComponent* Component);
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
  // A certificate from a PEM (its first CERTIFICATE block) or DER file.
  void LoadCertificate(TComponent* Certificate, const std::string& FileName);
  // Signs the certificate with that asymmetric component of the form as its CACryptoHelper
  // (with a ParentCertificate, the parent's helper signs and this one gives the subject key).
  void SignCertificate(TComponent* Certificate, TComponent* Signer);

  // The history. A change is recorded once it is made; Undo gives the form back as it was
  // before it, byte for byte, and selects what was selected then.
  bool IsModified() const;
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Undo();
  void Redo();
  // Records the form's state after a change made outside the window's own actions.
  void Commit(const std::string& What);
  // Asks to save unsaved changes; false when the user cancels (or saving fails).
  bool ConfirmDiscard();
  const std::vector<std::string>& RecentFiles() const { return recent_; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  struct Step {
    std::string text;      // the form before (undo) or after (redo) the change
    std::string selected;  // the name selected then
    std::string what;
  };
  void BuildPalette();
  void BuildMenus();
  void ReloadForm();
  void UpdateTitle();
  void UpdateActions();
  void ResetHistory();
  void Restore(const Step& S);
  // Takes the last step of `From` back to its state, the present going onto `To`.
  void Walk(std::vector<Step>& From, std::vector<Step>& To);
  // Runs a change of the form's components and records it; a change that raises is undone.
  void Transact(const std::string& What, const std::function<void()>& Action);
  void AddRecent(const std::string& FileName);
  void LoadRecent();
  void Report(const std::function<void()>& Action);
  std::string SelectedName() const;

  TDesignerForm form_;
  std::string fileName_;
  std::string saved_;    // the form's text as last saved, opened or made new
  std::string current_;  // the form's text after the last recorded change
  std::string selectedName_;
  std::vector<Step> undo_, redo_;
  std::vector<std::string> recent_;
  QToolBar* palette_ = nullptr;
  TFormArea* formArea_ = nullptr;
  TObjectInspector* inspector_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  std::unique_ptr<TDERViewer> viewer_;
};

// A small picture for a component class on the palette and the form.
QIcon ComponentIcon(const std::string& ClassName);

}  // namespace qz
