// The object inspector: the published properties of the selected component, edited in place
// or through the property's registered editor, and its events on a page of their own. It knows
// components only through their published-property list.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/QZDesignIntf.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qz {

class TObjectInspector final : public QWidget {
 public:
  explicit TObjectInspector(QWidget* Parent = nullptr);
  ~TObjectInspector() override;

  // The component shown (null: none); `Form` offers the candidates of reference properties
  // and is the scope in which a component's name must be unique.
  void SetComponent(TComponent* Component, TComponent* Form);
  TComponent* Component() const { return component_; }
  // Re-reads every value shown.
  void Refresh();

  // Called after a property of the shown component was changed here, with what changed
  // ("Set KeyHexStr"), so that a host can offer to undo it.
  std::function<void(const std::string& What)> OnModified;

  // For scripted use and tests: the row of a property on its page, its value text, typing a
  // value in place (as a user would, errors shown in a message box), and its ellipsis button.
  int RowOf(const std::string& Name) const;
  std::string ValueOf(const std::string& Name) const;
  // The text the row shows (raw bytes escaped).
  std::string ShownValueOf(const std::string& Name) const;
  QWidget* EditorWidget(const std::string& Name) const;
  QToolButton* EllipsisButton(const std::string& Name) const;
  void TypeValue(const std::string& Name, const std::string& Text);
  QTableWidget* Table() const { return table_; }
  QTableWidget* EventTable() const { return events_; }
  QTabWidget* Pages() const { return pages_; }
  QLineEdit* FilterBox() const { return filter_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct Row;
  void Build();
  // One row per property, its value editor made by the builder of the property's kind: text
  // typed in place (strings and numbers), a choice of value names (Booleans and enumerations)
  // or of the form's components (references), a list with its lines dialog, or a value shown
  // only (sub-objects and events). A registered editor's dialog is the ellipsis of any kind.
  Row& BuildRow(const TPropInfo& P);
  void TextRow(Row& R, QWidget* Cell);
  void ChoiceRow(Row& R, QWidget* Cell);
  void ReferenceRow(Row& R, QWidget* Cell);
  void ListRow(Row& R, QWidget* Cell);
  void ShownRow(Row& R, QWidget* Cell);
  // The row's line edit, showing the editor's value (raw bytes escaped); a negative limit keeps
  // the line edit's own.
  QLineEdit* AddLineEdit(Row& R, QWidget* Cell, bool Typed, int Limit, bool Raw);
  // The row's combo box, its choices filled by `Fill` at every refresh.
  void AddCombo(Row& R, QWidget* Cell, std::function<void(QComboBox&)> Fill);
  void Detach();
  void ApplyFilter();
  // Runs a change of the row's property; on an error the property gets its old value back
  // and the error is shown. True when the change went through.
  bool Change(Row& R, const std::function<void()>& Action);
  void OpenEditor(Row& R);
  const Row* Find(const std::string& Name) const;

  QLineEdit* filter_;
  QTabWidget* pages_;
  QTableWidget* table_;
  QTableWidget* events_;
  TComponent* component_ = nullptr;
  TComponent* form_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
};

// Raw bytes as a line of text: printable ASCII as it is, a backslash doubled, any other byte
// as \xHH. UnescapeBytes reads that form back (EConvertError for a malformed escape).
std::string EscapeBytes(const std::string& Bytes);
std::string UnescapeBytes(const std::string& Text);
// Properties whose text is raw bytes rather than readable text (KeyText and kin).
bool IsRawBytesProperty(const TPropInfo& Prop);

// What typing `Text` into a property's row does, for the inspector and for scripts: the
// editor's SetValue for strings and numbers (raw bytes unescaped first), a value name for
// Booleans and enumerations, a component of `Form` for references; the name rules of the form
// for Name. A failed change gives the property its old value back and raises; so does one that
// leaves the component unreadable.
void SetPropertyText(TPropertyEditor& Editor, TComponent* Form, const std::string& Text);

}  // namespace qz
