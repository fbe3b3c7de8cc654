// The design-time interface a designer offers a package: the component palette, component
// editors and property editors, registered as data and looked up as an object inspector does.
// Editors reach the component only through its published-property list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Classes.h"

#include <QDialog>

class QWidget;

namespace qz {

class TStrings;

// What the inspector offers for a property.
enum TPropertyAttribute : uint32_t {
  paDialog = 1,       // an ellipsis button that calls Edit
  paReadOnly = 2,     // no typing in place
  paMultiSelect = 4,  // may edit several selected components at once
};

// Raised by an editor that refuses a value typed in place; the host shows its message.
class EPropertyError : public Exception {
 public:
  using Exception::Exception;
};

// Edits one published property of one component.
class TPropertyEditor {
 public:
  TPropertyEditor(TComponent& Component, const TPropInfo& Prop) : component_(Component), prop_(Prop) {}
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;
  virtual ~TPropertyEditor() = default;

  virtual uint32_t GetAttributes() const;
  // The most characters typing in place accepts.
  virtual int32_t GetEditLimit() const { return 255; }
  // The text the inspector shows.
  virtual std::string GetValue() const;
  // Text typed in place; the default stores it through the property's setter.
  virtual void SetValue(const std::string& Value);

  // The ellipsis button: builds the dialog, shows it modally and applies it on OK.
  virtual void Edit(QWidget* Parent);
  // The two halves of Edit, apart so that a host can show a dialog without running it (a
  // screenshot, a test). CreateDialog returns null when there is nothing to show.
  virtual std::unique_ptr<QDialog> CreateDialog(QWidget* Parent);
  virtual void ApplyDialog(QDialog& Dialog);

  TComponent& GetComponent() const { return component_; }
  const TPropInfo& GetProp() const { return prop_; }
  const std::string& GetName() const { return prop_.Name; }

 protected:
  std::string GetStrValue() const;
  void SetStrValue(const std::string& Value);
  // The owned list of a string-list property (null for other kinds).
  TStrings* GetListValue() const;
  // Copies the lines into the property's list.
  void SetListValue(const TStrings& Value);

 private:
  TComponent& component_;
  const TPropInfo& prop_;
};

// The platform's string editor: typing in place up to 255 characters, no dialog.
class TStringProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  uint32_t GetAttributes() const override { return paMultiSelect | TPropertyEditor::GetAttributes(); }
};

// The platform's editor of an owned object or list property.
class TClassProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  uint32_t GetAttributes() const override { return paReadOnly; }
};

// Acts on a whole component (double-click in the form).
class TComponentEditor {
 public:
  explicit TComponentEditor(TComponent& Component) : component_(Component) {}
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;
  virtual ~TComponentEditor() = default;

  virtual void Edit(QWidget* Parent) = 0;
  TComponent& GetComponent() const { return component_; }

 private:
  TComponent& component_;
};

// The platform's default component editor: offers every published property's editor to
// EditProperty in turn, until one says to stop.
class TDefaultEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  void Edit(QWidget* Parent) override;

 protected:
  // `Continue` starts true; clearing it ends the search.
  virtual void EditProperty(TPropertyEditor& Editor, bool& Continue, QWidget* Parent);
};

using TPropertyEditorFactory = std::function<std::unique_ptr<TPropertyEditor>(TComponent&, const TPropInfo&)>;
using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent&)>;

// Property types as registrations name them.
inline constexpr const char* kStringType = "string";
inline constexpr const char* kStringListType = "string list";

struct TPaletteRegistration {
  std::string Page;
  std::vector<std::string> ClassNames;
};

struct TComponentEditorRegistration {
  std::string ClassName;  // applies to this class and its descendants
  std::string EditorName;
  TComponentEditorFactory Create;
};

struct TPropertyEditorRegistration {
  std::string PropertyType;  // kStringType, kStringListType or the class name of a sub-object
  std::string ClassName;     // "" for any class; otherwise the class and its descendants
  std::string PropertyName;  // "" for any name; compared without regard to case
  std::string EditorName;
  TPropertyEditorFactory Create;
};

// The registration calls a package makes. Classes are named, not referenced, so that a class
// not linked into this host is listed and simply never matches.
void RegisterComponents(const std::string& Page, const std::vector<std::string>& ClassNames);
void RegisterComponentEditor(const std::string& ClassName, const std::string& EditorName,
                             TComponentEditorFactory Create);
void RegisterPropertyEditor(const std::string& PropertyType, const std::string& ClassName,
                            const std::string& PropertyName, const std::string& EditorName,
                            TPropertyEditorFactory Create);
// Forgets every registration (a host that unloads a package).
void UnregisterAll();

const std::vector<TPaletteRegistration>& PalettePages();
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations();
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations();

// The type a registration would name for this property of `Instance`.
bool PropertyHasType(const TPropInfo& Prop, const TObject& Instance, const std::string& Type);

// The registration an object inspector picks: among those whose type, class (the component's
// class or an ancestor) and name match, a later one replaces an earlier one when it names a
// class at least as derived and does not trade a name for "any". Null when none matches.
const TPropertyEditorRegistration* FindPropertyEditor(const TComponent& Component, const TPropInfo& Prop);
const TComponentEditorRegistration* FindComponentEditor(const TComponent& Component);

// Stores lines as a string-list property's value through the component's own setter where it
// has one (a certificate must hear that its names or extensions changed), else by assigning
// the owned list.
void StoreListProperty(TComponent& Component, const TPropInfo& Prop, const TStrings& Value);

// The range an Integer (32-bit signed) or Cardinal (32-bit unsigned) property holds; a number
// outside it is refused with the text the form reader uses.
void CheckOrdinalRange(const TPropInfo& Prop, int64_t Value);

// The registered editor, or the platform's default for the property's kind (TStringProperty
// for strings, TClassProperty for lists and sub-objects, a plain editor otherwise).
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TComponent& Component, const TPropInfo& Prop);
// The registered component editor, or TDefaultEditor.
std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent& Component);

}  // namespace qz
