#include "DERViewer.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"

namespace qz {

TDERViewer::TDERViewer(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setWindowTitle(QStringLiteral("DER viewer"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Vertical, this);
  Tree = new QTreeWidget(split);
  Tree->setHeaderHidden(true);
  Memo = MakeFixedMemo(split);
  Memo->setReadOnly(true);
  split->addWidget(Tree);
  split->addWidget(Memo);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  layout->addWidget(split);
  tree_ = std::make_unique<TQtTreeView>(*Tree);
  memo_ = std::make_unique<TQtMemo>(*Memo);
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    ShowDERNodeValue(dynamic_cast<const TDERNode*>(TQtTreeView::ItemData(item)), *memo_);
  });
}

TDERViewer::~TDERViewer() {
  // The items refer to the nodes: empty the tree before the nodes go.
  Tree->clear();
}

void TDERViewer::OpenFile(const std::string& FileName) {
  std::string label, hex;
  if (!LoadHexStrFromPEMFile(FileName, label, hex)) hex = LoadHexStrFromFile(FileName);
  ShowCode(hex, FileName);
}

void TDERViewer::ShowCode(const std::string& Hex, const std::string& Title) {
  auto root = std::make_unique<TDERNode>();
  root->SetDERCode(Hex);
  Show(std::move(root), Title);
}

void TDERViewer::Show(std::unique_ptr<TDERNode> Root, const std::string& Title) {
  Tree->blockSignals(true);
  ShowDERNodeTree(Root.get(), *tree_);
  Tree->blockSignals(false);
  root_ = std::move(Root);
  ShowDERNodeValue(nullptr, *memo_);
  setWindowTitle(QStringLiteral("DER viewer - ") + ToQ(Title));
}

}  // namespace qz
