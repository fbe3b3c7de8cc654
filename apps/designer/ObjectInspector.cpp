#include "ObjectInspector.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "design/QZQtViews.h"

namespace qz {

struct TObjectInspector::Row {
  const TPropInfo* prop = nullptr;
  std::unique_ptr<TPropertyEditor> editor;
  QWidget* widget = nullptr;   // the value's editor: a line edit or a combo box
  QToolButton* ellipsis = nullptr;
  std::function<void()> refresh;
  std::function<void(const std::string&)> type;  // typing in place
};

TObjectInspector::TObjectInspector(QWidget* Parent) : QWidget(Parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(0, 150);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  layout->addWidget(table_);
}

TObjectInspector::~TObjectInspector() = default;

void TObjectInspector::SetComponent(TComponent* Component, TComponent* Form) {
  component_ = Component;
  form_ = Form;
  Build();
}

void TObjectInspector::Build() {
  table_->clearContents();
  table_->setRowCount(0);
  rows_.clear();
  if (!component_) return;
  TComponent& comp = *component_;
  const std::vector<const TPropInfo*> props = comp.ClassType().Properties();
  table_->setRowCount(static_cast<int>(props.size()));
  for (size_t i = 0; i < props.size(); ++i) {
    const TPropInfo& p = *props[i];
    auto row = std::make_unique<Row>();
    Row& r = *row;
    r.prop = &p;
    r.editor = CreatePropertyEditor(comp, p);
    const uint32_t attrs = r.editor->GetAttributes();
    auto* name = new QTableWidgetItem(ToQ(p.Name));
    name->setFlags(Qt::ItemIsEnabled);
    if (!p.Doc.empty()) name->setToolTip(ToQ(p.Doc));
    table_->setItem(static_cast<int>(i), 0, name);

    auto* cell = new QWidget(table_);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    const bool ordinalChoice = p.Kind == TPropKind::Boolean || p.Kind == TPropKind::Enumeration;
    if (ordinalChoice || p.Kind == TPropKind::Component) {
      auto* combo = new QComboBox(cell);
      combo->setEnabled(!p.ReadOnly());
      r.widget = combo;
      if (ordinalChoice) {
        const std::vector<std::string> names =
            p.Kind == TPropKind::Boolean ? std::vector<std::string>{"False", "True"} : p.EnumNames;
        for (const std::string& n : names) combo->addItem(ToQ(n));
        r.refresh = [combo, &p, &comp] {
          combo->setCurrentIndex(static_cast<int>(p.GetOrd(comp)));
        };
        r.type = [this, &p, &comp, combo](const std::string& text) {
          const int at = combo->findText(ToQ(text));
          if (at < 0) throw EPropertyError("Invalid property value: " + text);
          p.SetOrd(comp, at);
          Modified();
        };
      } else {
        // The candidates: the form's components of the class the reference must be.
        r.refresh = [this, combo, &p, &comp] {
          combo->blockSignals(true);
          combo->clear();
          combo->addItem(QString());
          if (form_)
            for (int k = 0; k < form_->ComponentCount(); ++k) {
              TComponent* c = form_->Components(k);
              if (c != &comp && (!p.RefClass || c->InheritsFrom(p.RefClass()))) combo->addItem(ToQ(c->GetName()));
            }
          combo->setCurrentIndex(std::max(0, combo->findText(ToQ(p.ValueText(comp)))));
          combo->blockSignals(false);
        };
        r.type = [this, &p, &comp](const std::string& text) {
          TComponent* target = text.empty() || !form_ ? nullptr : form_->FindComponent(text);
          if (!text.empty() && !target) throw EPropertyError("Invalid property value: " + text);
          p.SetRef(comp, target);
          Modified();
        };
      }
      connect(combo, &QComboBox::activated, this, [this, &r, combo](int) {
        const std::string text = FromQ(combo->currentText());
        try {
          r.type(text);
        } catch (const std::exception& e) {
          Refresh();
          ShowErrorMessage(this, e.what());
        }
      });
    } else {
      auto* edit = new QLineEdit(cell);
      r.widget = edit;
      const bool typed = (p.Kind == TPropKind::String || p.Kind == TPropKind::Integer || p.Kind == TPropKind::Cardinal) &&
                         !(attrs & paReadOnly) && !p.ReadOnly();
      edit->setReadOnly(!typed);
      const int limit = p.Kind == TPropKind::String ? std::max(1, r.editor->GetEditLimit()) : edit->maxLength();
      r.refresh = [edit, &r, limit] {
        // The limit governs typing; a stored value past it is shown whole, since a line edit cuts
        // its text to the limit and a finished edit would then store the cut value.
        const QString value = ToQ(r.editor->GetValue());
        edit->setMaxLength(std::max(limit, static_cast<int>(value.size())));
        edit->setText(value);
      };
      r.type = [this, &r](const std::string& text) {
        if (text == r.editor->GetValue()) return;
        r.editor->SetValue(text);
        Modified();
      };
      if (typed)
        connect(edit, &QLineEdit::editingFinished, this, [this, &r, edit] {
          // An untouched value is left alone, whatever bytes it holds.
          if (SameAsShown(edit->text(), r.editor->GetValue())) return;
          const std::string text = FromQ(edit->text());
          try {
            r.type(text);
          } catch (const std::exception& e) {
            // The stored value comes back before the message, so that losing the focus to the
            // message box does not try the same text again.
            Refresh();
            ShowErrorMessage(this, e.what());
          }
        });
    }
    h->addWidget(r.widget, 1);
    if (attrs & paDialog) {
      r.ellipsis = new QToolButton(cell);
      r.ellipsis->setText(QStringLiteral("..."));
      h->addWidget(r.ellipsis);
      connect(r.ellipsis, &QToolButton::clicked, this, [this, &r] {
        try {
          r.editor->Edit(this);
        } catch (const std::exception& e) {
          ShowErrorMessage(this, e.what());
        }
        Modified();
      });
    }
    table_->setCellWidget(static_cast<int>(i), 1, cell);
    rows_.push_back(std::move(row));
  }
  Refresh();
}

void TObjectInspector::Refresh() {
  for (const auto& r : rows_) r->refresh();
}

void TObjectInspector::Modified() {
  Refresh();
  if (OnModified) OnModified();
}

int TObjectInspector::RowOf(const std::string& Name) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (SameText(rows_[i]->prop->Name, Name)) return static_cast<int>(i);
  return -1;
}

std::string TObjectInspector::ValueOf(const std::string& Name) const {
  const int at = RowOf(Name);
  return at < 0 ? std::string() : rows_[static_cast<size_t>(at)]->editor->GetValue();
}

QWidget* TObjectInspector::EditorWidget(const std::string& Name) const {
  const int at = RowOf(Name);
  return at < 0 ? nullptr : rows_[static_cast<size_t>(at)]->widget;
}

QToolButton* TObjectInspector::EllipsisButton(const std::string& Name) const {
  const int at = RowOf(Name);
  return at < 0 ? nullptr : rows_[static_cast<size_t>(at)]->ellipsis;
}

void TObjectInspector::TypeValue(const std::string& Name, const std::string& Text) {
  QWidget* w = EditorWidget(Name);
  if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
    edit->setText(ToQ(Text));
    emit edit->editingFinished();
  } else if (auto* combo = dynamic_cast<QComboBox*>(w)) {
    const int at = combo->findText(ToQ(Text));
    if (at >= 0) combo->setCurrentIndex(at);
    emit combo->activated(at);
  }
}

}  // namespace qz
