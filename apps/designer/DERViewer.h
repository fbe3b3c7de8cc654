// A window showing a DER encoding as a tree of its elements, with the value of the selected
// element below it.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QPlainTextEdit;
class QTreeWidget;

namespace qz {

class TDERNode;
class TQtMemo;
class TQtTreeView;

class TDERViewer final : public QWidget {
 public:
  explicit TDERViewer(QWidget* Parent = nullptr);
  ~TDERViewer() override;

  // A PEM file (its first block) or a binary DER file; raises on a file or encoding error,
  // the viewer then showing what it showed before.
  void OpenFile(const std::string& FileName);
  // An encoding given as hex.
  void ShowCode(const std::string& Hex, const std::string& Title);

  QTreeWidget* Tree = nullptr;
  QPlainTextEdit* Memo = nullptr;
  TDERNode* Root() const { return root_.get(); }
  TQtMemo& ValueMemo() const { return *memo_; }

 private:
  void Show(std::unique_ptr<TDERNode> Root, const std::string& Title);

  std::unique_ptr<TDERNode> root_;
  std::unique_ptr<TQtTreeView> tree_;
  std::unique_ptr<TQtMemo> memo_;
};

}  // namespace qz
