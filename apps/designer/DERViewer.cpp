/*
 * Shows a DER encoding as a tree of nodes with the selected node's value below it, and splits a
 * file's bytes into the encodings they hold. Each way in (a file, one block of it, or hex) parses
 * into a new root first and hands it to Show, which rebuilds the tree and takes over the root.
 * Tree items and node_ hold plain pointers into that root, so they are replaced or reset along
 * with it. Selecting an item sets node_, and ShowValue fills the memo from it.
 */
#include "DERViewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "coding/QZPEM.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "der/QZDERText.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"
#include "framework/Streams.h"

namespace qz {

namespace {

// Costs a full parse into a throwaway node. Only EASN1Error counts as a no; any other exception
// passes through.
bool ParsesAsDER(const std::string& bytes) {
  TDERNode probe;
  try {
    probe.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return true;
  } catch (const EASN1Error&) {
    return false;
  }
}

}  // namespace

std::vector<TDERPiece> SplitDERFile(const std::string& Bytes, const std::string& Source) {
  // The parser takes an int32_t length, so the size is checked before the first cast below.
  if (Bytes.size() > static_cast<size_t>(INT32_MAX)) throw EASN1Error("File too large for a DER encoding");
  // An empty label marks binary DER. DER is tried first, so PEM blocks are looked for only in
  // bytes that do not parse as DER.
  if (ParsesAsDER(Bytes)) return {{std::string(), Bytes}};
  std::vector<TDERPiece> blocks;
  for (TPEMBlock& b : ReadPEMBlocks(Bytes, Source, true)) blocks.push_back({b.label, std::move(b.bytes)});
  if (!blocks.empty()) return blocks;
  // Neither: the parser says why the bytes are no DER.
  TDERNode node;
  node.LoadFromBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  return {{std::string(), Bytes}};
}

TDERViewer::TDERViewer(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setWindowTitle(QStringLiteral("DER viewer"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  Blocks = new QComboBox(this);
  Blocks->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Blocks->hide();
  layout->addWidget(Blocks);
  auto* split = new QSplitter(Qt::Vertical, this);
  Tree = new QTreeWidget(split);
  Tree->setHeaderHidden(true);
  auto* valuePane = new QWidget(split);
  auto* valueLayout = new QVBoxLayout(valuePane);
  valueLayout->setContentsMargins(0, 0, 0, 0);
  Memo = MakeFixedMemo(valuePane);
  Memo->setReadOnly(true);
  valueLayout->addWidget(Memo, 1);
  auto* partRow = new QHBoxLayout;
  PartLabel = new QLabel(valuePane);
  ShowMoreButton = new QPushButton(QStringLiteral("Show more"), valuePane);
  partRow->addWidget(PartLabel, 1);
  partRow->addWidget(ShowMoreButton);
  valueLayout->addLayout(partRow);
  PartLabel->hide();
  ShowMoreButton->hide();
  split->addWidget(Tree);
  split->addWidget(valuePane);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  layout->addWidget(split);
  tree_ = std::make_unique<TQtTreeView>(*Tree);
  memo_ = std::make_unique<TQtMemo>(*Memo);
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    node_ = dynamic_cast<const TDERNode*>(TQtTreeView::ItemData(item));
    // Each newly selected node starts again with one chunk, however far the previous one was
    // expanded.
    shownBytes_ = kValueChunk;
    RunReporting(this, [this] { ShowValue(); });
  });
  connect(ShowMoreButton, &QPushButton::clicked, this, [this] {
    // One click adds 16 chunks, so the limit of 65536 bytes becomes 65536 + 1048576 = 1114112;
    // ShowValue caps it at the value's size.
    shownBytes_ += kValueChunk * 16;
    RunReporting(this, [this] { ShowValue(); });
  });
  // The activated signal comes from a user's choice only, so setCurrentIndex in ShowPiece does not
  // call back into it.
  connect(Blocks, &QComboBox::activated, this,
          [this](int index) { RunReporting(this, [this, index] { ShowPiece(index); }); });
}

// The body runs while root_ is still alive; the child widgets themselves are deleted later, by the
// QWidget destructor.
TDERViewer::~TDERViewer() {
  // The items refer to the nodes: empty the tree before the nodes go.
  Tree->clear();
}

void TDERViewer::OpenFile(const std::string& FileName) {
  TMemoryStream file;
  file.LoadFromFile(FileName);
  std::vector<TDERPiece> pieces = SplitDERFile(file.ReadRest(), FileName);
  // The first piece is parsed before anything changes, so that an error leaves the view alone.
  auto root = std::make_unique<TDERNode>();
  root->LoadFromBuffer(pieces[0].Bytes.data(), static_cast<int32_t>(pieces[0].Bytes.size()));
  pieces_ = std::move(pieces);
  title_ = FileName;
  Blocks->blockSignals(true);
  Blocks->clear();
  for (size_t i = 0; i < pieces_.size(); ++i)
    Blocks->addItem(ToQ(IntToStr(static_cast<int64_t>(i + 1)) + ": " + pieces_[i].Label));
  Blocks->setCurrentIndex(0);
  Blocks->blockSignals(false);
  Blocks->setVisible(pieces_.size() > 1);
  Show(std::move(root), pieces_.size() > 1 ? FileName + " [1: " + pieces_[0].Label + "]" : FileName);
}

void TDERViewer::ShowPiece(int Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= pieces_.size()) return;
  const TDERPiece& p = pieces_[static_cast<size_t>(Index)];
  auto root = std::make_unique<TDERNode>();
  root->LoadFromBuffer(p.Bytes.data(), static_cast<int32_t>(p.Bytes.size()));
  if (Blocks->currentIndex() != Index) Blocks->setCurrentIndex(Index);
  Show(std::move(root), title_ + " [" + IntToStr(Index + 1) + ": " + p.Label + "]");
}

void TDERViewer::ShowCode(const std::string& Hex, const std::string& Title) {
  auto root = std::make_unique<TDERNode>();
  root->SetDERCode(Hex);
  // Without pieces ShowPiece rejects every index, so a block of an earlier file cannot replace
  // this code.
  pieces_.clear();
  Blocks->clear();
  Blocks->hide();
  Show(std::move(root), Title);
}

void TDERViewer::Show(std::unique_ptr<TDERNode> Root, const std::string& Title) {
  // Blocked so that clearing and refilling the tree does not run the selection handler while the
  // roots are being exchanged.
  Tree->blockSignals(true);
  // Each node's text as qz der dump lists it: identifiers named, values shown. Depth first, in
  // child order, without recursion (a tree may be deep).
  tree_->BeginUpdate();
  tree_->Clear();
  std::vector<std::pair<TDERNode*, TTreeView::ItemId>> pending{{Root.get(), TTreeView::kNoItem}};
  while (!pending.empty()) {
    auto [node, parent] = pending.back();
    pending.pop_back();
    const TTreeView::ItemId item = tree_->AddItem(parent, DERNodeText(*node), node);
    // Pushed last child first, because the stack pops from its end: children 0, 1, 2 go in as 2,
    // 1, 0 and come out as 0, 1, 2, each with its whole subtree before the next.
    for (int32_t i = node->GetChildCount(); i-- > 0;) pending.push_back({node->GetChild(i), item});
  }
  tree_->FullExpand();
  tree_->ClearSelection();
  tree_->EndUpdate();
  Tree->blockSignals(false);
  // The old nodes are freed here, after the items that pointed to them are gone. Nothing is
  // selected now, so ShowValue runs with a null node.
  root_ = std::move(Root);
  node_ = nullptr;
  ShowValue();
  setWindowTitle(QStringLiteral("DER viewer - ") + ToQ(Title));
}

void TDERViewer::ShowValue() {
  const TDERNode* n = node_;
  // What the library would show: the whole encoding of a SEQUENCE or SET, the content else.
  const bool whole = n && n->TagClass == 0 && (n->TagNumber == 16 || n->TagNumber == 17);
  size_t size = 0;
  std::string encoding;
  if (n && whole) {
    // The content length is enough to decide whether the value is large, and spares building the
    // encoding. Where TagLength is not positive, the encoding itself is built and measured.
    if (n->TagLength > 0) {
      size = static_cast<size_t>(n->TagLength);
    } else {
      encoding = n->GetDERBytes();
      size = encoding.size();
    }
  } else if (n) {
    size = static_cast<size_t>(n->GetDataSize());
  }
  if (size <= kValueChunk) {
    ShowDERNodeValue(n, *memo_);
    PartLabel->hide();
    ShowMoreButton->hide();
    return;
  }
  // Hex lines of tens of megabytes would take the window minutes and gigabytes: a part first.
  if (whole && encoding.empty()) encoding = n->GetDERBytes();
  const char* data = whole ? encoding.data() : reinterpret_cast<const char*>(n->GetData());
  const size_t total = whole ? encoding.size() : size;
  // For 200000 bytes the first view has min(65536, 200000) = 65536; after one click the limit is
  // 1114112, so all 200000 are shown and the button goes away.
  const size_t shown = std::min(shownBytes_, total);
  TStringList lines;
  BytesToHexStrings(data, static_cast<int32_t>(shown), lines, 16);
  memo_->Lines().Assign(lines);
  PartLabel->setText(ToQ(
      Format("Showing %s of %s bytes%s", {IntToStr(static_cast<int64_t>(shown)), IntToStr(static_cast<int64_t>(total)),
                                          whole ? std::string(" of the encoding") : std::string(" of the content")})));
  PartLabel->show();
  ShowMoreButton->setVisible(shown < total);
}

}  // namespace qz
