/*
 * Carries text between the framework's byte strings and Qt widgets, and implements the tree and
 * memo views on QTreeWidget and QPlainTextEdit. Text goes through ToQ on its way to a widget and
 * FromQ on its way back. The tree hands out positions in items_ as item ids. The memo keeps a line
 * list and a widget in step, with one flag for unread typing and one for changes it makes itself.
 */
#include "design/QZQtViews.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace qz {

QString ToQ(const std::string& Bytes) {
  const QByteArray raw(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  // A lone byte E9 decodes to U+FFFD, which encodes back as three bytes, so the comparison fails
  // and Latin-1 shows U+00E9 instead.
  QString text = QString::fromUtf8(raw);
  // A byte string that is not UTF-8 would lose its bytes to replacement characters.
  if (text.toUtf8() != raw) text = QString::fromLatin1(raw);
  return text;
}

// U+00E9 becomes C3 A9 even where ToQ made it from a lone E9; EditBytes covers that case.
std::string FromQ(const QString& Text) {
  const QByteArray raw = Text.toUtf8();
  return std::string(raw.constData(), static_cast<size_t>(raw.size()));
}

namespace {
const char* const kBytesProperty = "qzBytes";
}

void SetEditBytes(QLineEdit& Edit, const std::string& Bytes) {
  Edit.setText(ToQ(Bytes));
  Edit.setProperty(kBytesProperty, QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
}

std::string EditBytes(const QLineEdit& Edit) {
  const QVariant v = Edit.property(kBytesProperty);
  if (v.isValid()) {
    const QByteArray b = v.toByteArray();
    std::string bytes(b.constData(), static_cast<size_t>(b.size()));
    // The stored bytes count only while they still render as the text shown; otherwise the text
    // itself is encoded.
    if (SameAsShown(Edit.text(), bytes)) return bytes;
  }
  return FromQ(Edit.text());
}

bool SameAsShown(const QString& Shown, const std::string& Bytes) { return Shown == ToQ(Bytes); }

namespace {
std::function<void(QWidget*, const std::string&)>& MessageHandler() {
  static std::function<void(QWidget*, const std::string&)> handler;
  return handler;
}
}  // namespace

void SetErrorMessageHandler(std::function<void(QWidget*, const std::string&)> Handler) {
  MessageHandler() = std::move(Handler);
}

void ShowErrorMessage(QWidget* Parent, const std::string& Text) {
  if (MessageHandler()) return MessageHandler()(Parent, Text);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), ToQ(Text), QMessageBox::Ok, Parent);
  box.exec();
}

// ---- tree ----

void TQtTreeView::BeginUpdate() {
  // Calls nest: only the outermost pair switches painting off and on.
  if (updating_++ == 0) widget_.setUpdatesEnabled(false);
}

void TQtTreeView::EndUpdate() {
  // A surplus EndUpdate is ignored, so the counter cannot go negative and upset the next pair.
  if (updating_ > 0 && --updating_ == 0) widget_.setUpdatesEnabled(true);
}

void TQtTreeView::Clear() {
  widget_.clear();
  // The widget has just deleted its items, so these pointers must go too. Ids given out earlier
  // become invalid and numbering restarts at 0.
  items_.clear();
}

TTreeView::ItemId TQtTreeView::AddItem(ItemId Parent, const std::string& Label, TObject* Data) {
  QTreeWidgetItem* item;
  if (Parent == kNoItem) {
    item = new QTreeWidgetItem(&widget_);
  } else {
    // at() throws std::out_of_range for a parent id that was never given out.
    item = new QTreeWidgetItem(items_.at(static_cast<size_t>(Parent)));
  }
  // A label of a long string value (megabytes of text) would stall the tree's drawing; the value
  // pane shows the value itself.
  constexpr size_t kLongest = 200;
  if (Label.size() > kLongest) {
    // If bytes 199 and 200 form one character, byte 200 is a continuation byte, so cut steps back
    // to 199 and the whole character is left out.
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(Label[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    item->setText(0, ToQ(Label.substr(0, cut)) + QChar(0x2026));
    item->setToolTip(0, ToQ(Label.substr(0, 4 * kLongest)));
  } else {
    item->setText(0, ToQ(Label));
  }
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Data)));
  items_.push_back(item);
  return static_cast<ItemId>(items_.size() - 1);
}

void TQtTreeView::FullExpand() { widget_.expandAll(); }

void TQtTreeView::ClearSelection() {
  widget_.clearSelection();
  // clearSelection leaves the current item in place, so it is reset separately.
  widget_.setCurrentItem(nullptr);
}

TObject* TQtTreeView::ItemData(const QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  return static_cast<TObject*>(Item->data(0, Qt::UserRole).value<void*>());
}

// ---- memo ----

TQtMemo::TQtMemo(QPlainTextEdit& Widget) : widget_(Widget) {
  // syncing_ masks the memo's own changes. Without it, reading the widget into the list would
  // trigger Show, and Show would mark the widget as edited.
  QObject::connect(&widget_, &QPlainTextEdit::textChanged, &widget_, [this] {
    if (!syncing_) widgetChanged_ = true;
  });
  lines_.OnChange = [this](TObject*) {
    if (!syncing_) Show();
  };
}

TStrings& TQtMemo::Lines() {
  if (widgetChanged_) {
    syncing_ = true;
    const QString text = widget_.toPlainText();
    lines_.Clear();
    // Splitting an empty text would give one empty line, so it is skipped and the list stays
    // empty.
    if (!text.isEmpty())
      for (const QString& l : text.split(QLatin1Char('\n'))) lines_.Add(FromQ(l));
    syncing_ = false;
    widgetChanged_ = false;
  }
  return lines_;
}

// Replaces the widget's whole text, including typing that Lines() has not read yet, and leaves
// both sides equal.
void TQtMemo::Show() {
  QStringList parts;
  for (const std::string& l : lines_.Lines()) parts << ToQ(l);
  syncing_ = true;
  widget_.setPlainText(parts.join(QLatin1Char('\n')));
  syncing_ = false;
  widgetChanged_ = false;
}

}  // namespace qz
