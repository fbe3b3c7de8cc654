// Qt widgets behind the framework's tree and memo views, and the few conversions and message
// boxes every dialog of the design-time layer shares.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "framework/Views.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qz {

// Byte strings to Qt text and back: UTF-8 when the bytes are valid UTF-8 (ASCII included),
// otherwise one character per byte, so that nothing is lost on display.
QString ToQ(const std::string& Bytes);
std::string FromQ(const QString& Text);

// Bytes shown in a line edit, given back exactly while the text shown is left as it was (a
// value that is not UTF-8 would otherwise come back re-encoded); edited text comes back as UTF-8.
void SetEditBytes(QLineEdit& Edit, const std::string& Bytes);
std::string EditBytes(const QLineEdit& Edit);
// The same for a line edit's original text compared with its current text.
bool SameAsShown(const QString& Shown, const std::string& Bytes);

// An error message box with a single OK button, modal; returns when it is closed.
void ShowErrorMessage(QWidget* Parent, const std::string& Text);
// Replaces the message box (null restores it): a host without a user, such as a scripted
// screenshot, reports the message its own way instead of waiting for a click.
void SetErrorMessageHandler(std::function<void(QWidget* Parent, const std::string& Text)> Handler);

// A TTreeView over a QTreeWidget (one column). Each item keeps its node in Qt::UserRole.
class TQtTreeView final : public TTreeView {
 public:
  explicit TQtTreeView(QTreeWidget& Widget) : widget_(Widget) {}

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  ItemId AddItem(ItemId Parent, const std::string& Label, TObject* Data) override;
  void FullExpand() override;
  void ClearSelection() override;

  QTreeWidget& Widget() const { return widget_; }
  // The object an item carries, or null.
  static TObject* ItemData(const QTreeWidgetItem* Item);

 private:
  QTreeWidget& widget_;
  std::vector<QTreeWidgetItem*> items_;
  int updating_ = 0;
};

// A TMemo over a QPlainTextEdit. Lines() reflects what the user typed; changes made to the
// lines show in the widget once a change (or a BeginUpdate/EndUpdate batch) is complete.
class TQtMemo final : public TMemo {
 public:
  explicit TQtMemo(QPlainTextEdit& Widget);
  TStrings& Lines() override;

  QPlainTextEdit& Widget() const { return widget_; }

 private:
  void Show();

  QPlainTextEdit& widget_;
  TStringList lines_;
  bool widgetChanged_ = true;  // the widget holds text the list has not read yet
  bool syncing_ = false;
};

}  // namespace qz
