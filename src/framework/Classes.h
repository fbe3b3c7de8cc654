// The component model: run-time classes, published properties, persistent objects and
// components with owners, names and removal notification.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/SysUtils.h"

namespace qz {

class TClass;
class TObject;
class TPersistent;
class TComponent;
class TStrings;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Base of every framework object: run-time class information.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClass& StaticClass();
  virtual const TClass& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const;
  bool InheritsFrom(const TClass& c) const;
};

// The kinds of published property the framework knows how to persist and edit.
enum class TPropKind {
  String,    // byte string
  Integer,   // 32-bit signed
  Cardinal,  // 32-bit unsigned
  Boolean,
  Enumeration,  // ordinal with value names
  Strings,      // an owned TStrings, assigned line by line
  Object,       // an owned TPersistent sub-object (its own published properties)
  Component,    // a reference to another component of a given class
  Event         // a callback; shown, never persisted
};

// One published property: name, kind, accessors, default and storage rule. Built through
// TClassBuilder; persistence and the designer's inspector work only through this list.
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::String;
  std::string Doc;  // meaning, text form, default, when setting raises

  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<int64_t(const TObject&)> GetOrd;  // Integer, Cardinal, Boolean, Enumeration
  std::function<void(TObject&, int64_t)> SetOrd;
  std::vector<std::string> EnumNames;
  std::function<TPersistent*(const TObject&)> GetObj;  // Strings and Object kinds
  std::function<TComponent*(const TObject&)> GetRef;   // Component kind
  std::function<void(TObject&, TComponent*)> SetRef;
  const TClass& (*RefClass)() = nullptr;           // the class a reference must be
  std::function<bool(const TObject&)> IsAssigned;  // Event kind

  bool Stored = true;  // false: never written
  // Properties are listed (so written and restored) ancestors' first in declaration order,
  // then stably by this rank: a property another one's setter depends on (a key length rule
  // before the key) takes a lower rank.
  int Rank = 0;
  bool HasDefault = false;
  std::string DefaultStr;
  int64_t DefaultOrd = 0;

  // When set, decides in place of the default whether a stored property is written.
  std::function<bool(const TObject&)> StoredIf;

  // For a list whose owner starts it with lines: written when empty too, or an emptied list would
  // come back with the owner's initial lines.
  bool StoreEmptyList = false;

  // For a property whose initial value is no declared default: written whatever its value.
  TPropInfo& AlwaysStored() {
    HasDefault = false;
    return *this;
  }

  bool ReadOnly() const;
  // True when persistence writes this property of `obj` (stored and not at its default).
  bool ShouldStore(const TObject& obj) const;
  // The value as the text persistence and the inspector show (strings unquoted).
  std::string ValueText(const TObject& obj) const;
};

// Run-time description of a class: name, ancestor, factory and own published properties.
class TClass {
 public:
  using Factory = TComponent* (*)(TComponent* owner);

  TClass(std::string name, const TClass* parent, Factory factory = nullptr)
      : name_(std::move(name)), parent_(parent), factory_(factory) {}
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;

  const std::string& Name() const { return name_; }
  const TClass* Parent() const { return parent_; }
  bool InheritsFrom(const TClass& other) const;
  // Creates an instance through the virtual constructor; raises EComponentError for a class
  // without one (abstract classes, non-components).
  TComponent* Create(TComponent* owner) const;
  bool CanCreate() const { return factory_ != nullptr; }

  // Published properties, ancestors' first, in declaration order.
  std::vector<const TPropInfo*> Properties() const;
  const TPropInfo* FindProperty(const std::string& name) const;  // case-insensitive

  std::vector<TPropInfo>& OwnProperties() { return props_; }

 private:
  std::string name_;
  const TClass* parent_;
  Factory factory_;
  std::vector<TPropInfo> props_;
};

// Registers a class so that it can be found by name (persistence, the palette). A class
// registered twice keeps its first place.
void RegisterClass(const TClass& c);
// The registered class of that name (case-insensitive), or null.
const TClass* FindClass(const std::string& name);
const std::vector<const TClass*>& RegisteredClasses();

// The start-up of the registries: runs qz_registry_startup once, before the first registry
// function (classes by name here, components by identifier in the core) reads or writes
// anything, so that the registrations of the library built on this framework always come
// before an application's. The framework's own qz_registry_startup registers only its classes;
// the library replaces it with its top-level start-up (src/QZUnits.cpp), as a program may
// replace operator new. A registry function called from within the start-up runs at once.
void StartRegistries();

// Typed builder of a class's published properties. `T` is the class being described.
template <typename T>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClass& c) : c_(c) {}

  template <typename R>
  TPropInfo& String(const std::string& name, R (T::*get)() const, void (T::*set)(const std::string&),
                    const std::string& def = "", bool stored = true) {
    TPropInfo& p = Add(name, TPropKind::String, stored);
    p.GetStr = [get](const TObject& o) { return std::string((static_cast<const T&>(o).*get)()); };
    if (set) p.SetStr = [set](TObject& o, const std::string& v) { (static_cast<T&>(o).*set)(v); };
    p.HasDefault = true;
    p.DefaultStr = def;
    return p;
  }
  template <typename V>
  TPropInfo& Integer(const std::string& name, V (T::*get)() const, void (T::*set)(V), int64_t def, bool stored = true) {
    TPropInfo& p = Ordinal(name, TPropKind::Integer, get, set, def, stored);
    return p;
  }
  template <typename V>
  TPropInfo& Cardinal(const std::string& name, V (T::*get)() const, void (T::*set)(V), int64_t def,
                      bool stored = true) {
    return Ordinal(name, TPropKind::Cardinal, get, set, def, stored);
  }
  TPropInfo& Boolean(const std::string& name, bool (T::*get)() const, void (T::*set)(bool), bool def,
                     bool stored = true) {
    return Ordinal(name, TPropKind::Boolean, get, set, def ? 1 : 0, stored);
  }
  template <typename E>
  TPropInfo& Enumeration(const std::string& name, E (T::*get)() const, void (T::*set)(E),
                         std::vector<std::string> names, E def, bool stored = true) {
    TPropInfo& p = Ordinal(name, TPropKind::Enumeration, get, set, static_cast<int64_t>(def), stored);
    p.EnumNames = std::move(names);
    return p;
  }
  // An owned string list; persisted line by line (an empty list is not written).
  template <typename S>
  TPropInfo& Strings(const std::string& name, S& (T::*get)(), bool stored = true) {
    return Owned(name, TPropKind::Strings, get, stored);
  }
  // An owned sub-object whose own published properties are shown (and persisted when stored).
  template <typename S>
  TPropInfo& Object(const std::string& name, S& (T::*get)(), bool stored = true) {
    return Owned(name, TPropKind::Object, get, stored);
  }
  // A reference to a component of class C; persisted as the component's name.
  template <typename C>
  TPropInfo& Component(const std::string& name, C* (T::*get)() const, void (T::*set)(C*), bool stored = true) {
    TPropInfo& p = Add(name, TPropKind::Component, stored);
    p.GetRef = [get](const TObject& o) -> TComponent* { return (static_cast<const T&>(o).*get)(); };
    p.SetRef = [set](TObject& o, TComponent* c) { (static_cast<T&>(o).*set)(static_cast<C*>(c)); };
    p.RefClass = &C::StaticClass;  // looked up lazily: a class may refer to its own kind
    return p;
  }
  template <typename F>
  TPropInfo& Event(const std::string& name, F T::*member) {
    TPropInfo& p = Add(name, TPropKind::Event, false);
    p.IsAssigned = [member](const TObject& o) { return static_cast<bool>(static_cast<const T&>(o).*member); };
    return p;
  }

 private:
  TPropInfo& Add(const std::string& name, TPropKind kind, bool stored) {
    c_.OwnProperties().push_back(TPropInfo{});
    TPropInfo& p = c_.OwnProperties().back();
    p.Name = name;
    p.Kind = kind;
    p.Stored = stored;
    return p;
  }
  template <typename S>
  TPropInfo& Owned(const std::string& name, TPropKind kind, S& (T::*get)(), bool stored) {
    TPropInfo& p = Add(name, kind, stored);
    p.GetObj = [get](const TObject& o) -> TPersistent* {
      return static_cast<TPersistent*>(&(const_cast<T&>(static_cast<const T&>(o)).*get)());
    };
    return p;
  }
  template <typename V>
  TPropInfo& Ordinal(const std::string& name, TPropKind kind, V (T::*get)() const, void (T::*set)(V), int64_t def,
                     bool stored) {
    TPropInfo& p = Add(name, kind, stored);
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>((static_cast<const T&>(o).*get)()); };
    if (set) p.SetOrd = [set](TObject& o, int64_t v) { (static_cast<T&>(o).*set)(static_cast<V>(v)); };
    p.HasDefault = true;
    p.DefaultOrd = def;
    return p;
  }

  TClass& c_;
};

// In a class declaration: run-time class information for `Self`.
#define QZ_DECLARE_CLASS(Self)                                             \
 public:                                                                   \
  static const ::qz::TClass& StaticClass();                                \
  const ::qz::TClass& ClassType() const override { return StaticClass(); } \
                                                                           \
 private:

namespace detail {
template <typename T>
TComponent* CreateComponent(TComponent* owner) {
  return new T(owner);
}
}  // namespace detail

// In the class's source file. QZ_IMPLEMENT_COMPONENT gives the class a virtual constructor
// (it must have a constructor taking the owner); QZ_IMPLEMENT_ABSTRACT and QZ_IMPLEMENT_CLASS do
// not. The body describes the published properties with a TClassBuilder<Self>& named `b`.
#define QZ_IMPLEMENT_CLASS_WITH(Self, Parent, FactoryExpr)                    \
  static void QzDescribe_##Self(::qz::TClassBuilder<Self>& b);                \
  const ::qz::TClass& Self::StaticClass() {                                   \
    static const ::qz::TClass* cls = [] {                                     \
      auto* c = new ::qz::TClass(#Self, &Parent::StaticClass(), FactoryExpr); \
      ::qz::TClassBuilder<Self> b(*c);                                        \
      QzDescribe_##Self(b);                                                   \
      return c;                                                               \
    }();                                                                      \
    return *cls;                                                              \
  }                                                                           \
  static void QzDescribe_##Self([[maybe_unused]] ::qz::TClassBuilder<Self>& b)

#define QZ_IMPLEMENT_COMPONENT(Self, Parent) QZ_IMPLEMENT_CLASS_WITH(Self, Parent, &::qz::detail::CreateComponent<Self>)
#define QZ_IMPLEMENT_ABSTRACT(Self, Parent) QZ_IMPLEMENT_CLASS_WITH(Self, Parent, nullptr)
#define QZ_IMPLEMENT_CLASS(Self, Parent) QZ_IMPLEMENT_CLASS_WITH(Self, Parent, nullptr)

// An object that can be assigned from another of a compatible class.
class TPersistent : public TObject {
  QZ_DECLARE_CLASS(TPersistent)
 public:
  // Copies `source` into this object: asks the source's AssignTo; raises EConvertError when
  // neither side knows how.
  virtual void Assign(const TPersistent& source);

 protected:
  virtual void AssignTo(TPersistent& dest) const;
};

enum TComponentStateFlag : uint32_t {
  csLoading = 1,
  csReading = 2,
  csDesigning = 4,
  csDestroying = 8,
};

enum TOperation { opInsert, opRemove };

// A component: an owner that destroys it, a name unique among its owner's components, the
// components it owns, and removal notification so that references never dangle.
class TComponent : public TPersistent {
  QZ_DECLARE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* GetOwner() const { return owner_; }
  const std::string& GetName() const { return name_; }
  // Empty, or an identifier unique (case-insensitive) among the owner's components and
  // different from the owner's own name and from the names of the components it owns (a name
  // must find one component); raises EComponentError otherwise.
  void SetName(const std::string& NewName);

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int Index) const;
  TComponent* FindComponent(const std::string& AName) const;

  uint32_t ComponentState() const { return state_; }
  bool IsLoading() const { return state_ & csLoading; }
  bool IsDesigning() const { return state_ & csDesigning; }
  bool IsDestroying() const { return state_ & csDestroying; }
  // Marks the component and everything it owns as being edited in the designer.
  void SetDesigning(bool Value);

  // Takes ownership of `c` (removing it from its previous owner).
  void InsertComponent(TComponent* c);
  // Gives up ownership of `c` without destroying it.
  void RemoveComponent(TComponent* c);

  // Asks to be notified (Notification(c, opRemove)) when `c` is destroyed, whatever owns it.
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);

  // Called once every property of a component read from a stream has been assigned.
  virtual void Loaded();
  // Called when a component that this one owns, shares an owner with, or asked to be notified
  // about is inserted or destroyed. Overrides clear their references to it, then call up.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // Persistence support: sets or clears csLoading / csReading.
  void SetLoadingState(bool Loading);

 private:
  void NotifyRemoval();

  TComponent* owner_ = nullptr;
  std::string name_;
  uint32_t state_ = 0;
  std::vector<TComponent*> components_;
  // The named ones among components_, by their name in lower case: finding a name (and so
  // naming and inserting a component) costs the same however many siblings it has.
  std::unordered_map<std::string, TComponent*> byName_;
  std::vector<TComponent*> freeNotifies_;
};

bool IsValidIdent(const std::string& s);

}  // namespace qz
