/*
 * Holds the component tree of the form being edited and replaces it as a whole. New, Load and
 * LoadText each install another root, and the old one is destroyed at that moment, so callers must
 * first drop the pointers they hold into it. Dropped components belong to the root, and saving
 * writes the root's text.
 */
#include "DesignerForm.h"

#include <QSaveFile>

#include "design/QZQtViews.h"
#include "framework/Persistence.h"
#include "framework/Streams.h"

namespace qz {

namespace {
std::unique_ptr<TComponent> NewRoot() {
  auto root = std::make_unique<TComponent>(nullptr);
  root->SetName("Form1");
  root->SetDesigning(true);
  return root;
}
}  // namespace

TDesignerForm::TDesignerForm() : root_(NewRoot()) {}

void TDesignerForm::New() { root_ = NewRoot(); }

void TDesignerForm::Load(const std::string& FileName) {
  TMemoryStream file;
  file.LoadFromFile(FileName);
  LoadText(file.ReadRest());
}

void TDesignerForm::LoadText(const std::string& Text) {
  std::unique_ptr<TComponent> root(TextToComponent(Text, nullptr));
  root->SetDesigning(true);
  root_ = std::move(root);
}

void TDesignerForm::Save(const std::string& FileName) const {
  // The text is made before the file is opened, so a form that cannot be turned into text fails
  // without touching the disk.
  const std::string text = ComponentToText(*root_);
  QSaveFile out(ToQ(FileName));
  if (!out.open(QIODevice::WriteOnly))
    throw EFCreateError("Cannot create file \"" + FileName + "\": " + FromQ(out.errorString()));
  // A QSaveFile destroyed without a successful commit discards what was written, so throwing here
  // leaves the target as it was.
  if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit())
    throw EWriteError("Cannot write file \"" + FileName + "\": " + FromQ(out.errorString()));
}

std::string TDesignerForm::Text() const { return ComponentToText(*root_); }

std::string TDesignerForm::NextName(const std::string& ClassName) const {
  const std::string base =
      !ClassName.empty() && (ClassName[0] == 'T' || ClassName[0] == 't') ? ClassName.substr(1) : ClassName;
  // TLabel gives Label1; with Label1 and Label3 on the form the next is Label2, since freed
  // numbers are used again.
  for (int n = 1;; ++n) {
    const std::string name = base + IntToStr(n);
    if (!Find(name)) return name;
  }
}

TComponent* TDesignerForm::Add(const std::string& ClassName) {
  const TClass* cls = FindClass(ClassName);
  if (!cls) throw EComponentError("Class " + ClassName + " not found");
  if (!cls->CanCreate()) throw EComponentError("Class " + ClassName + " cannot be created");
  // The unique_ptr keeps the component until the root has taken it; an exception while naming or
  // inserting it is thus no leak.
  std::unique_ptr<TComponent> c(cls->Create(nullptr));
  c->SetName(NextName(cls->Name()));
  root_->InsertComponent(c.get());
  return c.release();
}

void TDesignerForm::CheckName(const TComponent& Root, const TComponent& Component, const std::string& Name) {
  if (Name.empty()) throw EComponentError("A component on a form needs a name");
  if (!IsValidIdent(Name)) throw EComponentError("'" + Name + "' is not a valid component name");
  // The component's own name is no conflict, so it may be given again or change only its letter
  // case.
  auto taken = [&](const TComponent& other) { return &other != &Component && SameText(other.GetName(), Name); };
  bool used = taken(Root);
  for (int i = 0; i < Root.ComponentCount() && !used; ++i) used = taken(*Root.Components(i));
  if (used) throw EComponentError("A component named " + Name + " already exists");
}

TComponent* TDesignerForm::Find(const std::string& Name) const {
  if (SameText(root_->GetName(), Name)) return root_.get();
  return root_->FindComponent(Name);
}

}  // namespace qz
