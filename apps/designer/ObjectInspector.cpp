#include "ObjectInspector.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "DesignerForm.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"
#include "framework/Strings.h"

namespace qz {

// ---- raw bytes ----

std::string EscapeBytes(const std::string& Bytes) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(Bytes.size());
  for (const char ch : Bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string UnescapeBytes(const std::string& Text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\\') {
      out += Text[i];
      continue;
    }
    if (i + 1 < Text.size() && Text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < Text.size() && Text[i + 1] == 'x' && digit(Text[i + 2]) >= 0 && digit(Text[i + 3]) >= 0) {
      out += static_cast<char>(digit(Text[i + 2]) * 16 + digit(Text[i + 3]));
      i += 3;
    } else {
      throw EConvertError("'" + Text + "' is not a valid escaped byte string (use \\\\ and \\xHH)");
    }
  }
  return out;
}

bool IsRawBytesProperty(const TPropInfo& Prop) {
  if (Prop.Kind != TPropKind::String) return false;
  for (const char* name : {"KeyText", "InitVectorText", "EncodingParam"})
    if (SameText(Prop.Name, name)) return true;
  return false;
}

// ---- typing rules ----

namespace {

// A property's value, kept so that a failed change can give it back.
struct SavedValue {
  std::string str;
  int64_t ord = 0;
  TComponent* ref = nullptr;
  TStringList lines;
};

void Capture(const TComponent& c, const TPropInfo& p, SavedValue& v) {
  switch (p.Kind) {
    case TPropKind::String:
      v.str = p.GetStr(c);
      break;
    case TPropKind::Integer:
    case TPropKind::Cardinal:
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
      v.ord = p.GetOrd(c);
      break;
    case TPropKind::Component:
      v.ref = p.GetRef(c);
      break;
    case TPropKind::Strings:
      if (const auto* list = dynamic_cast<const TStrings*>(p.GetObj(c))) v.lines.Assign(*list);
      break;
    default:
      break;
  }
}

void Restore(TComponent& c, const TPropInfo& p, const SavedValue& v) {
  switch (p.Kind) {
    case TPropKind::String:
      if (p.SetStr) p.SetStr(c, v.str);
      break;
    case TPropKind::Integer:
    case TPropKind::Cardinal:
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
      if (p.SetOrd) p.SetOrd(c, v.ord);
      break;
    case TPropKind::Component:
      if (p.SetRef) p.SetRef(c, v.ref);
      break;
    case TPropKind::Strings:
      StoreListProperty(c, p, v.lines);
      break;
    default:
      break;
  }
}

// Reads every property, as the inspector and the form writer will: a value a setter accepted
// may still leave a derived property that cannot be read (a key whose parts do not parse).
void CheckReadable(const TComponent& c) {
  for (const TPropInfo* p : c.ClassType().Properties())
    if (p->Kind != TPropKind::Event) (void)p->ValueText(c);
}

// The property's change, undone when it raises or leaves the component unreadable.
void RunChange(TComponent& c, const TPropInfo& p, const std::function<void()>& action) {
  SavedValue before;
  Capture(c, p, before);
  try {
    action();
    CheckReadable(c);
  } catch (...) {
    try {
      Restore(c, p, before);
    } catch (...) {
      // The old value was accepted once; if it no longer is, the first error is the one to show.
    }
    throw;
  }
}

// The form's components (the root included) that a reference property of `c` may name.
std::vector<TComponent*> Candidates(const TComponent& c, const TPropInfo& p, TComponent* form) {
  std::vector<TComponent*> out;
  if (!form) return out;
  auto fits = [&](TComponent* k) { return k != &c && (!p.RefClass || k->InheritsFrom(p.RefClass())); };
  if (fits(form)) out.push_back(form);
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (fits(form->Components(i))) out.push_back(form->Components(i));
  return out;
}

std::vector<std::string> ValueNames(const TPropInfo& p) {
  return p.Kind == TPropKind::Boolean ? std::vector<std::string>{"False", "True"} : p.EnumNames;
}

}  // namespace

void SetPropertyText(TPropertyEditor& Editor, TComponent* Form, const std::string& Text) {
  TComponent& c = Editor.GetComponent();
  const TPropInfo& p = Editor.GetProp();
  if (p.ReadOnly() || (Editor.GetAttributes() & paReadOnly))
    throw EPropertyError("Property " + p.Name + " is read-only");
  RunChange(c, p, [&] {
    switch (p.Kind) {
      case TPropKind::Boolean:
      case TPropKind::Enumeration: {
        const std::vector<std::string> names = ValueNames(p);
        for (size_t i = 0; i < names.size(); ++i)
          if (SameText(names[i], Text)) return p.SetOrd(c, static_cast<int64_t>(i));
        throw EPropertyError("Invalid property value: " + Text);
      }
      case TPropKind::Component: {
        TComponent* target = nullptr;
        if (!Text.empty()) {
          for (TComponent* k : Candidates(c, p, Form))
            if (SameText(k->GetName(), Text)) target = k;
          if (!target) throw EPropertyError("Invalid property value: " + Text);
        }
        return p.SetRef(c, target);
      }
      case TPropKind::String:
        if (Form && &p == c.ClassType().FindProperty("Name")) TDesignerForm::CheckName(*Form, c, Text);
        return Editor.SetValue(IsRawBytesProperty(p) ? UnescapeBytes(Text) : Text);
      case TPropKind::Integer:
      case TPropKind::Cardinal:
        return Editor.SetValue(Text);
      default:
        throw EPropertyError("Property " + p.Name + " cannot be typed in place");
    }
  });
}

// ---- the inspector ----

namespace {

// A value choice that a wheel turns only once it has the focus: a wheel passing over it scrolls
// the inspector instead.
class TInspectorCombo final : public QComboBox {
 public:
  TInspectorCombo(QWidget* parent, QAbstractScrollArea* scroll) : QComboBox(parent), scroll_(scroll) {}

 protected:
  void wheelEvent(QWheelEvent* e) override {
    if (hasFocus()) return QComboBox::wheelEvent(e);
    // Handed on explicitly: Qt propagates only the wheel events that come from the system.
    QCoreApplication::sendEvent(scroll_->viewport(), e);
  }

 private:
  QAbstractScrollArea* scroll_;
};

// The lines of a string-list property that has no editor of its own, one per line.
class TLinesDialog final : public TQZ_Dialog {
 public:
  TLinesDialog(QWidget* parent, const QString& caption) : TQZ_Dialog(parent, 376, 235, caption) {
    auto* layout = new QVBoxLayout(this);
    Memo = MakeFixedMemo(this);
    layout->addWidget(Memo, 1);
    layout->addWidget(MakeButtonRow());
    memo_ = std::make_unique<TQtMemo>(*Memo);
  }
  TStrings& Lines() { return memo_->Lines(); }
  QPlainTextEdit* Memo = nullptr;

 private:
  std::unique_ptr<TQtMemo> memo_;
};

QTableWidget* MakeTable(QWidget* parent) {
  auto* t = new QTableWidget(0, 2, parent);
  t->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  t->setColumnWidth(0, 150);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  // Tab moves between the rows' editors, not between the table's cells.
  t->setTabKeyNavigation(false);
  t->setFocusPolicy(Qt::NoFocus);
  return t;
}

}  // namespace

struct TObjectInspector::Row {
  const TPropInfo* prop = nullptr;
  std::unique_ptr<TPropertyEditor> editor;
  QTableWidget* table = nullptr;
  int index = 0;              // the row in its table
  QWidget* widget = nullptr;  // the value's editor: a line edit or a combo box
  QToolButton* ellipsis = nullptr;
  std::string shown;  // the text last shown, to tell an edit from an untouched value
  std::function<void()> refresh;
  std::function<void()> openDialog;  // the ellipsis
};

TObjectInspector::TObjectInspector(QWidget* Parent) : QWidget(Parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  layout->addWidget(filter_);
  pages_ = new QTabWidget(this);
  table_ = MakeTable(pages_);
  events_ = MakeTable(pages_);
  events_->setHorizontalHeaderLabels({QStringLiteral("Event"), QStringLiteral("Handler")});
  pages_->addTab(table_, QStringLiteral("Properties"));
  pages_->addTab(events_, QStringLiteral("Events"));
  layout->addWidget(pages_, 1);
  connect(filter_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
}

TObjectInspector::~TObjectInspector() { Detach(); }

void TObjectInspector::Detach() {
  // The table deletes its cell widgets later, from the event loop: until then an open popup or
  // a focus change could still signal a row that is gone.
  for (const auto& r : rows_) {
    r->widget->disconnect(this);
    r->widget->removeEventFilter(this);
    if (r->ellipsis) r->ellipsis->disconnect(this);
  }
}

void TObjectInspector::SetComponent(TComponent* Component, TComponent* Form) {
  component_ = Component;
  form_ = Form;
  Build();
}

void TObjectInspector::Build() {
  Detach();
  for (QTableWidget* t : {table_, events_}) {
    t->clearContents();
    t->setRowCount(0);
  }
  rows_.clear();
  if (!component_) return;
  std::vector<const TPropInfo*> props = component_->ClassType().Properties();
  std::stable_sort(props.begin(), props.end(),
                   [](const TPropInfo* a, const TPropInfo* b) { return CompareText(a->Name, b->Name) < 0; });
  QWidget* previous = filter_;
  for (const TPropInfo* p : props) {
    Row& r = BuildRow(*p);
    if (r.table == table_) {
      setTabOrder(previous, r.widget);
      previous = r.widget;
    }
  }
  Refresh();
  ApplyFilter();
  table_->scrollToTop();
  events_->scrollToTop();
}

TObjectInspector::Row& TObjectInspector::BuildRow(const TPropInfo& P) {
  auto row = std::make_unique<Row>();
  Row& r = *row;
  r.prop = &P;
  r.editor = CreatePropertyEditor(*component_, P);
  r.table = P.Kind == TPropKind::Event ? events_ : table_;
  r.index = r.table->rowCount();
  r.table->setRowCount(r.index + 1);
  auto* name = new QTableWidgetItem(ToQ(P.Name));
  name->setFlags(Qt::ItemIsEnabled);
  if (!P.Doc.empty()) name->setToolTip(ToQ(P.Doc));
  r.table->setItem(r.index, 0, name);

  auto* cell = new QWidget(r.table);
  auto* h = new QHBoxLayout(cell);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  switch (P.Kind) {
    case TPropKind::String:
    case TPropKind::Integer:
    case TPropKind::Cardinal:
      TextRow(r, cell);
      break;
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
      ChoiceRow(r, cell);
      break;
    case TPropKind::Component:
      ReferenceRow(r, cell);
      break;
    case TPropKind::Strings:
      ListRow(r, cell);
      break;
    case TPropKind::Object:
    case TPropKind::Event:
      ShownRow(r, cell);
      break;
  }
  // A registered editor with a dialog of its own wins over the row's own.
  if (r.editor->GetAttributes() & paDialog)
    r.openDialog = [this, &r] {
      Change(r, [this, &r] { RunChange(*component_, *r.prop, [this, &r] { r.editor->Edit(this); }); });
    };
  r.widget->installEventFilter(this);
  h->addWidget(r.widget, 1);
  if (r.openDialog) {
    r.ellipsis = new QToolButton(cell);
    r.ellipsis->setText(QStringLiteral("..."));
    // The keyboard reaches the dialog with Ctrl+Return; Tab stays on the rows' values.
    r.ellipsis->setFocusPolicy(Qt::NoFocus);
    r.ellipsis->setToolTip(QStringLiteral("Edit (Ctrl+Return)"));
    h->addWidget(r.ellipsis);
    connect(r.ellipsis, &QToolButton::clicked, this, [this, &r] { OpenEditor(r); });
  }
  r.table->setCellWidget(r.index, 1, cell);
  rows_.push_back(std::move(row));
  return r;
}

void TObjectInspector::TextRow(Row& R, QWidget* Cell) {
  const TPropInfo& p = *R.prop;
  const bool typed = !(R.editor->GetAttributes() & paReadOnly) && !p.ReadOnly();
  const bool raw = IsRawBytesProperty(p);
  int limit = p.Kind == TPropKind::String ? std::max(1, R.editor->GetEditLimit()) : -1;
  // An escaped byte takes up to four characters.
  if (raw && limit < (1 << 29)) limit *= 4;
  QLineEdit* edit = AddLineEdit(R, Cell, typed, limit, raw);
  if (typed)
    connect(edit, &QLineEdit::editingFinished, this, [this, &R, edit] {
      // An untouched value is left alone, whatever bytes it holds.
      if (SameAsShown(edit->text(), R.shown)) return;
      const std::string text = FromQ(edit->text());
      Change(R, [this, &R, text] { SetPropertyText(*R.editor, form_, text); });
    });
}

void TObjectInspector::ChoiceRow(Row& R, QWidget* Cell) {
  AddCombo(R, Cell, [&R](QComboBox& combo) {
    for (const std::string& n : ValueNames(*R.prop)) combo.addItem(ToQ(n));
  });
}

void TObjectInspector::ReferenceRow(Row& R, QWidget* Cell) {
  AddCombo(R, Cell, [this, &R](QComboBox& combo) {
    combo.addItem(QString());
    for (TComponent* c : Candidates(*component_, *R.prop, form_)) combo.addItem(ToQ(c->GetName()));
  });
}

void TObjectInspector::ListRow(Row& R, QWidget* Cell) {
  AddLineEdit(R, Cell, false, -1, false);
  // Without an editor of its own, a list is edited line by line.
  R.openDialog = [this, &R] {
    TComponent& comp = *component_;
    const TPropInfo& p = *R.prop;
    Change(R, [this, &comp, &p] {
      TLinesDialog dialog(this, ToQ(Format("%s.%s", {comp.GetName(), p.Name})));
      if (const auto* list = dynamic_cast<const TStrings*>(p.GetObj(comp))) dialog.Lines().Assign(*list);
      if (dialog.exec() != QDialog::Accepted) return;
      TStringList lines;
      lines.Assign(dialog.Lines());
      RunChange(comp, p, [&] { StoreListProperty(comp, p, lines); });
    });
  };
}

void TObjectInspector::ShownRow(Row& R, QWidget* Cell) { AddLineEdit(R, Cell, false, -1, false); }

QLineEdit* TObjectInspector::AddLineEdit(Row& R, QWidget* Cell, bool Typed, int Limit, bool Raw) {
  auto* edit = new QLineEdit(Cell);
  R.widget = edit;
  edit->setReadOnly(!Typed);
  if (Limit < 0) Limit = edit->maxLength();
  R.refresh = [edit, &R, Limit, Raw] {
    // The limit governs typing; a stored value past it is shown whole, since a line edit cuts
    // its text to the limit and a finished edit would then store the cut value.
    const std::string value = R.editor->GetValue();
    R.shown = Raw ? EscapeBytes(value) : value;
    const QString text = ToQ(R.shown);
    edit->setMaxLength(std::max(Limit, static_cast<int>(text.size())));
    edit->setText(text);
    edit->setCursorPosition(0);
  };
  return edit;
}

void TObjectInspector::AddCombo(Row& R, QWidget* Cell, std::function<void(QComboBox&)> Fill) {
  auto* combo = new TInspectorCombo(Cell, R.table);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->setEnabled(!R.prop->ReadOnly());
  R.widget = combo;
  R.refresh = [this, combo, &R, fill = std::move(Fill)] {
    combo->blockSignals(true);
    combo->clear();
    fill(*combo);
    R.shown = R.prop->ValueText(*component_);
    combo->setCurrentIndex(std::max(0, combo->findText(ToQ(R.shown))));
    combo->blockSignals(false);
  };
  connect(combo, &QComboBox::activated, this, [this, &R, combo](int) {
    const std::string text = FromQ(combo->currentText());
    if (text == R.shown) return;
    Change(R, [this, &R, text] { SetPropertyText(*R.editor, form_, text); });
  });
}

void TObjectInspector::ApplyFilter() {
  const QString text = filter_->text().trimmed();
  for (const auto& r : rows_)
    r->table->setRowHidden(r->index, !text.isEmpty() && !ToQ(r->prop->Name).contains(text, Qt::CaseInsensitive));
}

void TObjectInspector::Refresh() {
  for (const auto& r : rows_) {
    try {
      r->refresh();
    } catch (const std::exception& e) {
      // A component loaded in a state its getters refuse still shows every other row.
      r->shown = std::string("(") + e.what() + ")";
      if (auto* edit = qobject_cast<QLineEdit*>(r->widget)) edit->setText(ToQ(r->shown));
    }
  }
}

bool TObjectInspector::Change(Row& R, const std::function<void()>& Action) {
  const std::string what = "Set " + R.prop->Name;
  // A dialog's modal loop may see this inspector rebuilt; the row then no longer exists.
  QPointer<TObjectInspector> self(this);
  TComponent* const shown = component_;
  bool ok = true;
  try {
    Action();
  } catch (const std::exception& e) {
    ok = false;
    if (!self) return false;
    // The stored value comes back before the message, so that losing the focus to the message
    // box does not try the same text again.
    Refresh();
    ShowErrorMessage(this, e.what());
  }
  if (!self || component_ != shown) return ok;
  Refresh();
  if (ok && OnModified) OnModified(what);
  return ok;
}

void TObjectInspector::OpenEditor(Row& R) {
  if (R.openDialog) R.openDialog();
}

bool TObjectInspector::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::KeyPress) {
    for (const auto& r : rows_) {
      if (r->widget != Watched) continue;
      if (Event->type() == QEvent::FocusIn) {
        // A row reached with Tab comes into view.
        if (QTableWidgetItem* item = r->table->item(r->index, 0)) r->table->scrollToItem(item);
      } else {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier) &&
            r->openDialog) {
          OpenEditor(*r);
          return true;
        }
      }
      break;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

const TObjectInspector::Row* TObjectInspector::Find(const std::string& Name) const {
  for (const auto& r : rows_)
    if (SameText(r->prop->Name, Name)) return r.get();
  return nullptr;
}

int TObjectInspector::RowOf(const std::string& Name) const {
  const Row* r = Find(Name);
  return r ? r->index : -1;
}

std::string TObjectInspector::ValueOf(const std::string& Name) const {
  const Row* r = Find(Name);
  return r ? r->editor->GetValue() : std::string();
}

std::string TObjectInspector::ShownValueOf(const std::string& Name) const {
  const Row* r = Find(Name);
  return r ? r->shown : std::string();
}

QWidget* TObjectInspector::EditorWidget(const std::string& Name) const {
  const Row* r = Find(Name);
  return r ? r->widget : nullptr;
}

QToolButton* TObjectInspector::EllipsisButton(const std::string& Name) const {
  const Row* r = Find(Name);
  return r ? r->ellipsis : nullptr;
}

void TObjectInspector::TypeValue(const std::string& Name, const std::string& Text) {
  QWidget* w = EditorWidget(Name);
  if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
    edit->setText(ToQ(Text));
    emit edit->editingFinished();
  } else if (auto* combo = dynamic_cast<QComboBox*>(w)) {
    const int at = combo->findText(ToQ(Text));
    if (at >= 0) {
      combo->setCurrentIndex(at);
      emit combo->activated(at);
    } else if (Row* r = const_cast<Row*>(Find(Name))) {
      // Not among the choices: refused with the rules' own message.
      Change(*r, [this, r, Text] { SetPropertyText(*r->editor, form_, Text); });
    }
  }
}

}  // namespace qz
