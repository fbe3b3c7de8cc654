// A window showing a DER encoding as a tree of its elements (each named as qz der dump lists
// it), with the value of the selected element below it. A file of several PEM blocks (a certificate bundle) offers its
// blocks to choose from; a large value is shown in part, the rest on request.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qz {

class TDERNode;
class TQtMemo;
class TQtTreeView;

// One encoding a file holds: binary DER is one piece; PEM text is one piece per block.
struct TDERPiece {
  std::string Label;  // the PEM label ("" for binary DER)
  std::string Bytes;  // the DER bytes
};
// Tells binary DER from PEM text before anything is parsed: bytes that parse as one DER
// element are DER, whatever bytes they contain (a CR or LF included); otherwise the PEM blocks
// of the text (the library's PEM reader; `Source` names the file in its messages). Raises the
// DER parser's error when the bytes are neither.
std::vector<TDERPiece> SplitDERFile(const std::string& Bytes, const std::string& Source = "");

class TDERViewer final : public QWidget {
 public:
  explicit TDERViewer(QWidget* Parent = nullptr);
  ~TDERViewer() override;

  // A binary DER file, or a PEM file (its first block shown, every block offered); raises on
  // a file or encoding error, the viewer then showing what it showed before.
  void OpenFile(const std::string& FileName);
  // An encoding given as hex.
  void ShowCode(const std::string& Hex, const std::string& Title);
  // Shows the piece of that index of the file last opened.
  void ShowPiece(int Index);

  // The most bytes of a value shown at first, and added by each "Show more".
  static constexpr size_t kValueChunk = 64 * 1024;

  QComboBox* Blocks = nullptr;  // the blocks of a bundle; hidden for a single encoding
  QTreeWidget* Tree = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QLabel* PartLabel = nullptr;  // "Showing … of … bytes"
  QPushButton* ShowMoreButton = nullptr;
  TDERNode* Root() const { return root_.get(); }
  TQtMemo& ValueMemo() const { return *memo_; }

 private:
  void Show(std::unique_ptr<TDERNode> Root, const std::string& Title);
  void ShowValue();

  std::unique_ptr<TDERNode> root_;
  std::unique_ptr<TQtTreeView> tree_;
  std::unique_ptr<TQtMemo> memo_;
  std::vector<TDERPiece> pieces_;
  std::string title_;
  const TDERNode* node_ = nullptr;  // the node whose value is shown
  size_t shownBytes_ = 0;
};

}  // namespace qz
