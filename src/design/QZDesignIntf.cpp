#include "design/QZDesignIntf.h"

#include <QDialog>

#include "asymmetric/QZAsymCrypto.h"
#include "framework/Strings.h"
#include "x509/QZX509.h"

namespace qz {

// ---- property editors ----

uint32_t TPropertyEditor::GetAttributes() const { return prop_.ReadOnly() ? static_cast<uint32_t>(paReadOnly) : 0u; }

std::string TPropertyEditor::GetValue() const { return prop_.ValueText(component_); }

void TPropertyEditor::SetValue(const std::string& Value) {
  switch (prop_.Kind) {
    case TPropKind::String:
      SetStrValue(Value);
      break;
    case TPropKind::Integer:
    case TPropKind::Cardinal:
      if (!prop_.SetOrd) throw EComponentError("Property " + prop_.Name + " is read-only");
      {
        const int64_t v = StrToInt64(Value);
        CheckOrdinalRange(prop_, v);
        prop_.SetOrd(component_, v);
      }
      break;
    default:
      throw EComponentError("Property " + prop_.Name + " cannot be typed in place");
  }
}

void TPropertyEditor::Edit(QWidget* Parent) {
  std::unique_ptr<QDialog> dialog = CreateDialog(Parent);
  if (!dialog) return;
  if (dialog->exec() == QDialog::Accepted) ApplyDialog(*dialog);
}

std::unique_ptr<QDialog> TPropertyEditor::CreateDialog(QWidget*) { return nullptr; }

void TPropertyEditor::ApplyDialog(QDialog&) {}

std::string TPropertyEditor::GetStrValue() const { return prop_.GetStr ? prop_.GetStr(component_) : std::string(); }

void TPropertyEditor::SetStrValue(const std::string& Value) {
  if (!prop_.SetStr) throw EComponentError("Property " + prop_.Name + " is read-only");
  prop_.SetStr(component_, Value);
}

TStrings* TPropertyEditor::GetListValue() const {
  if (prop_.Kind != TPropKind::Strings || !prop_.GetObj) return nullptr;
  return dynamic_cast<TStrings*>(prop_.GetObj(component_));
}

void TPropertyEditor::SetListValue(const TStrings& Value) { StoreListProperty(component_, prop_, Value); }

void StoreListProperty(TComponent& Component, const TPropInfo& Prop, const TStrings& Value) {
  if (auto* cert = dynamic_cast<TQZ_X509Certificate*>(&Component)) {
    if (SameText(Prop.Name, "Issuer")) return cert->SetIssuer(Value);
    if (SameText(Prop.Name, "Subject")) return cert->SetSubject(Value);
    if (SameText(Prop.Name, "Extensions")) return cert->SetExtensions(Value);
  }
  if (auto* asym = dynamic_cast<TQZ_AsymCryptography*>(&Component))
    if (SameText(Prop.Name, "SigningDigestMap")) return asym->SetSigningDigestMap(Value);
  TStrings* list =
      Prop.Kind == TPropKind::Strings && Prop.GetObj ? dynamic_cast<TStrings*>(Prop.GetObj(Component)) : nullptr;
  if (!list) throw EComponentError("Property " + Prop.Name + " is not a list");
  list->Assign(Value);
}

void CheckOrdinalRange(const TPropInfo& Prop, int64_t Value) {
  const bool fits = Prop.Kind == TPropKind::Cardinal  ? Value >= 0 && Value <= INT64_C(0xFFFFFFFF)
                    : Prop.Kind == TPropKind::Integer ? Value >= INT32_MIN && Value <= INT32_MAX
                                                      : true;
  if (!fits) throw EPropertyError("value " + IntToStr(Value) + " out of range for " + Prop.Name);
}

// ---- component editors ----

void TDefaultEditor::Edit(QWidget* Parent) {
  TComponent& c = GetComponent();
  bool cont = true;
  for (const TPropInfo* p : c.ClassType().Properties()) {
    std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(c, *p);
    EditProperty(*editor, cont, Parent);
    if (!cont) break;
  }
}

void TDefaultEditor::EditProperty(TPropertyEditor&, bool&, QWidget*) {}

// ---- registrations ----

namespace {
struct Registry {
  std::vector<TPaletteRegistration> pages;
  std::vector<TComponentEditorRegistration> componentEditors;
  std::vector<TPropertyEditorRegistration> propertyEditors;
};
Registry& Reg() {
  static Registry r;
  return r;
}

// The class of that name in the chain of `c` (c itself or an ancestor), or null.
const TClass* AncestorNamed(const TClass& c, const std::string& name) {
  for (const TClass* k = &c; k; k = k->Parent())
    if (SameText(k->Name(), name)) return k;
  return nullptr;
}
}  // namespace

void RegisterComponents(const std::string& Page, const std::vector<std::string>& ClassNames) {
  for (TPaletteRegistration& p : Reg().pages)
    if (p.Page == Page) {
      p.ClassNames.insert(p.ClassNames.end(), ClassNames.begin(), ClassNames.end());
      return;
    }
  Reg().pages.push_back({Page, ClassNames});
}

void RegisterComponentEditor(const std::string& ClassName, const std::string& EditorName,
                             TComponentEditorFactory Create) {
  Reg().componentEditors.push_back({ClassName, EditorName, std::move(Create)});
}

void RegisterPropertyEditor(const std::string& PropertyType, const std::string& ClassName,
                            const std::string& PropertyName, const std::string& EditorName,
                            TPropertyEditorFactory Create) {
  Reg().propertyEditors.push_back({PropertyType, ClassName, PropertyName, EditorName, std::move(Create)});
}

void UnregisterAll() { Reg() = Registry{}; }

const std::vector<TPaletteRegistration>& PalettePages() { return Reg().pages; }
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations() { return Reg().componentEditors; }
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations() { return Reg().propertyEditors; }

bool PropertyHasType(const TPropInfo& Prop, const TObject& Instance, const std::string& Type) {
  switch (Prop.Kind) {
    case TPropKind::String:
      return Type == kStringType;
    case TPropKind::Strings:
      return Type == kStringListType;
    case TPropKind::Object: {
      const TPersistent* sub = Prop.GetObj ? Prop.GetObj(Instance) : nullptr;
      return sub && AncestorNamed(sub->ClassType(), Type) != nullptr;
    }
    default:
      return false;
  }
}

const TPropertyEditorRegistration* FindPropertyEditor(const TComponent& Component, const TPropInfo& Prop) {
  const TPropertyEditorRegistration* best = nullptr;
  const TClass* bestClass = nullptr;
  for (const TPropertyEditorRegistration& r : Reg().propertyEditors) {
    if (!PropertyHasType(Prop, Component, r.PropertyType)) continue;
    const TClass* cls = nullptr;
    if (!r.ClassName.empty()) {
      cls = AncestorNamed(Component.ClassType(), r.ClassName);
      if (!cls) continue;
    }
    if (!r.PropertyName.empty() && !SameText(r.PropertyName, Prop.Name)) continue;
    const bool takes = !best || ((cls && (!bestClass || cls->InheritsFrom(*bestClass))) &&
                                 (!r.PropertyName.empty() || best->PropertyName.empty()));
    if (takes) {
      best = &r;
      bestClass = cls;
    }
  }
  return best;
}

const TComponentEditorRegistration* FindComponentEditor(const TComponent& Component) {
  const TComponentEditorRegistration* best = nullptr;
  const TClass* bestClass = nullptr;
  for (const TComponentEditorRegistration& r : Reg().componentEditors) {
    const TClass* cls = AncestorNamed(Component.ClassType(), r.ClassName);
    if (!cls) continue;
    if (!best || cls->InheritsFrom(*bestClass)) {
      best = &r;
      bestClass = cls;
    }
  }
  return best;
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TComponent& Component, const TPropInfo& Prop) {
  const TPropertyEditorRegistration* r = FindPropertyEditor(Component, Prop);
  if (r && r->Create) return r->Create(Component, Prop);
  switch (Prop.Kind) {
    case TPropKind::String:
      return std::make_unique<TStringProperty>(Component, Prop);
    case TPropKind::Strings:
    case TPropKind::Object:
      return std::make_unique<TClassProperty>(Component, Prop);
    default:
      return std::make_unique<TPropertyEditor>(Component, Prop);
  }
}

std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent& Component) {
  if (const TComponentEditorRegistration* r = FindComponentEditor(Component)) return r->Create(Component);
  return std::make_unique<TDefaultEditor>(Component);
}

}  // namespace qz
