// The object inspector: one row per published property of the selected component, edited in
// place or through the property's registered editor. It knows components only through their
// published-property list.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/QZDesignIntf.h"

class QTableWidget;
class QToolButton;

namespace qz {

class TObjectInspector final : public QWidget {
 public:
  explicit TObjectInspector(QWidget* Parent = nullptr);
  ~TObjectInspector() override;

  // The component shown (null: none); `Form` offers the candidates of reference properties.
  void SetComponent(TComponent* Component, TComponent* Form);
  TComponent* Component() const { return component_; }
  // Re-reads every value shown.
  void Refresh();

  // Called after any property of the shown component was changed here.
  std::function<void()> OnModified;

  // For scripted use and tests: the row of a property, its value text, typing a value in
  // place (as a user would, errors shown in a message box), and its ellipsis button.
  int RowOf(const std::string& Name) const;
  std::string ValueOf(const std::string& Name) const;
  QWidget* EditorWidget(const std::string& Name) const;
  QToolButton* EllipsisButton(const std::string& Name) const;
  void TypeValue(const std::string& Name, const std::string& Text);
  QTableWidget* Table() const { return table_; }

 private:
  struct Row;
  void Build();
  void Modified();

  QTableWidget* table_;
  TComponent* component_ = nullptr;
  TComponent* form_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace qz
